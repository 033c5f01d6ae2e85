"""A Visual FoxPro table written by python3-dbf (an outside writer: C that may
be null, I, Y, T, B, M, N and D that may be null, L) exported as JSON Lines
and as CSV, and imported back into an empty copy python3-dbf made: the
records come back byte for byte (their null flags too; CSV has no null but
that of an empty I, Y or B), the memos as they were, and python3-dbf reads
the copy as the original."""

import datetime
import os
import struct
import subprocess
import sys

import dbf

from dialect_tables import VFP_FIELDS
from program_tests import python_dbf_table, run_tests

# Every memo has text and every logical a value: python3-dbf stores an empty
# memo as a block and a logical without a value as "?", where a record this
# program makes holds no block and a blank.
ROWS = [
    ("Ann", 5, 12.5, datetime.datetime(2024, 3, 4, 5, 6, 7), 2.5, "hello memo\r\nsecond line", 3.25,
     datetime.date(2020, 1, 2), True),
    (dbf.Null, -7, 1, None, 0.1, "x", dbf.Null, dbf.Null, False),
    ("Cid", 100000, -3.0001, datetime.datetime(1999, 12, 31, 23, 59, 59), -1e100, "third", 0,
     datetime.date(1999, 1, 1), False),
]


def records(path):
    data = open(path + ".dbf", "rb").read()
    count, header, length = struct.unpack("<IHH", data[4:12])
    return [data[header + i * length:header + (i + 1) * length] for i in range(count)]


def values(path):
    table = dbf.Table(path + ".dbf")
    table.open(dbf.READ_ONLY)
    try:
        return [tuple(r) for r in table]
    finally:
        table.close()


def test_exported_visual_foxpro_values_import_back(program, directory):
    source = python_dbf_table(directory, "vfp", VFP_FIELDS, ROWS, "vfp")
    for name in ("out.jsonl", "out.csv"):
        out = os.path.join(directory, name)
        done = subprocess.run([program, "--export", source, out], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        copy = python_dbf_table(directory, "copy", VFP_FIELDS, [], "vfp")
        done = subprocess.run([program, "--import", out, copy], capture_output=True, text=True)
        assert done.returncode == 0, (name, done.stderr)
        assert done.stdout == "%s: 3 records appended to copy.dbf\n" % out, done.stdout
        want = records(source)
        if name == "out.csv":
            # NAME, NN and DT of record 2 are null; in CSV they come back blank.
            second = bytearray(want[1])
            second[-2] &= ~0b11000001 & 0xFF
            want[1] = bytes(second)
        assert records(copy) == want, (name, [r.hex() for r in records(copy)], [r.hex() for r in want])
        if name == "out.jsonl":
            assert values(copy) == values(source), values(copy)
        check = subprocess.run([program, "--check", copy], capture_output=True, text=True)
        assert check.returncode == 0, check.stdout


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
