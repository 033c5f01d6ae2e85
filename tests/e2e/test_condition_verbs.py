"""Conditions and replacements over whole tables, without a terminal:
--count with and without --where and --deleted; --export --where, in file
and in index order; --replace read back by python3-dbfread, its named
indexes current for --check, nothing written when a value would not fit or
the table is read-only (each with its message and exit status); --help,
wrong arguments, and the progress line on a terminal."""

import hashlib
import os

import dbfread

from dialect_tables import FOX_FIELDS, FOX_ROWS
from program_tests import python_dbf_table, run_tests
from rovana_pty import Terminal, run_without_terminal

ROWS = [
    ("Ann", "Oslo", "1200.50", "true", "1990-01-02"),
    ("Bob", "Tromso", "-5", "false", ""),
    ("Cid", "Oslo", "900", "true", "1850-12-31"),
    ("Dee", "Oslofjord", "4000", "false", "2001-07-04"),
    ("Eve", "Bergen", "1500", "true", "1999-12-31"),
]


def run(program, directory, *args):
    return run_without_terminal(program, list(args), cwd=directory, timeout=60)


def digest(directory, *names):
    h = hashlib.sha256()
    for n in names:
        with open(os.path.join(directory, n), "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def make_table(program, directory, rows=ROWS, deleted=(4,)):
    """people.DBF: NAME C(8), CITY C(10), SALARY N(8,2), ACTIVE L, BORN D,
    made and filled by the program itself; the records numbered in deleted
    (from 1) marked deleted."""
    with open(os.path.join(directory, "rows.csv"), "w") as f:
        f.write("NAME,CITY,SALARY,ACTIVE,BORN,_deleted\n")
        for i, r in enumerate(rows, 1):
            f.write(",".join(r) + ",%s\n" % ("true" if i in deleted else "false"))
    code, out, err = run(program, directory, "--create", "people",
                         "NAME C(8), CITY C(10), SALARY N(8,2), ACTIVE L, BORN D")
    assert code == 0, err
    code, out, err = run(program, directory, "--import", "rows.csv", "people")
    assert code == 0, err


def names(directory):
    return [r["NAME"] for r in dbfread.DBF(os.path.join(directory, "people.DBF"))]


def test_count(program, directory):
    make_table(program, directory)
    for args, want in [([], "4\n"),
                       (["--deleted"], "5\n"),
                       (["--where", 'CITY = "Oslo" .AND. SALARY > 1000'], "1\n"),
                       # Oslofjord = "Oslo" too, and Dee is deleted.
                       (["--where", 'CITY = "Oslo" .AND. SALARY > 1000', "--deleted"], "2\n"),
                       (["--where", 'CITY == "Oslo"'], "2\n"),
                       (["--where=YEAR(BORN) < 1900 .OR. EMPTY(BORN)"], "2\n"),
                       (["--where", '"e" $ LOWER(NAME) .AND. .NOT. DELETED()', "--deleted"], "1\n")]:
        code, out, err = run(program, directory, "--count", "people", *args)
        assert (code, out, err) == (0, want, ""), (args, code, out, err)
    code, out, err = run(program, directory, "--count", "people", "--where", 'SALARY > "x"')
    assert (code, out) == (1, ""), (code, out)
    assert err == 'rovana: people.DBF: --where SALARY > "x": column 10: a number cannot be compared with a text\n', err
    code, out, err = run(program, directory, "--count", "people", "--where", "UPPER(NAM) = 'A'")
    assert code == 1 and "NAM" in err and "field" in err, err
    code, out, err = run(program, directory, "--count", "people", "--where", "SALARY + 1")
    assert code == 1 and err.endswith("the condition is a number, not true or false\n"), err


def test_export_where(program, directory):
    make_table(program, directory)
    code, out, err = run(program, directory, "--export", "people", "--where", "SALARY >= 1000", "--fields", "NAME")
    assert (code, out, err) == (0, "NAME\r\nAnn\r\nEve\r\n", ""), (code, out, err)
    code, out, err = run(program, directory, "--export", "people", "-", "--where", "SALARY >= 1000", "--deleted",
                         "--fields", "NAME,SALARY", "--format", "jsonl")
    assert (code, out) == (0, '{"NAME":"Ann","SALARY":1200.50,"_deleted":false}\n'
                              '{"NAME":"Dee","SALARY":4000.00,"_deleted":true}\n'
                              '{"NAME":"Eve","SALARY":1500.00,"_deleted":false}\n'), (code, out, err)
    # In an index's order, RECNO() is each record's own number.
    code, out, err = run(program, directory, "--index", "people", "UPPER(CITY) + NAME", "bycity")
    assert code == 0, err
    code, out, err = run(program, directory, "--export", "people", "--index", "bycity", "--where", "RECNO() > 1",
                         "--fields", "NAME")
    assert (code, out) == (0, "NAME\r\nEve\r\nCid\r\nBob\r\n"), (code, out, err)
    code, out, err = run(program, directory, "--export", "people", "out.csv", "--where", "NAME")
    assert code == 1 and "not true or false" in err, err
    assert not os.path.exists(os.path.join(directory, "out.csv"))


def test_replace(program, directory):
    make_table(program, directory)
    for args in (["--index", "people", "UPPER(NAME)", "byname"], ["--index", "people", "SALARY", "bysalary"]):
        code, out, err = run(program, directory, *args)
        assert code == 0, err
    code, out, err = run(program, directory, "--replace", "people", "byname", "bysalary.ndx",
                         'NAME WITH TRIM(LOWER(NAME)) + "x", SALARY WITH SALARY * 1.1', "--where", 'CITY = "Oslo"')
    assert (code, out, err) == (0, "2 records changed\n", ""), (code, out, err)
    rows = [(r["NAME"], r["SALARY"]) for r in dbfread.DBF(os.path.join(directory, "people.DBF"))]
    assert rows == [("annx", 1320.55), ("Bob", -5.0), ("cidx", 990.0), ("Eve", 1500.0)], rows
    code, out, err = run(program, directory, "--check", "people", "byname", "bysalary")
    assert code == 0 and "no problems" in out, (out, err)
    code, out, err = run(program, directory, "--export", "people", "--index", "bysalary", "--fields", "NAME")
    assert out == "NAME\r\nBob\r\ncidx\r\nannx\r\nEve\r\n", out
    # The deleted record only with --deleted; nothing changed, nothing written.
    before = digest(directory, "people.DBF")
    code, out, err = run(program, directory, "--replace", "people", "CITY WITH CITY", "--deleted")
    assert (code, out, err) == (0, "0 records changed\n", ""), (code, out, err)
    assert digest(directory, "people.DBF") == before
    code, out, err = run(program, directory, "--replace", "people", "CITY WITH 'Oslo'", "--deleted",
                         "--where", "DELETED()")
    assert (code, out) == (0, "1 record changed\n"), (code, out, err)
    code, out, err = run(program, directory, "--count", "people", "--deleted", "--where", "CITY = 'Oslo'")
    assert out == "3\n", out


def test_replace_is_all_or_nothing(program, directory):
    make_table(program, directory)
    before = digest(directory, "people.DBF")
    code, out, err = run(program, directory, "--replace", "people",
                         "NAME WITH NAME + CITY, SALARY WITH SALARY * 1000, BORN WITH 'soon'")
    assert (code, out) == (1, ""), (code, out)
    assert err == ("rovana: people.DBF: nothing replaced: these values would not fit\n"
                   "NAME: 4 values cut\n"
                   '   record 1: "Ann     Oslo" becomes "Ann"\n'
                   '   record 2: "Bob     Tromso" becomes "Bob"\n'
                   '   record 3: "Cid     Oslo" becomes "Cid"\n'
                   "SALARY: 3 numbers too wide\n"
                   '   record 1: "1200500" becomes blank\n'
                   '   record 3: "900000" becomes blank\n'
                   '   record 5: "1500000" becomes blank\n'
                   "BORN: 4 texts that are no date\n"
                   '   record 1: "soon" becomes blank\n'
                   '   record 2: "soon" becomes blank\n'
                   '   record 3: "soon" becomes blank\n'), err
    assert digest(directory, "people.DBF") == before
    assert sorted(os.listdir(directory)) == ["people.DBF", "rows.csv"], os.listdir(directory)


def test_read_only_tables_are_never_replaced(program, directory):
    make_table(program, directory)
    path = os.path.join(directory, "people.DBF")
    with open(path, "r+b") as f:  # a record count the file does not hold
        f.seek(4)
        f.write(bytes([9]))
    before = digest(directory, "people.DBF")
    code, out, err = run(program, directory, "--replace", "people", "NAME WITH 'x'")
    assert code == 1 and "read-only" in err and "nothing replaced" in err, (code, err)
    assert digest(directory, "people.DBF") == before
    # An index that does not open: nothing is changed either.
    with open(path, "r+b") as f:
        f.seek(4)
        f.write(bytes([5]))
    before = digest(directory, "people.DBF")
    code, out, err = run(program, directory, "--replace", "people", "nosuch", "NAME WITH 'x'")
    assert code == 1 and "nothing replaced" in err, (code, err)
    assert digest(directory, "people.DBF") == before


def test_a_structural_index_keeps_the_table_from_being_replaced(program, directory):
    path = python_dbf_table(directory, "cdx", FOX_FIELDS, FOX_ROWS, "fp")
    qty = [r["QTY"] for r in dbfread.DBF(path + ".dbf")]
    with open(path + ".dbf", "r+b") as f:
        f.seek(28)
        f.write(b"\x01")
    before = digest(directory, "cdx.dbf", "cdx.fpt")
    code, out, err = run(program, directory, "--replace", "cdx", "QTY WITH QTY + 1")
    assert code == 1 and "structural index" in err and "nothing replaced" in err, (code, err)
    assert digest(directory, "cdx.dbf", "cdx.fpt") == before
    code, out, err = run(program, directory, "--replace", "cdx", "QTY WITH QTY + 1", "--ignore-structural-index")
    assert (code, out) == (0, "%d records changed\n" % len(qty)), (code, out, err)
    assert [r["QTY"] for r in dbfread.DBF(path + ".dbf")] == [(q or 0) + 1 for q in qty]


def test_help_and_wrong_arguments(program, directory):
    for verb, first in [("--count", "Usage: rovana --count TABLE [--where EXPRESSION] [--deleted]\n"),
                        ("--replace", 'Usage: rovana --replace TABLE [INDEX ...] "FIELD WITH EXPRESSION [, ...]"\n')]:
        code, out, err = run(program, directory, verb, "--help")
        assert code == 0 and out.startswith(first) and err == "", (verb, out)
        assert "UPPER LOWER TRIM" in out and ".NOT.; .AND.; .OR." in out, out
    for args, message in [(["--count"], "no table named"),
                          (["--count", "a", "b"], "one table, nothing more (the condition after --where)"),
                          (["--count", "a", "--where"], "--where needs a value"),
                          (["--count", "a", "--where", " "], '--where needs a condition, as in --where "AGE > 30"'),
                          (["--replace"], "no table named"),
                          (["--replace", "t"], 'no replacements given, as in "SALARY WITH SALARY * 1.1"'),
                          (["--replace", "t", "A WITH 1", "--fields", "A"], "unknown option --fields"),
                          (["--import", "a.csv", "t", "--where", "A"], "unknown option --where")]:
        code, out, err = run(program, directory, *args)
        assert code == 2, (args, code, err)
        assert err.startswith("rovana: %s\nUsage:" % message), (args, err)
    make_table(program, directory)
    for part, why in [("NAME", "WITH expected after NAME"), ("NAM WITH 1", "NAM is no field of the table"),
                      ("SALARY WITH BORN", "SALARY holds a number: a date cannot go into it")]:
        code, out, err = run(program, directory, "--replace", "people", part)
        assert (code, err) == (1, "rovana: people.DBF: %s\n" % why), (part, code, err)
    code, out, err = run(program, directory, "--help")
    assert "rovana --count TABLE" in out and "rovana --replace TABLE" in out and "CDOW CMONTH" in out, out


def test_progress_on_a_terminal(program, directory):
    make_table(program, directory, rows=[("N%d" % i, "Oslo", str(i), "true", "") for i in range(20000)],
               deleted=())
    script = ("exec 2>&1; %s --count people --where 'SALARY > 10' >/dev/null && "
              "%s --replace people 'SALARY WITH SALARY + 1' >/dev/null" % (program, program))
    with Terminal("/bin/sh", ["-c", script], cwd=directory) as term:
        assert term.wait_exit() == 0, term.returncode
        shown = bytes(term.raw).decode("utf-8", "replace")
    assert "\rCounting: 20000 records done\x1b[K" in shown, shown[-300:]
    assert "\rReplacing: 20000 records done\x1b[K" in shown, shown[-300:]
    # Without a terminal nothing of it is written.
    code, out, err = run(program, directory, "--replace", "people", "SALARY WITH SALARY - 1")
    assert (code, out, err) == (0, "20000 records changed\n", ""), (code, out, err)


if __name__ == "__main__":
    raise SystemExit(run_tests(globals()))
