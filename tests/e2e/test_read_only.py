"""A table whose header counts fewer records than its file holds (a writer that
never updated the count): the program opens it read-only with one message,
shows every record, and writes nothing; `rovana --repair` then mends it, and
python3-dbfread reads every record."""

import os
import struct
import sys

import dbfread

from program_tests import MENU, exit_from_menu, make_people, run_tests
from rovana_pty import Terminal, run_without_terminal


def undercounted(directory):
    """people.dbf with a fourth record (a copy of the second, without its
    memo: NOTES is the last field) after the three its header counts."""
    path = make_people(directory)
    with open(path + ".dbf", "rb") as f:
        data = f.read()
    header, length = struct.unpack("<HH", data[8:12])
    record = data[header + length:header + 2 * length - 10].replace(b"Bob Dahl", b"Dan Berg") + b" " * 10
    data = data[:header + 3 * length] + record + b"\x1a"
    with open(path + ".dbf", "wb") as f:
        f.write(data)
    return path


def files_of(directory):
    return {n: open(os.path.join(directory, n), "rb").read() for n in sorted(os.listdir(directory))}


def test_opened_read_only_then_repaired(program, directory):
    path = undercounted(directory)
    before = files_of(directory)
    with Terminal(program, ["people"], cwd=directory) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for("[ ERROR ]")
        shown = t.screen_text()
        assert "people.dbf: the header says 3 records, the file holds 4." in shown, shown
        assert "rovana --repair mends it." in shown, shown
        t.press("Enter")
        t.wait_for(MENU, row=25)
        t.press("Enter")  # Edit
        t.wait_for("Update 1/4", row=23)
        assert t.text(70, 23, 9) == "Read-only", t.row(23)
        t.press("F10", "F10", "F10")
        t.wait_for("Update 4/4", row=23)
        t.wait_for("Dan Berg", row=2)
        t.press("F9")  # refused with the reason
        t.wait_for("is read-only: its header and files disagree;")
        t.press("Enter")
        t.press("Esc")
        exit_from_menu(t)
    assert files_of(directory) == before

    code, out, err = run_without_terminal(program, ["--repair", "people"], cwd=directory)
    assert code == 0, (code, out, err)
    assert "people.dbf: copied to people.dbf.repair-backup" in out, out
    assert "people.dbf: sound (4 records)" in out, out
    assert open(path + ".dbf.repair-backup", "rb").read() == before["people.dbf"]
    assert [r["NAME"] for r in dbfread.DBF(path + ".dbf")] == ["Ann Berg", "Bob Dahl", "Cid Holm", "Dan Berg"]
    code, out, err = run_without_terminal(program, ["--check", "people"], cwd=directory)
    assert code == 0, (code, out, err)


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
