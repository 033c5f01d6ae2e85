"""The batch operations without a terminal: --check on a sound table and on
every kind of damage the table and index engines find (each gives its line
and status 1), --index and --pack on sound and damaged tables, their --help."""

import os
import struct
import sys

import dbfread

from program_tests import make_people, run_tests
from rovana_pty import run_without_terminal

# The people table of python3-dbf: a 225-byte header, 51-byte records; the
# fields NAME C(20) at 1, AGE N(3) at 21, BORN D at 24, PAID L at 32,
# FEE N(8,2) at 33, NOTES M at 41 within the record.
HEADER, RECORD = 225, 51
AGE, BORN, PAID, NOTES = 21, 24, 32, 41


def run(program, directory, *args):
    code, out, err = run_without_terminal(program, list(args), cwd=directory)
    return code, out, err


def patch(path, offset, data):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(data)


def field_at(record, offset):
    return HEADER + (record - 1) * RECORD + offset


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def people_with_index(program, directory):
    """The people table with its NAMES index made by --index."""
    make_people(directory)
    code, out, err = run(program, directory, "--index", "people", "name", "NAMES")
    assert code == 0 and err == "", (code, out, err)
    return os.path.join(directory, "people")


# Damage done to the table files: (what, change of people.dbf/.dbt, a text of
# the line it must give).
def truncate(path, size):
    data = read(path)
    write(path, data[:size])


def strip_memo_ends(directory):
    """Every 1Ah of the memo blocks made a blank: the memos run to the end."""
    dbt = os.path.join(directory, "people.dbt")
    data = read(dbt)
    write(dbt, data[:512] + data[512:].replace(b"\x1a", b" "))


TABLE_DAMAGE = [
    ("version byte", lambda d: patch(d + "/people.dbf", 0, b"\x43"), "not a dBase III file"),
    ("header length", lambda d: patch(d + "/people.dbf", 8, struct.pack("<H", 20)), "header length 20"),
    ("record length 0", lambda d: patch(d + "/people.dbf", 10, struct.pack("<H", 0)), "record length 0"),
    ("record length below the fields", lambda d: patch(d + "/people.dbf", 10, struct.pack("<H", 30)),
     "smaller than its fields"),
    ("shorter than its header", lambda d: truncate(d + "/people.dbf", 20), "shorter than its header"),
    ("field list past the end", lambda d: patch(d + "/people.dbf", 8, struct.pack("<H", 8000)),
     "field list runs past the end of the file"),
    ("count beyond the file", lambda d: patch(d + "/people.dbf", 4, struct.pack("<I", 9)),
     "header: 9 records, the file holds 3"),
    ("bytes after the records", lambda d: write(d + "/people.dbf", read(d + "/people.dbf")[:-1] + b" " * 100),
     "bytes follow the last of them"),
    ("end marker", lambda d: patch(d + "/people.dbf", HEADER + 3 * RECORD, b"X"), "58h, not 1Ah"),
    ("header terminator", lambda d: patch(d + "/people.dbf", 224, b" "), "no 0Dh after the field descriptors"),
    ("deletion flag", lambda d: patch(d + "/people.dbf", field_at(2, 0), b"x"), "record 2: deletion flag 78h"),
    ("number", lambda d: patch(d + "/people.dbf", field_at(1, AGE), b"3x0"), "record 1 field AGE: \"3x0\" is not a number"),
    ("date", lambda d: patch(d + "/people.dbf", field_at(3, BORN), b"20031340"),
     "record 3 field BORN: \"20031340\" is not a date"),
    ("logical", lambda d: patch(d + "/people.dbf", field_at(1, PAID), b"Q"),
     "record 1 field PAID: \"Q\" is not a logical value"),
    ("memo pointer", lambda d: patch(d + "/people.dbf", field_at(1, NOTES), b"    12ab  "),
     "record 1 field NOTES: \"    12ab\" is not a memo block number"),
    ("memo block outside", lambda d: patch(d + "/people.dbf", field_at(1, NOTES), b"        99"),
     "record 1: memo block 99 outside the memo file's 4 blocks"),
    ("memo without its end", strip_memo_ends, "no 1Ah before the end of the memo file"),
    ("memos sharing blocks", lambda d: patch(d + "/people.dbf", field_at(2, NOTES), b"         1"),
     "lies in the memo of record"),
    ("next free block", lambda d: patch(d + "/people.dbt", 0, struct.pack("<I", 1)),
     "memo file: next free block 1 inside its 4 blocks"),
    ("memo file missing", lambda d: os.remove(d + "/people.dbt"), "memo file people.dbt is missing"),
]


