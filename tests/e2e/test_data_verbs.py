"""Data in and out without a terminal: --export of tables written by
python3-dbf and by GDAL's ogr2ogr (CP437, CP1252, UTF-8, memos, every type,
blank dates, "?" logicals, deleted records) read back by Python's csv module
and by ogr2ogr; exported and imported into a table of the same structure,
value for value; --import's refusals, each with its message and the table
byte for byte unchanged; --create of every type and limit read by
python3-dbfread, python3-dbf and ogrinfo, then opened in a pseudo-terminal
where a record is appended."""

import csv
import datetime
import hashlib
import io
import json
import os
import subprocess

import dbf
import dbfread

from program_tests import exit_from_menu, make_people, one_field_table, past_banner, run_tests
from rovana_pty import Terminal, run_without_terminal

FIELDS = "name C(24); qty N(4,0); price N(9,2); born D; ok L; notes M"
ROWS = [
    ("Ann \"Quote\", Berg", 3, 12.5, datetime.date(1991, 3, 5), True, "line one\r\nline two"),
    ("Bob Dahl", 0, None, None, None, ""),
    ("Cid Müller-Genève", -12, -1234.75, datetime.date(2003, 12, 31), False, "Walks, talks; \"sings\"."),
    ("Dee", 7, 0.5, datetime.date(2000, 2, 29), True, "x" * 300),
    ("Eve Ängel", None, 99.99, datetime.date(1999, 1, 1), None, "ends with a line end\r\n"),
]
DELETED = [1, 3]


def run(program, directory, *args, input=b""):
    return run_without_terminal(program, list(args), input=input, cwd=directory, timeout=60)


