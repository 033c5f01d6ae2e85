"""A Clipper NTX index in a real pseudo-terminal: made by --index, named on
the command line with its extension, ordering the grid (negative numbers
first), a name edited in the grid and kept current in the index, which
--check then finds sound and Perl's XBase::Index reads in the new order."""

import os
import subprocess

import dbf

from program_tests import leave_form_and_exit, past_banner, run_tests
from rovana_pty import Terminal

ROWS = [("Smith", 42.5), ("Adams", -3), ("Jones", 7), ("Brown", -12.5), ("Cole", 0), ("Zed", 100)]


def make_people(directory):
    path = os.path.join(directory, "people")
    table = dbf.Table(path + ".dbf", "name C(10); age N(5,1)", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for row in ROWS:
        table.append(row)
    table.close()
    return path


def perl_order(index):
    """Records in the order Perl's XBase::Index reads the NTX file."""
    script = ('use XBase::Index; my $i = XBase::Index->new($ARGV[0], type => "C") or die;'
              ' $i->prepare_select; while (my ($k, $r) = $i->fetch) { print "$r\\n" }')
    out = subprocess.run(["/usr/bin/perl", "-e", script, index], check=True, capture_output=True, text=True)
    return [int(line) for line in out.stdout.split()]


def test_ntx_orders_the_grid_and_follows_an_edit(program, directory):
    path = make_people(directory)
    ages = os.path.join(directory, "ages.ntx")
    names = os.path.join(directory, "names.ntx")
    for expression, index in (("AGE", ages), ("NAME", names)):
        made = subprocess.run([program, "--index", path, expression, index], capture_output=True, timeout=30)
        assert made.returncode == 0, made.stderr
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
    assert perl_order(names) == [4, 5, 3, 1, 2, 6], perl_order(names)
    assert perl_order(ages) == [4, 2, 5, 3, 1, 6], perl_order(ages)


def test_the_index_picker_offers_ntx_files(program, directory):
    path = make_people(directory)
    made = subprocess.run([program, "--index", path, "AGE", os.path.join(directory, "ages.ntx")],
                          capture_output=True, timeout=30)
    assert made.returncode == 0, made.stderr
    with Terminal(program, [], cwd=directory) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for("Select dBase File to Examine", row=25)
        t.wait_for("people.dbf")
        t.press("Enter")
        t.wait_for("Choose an index or [ESC]")
        t.wait_for("ages.ntx")
        t.press("Enter")
        t.wait_for(" Edit      Append", row=25)
        t.press("Enter")
        t.wait_for("Update 4/6", row=23)  # Brown, -12.5, first in AGE order
        leave_form_and_exit(t)


if __name__ == "__main__":
    run_tests(globals())
