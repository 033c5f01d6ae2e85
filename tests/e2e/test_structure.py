"""The structure screen in a real pseudo-terminal: a new table laid out with
`rovana --create` and read back by python3-dbfread, python3-dbf and GDAL's
ogrinfo; a table written by python3-dbf changed with `rovana --structure`
(a field inserted, moved with Ctrl-Up, widened, one removed) and read back,
memos and all."""

import os
import shutil
import subprocess
import sys

import dbf
import dbfread

from program_tests import PEOPLE, exit_from_menu, make_people, read_records, run_tests
from rovana_pty import Terminal

CTRL_N, CTRL_U, CTRL_UP, CTRL_END = b"\x0e", b"\x15", b"\x1b[1;5A", b"\x1b[1;5F"


def to_structure(t):
    t.wait_for("Press any Key to continue", row=25)
    t.press("x")
    t.wait_for("[ STRUCTURE: ", row=1)
    t.wait_for("Ctrl-N Insert", row=25)


def field_row(t, i):
    """Field i (from 0) of the screen: number, name, type, width, decimals."""
    return t.text(2, 5 + i, 42).strip()


def test_new_table_laid_out_created_and_read_by_other_programs(program, directory):
    path = os.path.join(directory, "club")
    with Terminal(program, ["--create", path]) as t:
        to_structure(t)
        t.wait_for("1  (new field)", row=5)
        for keys in (["NAME", "Enter", "C", "24", "Enter"], ["FEE", "Enter", "N", "7", "Enter", "2", "Enter"],
                     ["JOINED", "Enter", "D"], ["ACTIVE", "Enter", "L"], ["NOTES", "Enter", "M"]):
            t.press(*keys)
        t.wait_for("Fields: 5   Record length: 51 bytes", row=2)
        assert field_row(t, 1) == "2  FEE         Numeric       7      2", t.row(6)
        t.send(CTRL_END)
        t.wait_for("Append EOF/0", row=23)
        t.type("Eve Lind")
        t.press("Enter")
        t.type("12.5")
        t.press("Enter")
        t.type("02/29/96T")
        t.press("F10")
        t.wait_for("Append EOF/1", row=23)
        t.press("Esc")
        exit_from_menu(t)
    records = read_records(path)
    assert len(records) == 1, records
    r = records[0]
    assert (r["NAME"], r["FEE"], str(r["JOINED"]), r["ACTIVE"]) == ("Eve Lind", 12.5, "1996-02-29", True), r
    assert [f.name for f in dbfread.DBF(path + ".DBF").fields] == ["NAME", "FEE", "JOINED", "ACTIVE", "NOTES"]
    table = dbf.Table(path + ".DBF")
    table.open(dbf.READ_ONLY)
    try:
        assert len(table) == 1 and table[0].name.strip() == "Eve Lind" and table[0].fee == 12.5, table[0]
    finally:
        table.close()
    if shutil.which("ogrinfo"):
        out = subprocess.run(["ogrinfo", "-ro", "-al", "-q", path + ".DBF"], capture_output=True, text=True,
                             timeout=60).stdout
        assert "NAME (String) = Eve Lind" in out, out
        assert "FEE (Real) = 12.50" in out or "FEE (Real) = 12.5" in out, out


def test_a_python_dbf_table_changed_on_the_screen_keeps_its_values(program, directory):
    path = make_people(directory)
    with Terminal(program, ["--structure", path]) as t:
        to_structure(t)
        assert field_row(t, 0) == "1  NAME        Character    20", t.row(5)
        # A field inserted above AGE, AGE moved above NAME and widened, PAID removed.
        t.press("Down")
        t.send(CTRL_N)
        t.press("C", "I", "T", "Y", "Enter", "C", "1", "2", "Enter")
        t.wait_for("2  CITY        Character    12", row=6)
        # Enter after the width went on to the next row: AGE.
        t.send(CTRL_UP)
        t.send(CTRL_UP)
        t.wait_for("1  AGE         Numeric       3", row=5)
        t.press("Right", "Right", "5", "Enter")
        t.press("Down", "Down", "Down", "Down")
        t.wait_for("5  PAID", row=9)
        t.send(CTRL_U)
        t.wait_for("5  FEE", row=9)
        t.wait_for("Fields: 6", row=2)
        t.send(CTRL_END)
        t.wait_for(" Edit      Append", row=25)
        exit_from_menu(t)
    table = dbfread.DBF(path + ".dbf")
    assert [f.name for f in table.fields] == ["AGE", "NAME", "CITY", "BORN", "FEE", "NOTES"]
    records = [dict(r) for r in table]
    assert len(records) == len(PEOPLE)
    for got, (name, age, born, _paid, fee, notes) in zip(records, PEOPLE):
        assert (got["NAME"], got["AGE"], got["BORN"], got["FEE"], got["NOTES"], got["CITY"]) == (
            name, age, born, fee, notes, ""), got


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