def digest(*paths):
    h = hashlib.sha256()
    for p in paths:
        with open(p, "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def make_table(directory, name, codepage):
    path = os.path.join(directory, name)
    table = dbf.Table(path + ".dbf", FIELDS, dbf_type="db3", codepage=codepage)
    table.open(dbf.READ_WRITE)
    for row in ROWS:
        table.append(row)
    for i in DELETED:
        dbf.delete(table[i])
    table.close()
    return path


def records(path, encoding, deleted=False):
    """(values, is_deleted) of every record as python3-dbfread reads them; a
    memo field without a memo and an empty memo are both empty."""
    table = dbfread.DBF(path + ".dbf", encoding=encoding, char_decode_errors="strict")

    def plain(r):
        return {k: ("" if v is None and k == "NOTES" else v) for k, v in dict(r).items()}
    out = [(plain(r), False) for r in table]
    if deleted:
        out += [(plain(r), True) for r in table.deleted]
    return out


def csv_text(value):
    """A value as --export writes it into CSV."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, datetime.date):
        return value.isoformat()
    if isinstance(value, str):
        return value.rstrip(" ").replace("\r\n", "\n")
    return value


def same(exported, value):
    """An exported text against what python3-dbfread read."""
    want = csv_text(value)
    if isinstance(want, (int, float)):
        return exported != "" and float(exported) == float(want)
    return exported == want


def read_csv(data):
    assert b"\r\n" in data, data[:200]
    return list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))


def check_export(program, directory, path, encoding, args=()):
    done = subprocess.run([program, "--export", path, "--deleted", *args], cwd=directory, capture_output=True)
    assert done.returncode == 0 and done.stderr == b"", done.stderr
    rows = read_csv(done.stdout)
    header, body = rows[0], rows[1:]
    want = records(path, encoding, deleted=True)
    assert header == list(want[0][0].keys()) + ["_deleted"], header
    live = [r for r in body if r[-1] == "false"]
    gone = [r for r in body if r[-1] == "true"]
    assert len(live) + len(gone) == len(body) == len(want), body
    for row, (values, deleted) in zip(live + gone, want):
        assert row[-1] == ("true" if deleted else "false")
        for text, (name, value) in zip(row, values.items()):
            assert same(text, value), (name, text, value)
    return body


def test_python_dbf_tables_in_each_code_page_round_trip(program, directory):
    # (python3-dbf's page, the page read in, --codepage for our runs, the copy's page)
    for codepage, encoding, args, page in [("cp437", "cp437", (), "437"), ("cp1252", "cp1252", (), "1252"),
                                           ("cp437", "cp850", ("--codepage", "850"), "850")]:
        path = make_table(directory, "t" + encoding, codepage)
        check_export(program, directory, path, encoding, args)
        # Into an empty table of the same structure: the same values, the
        # deleted records marked again.
        csv_path = os.path.join(directory, encoding + ".csv")
        code, out, err = run(program, directory, "--export", path, csv_path, "--deleted", *args)
        assert code == 0, err
        copy = os.path.join(directory, "copy" + encoding)
        code, out, err = run(program, directory, "--create", copy,
                             "NAME C(24), QTY N(4,0), PRICE N(9,2), BORN D, OK L, NOTES M", "--codepage", page)
        assert code == 0, err
        code, out, err = run(program, directory, "--import", csv_path, copy)
        assert code == 0, err
        assert out == "%s: 5 records appended to %s.DBF\n" % (csv_path, os.path.basename(copy)), out
        mine, theirs = records(copy, encoding, True), records(path, encoding, True)
        assert mine == theirs, (mine, theirs)
        # Field for field the bytes are those python3-dbf wrote, but for the
        # memo numbers (another file) and the "?" logicals (blank here).
        code, again, _ = run(program, directory, "--export", copy, "--deleted")
        code, first, _ = run(program, directory, "--export", path, "--deleted", *args)
        assert again == first


def test_exported_csv_goes_back_to_dbf_through_ogr2ogr(program, directory):
    path = make_table(directory, "people", "cp1252")
    csv_path = os.path.join(directory, "people.csv")
    code, out, err = run(program, directory, "--export", path, csv_path)
    assert code == 0, err
    out_dir = os.path.join(directory, "ogr")
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=UTF-8", out_dir, csv_path],
                   check=True, capture_output=True)
    theirs = [dict(r) for r in dbfread.DBF(os.path.join(out_dir, "people.dbf"), encoding="utf-8")]
    want = records(path, "cp1252")
    assert len(theirs) == len(want) == 3
    for got, (values, _) in zip(theirs, want):
        for name, value in values.items():
            text = got[name[:10]] or ""
            expect = csv_text(value)
            if name == "NOTES":
                # GDAL cuts its text fields to 80 characters (by default).
                assert len(text) == min(len(expect), 80), text
                expect = expect[:len(text)]
            assert same(text, value) if not isinstance(expect, str) else text == expect, (name, text, value)


def test_table_written_by_ogr2ogr_in_utf8_exports_its_text(program, directory):
    src = os.path.join(directory, "places.csv")
    with open(src, "w", encoding="utf-8") as f:
        f.write('NAME,CITY,POP,SINCE\n"Zoë Ærø","Łódź, Москва",12.5,2001-02-03\n"Bo ""B""",Genève,,\n')
    with open(src + "t", "w") as f:
        f.write('"String(20)","String(30)","Real(8.2)","Date"\n')
    out_dir = os.path.join(directory, "shape")
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", out_dir, src, "-lco", "ENCODING=UTF-8"],
                   check=True, capture_output=True)
    table = os.path.join(out_dir, "places")
    code, out, err = run(program, directory, "--export", table, "--format", "jsonl")
    assert code == 0, err
    lines = [json.loads(line) for line in out.splitlines()]
    assert lines == [{"NAME": "Zoë Ærø", "CITY": "Łódź, Москва", "POP": 12.5, "SINCE": "2001-02-03"},
                     {"NAME": "Bo \"B\"", "CITY": "Genève", "POP": None, "SINCE": None}], lines
    # Back in through JSON Lines, into a copy of the structure.
    jl = os.path.join(directory, "places.jsonl")
    with open(jl, "w", encoding="utf-8") as f:
        f.write(out)
    code, out2, err = run(program, directory, "--import", jl, os.path.join(directory, "copy"), "--create",
                          "--codepage", "UTF-8")
    assert code == 0, err
    assert out2.splitlines()[0] == "copy.DBF: NAME C(10), CITY C(21), POP N(5,2), SINCE D", out2
    assert open(os.path.join(directory, "copy.cpg")).read() == "UTF-8\n"
    code, out3, err = run(program, directory, "--export", "copy", "--format", "jsonl")
    assert [json.loads(line) for line in out3.splitlines()] == lines


