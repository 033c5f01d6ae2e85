"""Shared ground of the end-to-end tests of single index files (NTX, IDX): a
table of names and ages, the grid ordered by an age index and a name edited
through a name index, the index picker, and Perl's XBase::Index reading an
index file's order."""

import os
import subprocess

import dbf

from program_tests import leave_form_and_exit, past_banner
from rovana_pty import Terminal

ROWS = [("Smith", 42.5), ("Adams", -3), ("Jones", 7), ("Brown", -12.5), ("Cole", 0), ("Zed", 100)]
# Records in AGE order (negative numbers first), and in NAME order once
# Adams (record 2) is renamed Young.
AGE_ORDER = [4, 2, 5, 3, 1, 6]
NAME_ORDER_AFTER_EDIT = [4, 5, 3, 1, 2, 6]


def make_people(directory):
    path = os.path.join(directory, "people")
    table = dbf.Table(path + ".dbf", "name C(10); age N(5,1)", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for row in ROWS:
        table.append(row)
    table.close()
    return path


def perl_order(index, kind="C"):
    """Records in the order Perl's XBase::Index reads the index file."""
    script = ('use XBase::Index; my $i = XBase::Index->new($ARGV[0], type => $ARGV[1]) or die;'
              ' $i->prepare_select; while (my ($k, $r) = $i->fetch) { print "$r\\n" }')
    out = subprocess.run(["/usr/bin/perl", "-e", script, index, kind], check=True, capture_output=True, text=True)
    return [int(line) for line in out.stdout.split()]


def grid_order_and_name_edit(program, path, ages, names):
    """The grid in AGE order through ages; then Adams renamed Young in the
    grid through names; then --check of both, which must find them sound."""
    with Terminal(program, [path, ages]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 4/6", row=23)  # Brown, -12.5, first in AGE order
        t.press("F2")
        t.wait_for("  NAME ", row=2)
        shown = [t.text(2, r + 2, 20).split()[0] for r in range(1, 7)]
        assert shown == ["Brown", "Adams", "Cole", "Jones", "Smith", "Zed"], shown
        t.press("Esc")  # the grid, back to the form
        leave_form_and_exit(t)
    with Terminal(program, [path, names]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 2/6", row=23)  # Adams first in NAME order
        t.press("F2")
        t.wait_for("  NAME ", row=2)
        t.type("Young")
        t.press("Enter")
        t.wait_for("  Young ", row=3)
        t.press("Down")
        t.press("Esc")  # the grid, back to the form
        leave_form_and_exit(t)
    checked = subprocess.run([program, "--check", path, ages, names], capture_output=True, text=True, timeout=30)
    assert checked.returncode == 0, checked.stdout + checked.stderr


def picker_opens(program, directory, index):
    """The table chosen in the picker, then the index file named index,
    which orders the form: Brown first."""
    with Terminal(program, [], cwd=directory) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for("Select dBase File to Examine", row=25)
        t.wait_for("people.dbf")
        t.press("Enter")
        t.wait_for("Choose an index or [ESC]")
        t.wait_for(index)
        t.press("Enter")
        t.wait_for(" Edit      Append", row=25)
        t.press("Enter")
        t.wait_for("Update 4/6", row=23)  # Brown, -12.5, first in AGE order
        leave_form_and_exit(t)
