"""A non-compact FoxPro IDX index in a real pseudo-terminal: files written
here from the format (a header and one root leaf), named on the command line
with their extension, ordering the grid (negative numbers first), a name
edited in the grid and kept current in its index, which --check then finds
sound and Perl's XBase::Index reads in the new order; the index picker lists
IDX files."""

import os
import struct

from index_files import (AGE_ORDER, NAME_ORDER_AFTER_EDIT, ROWS, grid_order_and_name_edit, make_people, perl_order,
                         picker_opens)
from program_tests import run_tests


def number_key(value):
    """The 8 key bytes of a number: the big-endian double, the sign bit set
    when clear, every bit inverted when set."""
    bits = struct.unpack(">Q", struct.pack(">d", float(value) + 0.0))[0]
    bits = bits ^ 0xFFFFFFFFFFFFFFFF if bits >> 63 else bits | 1 << 63
    return struct.pack(">Q", bits)


def write_idx(path, expression, entries):
    """A non-compact IDX of one root leaf holding entries, (key bytes, record) in order."""
    length = len(entries[0][0])
    header = bytearray(512)
    struct.pack_into("<iiiH", header, 0, 512, -1, 1024, length)
    header[15] = 1
    header[16:16 + len(expression)] = expression.encode("ascii")
    leaf = bytearray(512)
    struct.pack_into("<HHii", leaf, 0, 3, len(entries), -1, -1)
    for i, (key, record) in enumerate(entries):
        struct.pack_into(">%dsI" % length, leaf, 12 + i * (length + 4), key, record)
    with open(path, "wb") as f:
        f.write(bytes(header) + bytes(leaf))


def make_indexes(directory):
    names = os.path.join(directory, "names.idx")
    ages = os.path.join(directory, "ages.idx")
    numbered = list(enumerate(ROWS, 1))
    write_idx(names, "NAME", sorted((row[0].ljust(10).encode(), n) for n, row in numbered))
    write_idx(ages, "AGE", sorted((number_key(row[1]), n) for n, row in numbered))
    return names, ages


def test_idx_orders_the_grid_and_follows_an_edit(program, directory):
    path = make_people(directory)
    names, ages = make_indexes(directory)
    grid_order_and_name_edit(program, path, ages, names)
    assert perl_order(names, "C") == NAME_ORDER_AFTER_EDIT, perl_order(names, "C")
    assert perl_order(ages, "N") == AGE_ORDER, perl_order(ages, "N")
    for index in (names, ages):
        with open(index, "rb") as f:
            assert f.read(16)[14] & 0x20 == 0  # still the non-compact form


def test_the_index_picker_offers_idx_files(program, directory):
    make_people(directory)
    _, ages = make_indexes(directory)
    os.remove(os.path.join(directory, "names.idx"))
    picker_opens(program, directory, os.path.basename(ages))


if __name__ == "__main__":
    run_tests(globals())
