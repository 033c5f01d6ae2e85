"""Tables of the other dBase dialects for the end-to-end tests: Visual FoxPro
and FoxPro tables made by python3-dbf, and tables python3-dbf does not write
(dBase IV with its DBT, Visual FoxPro with varchar and autoincrement fields,
dBase 7) made here, byte by byte, from the formats' layouts."""

import datetime
import os
import struct

import dbf

from program_tests import python_dbf_table  # noqa: F401 (the tables of python3-dbf)

VFP_FIELDS = "name C(10) null; num I; cur Y; ts T; dd B; memo M; nn N(8,2) null; dt D null; lg L"
VFP_ROWS = [
    ("Ann", 5, 12.5, datetime.datetime(2024, 3, 4, 5, 6, 7), 2.5, "hello memo\r\nsecond line", 3.25,
     datetime.date(2020, 1, 2), True),
    (dbf.Null, -7, 1, None, 0.1, "", dbf.Null, dbf.Null, None),
    ("Cid", 100000, -3.0001, datetime.datetime(1999, 12, 31, 23, 59, 59), -1e100, "third", 0, None, False),
]

FOX_FIELDS = "name C(10); notes M; qty N(5,0); born D; ok L; rate F(8,2)"
FOX_ROWS = [
    ("Ann", "Ann's memo", 3, datetime.date(1991, 3, 5), True, 1.5),
    ("Bob", "", 4, None, False, None),
    ("Cid", "Cid's memo\r\nline two", 5, datetime.date(2003, 12, 31), None, -2.25),
]


def descriptor(name, kind, length, decimals=0, flags=0, offset=0, next_value=0, step=0):
    d = (name.encode().ljust(11, b"\0") + kind.encode() + struct.pack("<I", offset) +
         bytes([length, decimals, flags]) + struct.pack("<I", next_value) + bytes([step]) + bytes(8))
    assert len(d) == 32
    return d


def header(version, count, header_length, record_length, flags=0):
    return (struct.pack("<BBBBIHH", version, 91, 1, 1, count, header_length, record_length) + bytes(16) +
            bytes([flags, 3, 0, 0]))


def dbase4_table(directory, name="db4", block=512, flags=0):
    """dBase IV (8Bh) with a DBT in its dBase IV layout: block 0 with the next
    free block, the table's name and the block length; each memo FFh FFh 08h 00h,
    its length counting those 8 bytes, the text."""
    path = os.path.join(directory, name)
    fields = [("NAME", "C", 10), ("NOTES", "M", 10), ("QTY", "N", 5)]
    memos = ["First memo\r\nof Ann", "", "Cid's memo"]
    dbt = bytearray(block)
    blocks = []
    for m in memos:
        if not m:
            blocks.append("")
            continue
        blocks.append(str(len(dbt) // block))
        body = b"\xff\xff\x08\x00" + struct.pack("<I", len(m) + 8) + m.encode()
        dbt += body + bytes((-len(body)) % block)
    struct.pack_into("<I", dbt, 0, len(dbt) // block)
    dbt[8:16] = name.upper().encode()[:8].ljust(8, b"\0")
    struct.pack_into("<H", dbt, 20, block)
    descriptors = b"".join(descriptor(n, t, l) for n, t, l in fields)
    rows = [("Ann", blocks[0], "3"), ("Bob", blocks[1], "4"), ("Cid", blocks[2], "5")]
    records = b"".join(b" " + n.encode().ljust(10) + b.rjust(10).encode() + q.rjust(5).encode() for n, b, q in rows)
    with open(path + ".dbf", "wb") as f:
        f.write(header(0x8B, len(rows), 32 + len(descriptors) + 1, 26, flags) + descriptors + b"\r" + records + b"\x1a")
    with open(path + ".dbt", "wb") as f:
        f.write(bytes(dbt))
    return path


def vfp_varchar_table(directory, name="vfpv", version=0x30):
    """Visual FoxPro: ID an autoincrement integer (next 10, step 1), NAME a
    varchar of 10 that may be null, NOTE a memo, _NullFlags (NAME's varying
    bit 0, its null bit 1), the 263-byte backlink; an FPT of 64-byte blocks."""
    path = os.path.join(directory, name)
    fields = [("ID", "I", 4, 0x0C, 10, 1), ("NAME", "V", 10, 0x02, 0, 0), ("NOTE", "M", 4, 0, 0, 0),
              ("_NullFlags", "0", 1, 0x05, 0, 0)]
    descriptors, offset = b"", 1
    for n, t, l, fl, nx, st in fields:
        descriptors += descriptor(n, t, l, 0, fl, offset, nx, st)
        offset += l
    bs = 64
    fpt = bytearray(512)
    note = b"first note"
    first = len(fpt) // bs
    body = struct.pack(">II", 1, len(note)) + note
    fpt += body + bytes((-len(body)) % bs)
    struct.pack_into(">I", fpt, 0, len(fpt) // bs)
    struct.pack_into(">H", fpt, 6, bs)
    r1 = b" " + struct.pack("<i", 8) + b"Ann" + bytes(6) + bytes([3]) + struct.pack("<I", first) + bytes([0b01])
    r2 = b" " + struct.pack("<i", 9) + b" " * 10 + struct.pack("<I", 0) + bytes([0b10])
    header_length = 32 + len(descriptors) + 1 + 263
    with open(path + ".dbf", "wb") as f:
        f.write(header(version, 2, header_length, offset) + descriptors + b"\r" + bytes(263) + r1 + r2 + b"\x1a")
    with open(path + ".fpt", "wb") as f:
        f.write(bytes(fpt))
    return path


def vfp_binary_text_table(directory, name="vfpb"):
    """Visual FoxPro: SONG C(14) and TITLE V(10), both flagged binary (04h, no
    code page translation), _NullFlags with TITLE's varying bit 0."""
    path = os.path.join(directory, name)
    fields = [("SONG", "C", 14, 0x04), ("TITLE", "V", 10, 0x04), ("_NullFlags", "0", 1, 0x05)]
    descriptors, offset = b"", 1
    for n, t, l, fl in fields:
        descriptors += descriptor(n, t, l, 0, fl, offset)
        offset += l
    record = b" " + b"Bad Meets Evil" + b"Relapse" + bytes(2) + bytes([7]) + bytes([0b01])
    header_length = 32 + len(descriptors) + 1 + 263
    with open(path + ".dbf", "wb") as f:
        f.write(header(0x30, 1, header_length, offset) + descriptors + b"\r" + bytes(263) + record + b"\x1a")
    return path


def dbase7_table(directory, name="db7"):
    """dBase 7 (04h): a 68-byte header with the language driver's name, 48-byte
    descriptors; NAME C(8), N a long (big-endian, sign bit flipped)."""
    path = os.path.join(directory, name)

    def d7(n, t, l):
        return n.encode().ljust(32, b"\0") + t.encode() + bytes([l, 0]) + bytes(13)

    descriptors = d7("CUSTOMER_NAME", "C", 8) + d7("N", "I", 4)
    header_length = 68 + len(descriptors) + 1
    head = header(0x04, 2, header_length, 13)[:32] + b"DB437US0".ljust(32, b"\0") + bytes(4)
    records = (b" " + b"Ann     " + struct.pack(">I", (5 ^ 0x80000000) & 0xFFFFFFFF) +
               b" " + b"Bob     " + struct.pack(">I", (-3 & 0xFFFFFFFF) ^ 0x80000000))
    with open(path + ".dbf", "wb") as f:
        f.write(head + descriptors + b"\r" + records + b"\x1a")
    return path
