"""Shared ground of the program's end-to-end tests: tables made by python3-dbf
in a fresh directory, read back with python3-dbfread, and the runner that runs
every test_ function of a script and prints the closing count."""

import datetime
import os
import shutil
import struct
import sys
import tempfile
import traceback

import dbf
import dbfread

# python3-dbf writes field names in upper case, as dBase III does.
PEOPLE_FIELDS = "name C(20); age N(3,0); born D; paid L; fee N(8,2); notes M"
PEOPLE = [
    ("Ann Berg", 30, datetime.date(1991, 3, 5), True, 12.5, "Walks on Sundays."),
    ("Bob Dahl", 41, None, False, None, ""),
    ("Cid Holm", 52, datetime.date(2003, 12, 31), True, 1234.75, ""),
]


def python_dbf_table(directory, name, fields, rows, kind):
    """A table of `kind` ("db3", "fp", "vfp") written by python3-dbf. Its
    header is then dated 1 January 1991, so that a close that brings the
    header up to date shows."""
    path = os.path.join(directory, name)
    table = dbf.Table(path + ".dbf", fields, dbf_type=kind)
    table.open(dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    table.close()
    with open(path + ".dbf", "r+b") as f:
        f.seek(1)
        f.write(bytes([91, 1, 1]))
    return path


def one_field_table(path, name, kind, width, records):
    """A dBase III table of one field (NAME, of type kind and width) written
    byte by byte: records are (deleted, value bytes) pairs, each value
    exactly width bytes."""
    header = bytearray(32)
    header[0] = 3
    header[1:4] = bytes([126, 12, 20])
    struct.pack_into("<IHH", header, 4, len(records), 65, width + 1)
    field = bytearray(32)
    field[0:len(name)] = name.encode("ascii")
    field[11] = ord(kind)
    field[16] = width
    body = b"".join((b"*" if deleted else b" ") + value for deleted, value in records)
    with open(path, "wb") as f:
        f.write(bytes(header) + bytes(field) + b"\r" + body + b"\x1a")


def make_people(directory, name="people", rows=PEOPLE):
    """A dBase III table with a memo file, written by python3-dbf."""
    return python_dbf_table(directory, name, PEOPLE_FIELDS, rows, "db3")


def read_records(path):
    """The live records as python3-dbfread reads them, as plain dicts."""
    return [dict(r) for r in dbfread.DBF(path + ".dbf")]


def header_date(path):
    with open(path + ".dbf", "rb") as f:
        head = f.read(4)
    return datetime.date(1900 + head[1], head[2], head[3])


MENU = " Edit      Append"


def past_banner(t):
    """From the start to the menu bar: any key ends the banner."""
    t.wait_for("Press any Key to continue", row=25)
    t.press("x")
    t.wait_for(MENU, row=25)


def exit_from_menu(t):
    """With the menu bar shown: " Exit"; the run ends with 0, terminal restored."""
    t.wait_for(MENU, row=25)
    t.press("End", "Enter")
    assert t.wait_exit() == 0, t.returncode
    t.assert_restored()


def leave_form_and_exit(t):
    """ESC out of a form left unchanged, then " Exit"."""
    t.press("Esc")
    exit_from_menu(t)


def run_tests(scope):
    """Runs every test_ function of the calling script with (program, directory)."""
    program = os.path.abspath(sys.argv[1])
    tests = [v for k, v in sorted(scope.items()) if k.startswith("test_")]
    failed = 0
    for test in tests:
        directory = tempfile.mkdtemp(prefix="rovana-e2e-")
        try:
            test(program, directory)
            print("ok", test.__name__)
        except Exception:  # every failure is reported, then the next test runs
            failed += 1
            print("FAILED", test.__name__)
            traceback.print_exc()
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    return 1 if failed else 0
