"""Tables whose text is in other code pages than CP437, in a real
pseudo-terminal: the record form shows the characters the bytes stand for in
the table's page, a typed letter is stored as that page's bytes and read back
by python3-dbfread with that encoding, and the field not edited keeps its
bytes. The page is named in each of the ways a table can name it: the
command line, a .cpg file beside the table, the language driver byte, and
nothing at all (CP437). The UTF-8 table is written by GDAL's ogr2ogr, which
writes its .cpg itself."""

import os
import subprocess
import sys

import dbfread

from program_tests import exit_from_menu, past_banner, run_tests
from rovana_pty import Terminal

FIELDS = [("NAME", 20), ("CITY", 24)]


def make_table(path, encoding, rows, driver=0):
    """A dBase III table with two character fields, its values in `encoding`
    and the language driver byte `driver` at header byte 29."""
    length = 1 + sum(w for _, w in FIELDS)
    header = bytearray(32)
    header[0] = 3
    header[1:4] = bytes([99, 1, 2])
    header[4:8] = len(rows).to_bytes(4, "little")
    header[8:10] = (32 + 32 * len(FIELDS) + 1).to_bytes(2, "little")
    header[10:12] = length.to_bytes(2, "little")
    header[29] = driver
    for name, width in FIELDS:
        d = bytearray(32)
        d[0:len(name)] = name.encode("ascii")
        d[11] = ord("C")
        d[16] = width
        header += d
    header += b"\r"
    for row in rows:
        header += b" " + b"".join(v.encode(encoding).ljust(w, b" ") for v, (_, w) in zip(row, FIELDS))
    header += b"\x1a"
    with open(path + ".dbf", "wb") as f:
        f.write(header)


def make_with_ogr2ogr(directory, rows):
    """The same table written by ogr2ogr as a shapefile's table in UTF-8."""
    csv = os.path.join(directory, "places.csv")
    with open(csv, "w", encoding="utf-8") as f:
        f.write("NAME,CITY\n")
        for name, city in rows:
            f.write('"%s","%s"\n' % (name, city))
    with open(csv + "t", "w") as f:
        f.write('"String(20)","String(24)"\n')
    out = os.path.join(directory, "shape")
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", out, csv, "-lco", "ENCODING=UTF-8"],
                   check=True, capture_output=True)
    assert open(os.path.join(out, "places.cpg")).read().strip() == "UTF-8"
    return os.path.join(out, "places")


def record_bytes(path):
    with open(path + ".dbf", "rb") as f:
        data = f.read()
    start = 32 + 32 * len(FIELDS) + 1
    return data[start:start + 1 + sum(w for _, w in FIELDS)]


def city_bytes(path):
    return record_bytes(path)[1 + FIELDS[0][1]:]


def assert_name_stored(path, encoding, name, city_before):
    """The record read back by python3-dbfread holds name; CITY kept its bytes."""
    records = list(dbfread.DBF(path + ".dbf", encoding=encoding, char_decode_errors="strict"))
    assert records[0]["NAME"] == name, records
    assert city_bytes(path) == city_before


def leave_stored_form(t):
    """After F10 on the only record: it is stored, so ESC asks nothing."""
    t.press("Esc")
    exit_from_menu(t)


def edit_name(t, name, city, typed):
    """Edit: the form shows name and city; typed replaces the name; F10 stores."""
    past_banner(t)
    t.press("Enter")
    t.wait_for("Update 1/1", row=23)
    assert t.text(14, 2, 20).rstrip() == name, t.row(2)
    assert t.text(14, 3, 24).rstrip() == city, t.row(3)
    t.type(typed)
    t.press("Enter", "F10")
    leave_stored_form(t)


# (python encoding, how the page is named, name, city, typed name)
CASES = [
    ("cp437", None, "Müller", "Genève", "Ärger"),
    ("cp850", ("driver", 0x02), "Øre Ñandú", "Åland õ", "Ýmir Ø"),
    ("cp852", ("cpg", "852"), "Łódź", "Kraków ś", "Żółć"),
    ("cp866", ("option", "866"), "Москва", "Санкт-Петербург", "Жёлтый"),
    ("cp1252", ("cpg", "1252"), "Café €", "Œuvre", "Œil ÿ"),
    ("cp1251", ("driver", 0xC9), "Київ", "Дніпро", "Ярослав"),
]