def test_tables_written_by_ogr2ogr_in_each_page_export_their_text(program, directory):
    src = os.path.join(directory, "towns.csv")
    with open(src, "w", encoding="utf-8") as f:
        f.write('TOWN,PEOPLE,FOUNDED\n"Genève, Café",12.5,2001-02-03\nÆble Müller,,\n')
    for encoding in ["CP437", "CP1252", "UTF-8"]:
        out_dir = os.path.join(directory, encoding)
        subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", "-oo", "AUTODETECT_TYPE=YES", out_dir, src,
                        "-lco", "ENCODING=" + encoding], check=True, capture_output=True)
        table = os.path.join(out_dir, "towns")
        code, out, err = run(program, directory, "--export", table)
        assert code == 0, err
        rows = read_csv(out.encode("utf-8"))
        theirs = [dict(r) for r in dbfread.DBF(table + ".dbf", encoding=encoding.lower().replace("-", ""))]
        assert rows[0] == ["TOWN", "PEOPLE", "FOUNDED"], rows
        assert [r[0] for r in rows[1:]] == [t["TOWN"] for t in theirs] == ["Genève, Café", "Æble Müller"], rows
        # GDAL writes its reals as N(24,15): the number goes out as stored.
        assert rows[1][1:] == ["12.500000000000000", "2001-02-03"] and rows[2][1:] == ["", ""], (encoding, rows)


def test_export_options(program, directory):
    path = make_table(directory, "people", "cp437")
    code, out, err = run(program, directory, "--index", path, "qty", "byqty")
    assert code == 0, err
    code, out, err = run(program, directory, "--export", path, "--fields", "qty,Name", "--index", "byqty")
    assert code == 0, err
    assert out == 'QTY,NAME\r\n-12,Cid Müller-Genève\r\n,Eve Ängel\r\n3,"Ann ""Quote"", Berg"\r\n', out
    code, out, err = run(program, directory, "--export", path, "x.jsonl", "--fields", "born,ok")
    assert code == 0 and out == "", (out, err)
    with open(os.path.join(directory, "x.jsonl"), encoding="utf-8") as f:
        assert f.read() == ('{"BORN":"1991-03-05","OK":true}\n{"BORN":"2003-12-31","OK":false}\n'
                            '{"BORN":"1999-01-01","OK":null}\n')
    # The table is not written, and a failed export leaves no file.
    before = digest(path + ".dbf", path + ".dbt")
    code, out, err = run(program, directory, "--export", path, "y.csv", "--fields", "nothing")
    assert code == 1 and err == "rovana: people.dbf: no field nothing\n", err
    assert not os.path.exists(os.path.join(directory, "y.csv"))
    assert sorted(os.listdir(directory)) == ["byqty.NDX", "people.dbf", "people.dbt", "x.jsonl"]
    assert digest(path + ".dbf", path + ".dbt") == before


def write(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "wb") as f:
        f.write(text.encode("utf-8") if isinstance(text, str) else text)
    return path


