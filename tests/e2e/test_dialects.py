"""Tables of the other dialects in a real pseudo-terminal: Visual FoxPro and
FoxPro tables made by python3-dbf, dBase IV, Visual FoxPro varchar and dBase 7
tables made from the layouts. Each is walked with F10 (its files stay as they
were but for the header date), edited in the form and the grid, a memo edited,
a record appended, one marked with F9 and the table packed; after each step
python3-dbfread, python3-dbf (where it reads the dialect) and GDAL's ogrinfo
read it back."""

import datetime
import decimal
import os
import struct
import subprocess
import sys

import dbf
import dbfread

from dialect_tables import (FOX_FIELDS, FOX_ROWS, VFP_FIELDS, VFP_ROWS, dbase4_table, dbase7_table,
                            python_dbf_table, vfp_binary_text_table, vfp_varchar_table)
from program_tests import exit_from_menu, past_banner, run_tests
from rovana_pty import Terminal


def memo_name(path):
    for ext in (".fpt", ".dbt"):
        if os.path.exists(path + ext):
            return path + ext
    return None


def files(path):
    found = {".dbf": open(path + ".dbf", "rb").read()}
    memo = memo_name(path)
    if memo:
        found[memo[-4:]] = open(memo, "rb").read()
    return found


def without_date(found):
    return {k: (v[:1] + b"..." + v[4:] if k == ".dbf" else v) for k, v in found.items()}


def python_dbf(path):
    """The live records as python3-dbf reads them (None for .NULL.)."""
    table = dbf.Table(path + ".dbf")
    table.open()
    try:
        rows = []
        for r in table:
            if dbf.is_deleted(r):
                continue
            row = []
            for name in table.field_names:
                v = r[name]
                row.append(None if v is dbf.Null else (v.rstrip() if isinstance(v, str) else v))
            rows.append(row)
        return rows
    finally:
        table.close()


def python_dbfread(path):
    return [dict(r) for r in dbfread.DBF(path + ".dbf")]