def test_each_page_is_shown_typed_and_read_back(program, directory):
    for encoding, named, name, city, typed in CASES:
        path = os.path.join(directory, encoding)
        args = []
        driver = named[1] if named and named[0] == "driver" else 0
        make_table(path, encoding, [(name, city)], driver)
        if named and named[0] == "cpg":
            with open(path + ".CPG", "w") as f:  # the extension in any case
                f.write(named[1] + "\n")
        if named and named[0] == "option":
            args = ["--codepage", named[1]]
        before = city_bytes(path)
        with Terminal(program, args + [path]) as t:
            edit_name(t, name, city, typed)
        records = list(dbfread.DBF(path + ".dbf", encoding=encoding, char_decode_errors="strict"))
        assert (records[0]["NAME"], records[0]["CITY"]) == (typed, city), (encoding, records)
        assert city_bytes(path) == before, encoding


def test_utf8_table_written_by_ogr2ogr(program, directory):
    path = make_with_ogr2ogr(directory, [("Zoë Ærø", "Łódź Москва")])
    before = city_bytes(path)
    with Terminal(program, [path]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 1/1", row=23)
        assert t.text(14, 2, 20) == "Zoë Ærø".ljust(20), t.row(2)
        assert t.text(14, 3, 24) == "Łódź Москва".ljust(24), t.row(3)
        # 19 bytes typed; a two-byte letter does not fit whole and is refused.
        t.type("Grüße aus Köln")  # 16 bytes
        t.type("ab")
        t.type("é")
        t.type("c")
        t.wait_for("Update 1/1", row=23)
        t.press("Enter", "F10")
        leave_stored_form(t)
    assert_name_stored(path, "utf-8", "Grüße aus Kölnabc", before)


def test_character_the_page_lacks_is_named_and_the_rest_typed(program, directory):
    """ø and Ø are not in CP437: each is refused with the beep and named on
    the status line, and the letters typed after it go in, so the field
    shows what will be stored. The same in the grid's cell entry."""
    path = os.path.join(directory, "names")
    make_table(path, "cp437", [("Müller", "Genève")])
    before = city_bytes(path)
    with Terminal(program, [path]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 1/1", row=23)
        t.type("Sø")
        t.wait_for("ø is not in code page 437", row=23)
        assert t.text(14, 2, 20) == "S".ljust(20), t.row(2)
        t.type("ren Ødegård")
        t.wait_for("Ø is not in code page 437", row=23)
        t.wait_until(lambda: t.text(14, 2, 20) == "Sren degård".ljust(20), what="the rest typed")
        assert b"\a" in bytes(t.raw), "the beep"
        assert t.text(13, 23, 10) == "Update 1/1", t.row(23)
        # Leaving the field, the message stands until the next key.
        t.press("Enter")
        t.wait_until(lambda: t.cursor()[1] == 3, what="the cursor in CITY")
        assert "Ø is not in code page 437" in t.row(23), t.row(23)
        t.press("F10")
        t.wait_for("Ctrl-T Structure", row=23)
        # The grid: the cell's entry names the character as well.
        t.press("F2")
        t.wait_for("NAME", row=2)
        t.press("Enter")
        t.type("Bjørn")
        t.wait_for("ø is not in code page 437", row=23)
        t.press("Enter", "Esc")
        leave_stored_form(t)
    assert_name_stored(path, "cp437", "Bjrn", before)


def test_picker_shows_a_utf8_name_whole_and_opens_it(program, directory):
    """tabell_æøå.dbf (14 characters, æ and å in CP437, ø not) is listed
    whole on a UTF-8 terminal, opened when chosen, and named in the
    structure screen's title."""
    here = os.path.join(directory, "picker")
    os.mkdir(here)
    make_table(os.path.join(here, "tabell_æøå"), "cp437", [("Ann", "Oslo")])
    with Terminal(program, [], cwd=here) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for("FILE SELECT")
        t.wait_for(" tabell_æøå.dbf")
        t.press("Enter")
        t.wait_for(" Edit      Append", row=25)
        t.press("Enter")
        t.wait_for("Update 1/1", row=23)
        assert t.text(14, 2, 3) == "Ann", t.row(2)
        t.send(b"\x14")  # Ctrl-T
        t.wait_for("[ STRUCTURE: tabell_æøå.dbf ]", row=1)
        t.press("Esc")
        t.wait_for("Update 1/1", row=23)
        leave_stored_form(t)


def test_unknown_code_page_on_the_command_line(program, directory):
    make_table(os.path.join(directory, "t"), "ascii", [("a", "b")])
    result = subprocess.run([program, "--codepage", "NO-SUCH-PAGE", os.path.join(directory, "t")],
                            capture_output=True, text=True)
    assert result.returncode == 2 and "NO-SUCH-PAGE" in result.stderr, result


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