HEAD = "name,qty,price,born,ok,notes\r\n"
BAD_ROWS = [
    (HEAD + "A very long name that does not fit,1,1,,,\r\n",
     'line 2, column 1 (name): too long: 34 characters for C(24)'),
    (HEAD + "Ann,many,1,,,\r\n", 'line 2, column 2 (qty): "many" is not a number'),
    (HEAD + "Ann,12345,1,,,\r\n", 'line 2, column 2 (qty): "12345" does not fit N(4,0)'),
    (HEAD + "Ann,1,1,2001-02-30,,\r\n",
     'line 2, column 4 (born): "2001-02-30" is not a date (YYYY-MM-DD or MM/DD/YYYY)'),
    (HEAD + "Ann,1,1,,perhaps,\r\n",
     'line 2, column 5 (ok): "perhaps" is not a logical (T, F, Y, N, true or false)'),
    (HEAD + "Ann €uro,1,1,,,\r\n", 'line 2, column 1 (name): "€" (U+20AC) is not in CP437'),
    (HEAD + "Ann,1,1,,,\"broken\r\n", "line 2, column 6: a quoted value is not closed"),
    (HEAD + "Ann,1,\"1\"x,,,\r\n", "line 2, column 3: text after the closing quote of a value"),
    (HEAD + "Ann,1,1,,\r\n", "line 2: 5 values, the header has 6"),
    ("name,qty,price,born,ok,notes,color\r\nAnn,1,1,,,,red\r\n",
     "rovana: bad.csv: columns without a field: color (--ignore-extra passes over the columns without a "
     "field); nothing imported into people.dbf\n"),
    ("name,qty,born\r\nAnn,1,\r\n",
     "rovana: bad.csv: fields without a column: PRICE, OK, NOTES (--missing blank leaves them blank); nothing imported into people.dbf\n"),
    ('{"name": "Ann", "qty": "x"}\n', None),
]


def test_bad_rows_are_refused_and_nothing_changes(program, directory):
    path = make_table(directory, "people", "cp437")
    before = digest(path + ".dbf", path + ".dbt")
    for text, message in BAD_ROWS[:-1]:
        write(directory, "bad.csv", text)
        code, out, err = run(program, directory, "--import", "bad.csv", "people")
        assert code == 1, (text, code, err)
        if message.startswith("rovana:"):
            assert err == message, (text, err)
        else:
            hint = ("  Each is a character CP437 lacks; where the table's text is in another page, name it "
                    "(--codepage UTF-8, --codepage 1252).\n" if "is not in CP437" in message else "")
            assert err == "rovana: bad.csv: 1 problem, nothing imported into people.dbf:\n  %s\n%s" % (message, hint), err
        assert digest(path + ".dbf", path + ".dbt") == before, text
    # JSON Lines: the key names the column; more than 20 problems are counted.
    row = '{"name": "Ann", "qty": "x", "price": 1, "born": null, "ok": true, "notes": ""}\n'
    write(directory, "bad.jsonl", row * 25 + '{"name": [1]}\n')
    code, out, err = run(program, directory, "--import", "bad.jsonl", "people", "--ignore-extra")
    lines = err.splitlines()
    assert lines[0] == "rovana: bad.jsonl: 26 problems, nothing imported into people.dbf:", err
    assert lines[1] == '  line 1, qty: "x" is not a number', err
    assert lines[20] == '  line 20, qty: "x" is not a number' and lines[21] == "  ... and 6 more", err
    assert digest(path + ".dbf", path + ".dbt") == before
    # Extra columns let go; the rest goes in.
    write(directory, "extra.csv", "NAME,Qty,price,born,ok,notes,color\r\nAnn,1,2,03/04/2005,y,memo,red\r\n")
    code, out, err = run(program, directory, "--import", "extra.csv", "people", "--ignore-extra")
    assert code == 0, err
    last = records(path, "cp437")[-1][0]
    assert last == {"NAME": "Ann", "QTY": 1, "PRICE": 2.0, "BORN": datetime.date(2005, 3, 4), "OK": True,
                    "NOTES": "memo"}, last