def test_a_sound_table_and_its_indexes(program, directory):
    people_with_index(program, directory)
    for expression, name in [("age", "AGES"), ("born", "BORNS"), ("name+born", "BOTH")]:
        assert run(program, directory, "--index", "people.dbf", expression, name)[0] == 0
    before = {n: read(os.path.join(directory, n)) for n in os.listdir(directory)}
    code, out, err = run(program, directory, "--check", "people", "NAMES", "ages.ndx", "BORNS", "BOTH")
    assert code == 0 and out == "people.dbf: no problems (3 records, 4 indexes)\n" and err == "", (code, out, err)
    assert {n: read(os.path.join(directory, n)) for n in os.listdir(directory)} == before  # nothing written


def test_each_damage_to_the_table_gives_its_line(program, directory):
    for what, damage, line in TABLE_DAMAGE:
        case = os.path.join(directory, what.replace(" ", "_"))
        os.mkdir(case)
        make_people(case)
        damage(case)
        code, out, err = run(program, case, "--check", "people")
        assert code == 1 and line in out and err.startswith("rovana: "), (what, code, out, err)


# Damage done to the NAMES index (one root leaf of three 20-byte keys, entries
# of 28 bytes from byte 4 of page 1).
def ndx_patch(offset, data):
    return lambda d: patch(d + "/NAMES.NDX", offset, data)


def ndx_append_branch(children, separators, root=True):
    """A branch page appended to NAMES.NDX over the given children; made the root."""
    def damage(d):
        path = d + "/NAMES.NDX"
        data = bytearray(read(path))
        page = bytearray(512)
        page[0:4] = struct.pack("<I", len(separators))
        for i, child in enumerate(children):
            at = 4 + i * 28
            page[at:at + 4] = struct.pack("<I", child)
            if i < len(separators):
                page[at + 8:at + 28] = separators[i].ljust(20).encode()
        number = len(data) // 512
        data += page
        if root:
            data[0:4] = struct.pack("<I", number)
        data[4:8] = struct.pack("<I", number + 1)
        write(path, bytes(data))
    return damage


def deeper_on_one_side(d):
    # The root over page 1 (a leaf) and a branch over a copy of it: one leaf
    # at depth 2, the other at depth 3.
    path = d + "/NAMES.NDX"
    write(path, read(path) + read(path)[512:1024])
    ndx_append_branch([2], [], root=False)(d)
    ndx_append_branch([1, 3], ["Cid Holm"])(d)


def leaf_swap(d):
    path = d + "/NAMES.NDX"
    data = bytearray(read(path))
    first, last = 512 + 4 + 8, 512 + 4 + 2 * 28 + 8
    data[first:first + 20], data[last:last + 20] = data[last:last + 20], data[first:first + 20]
    write(path, bytes(data))


