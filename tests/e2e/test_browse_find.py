"""The grid's ways to records in a real pseudo-terminal, with the keys as
xterm sends them: Ctrl-G, F3/F4/Shift-F4, F5, F6/Shift-F6, F7, F8. A CP1252
table written by python3-dbf with a memo column, blank values and deleted
records, and a UTF-8 table; after each session every file is byte for byte
what it was (nothing of a sort or filter is written), and nothing is left
beside the tables."""

import os
import sys

import dbf

from program_tests import exit_from_menu, past_banner, run_tests
from rovana_pty import Terminal

SHIFT_F4 = "\x1b[1;2S"
SHIFT_F6 = "\x1b[17;2~"
CTRL_G = "\x07"


def files_of(directory):
    out = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            out[name] = f.read()
    return out


def make_people(directory):
    path = os.path.join(directory, "people")
    table = dbf.Table(path + ".dbf", "name C(10); city C(8); age N(3,0); notes M", dbf_type="db3",
                      codepage="cp1252")
    table.open(dbf.READ_WRITE)
    rows = [("Émile", "Paris", 30, "likes apples"), ("anna", "Oslo", 25, ""), ("Cid", "", 0, "Apple pie"),
            ("ÉMILIE", "Paris", 41, ""), ("Bob", "Oslo", 25, "no fruit"), ("Zoë", "", 7, "")]
    for r in rows:
        table.append(r)
    table.close()
    table.open(dbf.READ_WRITE)
    for i in (2, 5):  # Cid and Zoë
        dbf.delete(table[i])
    table.close()
    with open(path + ".cpg", "w") as f:
        f.write("1252\n")
    return path


def status(t):
    return t.row(23)


def names(t, count):
    return [t.text(4, r + 2, 10).rstrip() for r in range(1, count + 1)]