def test_import_keeps_named_indexes_current(program, directory):
    path = make_table(directory, "people", "cp437")
    assert run(program, directory, "--index", "people", "name", "names")[0] == 0
    write(directory, "more.csv", HEAD + "".join("N%04d,%d,1.5,,,\r\n" % (i, i) for i in range(3000)))
    code, out, err = run(program, directory, "--import", "more.csv", "people", "names")
    assert code == 0 and out == "more.csv: 3000 records appended to people.dbf\n", (out, err)
    code, out, err = run(program, directory, "--check", "people", "names")
    assert code == 0, out + err
    code, out, err = run(program, directory, "--export", "people", "--index", "names", "--fields", "name")
    assert out.splitlines()[1:5] == ['"Ann ""Quote"", Berg"', "Cid Müller-Genève", "Eve Ängel", "N0000"], out


def test_import_creates_a_table_from_the_data(program, directory):
    write(directory, "new.csv", "First Name,Age,Born,OK,Comment,Zip,First Name 2\r\n"
                                "Ann,31.5,1990-01-15,true,short,007,x\r\n"
                                "Bob,-2,01/02/2003,No,\"two\nlines\",123,\r\n"
                                "Cid,,,,,,\r\n")
    code, out, err = run(program, directory, "--import", "new.csv", "made", "--create")
    assert code == 0, err
    assert out == ("made.DBF: FIRST_NAME C(3), AGE N(5,1), BORN D, OK L, COMMENT M, ZIP C(3), FIRST_NAM2 C(1)\n"
                   "new.csv: 3 records appended to made.DBF\n"), out
    got = [dict(r) for r in dbfread.DBF(os.path.join(directory, "made.DBF"))]
    assert got[1] == {"FIRST_NAME": "Bob", "AGE": -2.0, "BORN": datetime.date(2003, 1, 2), "OK": False,
                      "COMMENT": "two\r\nlines", "ZIP": "123", "FIRST_NAM2": ""}, got
    # Without --create a missing table is an error; a bad row makes nothing.
    code, out, err = run(program, directory, "--import", "new.csv", "other")
    assert code == 1 and err == "rovana: other.DBF does not exist (--create makes it)\n", err
    write(directory, "broken.csv", "a,b\r\n1,\"2\r\n")
    code, out, err = run(program, directory, "--import", "broken.csv", "other", "--create")
    assert code == 1 and "a quoted value is not closed" in err, err
    assert not any(n.startswith("other") for n in os.listdir(directory))


CREATE = ("NAME C(254), ABCDEFGHIJ C(1), N_1 N(19,15), WHOLE N(1,0), BORN D, OK L, NOTES M")


