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


def test_an_index_naming_records_past_the_table_is_stale(program, directory):
    """NAMES made on three records, then the table cut to two: the grid shows
    the two, the stale index is said once (no "Out of Range" in the middle of
    the screen), the table is read-only, and --repair builds the index anew."""
    path = make_people(directory)
    code, out, err = run_without_terminal(program, ["--index", "people", "name", "NAMES"], cwd=directory)
    assert code == 0, (code, out, err)
    with open(path + ".dbf", "rb") as f:
        data = bytearray(f.read())
    header, length = struct.unpack("<HH", data[8:12])
    data[4:8] = struct.pack("<I", 2)
    with open(path + ".dbf", "wb") as f:
        f.write(bytes(data[:header + 2 * length]) + b"\x1a")
    before = files_of(directory)
    with Terminal(program, ["people", "NAMES"], cwd=directory) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for(MENU, row=25)
        t.press("Enter")  # Edit
        t.wait_for("Update 1/2", row=23)
        t.press("F2")
        t.wait_for("[ ERROR ]")
        shown = t.screen_text()
        said = " ".join(shown.replace("│", " ").split())  # the window's lines joined
        assert "the index NAMES.NDX: names record 3, past the table's 2. The table is read-only" in said, said
        assert "Out of Range" not in shown, shown
        t.press("Enter")
        t.wait_for("Bob Dahl", row=4)
        shown = t.screen_text()
        assert "Ann Berg" in shown and "Cid Holm" not in shown and "[ ERROR ]" not in shown, shown
        t.press("Esc", "Esc")
        exit_from_menu(t)
    after = files_of(directory)
    assert {n: b for n, b in after.items() if n != "people.dbf"} == {n: b for n, b in before.items() if n != "people.dbf"}
    assert after["people.dbf"][4:] == before["people.dbf"][4:]  # no write but the header date

    code, out, err = run_without_terminal(program, ["--repair", "people", "NAMES"], cwd=directory)
    assert code == 0 and "NAMES.NDX: built anew" in out, (code, out, err)
    code, out, err = run_without_terminal(program, ["--check", "people", "NAMES"], cwd=directory)
    assert code == 0, (code, out, err)


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