INDEX_DAMAGE = [
    ("keys per page", ndx_patch(14, struct.pack("<H", 0)), "NAMES.NDX: header sizes"),
    ("root page outside", ndx_patch(0, struct.pack("<I", 99)), "page 99: outside the file"),
    ("leaf count", ndx_patch(512, struct.pack("<I", 200)), "leaf count 200"),
    ("a page reached twice", ndx_append_branch([1, 1], ["Cid Holm"]), "page 1: reached twice"),
    ("leaves at two depths", deeper_on_one_side, "leaf at depth"),
    ("keys out of order", leaf_swap, "keys out of order"),
    ("a record missing", ndx_patch(512, struct.pack("<I", 2)), "record 3 appears 0 times"),
    ("a record outside the table", ndx_patch(512 + 4 + 4, struct.pack("<I", 7)), "record 7 outside the table"),
    ("key not the record's", lambda d: patch(d + "/people.dbf", field_at(1, 1), b"Ann Borg"),
     "record 1: the key in the index is not the record's"),
    ("expression", ndx_patch(24, b"NAMX"), "expression \"NAMX\" is not a key of this table"),
    ("key length", ndx_patch(12, struct.pack("<H", 12)), "key length 12"),
    ("index missing", lambda d: os.remove(d + "/NAMES.NDX"), "NAMES.NDX: cannot be read"),
]


def test_each_damage_to_an_index_gives_its_line(program, directory):
    for what, damage, line in INDEX_DAMAGE:
        case = os.path.join(directory, what.replace(" ", "_"))
        os.mkdir(case)
        people_with_index(program, case)
        damage(case)
        code, out, err = run(program, case, "--check", "people", "NAMES")
        assert code == 1 and line in out and "problem" in err, (what, code, out, err)


def test_index_makes_each_kind_of_key(program, directory):
    make_people(directory)
    for expression, name, order in [("name", "NAMES", ["Ann Berg", "Bob Dahl", "Cid Holm"]),
                                    ("AGE", "AGES", [30, 41, 52]),
                                    ("born", "BORNS", [None, "1991", "2003"])]:
        code, out, err = run(program, directory, "--index", "people", expression, name)
        assert code == 0 and out == "" and err == "", (expression, code, out, err)
        assert os.path.getsize(os.path.join(directory, name + ".NDX")) == 1024
    # A table's own name is the default; an empty number is the key 0, silently.
    code, out, err = run(program, directory, "--index", "people", "fee")
    assert code == 0 and err == "", (code, out, err)
    assert os.path.exists(os.path.join(directory, "people.NDX"))
    code, out, err = run(program, directory, "--check", "people", "NAMES", "AGES", "BORNS", "people")
    assert code == 0, (code, out, err)


def test_index_keeps_the_old_file_when_the_build_fails(program, directory):
    people_with_index(program, directory)
    before = read(os.path.join(directory, "NAMES.NDX"))
    for args, message in [(["name+nosuch"], "Error 601"), ([""], "no index made")]:
        code, out, err = run(program, directory, "--index", "people", *args, "names.ndx")
        assert code == 1 and message in err, (args, code, out, err)
        assert read(os.path.join(directory, "NAMES.NDX")) == before
        assert sorted(os.listdir(directory)) == ["NAMES.NDX", "people.dbf", "people.dbt"]
    # A refused table: nothing made.
    patch(os.path.join(directory, "people.dbf"), 0, b"\x43")
    code, out, err = run(program, directory, "--index", "people", "name", "OTHER")
    assert code == 1 and "not a dBase III file" in err, (code, out, err)
    assert not os.path.exists(os.path.join(directory, "OTHER.NDX"))


def test_pack_removes_the_deleted_and_rebuilds_the_named_indexes(program, directory):
    table = people_with_index(program, directory)
    assert run(program, directory, "--index", "people", "age", "AGES")[0] == 0
    patch(table + ".dbf", field_at(1, 0), b"*")
    code, out, err = run(program, directory, "--pack", "people", "NAMES", "AGES")
    assert code == 0 and out == "" and err == "", (code, out, err)
    assert [r["NAME"] for r in dbfread.DBF(table + ".dbf")] == ["Bob Dahl", "Cid Holm"]
    code, out, err = run(program, directory, "--check", "people", "NAMES", "AGES")
    assert code == 0 and "2 records" in out, (code, out, err)
    assert not [n for n in os.listdir(directory) if "$" in n]