def test_create_every_type_and_limit(program, directory):
    code, out, err = run(program, directory, "--create", "t", CREATE, "--codepage", "1252")
    assert (code, out, err) == (0, "", ""), err
    data = open(os.path.join(directory, "t.DBF"), "rb").read()
    assert data[0] == 0x83 and data[29] == 0x03 and data[-1] == 0x1A
    assert open(os.path.join(directory, "t.DBT"), "rb").read() == b"\x01" + b"\0" * 511
    names = ["NAME", "ABCDEFGHIJ", "N_1", "WHOLE", "BORN", "OK", "NOTES"]
    table = dbfread.DBF(os.path.join(directory, "t.DBF"))
    assert [(f.name, f.type, f.length, f.decimal_count) for f in table.fields] == [
        ("NAME", "C", 254, 0), ("ABCDEFGHIJ", "C", 1, 0), ("N_1", "N", 19, 15), ("WHOLE", "N", 1, 0),
        ("BORN", "D", 8, 0), ("OK", "L", 1, 0), ("NOTES", "M", 10, 0)]
    assert list(table) == []
    t = dbf.Table(os.path.join(directory, "t.DBF"))
    t.open()
    assert [n.upper() for n in t.field_names] == names and len(t) == 0 and t.codepage.name == "cp1252"
    t.close()
    info = subprocess.run(["ogrinfo", "-al", "-so", os.path.join(directory, "t.DBF")], capture_output=True,
                          text=True, check=True).stdout
    for line in ["NAME: String (254.0)", "N_1: Real (19.15)", "WHOLE: Integer (1.0)", "BORN: Date (10.0)",
                 "Feature Count: 0"]:
        assert line in info, info
    # In the program: a record appended and stored.
    with Terminal(program, [os.path.join(directory, "t")]) as term:
        past_banner(term)
        term.press("Right", "Enter")
        term.wait_for("Append EOF/0", row=23)
        term.type("Åsa")
        term.press("Enter", "Enter")
        term.type("3.25")
        term.press("Enter")
        term.type("7")  # a field typed full moves on by itself
        term.type("02/29/96")
        term.type("T")
        term.press("F10")
        term.wait_for("Append EOF/1", row=23)
        term.press("Esc")
        exit_from_menu(term)
    got = [dict(r) for r in dbfread.DBF(os.path.join(directory, "t.DBF"), encoding="cp1252")]
    assert got == [{"NAME": "Åsa", "ABCDEFGHIJ": "", "N_1": 3.25, "WHOLE": 7, "BORN": datetime.date(1996, 2, 29),
                    "OK": True, "NOTES": None}], got


def test_create_refuses_what_the_format_does_not_allow(program, directory):
    cases = [
        ("A C(255)", "A: C width 255 is not from 1 to 254"),
        ("A N(20,2)", "A: N width 20 is more than 19"),
        ("A N(5,4)", "A: N(5,4) leaves no room for a digit and the point (decimals at most the width less 2)"),
        ("ELEVENCHARS C(1)", "ELEVENCHARS: a name has at most 10 characters"),
        ("A C(1), a D", "a: two fields of that name"),
        ("A X", 'A: type "X" is not a dBase III type (C, N, D, L or M)'),
        ("A C(10", 'field 1: A: "(10" is not a width in parentheses, as in C(30) or N(8,2)'),
        (", ".join("F%d C(40)" % i for i in range(101)),
         "records of 4041 bytes: a dBase III record has at most 4000 (the deletion flag included)"),
    ]
    for fields, message in cases:
        code, out, err = run(program, directory, "--create", "t", fields)
        assert (code, err) == (2, "rovana: %s\n" % message), (fields, code, err)
    assert os.listdir(directory) == []
    write(directory, "t.dbf", b"mine")
    code, out, err = run(program, directory, "--create", "t", "A C(1)")
    assert (code, err) == (1, "rovana: t.DBF already exists\n"), err
    assert open(os.path.join(directory, "t.dbf"), "rb").read() == b"mine"


def test_export_json_array(program, directory):
    """FILE.json and --format json write one JSON array that json.load reads,
    records in order, whether they are formatted on the workers (a table of
    many records without memos, in several pieces) or one by one (memos);
    .jsonl and --format jsonl stay JSON Lines."""
    count = 20000
    one_field_table(os.path.join(directory, "codes.dbf"), "CODE", "N", 6,
                    [(False, b"%6d" % i) for i in range(1, count + 1)])
    for args, out_name in ((["codes.json"], "codes.json"), (["-", "--format", "json"], None)):
        code, out, err = run(program, directory, "--export", "codes", *args)
        assert code == 0, err
        text = open(os.path.join(directory, out_name)).read() if out_name else out
        assert [r["CODE"] for r in json.loads(text)] == list(range(1, count + 1))
    table = make_people(directory)
    code, out, err = run(program, directory, "--export", table, "people.json", "--fields", "NAME,NOTES")
    assert code == 0, err
    assert json.load(open(os.path.join(directory, "people.json")))[0] == {"NAME": "Ann Berg", "NOTES": "Walks on Sundays."}
    code, out, err = run(program, directory, "--export", table, "-", "--format", "jsonl", "--fields", "NAME")
    assert out.splitlines() == ['{"NAME":"Ann Berg"}', '{"NAME":"Bob Dahl"}', '{"NAME":"Cid Holm"}'], out
    # No records: an empty array.
    code, out, err = run(program, directory, "--export", "codes", "--format", "json", "--fields", "CODE",
                         "--index", "nothing")
    assert code == 1
    one_field_table(os.path.join(directory, "empty.dbf"), "CODE", "N", 6, [])
    code, out, err = run(program, directory, "--export", "empty", "--format", "json")
    assert (code, json.loads(out)) == (0, []), (code, out, err)


