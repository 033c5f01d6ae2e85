"""Tables written by other programs, walked in a real pseudo-terminal: every
record is shown with its values as the file holds them and stored with F10
without typing, and afterwards the file is the same byte for byte apart from
the header date. One table is made by GDAL's ogr2ogr from a CSV and patched
the way converters write numbers; the other is written byte by byte."""

import datetime
import os
import struct
import subprocess

from program_tests import exit_from_menu, header_date, past_banner, run_tests
from rovana_pty import Terminal


def without_date(data):
    return data[:1] + data[4:]


def walk_with_f10(program, path, count, shown=()):
    """Edit from the menu, F10 on every record; `shown` holds (row, text)
    pairs that the first record's form must show."""
    with Terminal(program, [path]) as t:
        past_banner(t)
        t.press("Enter")
        for n in range(1, count + 1):
            t.wait_for("Update %d/%d" % (n, count), row=23)
            if n == 1:
                for row, text in shown:
                    t.wait_for(text, row=row + 1)
            t.press("F10")
        t.wait_for("Update %d/%d" % (count, count), row=23)
        t.press("Esc")
        exit_from_menu(t)


def set_field(data, record, name, text):
    """The bytes of field `name` of record `record` replaced by text, right-aligned."""
    header, length = struct.unpack_from("<HH", data, 8)
    offset = 1
    for at in range(32, header - 1, 32):
        width = data[at + 16]
        if data[at:at + 11].rstrip(b"\0") == name:
            start = header + (record - 1) * length + offset
            return data[:start] + text.rjust(width) + data[start + width:]
        offset += width
    raise AssertionError("no field %r" % name)


def test_table_made_by_ogr2ogr_is_kept_byte_for_byte(program, directory):
    csv = os.path.join(directory, "places.csv")
    with open(csv, "w") as f:
        f.write("Name,iso_a2,Id,pop,born\n"
                "Anna,NO,1,0.1111049,2001-02-03\n"
                "Bo,se,22,12345.5,\n"
                "Cid,fi,-3,7,1999-12-31\n")
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", "-oo", "AUTODETECT_TYPE=YES", directory, csv],
                   check=True, capture_output=True)
    path = os.path.join(directory, "places.dbf")
    data = open(path, "rb").read()
    # GDAL writes pop as N(24,15); the first record's as E-notation, the way
    # statistics packages write it.
    data = set_field(data, 1, b"pop", b"1.111049E-01")
    with open(path, "wb") as f:
        f.write(data)
    walk_with_f10(program, path, 3, shown=[(1, "      Name: Anna"), (2, "    iso_a2: NO"),
                                           (4, "       pop: " + "1.111049E-01".rjust(24))])
    after = open(path, "rb").read()
    assert without_date(after) == without_date(data)
    assert header_date(path[:-4]) == datetime.date.today()


def test_table_written_byte_by_byte_is_kept(program, directory):
    fields = [(b"Name", b"C", 8, 0), (b"amount", b"N", 12, 3), (b"rate", b"F", 10, 4),
              (b"ok", b"L", 1, 0), (b"born", b"D", 8, 0), (b"pict", b"G", 6, 0)]
    records = [
        b" " + b"  Ann   " + b"   0.1111049" + b"   2.5E+03" + b"?" + b"00000000" + b"000012",
        b" " + b"Bob     " + b"1.111049E-01" + b"  -0.00001" + b" " + b"        " + b"      ",
        b"*" + b"Cid     " + b"       12.50" + b"       1.5" + b"t" + b"19991231" + b"abcdef",
    ]
    length = 1 + sum(f[2] for f in fields)
    header = 32 + 32 * len(fields) + 1
    data = struct.pack("<BBBBIHH20x", 3, 91, 1, 1, len(records), header, length)
    for name, kind, width, decimals in fields:
        data += name.ljust(11, b"\0") + kind + b"\0" * 4 + bytes([width, decimals]) + b"\0" * 14
    data += b"\r" + b"".join(records) + b"\x1a"
    path = os.path.join(directory, "T.DBF")
    with open(path, "wb") as f:
        f.write(data)
    walk_with_f10(program, path, 3, shown=[(1, "      Name:   Ann"), (2, "    amount:    0.1111049"),
                                           (3, "      rate:    2.5E+03"), (4, "        ok: ?"),
                                           (5, "      born:   /  /"), (6, "      pict: 000012")])
    assert without_date(open(path, "rb").read()) == without_date(data)


if __name__ == "__main__":
    raise SystemExit(run_tests(globals()))