def test_pack_does_nothing_with_a_damaged_or_missing_index(program, directory):
    table = people_with_index(program, directory)
    patch(table + ".dbf", field_at(1, 0), b"*")
    patch(os.path.join(directory, "NAMES.NDX"), 14, struct.pack("<H", 0))
    before = read(table + ".dbf"), read(table + ".dbt")
    for names in (["NAMES"], ["MISSING"]):
        code, out, err = run(program, directory, "--pack", "people", *names)
        assert code == 1 and "not packed" in err, (names, code, out, err)
        assert (read(table + ".dbf"), read(table + ".dbt")) == before
    patch(table + ".dbf", 0, b"\x43")
    code, out, err = run(program, directory, "--pack", "people")
    assert code == 1 and "not a dBase III file" in err, (code, out, err)


def test_blank_numbers_are_keys_without_a_word(program, directory):
    """FEE is blank in a record: the index, the pack and the repair take it as
    the key 0 and say nothing of it."""
    table = people_with_index(program, directory)
    code, out, err = run(program, directory, "--index", "people", "fee", "FEES")
    assert code == 0 and err == "", (code, out, err)
    patch(table + ".dbf", field_at(1, 0), b"*")
    code, out, err = run(program, directory, "--pack", "people", "FEES")
    assert code == 0 and out == "" and err == "", (code, out, err)
    code, out, err = run(program, directory, "--repair", "people", "FEES")
    assert code == 0 and "Error" not in out + err, (code, out, err)
    code, out, err = run(program, directory, "--check", "people", "FEES")
    assert code == 0, (code, out, err)


def test_bytes_after_the_end_marker_are_no_records(program, directory):
    """A table padded after its 1Ah to a block of 512 bytes is sound as it is;
    the repair leaves it, an append writes over the padding, and the outside
    readers read the records before the marker."""
    for fill in (b"\x1a", b"\x00", b" ", b"\xaa"):
        make_people(directory)
        table = os.path.join(directory, "people")
        data = read(table + ".dbf")
        padded = data + fill * (512 - len(data) % 512)
        write(table + ".dbf", padded)
        code, out, err = run(program, directory, "--check", "people")
        assert code == 0 and "3 records" in out, (fill, code, out, err)
        code, out, err = run(program, directory, "--repair", "people")
        assert code == 0 and "no problems, nothing changed (3 records)" in out, (fill, code, out, err)
        assert read(table + ".dbf") == padded
        with open(os.path.join(directory, "more.csv"), "w") as f:
            f.write("NAME,AGE,BORN,PAID,FEE,NOTES\nDora Eng,44,,,,\n")
        code, out, err = run(program, directory, "--import", "more.csv", "people")
        assert code == 0, (fill, code, out, err)
        code, out, err = run(program, directory, "--check", "people")
        assert code == 0 and "4 records" in out, (fill, code, out, err)
        assert [r["NAME"] for r in dbfread.DBF(table + ".dbf")][-1] == "Dora Eng"


def test_help_and_wrong_arguments(program, directory):
    for option, usage in [("--check", "Usage: rovana --check TABLE [INDEX ...]"),
                          ("--index", "Usage: rovana --index TABLE EXPRESSION [INDEX]"),
                          ("--pack", "Usage: rovana --pack TABLE [INDEX ...]")]:
        code, out, err = run(program, directory, option, "--help")
        assert code == 0 and out.startswith(usage) and err == "", (option, code, out, err)
        code, out, err = run(program, directory, option)
        assert code == 1 and out == "" and "no table named" in err and usage in err, (option, code, out, err)
    code, out, err = run(program, directory, "--index", "people")
    assert code == 1 and "no key expression" in err, (code, out, err)
    code, out, err = run(program, directory, "--help")
    assert code == 0 and "--check" in out and "--index" in out and "--pack" in out, out


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