def test_import_json_arrays_and_missing_columns(program, directory):
    """A JSON array (what --export FILE.json writes, or one laid out another
    way) imports as JSON Lines do, told by its first character; an element
    that is no object is named by its line. A file that lacks some of the
    table's columns is refused unless --missing blank leaves them blank."""
    table = make_people(directory)
    code, out, err = run(program, directory, "--export", table, "people.json", "--fields", "NAME,AGE")
    assert code == 0, err
    code, out, err = run(program, directory, "--create", "copy", "NAME C(20), AGE N(3,0), TOWN C(8)")
    assert code == 0, err
    code, out, err = run(program, directory, "--import", "people.json", "copy")
    assert code == 1 and "fields without a column: TOWN (--missing blank leaves them blank)" in err, err
    code, out, err = run(program, directory, "--import", "people.json", "copy", "--missing", "blank")
    assert (code, out) == (0, "people.json: 3 records appended to copy.DBF\n"), err
    write(directory, "other.json", '\ufeff [ {"NAME": "Dan,]",\n  "AGE": 7, "TOWN": "Oslo"}\n, {"NAME":"Eva"} ]\n')
    code, out, err = run(program, directory, "--import", "other.json", "copy", "--missing=blank")
    assert code == 0, err
    write(directory, "bad.json", '[{"NAME": "Fay"},\n 5]')
    code, out, err = run(program, directory, "--import", "bad.json", "copy", "--missing", "blank")
    assert code == 1 and "line 2" in err, err
    rows = [dict(r) for r in dbfread.DBF(os.path.join(directory, "copy.DBF"))]
    assert [(r["NAME"], r["AGE"], r["TOWN"]) for r in rows] == [
        ("Ann Berg", 30, ""), ("Bob Dahl", 41, ""), ("Cid Holm", 52, ""), ("Dan,]", 7, "Oslo"), ("Eva", None, "")], rows
    code, out, err = run(program, directory, "--import", "people.json", "copy", "--missing", "zero")
    assert code == 2 and "--missing takes blank" in err, err


def test_import_refused_for_the_code_page_names_the_pages(program, directory):
    write(directory, "u.csv", "NAME\nS\u00f8ren \u00d8deg\u00e5rd\n\u00c5se\n")
    code, out, err = run(program, directory, "--import", "u.csv", "un", "--create")
    assert code == 1 and err.endswith(
        "  Each is a character CP437 lacks: --codepage UTF-8 or --codepage 1252 makes the new table in a page "
        "that has it.\n"), err
    assert not os.path.exists(os.path.join(directory, "un.DBF"))
    code, out, err = run(program, directory, "--import", "u.csv", "un", "--create", "--codepage", "UTF-8")
    assert code == 0, err
    # Other problems beside: no such hint.
    write(directory, "v.csv", "NAME\nS\u00f8ren\n" + "x" * 40 + "\n")
    code, out, err = run(program, directory, "--import", "v.csv", "un")
    assert code == 1 and "--codepage" not in err, err