def ogr_count(path):
    """ogrinfo reads the table: its feature count."""
    out = subprocess.run(["ogrinfo", "-ro", "-so", "-al", path + ".dbf"], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    for line in out.stdout.splitlines():
        if line.startswith("Feature Count:"):
            return int(line.split(":")[1])
    raise AssertionError(out.stdout)


def message(t):
    """The text of the error window, its rows joined (the window breaks its
    lines between words)."""
    rows = [t.row(y) for y in range(1, 26)]
    inside = [r[r.index("│") + 1:r.rindex("│")].strip() for r in rows if r.count("│") >= 2]
    return " ".join(inside)


def past_message(t, text):
    """The banner, then the message the table's open shows, then the menu."""
    t.wait_for("Press any Key to continue", row=25)
    t.press("x")
    t.wait_for("Error 5")
    assert text in message(t), message(t)
    t.press("x")
    t.wait_for(" Edit      Append", row=25)


def open_form(t, count):
    past_banner(t)
    t.press("Enter")
    t.wait_for("Update 1/%d" % count, row=23)


def walk(program, path, count):
    with Terminal(program, [path]) as t:
        open_form(t, count)
        for n in range(2, count + 1):
            t.press("F10")
            t.wait_for("Update %d/%d" % (n, count), row=23)
        t.press("F10", "Esc")
        exit_from_menu(t)


def mark_and_pack(program, path, count, record):
    """F9 on record `record` of the form, then Pack from the menu."""
    with Terminal(program, [path]) as t:
        open_form(t, count)
        for n in range(2, record + 1):
            t.press("F10")
            t.wait_for("Update %d/%d" % (n, count), row=23)
        t.press("F9")
        t.wait_for("Deleted", row=23)
        t.press("Esc")
        t.wait_for(" Edit      Append", row=25)
        t.press("Right", "Right", "Right", "Right", "Enter")
        t.wait_for(" Edit      Append", row=25)
        exit_from_menu(t)


def test_visual_foxpro_of_python_dbf(program, directory):
    path = python_dbf_table(directory, "vfp", VFP_FIELDS, VFP_ROWS, "vfp")
    before = files(path)
    rows = python_dbf(path)
    walk(program, path, 3)
    assert without_date(files(path)) == without_date(before)

    # The form: each editable type, a memo, and NAME of record 2 given a value.
    with Terminal(program, [path]) as t:
        open_form(t, 3)
        t.wait_for("      NAME: Ann", row=2)
        t.wait_for("        TS: 03/04/24 05:06:07", row=5)
        t.type("Zoe")
        t.press("Enter")
        t.type("-12")
        t.press("Enter")
        t.type("7.25")
        t.press("Enter")
        t.type("01/15/24 10:20:30")   # full: the next field
        t.type("3.5")
        t.press("Enter")
        t.press("y")
        t.wait_for("CTRL-END to Quit", row=24)
        t.press("End")
        t.type(" more")
        t.press("CtrlEnd")
        t.wait_for("      MEMO: ---memo---", row=7)
        t.press("F10")
        t.wait_for("Update 2/3", row=23)
        t.wait_for("      NAME: .NULL.", row=2)
        t.wait_for("        NN: .NULL.", row=8)
        t.type("Bea")
        t.press("Enter")
        t.press("F10")
        t.wait_for("Update 3/3", row=23)
        # Ctrl-N on NN of record 3 (0): null; on LG, which may not be null: nothing.
        t.press("Down", "Down", "Down", "Down", "Down", "Down")
        t.wait_for("        NN:     0.00", row=8)
        t.press("\x0e")
        t.wait_for("        NN: .NULL.", row=8)
        t.press("Down", "Down", "\x0e")
        t.wait_for("        LG: F", row=10)
        t.press("F10")
        t.wait_for("Update 3/3", row=23)
        t.press("Esc")
        exit_from_menu(t)
    rows[2][6] = None
    got = python_dbf(path)
    rows[0][:6] = ["Zoe", -12, decimal.Decimal("7.2500"), datetime.datetime(2024, 1, 15, 10, 20, 30), 3.5,
                   "hello memo more\r\nsecond line"]
    rows[1][0] = "Bea"
    assert got == rows, got
    read = python_dbfread(path)
    assert read[0]["NUM"] == -12 and read[0]["MEMO"] == rows[0][5] and read[1]["NAME"] == "Bea", read
    assert ogr_count(path) == 3

    # The grid: NN of record 1, then Ctrl-N makes NAME of record 3 null.
    with Terminal(program, [path]) as t:
        open_form(t, 3)
        t.press("F2")
        t.wait_for("  NAME", row=2)
        t.press("End")           # the last column, LG; NN is two to its left
        t.press("Left", "Left")
        t.type("9.75")
        t.press("Enter")
        t.press("Down", "Down", "Home")
        t.press("Enter")
        t.press("\x0e")           # Ctrl-N
        t.wait_for(".NULL.", row=5)
        t.press("Up")             # leaving the row stores it
        t.press("Esc")
        exit_from_menu(t)
    rows[0][6] = 9.75
    rows[2][0] = None
    got = python_dbf(path)
    assert got == rows, got

    # A record appended.
    with Terminal(program, [path]) as t:
        past_banner(t)
        t.press("Right", "Enter")
        t.wait_for("Append EOF/3", row=23)
        t.type("Dan")
        t.press("Enter")
        t.type("77")
        t.press("Enter")
        t.press("F10")
        t.wait_for("Append EOF/4", row=23)
        t.press("Esc")
        exit_from_menu(t)
    got = python_dbf(path)
    assert len(got) == 4 and got[3][:3] == ["Dan", 77, decimal.Decimal("0")], got
    assert got[3][3] is None and got[3][5] == "", got
    assert len(python_dbfread(path)) == 4 and ogr_count(path) == 4

    # F9 on record 2 and Pack: the dialect and the memos stay.
    mark_and_pack(program, path, 4, 2)
    got = python_dbf(path)
    assert got == [rows[0], rows[2], [*got[2][:1]] + got[2][1:]] and len(got) == 3, got
    assert got[0][5] == "hello memo more\r\nsecond line" and got[1][5] == "third", got
    assert open(path + ".dbf", "rb").read(1) == b"\x30"
    # python3-dbfread does not read the null flags: it shows the bytes kept under .NULL.
    assert [r["NAME"] for r in python_dbfread(path)] == ["Zoe", "Cid", "Dan"], python_dbfread(path)
    assert ogr_count(path) == 3


def test_select_and_print_read_the_visual_foxpro_values(program, directory):
    path = python_dbf_table(directory, "vfp", VFP_FIELDS, VFP_ROWS, "vfp")
    before = files(path)
    out = os.path.join(directory, "out.lst")
    with Terminal(program, [path], env={"ROVANA_PRINTER": out}) as t:
        past_banner(t)
        # Select on TS, a date and time kept in binary: its value text is searched.
        t.press("Right", "Right", "Enter")
        t.wait_for("FIELD SELECT", row=2)
        t.press("Down", "Down", "Down", "Enter")
        t.wait_for("Enter select criteria:")
        t.type("2024")
        t.press("Enter")
        t.wait_for("20240304050607", row=3)
        assert "1999" not in t.screen_text()
        t.press("Enter")
        t.wait_for("      NAME: Ann", row=2)
        t.press("Esc")
        t.wait_for("[ ITEMS ]", row=2)
        t.press("Esc")
        t.wait_for(" Edit      Append", row=25)
        # Print NUM, CUR and NAME (null in record 2); the bar stands on Select,
        # a field chosen leaves the list.
        t.press("Right", "Enter")
        t.wait_for("FIELD SELECT", row=2)
        t.press("Down", "Enter", "Down", "Down", "Enter", "Home", "Enter", "Esc")
        t.wait_for("Do you want to print this?")
        t.press("y")
        t.wait_for(" Listing printed to ", row=25)
        t.press("x")
        exit_from_menu(t)
    listing = open(out, "rb").read().decode().split("\r\n")
    assert listing[0].split() == ["NUM", "CUR", "NAME"], listing
    assert listing[2].split() == ["5", "12.5000", "Ann"], listing
    assert listing[3].split() == ["-7", "1.0000", ".NULL."], listing
    assert listing[4].split() == ["100000", "-3.0001", "Cid"], listing
    assert len({len(line) for line in listing[2:5]}) == 1, listing  # the columns stand under their names
    assert without_date(files(path)) == without_date(before)


def test_foxpro_of_python_dbf(program, directory):
    path = python_dbf_table(directory, "fox", FOX_FIELDS, FOX_ROWS, "fp")
    before = files(path)
    walk(program, path, 3)
    assert without_date(files(path)) == without_date(before)
    block = struct.unpack(">H", before[".fpt"][6:8])[0]

    with Terminal(program, [path]) as t:
        open_form(t, 3)
        t.type("Anna")
        t.press("Enter")
        t.press("y")
        t.wait_for("CTRL-END to Quit", row=24)
        t.press("End")
        t.type(", edited")
        t.press("CtrlEnd")
        t.wait_for("     NOTES: ---memo---", row=3)
        t.type("33")
        t.press("Enter")
        t.type("02/03/04")
        t.type("F")
        t.press("F10")
        t.wait_for("Update 2/3", row=23)
        t.press("Down")          # a memo for Bob, who had none
        t.wait_for("  Edit ? N", row=3)
        t.press("y")
        t.wait_for("CTRL-END to Quit", row=24)
        t.type("Bob's new memo")
        t.press("CtrlEnd")
        t.press("F10")
        t.wait_for("Update 3/3", row=23)
        t.press("Esc")
        exit_from_menu(t)
    rows = python_dbf(path)
    # 02/03/04 typed over 03/05/1991: the year nearest the one the field held.
    assert rows[0][:5] == ["Anna", "Ann's memo, edited", 33, datetime.date(2004, 2, 3), False], rows
    assert rows[1][1] == "Bob's new memo" and rows[2][1] == "Cid's memo\r\nline two", rows
    read = python_dbfread(path)
    assert [r["NOTES"] for r in read] == ["Ann's memo, edited", "Bob's new memo", "Cid's memo\r\nline two"], read
    assert ogr_count(path) == 3
    assert struct.unpack(">H", open(path + ".fpt", "rb").read(8)[6:8])[0] == block

    mark_and_pack(program, path, 3, 1)
    read = python_dbfread(path)
    assert [r["NOTES"] for r in read] == ["Bob's new memo", "Cid's memo\r\nline two"], read
    assert [r[0] for r in python_dbf(path)] == ["Bob", "Cid"], python_dbf(path)
    assert open(path + ".dbf", "rb").read(1) == b"\xf5" and ogr_count(path) == 2
    memo = open(path + ".fpt", "rb").read()
    assert struct.unpack(">H", memo[6:8])[0] == block
    assert struct.unpack(">I", memo[:4])[0] * block == len(memo), (len(memo), memo[:8])


def dbfread_memo(value):
    # python3-dbfread takes the dBase IV length to count the text alone and
    # reads 8 bytes past it; the text is what comes before them.
    return value.rstrip("\0") if value else value


def test_dbase4_with_its_dbt(program, directory):
    path = dbase4_table(directory)
    before = files(path)
    walk(program, path, 3)
    assert without_date(files(path)) == without_date(before)
    with Terminal(program, [path]) as t:
        open_form(t, 3)
        t.press("Enter")
        t.press("y")
        t.wait_for("CTRL-END to Quit", row=24)
        t.wait_for("First memo", row=1)
        t.press("End")
        t.type("!")
        t.press("CtrlEnd")
        t.press("F10")
        t.wait_for("Update 2/3", row=23)
        t.press("Esc")
        t.wait_for(" Edit      Append", row=25)
        t.press("Right", "Enter")
        t.wait_for("Append EOF/3", row=23)
        t.type("Dan")
        t.press("Enter", "y")
        t.wait_for("CTRL-END to Quit", row=24)
        t.type("Dan's memo")
        t.press("CtrlEnd")
        t.press("F10")
        t.wait_for("Append EOF/4", row=23)
        t.press("Esc")
        exit_from_menu(t)
    read = python_dbfread(path)
    assert [dbfread_memo(r["NOTES"]) for r in read] == ["First memo!\r\nof Ann", None, "Cid's memo", "Dan's memo"], read
    memo = open(path + ".dbt", "rb").read()
    # Each memo in the dBase IV layout, the header's block length kept.
    assert struct.unpack("<H", memo[20:22])[0] == 512 and memo[8:11] == b"DB4"
    for block in range(1, len(memo) // 512):
        at = block * 512
        if memo[at:at + 4] == b"\xff\xff\x08\x00":
            length = struct.unpack("<I", memo[at + 4:at + 8])[0]
            assert memo[at + 8:at + length].decode() in ("First memo\r\nof Ann", "First memo!\r\nof Ann", "Cid's memo",
                                                         "Dan's memo")
    assert ogr_count(path) == 4
    mark_and_pack(program, path, 4, 3)
    read = python_dbfread(path)
    assert [dbfread_memo(r["NOTES"]) for r in read] == ["First memo!\r\nof Ann", None, "Dan's memo"], read
    assert open(path + ".dbf", "rb").read(1) == b"\x8b" and ogr_count(path) == 3
    memo = open(path + ".dbt", "rb").read()
    assert struct.unpack("<I", memo[:4])[0] * 512 == len(memo) and memo[8:11] == b"DB4"


def test_visual_foxpro_varchar_and_autoincrement(program, directory):
    path = vfp_varchar_table(directory)
    before = files(path)
    walk(program, path, 2)
    assert without_date(files(path)) == without_date(before)
    with Terminal(program, [path]) as t:
        open_form(t, 2)
        t.wait_for("      NAME: Ann ", row=3)
        t.press("Enter")
        t.type("Annabel")
        t.press("Enter", "Enter", "F10")
        t.wait_for("Update 2/2", row=23)
        t.wait_for("      NAME: .NULL.", row=3)
        t.press("Esc")
        t.wait_for(" Edit      Append", row=25)
        t.press("Right", "Enter")
        t.wait_for("Append EOF/2", row=23)
        t.press("Enter")
        t.type("Bo")
        t.press("Enter", "Enter", "F10")
        t.wait_for("Append EOF/3", row=23)
        t.press("Esc")
        exit_from_menu(t)
    data = open(path + ".dbf", "rb").read()
    header_length = struct.unpack("<H", data[8:10])[0]
    record = lambda n: data[header_length + n * 20:header_length + (n + 1) * 20]
    # ID's descriptor: the next value moved on from 10 to 11, the step kept.
    assert struct.unpack("<I", data[32 + 19:32 + 23])[0] == 11 and data[32 + 23] == 1
    assert data[32 + 18] == 0x0C
    assert data[header_length - 263:header_length] == bytes(263)
    assert record(0)[5:15] == b"Annabel\0\0\x07" and record(0)[19] & 1, record(0)
    assert struct.unpack("<i", record(2)[1:5])[0] == 10 and record(2)[5:15] == b"Bo" + bytes(7) + b"\x02", record(2)
    assert record(2)[19] & 0b10 == 0, record(2)   # Bo is not null
    ids = [r["ID"] for r in python_dbfread(path)]
    assert ids == [8, 9, 10], ids
    assert ogr_count(path) == 3
    mark_and_pack(program, path, 3, 2)
    data = open(path + ".dbf", "rb").read()
    assert data[0] == 0x30 and struct.unpack("<I", data[32 + 19:32 + 23])[0] == 11
    assert [r["ID"] for r in python_dbfread(path)] == [8, 10]
    assert python_dbfread(path)[0]["NOTE"] == "first note"


def test_a_structural_index_that_is_missing_opens_read_only(program, directory):
    path = python_dbf_table(directory, "cdx", FOX_FIELDS, FOX_ROWS, "fp")
    with open(path + ".dbf", "r+b") as f:
        f.seek(28)
        f.write(b"\x01")
    before = files(path)
    with Terminal(program, [path]) as t:
        past_message(t, "is read-only: its structural index cdx.cdx is missing")
        t.press("Enter")
        t.wait_for("Update 1/3", row=23)
        t.type("Z")              # nothing is typed: the key moves on
        t.wait_for("  Edit ? N", row=3)
        assert t.row(2).startswith("│      NAME: Ann "), t.row(2)
        # The memo may be read, and left as it was.
        t.press("y")
        t.wait_for("CTRL-END to Quit", row=24)
        t.wait_for("Ann's memo", row=1)
        t.press("CtrlEnd")
        t.wait_for("     NOTES: ---memo---", row=3)
        assert "Error" not in t.screen_text()
        t.press("F10")           # a record walked over is not written
        t.wait_for("Update 2/3", row=23)
        t.press("F9")            # a change is refused with the reason
        t.wait_for("Error 5")
        assert "is read-only" in message(t), message(t)
        t.press("x")
        t.press("Esc")
        exit_from_menu(t)
    assert files(path) == before
    with Terminal(program, ["--ignore-structural-index", path]) as t:
        past_message(t, "must rebuild it")
        t.press("Enter")
        t.wait_for("Update 1/3", row=23)
        t.type("Zed")
        t.press("F10")
        t.wait_for("Update 2/3", row=23)
        t.press("Esc")
        exit_from_menu(t)
    assert python_dbf(path)[0][0] == "Zed"


def test_dbase7_is_shown_read_only(program, directory):
    path = dbase7_table(directory)
    before = files(path)
    with Terminal(program, [path]) as t:
        past_message(t, "a dBase 7 table, shown read-only")
        t.press("Enter")
        t.wait_for("Update 1/2", row=23)
        t.wait_for("CUSTOMER_N: Ann", row=2)
        t.wait_for("5", row=3)
        t.press("F9")
        t.wait_for("Error 5")
        t.wait_for("shown read-")
        t.press("x")
        t.press("F10")
        t.wait_for("CUSTOMER_N: Bob", row=2)
        t.wait_for("-3", row=3)
        t.press("Esc")
        exit_from_menu(t)
    # Neither python3-dbfread nor GDAL reads dBase 7: the bytes are the check.
    assert files(path) == before


def test_check_and_index_over_every_dialect(program, directory):
    tables = [python_dbf_table(directory, "vfp", VFP_FIELDS, VFP_ROWS, "vfp"),
              python_dbf_table(directory, "fox", FOX_FIELDS, FOX_ROWS, "fp"),
              dbase4_table(directory), vfp_varchar_table(directory), dbase7_table(directory)]
    for path in tables:
        before = files(path)
        out = subprocess.run([program, "--check", path], capture_output=True, text=True)
        assert out.returncode == 0 and "no problems" in out.stdout, (path, out.stdout, out.stderr)
        assert files(path) == before, path
    # An NDX on a Visual FoxPro integer (a numeric key) and on a text field
    # that may be null, built and checked; and kept up to date by an edit.
    vfp = tables[0]
    for field in ("NUM", "NAME"):
        out = subprocess.run([program, "--index", vfp, field, vfp + field], capture_output=True, text=True)
        assert out.returncode == 0, out.stderr
        out = subprocess.run([program, "--check", vfp, vfp + field], capture_output=True, text=True)
        assert out.returncode == 0 and "no problems" in out.stdout, (field, out.stdout, out.stderr)
    with Terminal(program, [vfp, vfp + "NUM"]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 2/3", row=23)   # the index's order: -7 (record 2), 5, 100000
        t.wait_for("       NUM:          -7", row=3)
        t.press("Down")
        t.type("6")
        t.press("Enter", "F10")
        t.wait_for("Update 3/3", row=23)   # 5, 6, 100000: after 6 comes record 3
        t.press("Esc")
        exit_from_menu(t)
    out = subprocess.run([program, "--check", vfp, vfp + "NUM"], capture_output=True, text=True)
    assert out.returncode == 0 and "no problems" in out.stdout, (out.stdout, out.stderr)
    # A dBase 7 table is never written: the pack is refused.
    out = subprocess.run([program, "--pack", tables[4]], capture_output=True, text=True)
    assert out.returncode != 0 and "shown read-only" in out.stderr, out.stderr



def test_export_and_import_over_the_dialects(program, directory):
    """--export writes the values of binary-kept fields (null as null);
    --import leaves a table it cannot write as it is."""
    import json
    vfp = python_dbf_table(directory, "vfp", VFP_FIELDS, VFP_ROWS, "vfp")
    out_file = os.path.join(directory, "vfp.jsonl")
    out = subprocess.run([program, "--export", vfp, out_file], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    rows = [json.loads(line) for line in open(out_file, encoding="utf-8")]
    assert [r["NUM"] for r in rows] == [5, -7, 100000], rows
    assert [r["NAME"] for r in rows] == ["Ann", None, "Cid"], rows
    assert rows[0]["TS"] == "20240304050607" and rows[2]["CUR"] == -3.0001, rows
    assert rows[0]["MEMO"] == "hello memo\nsecond line", rows
    db7 = dbase7_table(directory)
    before = files(db7)
    csv = os.path.join(directory, "in.csv")
    with open(csv, "w") as f:
        f.write("CUSTOMER_N\nZed\n")
    out = subprocess.run([program, "--import", csv, db7], capture_output=True, text=True)
    assert out.returncode != 0 and "nothing imported" in out.stderr, out.stderr
    assert files(db7) == before


def test_text_marked_binary_is_text(program, directory):
    """C and V fields flagged binary hold text: shown, typed and exported."""
    import json
    path = vfp_binary_text_table(directory)
    assert [r["SONG"] for r in python_dbfread(path)] == ["Bad Meets Evil"]
    out_file = os.path.join(directory, "vfpb.jsonl")
    out = subprocess.run([program, "--export", path, out_file], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    rows = [json.loads(line) for line in open(out_file, encoding="utf-8")]
    assert rows == [{"SONG": "Bad Meets Evil", "TITLE": "Relapse"}], rows
    with Terminal(program, [path]) as t:
        open_form(t, 1)
        t.wait_for("      SONG: Bad Meets Evil", row=2)
        t.wait_for("     TITLE: Relapse", row=3)
        t.type("Not Afraid")
        t.press("Enter", "F10")
        t.wait_for("Update 1/1", row=23)
        t.press("Esc")
        exit_from_menu(t)
    assert [r["SONG"] for r in python_dbfread(path)] == ["Not Afraid"]


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