def test_each_way_on_a_cp1252_table(program, directory):
    path = make_people(directory)
    before = files_of(directory)
    with Terminal(program, [path]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 1/6", row=23)
        t.press("F2")
        t.wait_for("File order", row=23)
        assert t.row(25).startswith(" ^G Go F3 Find"), t.row(25)

        t.type(CTRL_G)
        t.wait_for("Record number:")
        t.type("4")
        t.press("Enter")
        t.wait_for("Update 4/6", row=23)

        # Search without case in the table's page: é finds É.
        t.press("CtrlHome", "F3")
        t.wait_for("Text to find:")
        t.type("émi")
        t.press("Enter")
        t.wait_for("Update 4/6", row=23)
        t.press("F4")
        t.wait_for("Nothing more found", row=23)
        t.press(SHIFT_F4)
        t.wait_for("Update 1/6", row=23)

        # The memo column: its texts are searched.
        t.press("End", "F3")
        t.wait_for("Text to find:")
        t.type("APPLE")
        t.press("Enter")
        t.wait_for("Update 3/6", row=23)

        # Sort by AGE: blank and deleted ones too, by value.
        t.press("Home", "Right", "Right", "F5")
        t.wait_for("Sort AGE up", row=23)
        assert names(t, 6) == ["Cid", "Zoë", "anna", "Bob", "Émile", "ÉMILIE"], t.screen_text()
        t.press("F5")
        t.wait_for("Sort AGE down", row=23)
        t.press("F5")
        t.wait_for("File order", row=23)

        # Filter CITY equals oslo, then NAME contains b; Shift-F6 clears.
        t.press("Left", "F6")
        t.wait_for("Text:")
        t.type("oslo")
        t.press("Enter")
        t.wait_for("C contains, S starts with, E equals, X expression:")
        t.type("E")
        t.press("Enter")
        t.wait_for("Filter CITY=oslo: 2", row=23)
        assert names(t, 3) == ["anna", "Bob", ""], t.screen_text()
        t.press(SHIFT_F6)
        t.wait_for("File order" + " " * 20, row=23)

        # X: the text is a condition over the record's fields; a bad one is
        # reported in the error window and nothing changes.
        t.press("F6")
        t.wait_for("Text:")
        t.type('CITY = "Oslo"')
        t.press("Enter")
        t.wait_for("X expression:")
        t.type("X")
        t.press("Enter")
        t.wait_for('Filter X:CITY = "Oslo": 2', row=23)
        assert names(t, 3) == ["anna", "Bob", ""], t.screen_text()
        t.press("F6")
        t.wait_for("Text:")
        t.type("CITY > 1")
        t.press("Enter")
        t.wait_for("X expression:")
        t.type("X")
        t.press("Enter")
        t.wait_for("column 8: a text cannot be compared with a number")
        t.press("x")
        t.wait_for('Filter X:CITY = "Oslo": 2', row=23)
        t.press(SHIFT_F6)
        t.wait_for("File order" + " " * 20, row=23)

        # Count CITY: Paris 2, Oslo 2, blank 2 (largest first, then in value order).
        t.press("F7")
        t.wait_for("[ CITY: 3 values ]")
        assert t.text(14, 4, 8).rstrip() == "", t.screen_text()
        assert t.text(14, 5, 8).rstrip() == "Oslo" and t.text(14, 6, 8).rstrip() == "Paris", t.screen_text()
        t.press("Down", "Down", "Enter")
        t.wait_for("Filter CITY=Paris: 2", row=23)
        assert names(t, 2) == ["Émile", "ÉMILIE"], t.screen_text()
        t.press(SHIFT_F6)
        t.wait_for("File order" + " " * 20, row=23)

        # F8 hides the deleted records.
        t.press("F8")
        t.wait_for("Filter -Deleted: 4", row=23)
        assert names(t, 5) == ["Émile", "anna", "ÉMILIE", "Bob", ""], t.screen_text()
        t.press("F8")
        t.wait_for("File order" + " " * 20, row=23)
        t.press("Esc")
        exit_from_menu(t)
    assert files_of(directory) == before


def test_utf8_table_filter_and_search(program, directory):
    path = os.path.join(directory, "cities")
    rows = ["Łódź", "łowicz", "Kraków", "ŁAŃCUT"]
    width = 12
    header = bytearray(32)
    header[0] = 3
    header[1:4] = bytes([99, 1, 2])
    header[4:8] = len(rows).to_bytes(4, "little")
    header[8:10] = (32 + 32 + 1).to_bytes(2, "little")
    header[10:12] = (1 + width).to_bytes(2, "little")
    field = bytearray(32)
    field[0:4] = b"NAME"
    field[11] = ord("C")
    field[16] = width
    data = bytes(header) + bytes(field) + b"\r"
    data += b"".join(b" " + r.encode("utf-8").ljust(width, b" ") for r in rows) + b"\x1a"
    with open(path + ".dbf", "wb") as f:
        f.write(data)
    with open(path + ".cpg", "w") as f:
        f.write("UTF-8\n")
    before = files_of(directory)
    with Terminal(program, [path]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 1/4", row=23)
        t.press("F2")
        t.wait_for("File order", row=23)
        t.press("F6")
        t.wait_for("Text:")
        t.type("ł")
        t.press("Enter")
        t.wait_for("C contains, S starts with, E equals, X expression:")
        t.type("S")
        t.press("Enter")
        t.wait_for("Filter NAME^ł: 3", row=23)
        assert names(t, 4) == ["Łódź", "łowicz", "ŁAŃCUT", ""], t.screen_text()
        t.press(SHIFT_F6, "F3")
        t.wait_for("Text to find:")
        t.type("CUT")
        t.press("Enter")
        t.wait_for("Update 4/4", row=23)
        t.press("F5")
        t.wait_for("Sort NAME up", row=23)
        # By the upper case, byte by byte: ŁA, ŁO, then ŁÓ.
        assert names(t, 4) == ["Kraków", "ŁAŃCUT", "łowicz", "Łódź"], t.screen_text()
        t.press("Esc")
        exit_from_menu(t)
    assert files_of(directory) == before


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