def test_create_says_its_page_in_a_utf8_locale(program, directory):
    """Without --codepage a new table is CP437; where the user's text is
    UTF-8 the program says so, and how to choose another."""
    for locale, said in (("C.UTF-8", "t.DBF: made in code page 437 (--codepage UTF-8 or --codepage 1252 "
                                     "chooses another)\n"), ("C", "")):
        code, out, err = run_without_terminal(program, ["--create", "t", "A C(1)"], cwd=directory,
                                              env={"LC_ALL": locale})
        assert (code, out, err) == (0, said, ""), (locale, code, out, err)
        os.remove(os.path.join(directory, "t.DBF"))
    code, out, err = run_without_terminal(program, ["--create", "t", "A C(1)", "--codepage", "UTF-8"],
                                          cwd=directory, env={"LC_ALL": "C.UTF-8"})
    assert (code, out, err) == (0, "", ""), (code, out, err)


def test_progress_on_a_terminal(program, directory):
    write(directory, "rows.csv", "N,T\r\n" + "".join("%d,t%d\r\n" % (i, i) for i in range(20000)))
    # Standard error is the terminal here; standard output a file.
    script = "exec 2>&1; %s --import rows.csv t --create >/dev/null && %s --export t t.csv" % (program, program)
    with Terminal("/bin/sh", ["-c", script], cwd=directory) as term:
        assert term.wait_exit() == 0, term.returncode
        shown = bytes(term.raw).decode("utf-8", "replace")
    assert "\rChecking rows.csv: 20000 rows\x1b[K" in shown, shown[-300:]
    assert "\rImporting: 20000 records done\x1b[K" in shown, shown[-300:]
    assert "\rExporting: 20000 records done\x1b[K" in shown, shown[-300:]
    # Without a terminal nothing of it is written. The records, formatted
    # in pieces on several threads, come out whole and in their order.
    code, out, err = run(program, directory, "--export", "t", "t2.csv")
    assert (code, out, err) == (0, "", "")
    want = "N,T\r\n" + "".join("%d,t%d\r\n" % (i, i) for i in range(20000))
    for name in ("t.csv", "t2.csv"):
        with open(os.path.join(directory, name), newline="") as f:
            assert f.read() == want, name
    code, out, err = run(program, directory, "--export", "t", "--format", "jsonl", "--deleted")
    assert out == "".join('{"N":%d,"T":"t%d","_deleted":false}\n' % (i, i) for i in range(20000)), out[:200]


def test_help_and_wrong_arguments(program, directory):
    for verb, first in [("--export", "Usage: rovana --export TABLE [FILE] [options]\n"),
                        ("--import", "Usage: rovana --import FILE TABLE [INDEX ...] [options]\n"),
                        ("--create", "Usage: rovana --create TABLE \"NAME C(30), AGE N(3,0), BORN D, ACTIVE L, "
                                     "NOTES M\"\n")]:
        code, out, err = run(program, directory, verb, "--help")
        assert code == 0 and out.startswith(first) and err == "", (verb, out)
    for args, message in [(["--export"], "no table named"),
                          (["--export", "t", "--format", "xml"], '--format is csv, json or jsonl, not "xml"'),
                          (["--export", "t", "--codepage", "NOPE-1"], None),
                          (["--import", "a.csv"], "no table named"),
                          (["--import", "a.csv", "t", "--deleted"], "unknown option --deleted")]:
        code, out, err = run(program, directory, *args)
        assert code == 2, (args, code, err)
        if message:
            assert err.startswith("rovana: %s\nUsage:" % message), (args, err)
    # Without a field list --create is the structure screen's, which needs a terminal.
    code, out, err = run(program, directory, "--create", "t")
    assert code == 1 and "must be a terminal" in err, (code, err)
    assert not [n for n in os.listdir(directory) if n.lower().startswith("t.")], os.listdir(directory)
    code, out, err = run(program, directory, "--help")
    assert "rovana --export TABLE [FILE]" in out and "rovana --create TABLE" in out


if __name__ == "__main__":
    raise SystemExit(run_tests(globals()))
