"""Structural indexes in a real pseudo-terminal: a FoxPro table given a CDX
of four tags (one with a FOR condition, one descending, one unique) by
`--index --tag`, and a dBase IV table given an MDX the same way, each edited
in the form and the grid, appended to, a record deleted and packed (the
FoxPro one restructured too). After every step each tag, as Perl's
XBase::Index reads it, equals a fresh build of the same tags from the
records; python3-dbf and dbfread read the records. The index picker lists
the tags after "no order (record order)"; --tag chooses one, and a tag not
there ends the run with status 2, naming the tags. A candidate tag refuses a
name another record has, and nothing is written."""

import os
import shutil
import subprocess
import sys

import dbf
import dbfread

from dialect_tables import dbase4_table
from program_tests import exit_from_menu, past_banner, python_dbf_table, run_tests
from rovana_pty import Terminal

CTRL_END = b"\x1b[1;5F"
FOX_FIELDS = "NAME C(10); AGE N(3,0); CITY C(8); NOTES M"
FOX_ROWS = [("Olsen", 30, "Oslo", "first memo"), ("Berg", 12, "Bergen", ""), ("Dahl", 45, "Oslo", "x"),
            ("Aas", 30, "Molde", ""), ("Moe", 51, "Bergen", "y")]
FOX_TAGS = [("NAME", "UPPER(NAME)", []), ("ADULT", "NAME", ["--for", "AGE >= 18 .AND. NAME >= 'B'"]),
            ("OLDEST", "AGE", ["--descending"]), ("CITY", "CITY", ["--unique"])]
DB4_TAGS = [("NAME", "NAME", []), ("BIG", "NAME", ["--for", "QTY > 3 .AND. NAME >= 'B'"]), ("QTY", "QTY", ["--descending"]),
            ("FIRSTQTY", "QTY", ["--unique"])]

READER = ("use XBase::Index; my $i = XBase::Index->new($ARGV[0], tag => $ARGV[1], type => $ARGV[2])"
          " or die XBase::Index->errstr; $i->prepare_select;"
          " while (my ($k, $r) = $i->fetch) { print $r, ' ', ($ARGV[2] eq 'N' ? $k : unpack('H*', $k)), \"\\n\" }")
NUMERIC = {"OLDEST", "QTY", "FIRSTQTY"}  # read as numbers (a CDX's doubles decoded)


def run(program, *args):
    done = subprocess.run([program, *args], capture_output=True, text=True, timeout=60)
    return done


def make_tags(program, path, tags):
    for name, expression, options in tags:
        made = run(program, "--index", path, expression, "--tag", name, *options)
        assert made.returncode == 0, made.stdout + made.stderr


def entries(index, tag):
    kind = "N" if tag in NUMERIC and index.lower().endswith(".cdx") else "C"
    out = subprocess.run(["/usr/bin/perl", "-e", READER, index, tag, kind], capture_output=True, text=True, timeout=30)
    assert out.returncode == 0, out.stderr
    return out.stdout.split("\n")


def index_of(path, extension):
    folder, base = os.path.split(path)
    for name in os.listdir(folder):
        if name.lower() == (base + extension).lower():
            return os.path.join(folder, name)
    raise AssertionError("no %s beside %s" % (extension, path))


def assert_fresh(program, path, tags, extension, memo, step):
    """Every tag of the table's structural index equals a fresh build of it
    from the records, and --check finds nothing wrong."""
    checked = run(program, "--check", path)
    assert checked.returncode == 0, step + ": " + checked.stdout + checked.stderr
    fresh_dir = os.path.join(os.path.dirname(path), "fresh-" + step.replace(" ", "-"))
    os.makedirs(fresh_dir)
    fresh = os.path.join(fresh_dir, os.path.basename(path))
    shutil.copy(path + ".dbf", fresh + ".dbf")
    shutil.copy(path + memo, fresh + memo)
    with open(fresh + ".dbf", "r+b") as f:  # no structural index yet
        f.seek(28)
        f.write(b"\x00")
    make_tags(program, fresh, tags)
    for name, _expression, _options in tags:
        kept, built = entries(index_of(path, extension), name), entries(index_of(fresh, extension), name)
        assert kept == built, "%s: tag %s: %s, a fresh build %s" % (step, name, kept, built)
    shutil.rmtree(fresh_dir)


def open_form(t, count, tag_first=None):
    past_banner(t)
    t.press("Enter")
    t.wait_for("Update %s/%d" % (tag_first or 1, count), row=23)


def kept_through_edits(program, path, tags, extension, memo, count, number_tag, first_in_tag):
    """The edits every dialect goes through; returns the record count."""
    # The form, ordered by the FOR tag: its first record given a name that
    # takes it out.
    with Terminal(program, ["--tag", number_tag, path]) as t:
        open_form(t, count, first_in_tag)
        t.type("Ab")
        t.press("F10")
        t.wait_for("Update ", row=23)
        t.press("Esc")
        exit_from_menu(t)
    assert_fresh(program, path, tags, extension, memo, "form")
    # The grid, in record order (the default): the first name changed.
    with Terminal(program, [path]) as t:
        open_form(t, count)
        t.press("F2")
        t.wait_for("  NAME ", row=2)
        t.type("Zed")
        t.press("Enter")
        t.wait_for("  Zed ", row=3)
        t.press("Down")
        t.press("Esc")
        t.press("Esc")
        exit_from_menu(t)
    assert_fresh(program, path, tags, extension, memo, "grid")
    # Append: a record of a name and a number.
    with Terminal(program, [path]) as t:
        past_banner(t)
        t.press("Right", "Enter")
        t.wait_for("Append EOF/%d" % count, row=23)
        t.type("Berg")
        t.press("F10")
        t.wait_for("Append EOF/%d" % (count + 1), row=23)
        t.press("Esc")
        exit_from_menu(t)
    count += 1
    assert_fresh(program, path, tags, extension, memo, "append")
    # F9 on record 2, then Pack.
    with Terminal(program, [path]) as t:
        open_form(t, count)
        t.press("F10")
        t.wait_for("Update 2/%d" % count, row=23)
        t.press("F9")
        t.wait_for("Deleted", row=23)
        t.press("Esc")
        t.wait_for(" Edit      Append", row=25)
        assert_fresh(program, path, tags, extension, memo, "delete")
        t.press("Right", "Right", "Right", "Right", "Enter")
        t.wait_for(" Edit      Append", row=25)
        exit_from_menu(t)
    count -= 1
    assert_fresh(program, path, tags, extension, memo, "pack")
    return count


def test_a_foxpro_table_keeps_its_cdx(program, directory):
    path = python_dbf_table(directory, "fox", FOX_FIELDS, FOX_ROWS, "fp")
    make_tags(program, path, FOX_TAGS)
    assert os.path.exists(path + ".cdx")
    assert open(path + ".dbf", "rb").read()[28] & 1
    assert_fresh(program, path, FOX_TAGS, ".cdx", ".fpt", "made")
    # The reader decodes the numbers the program keyed: every age, in order.
    ages = [float(line.split()[1]) for line in entries(path + ".cdx", "OLDEST") if line]
    assert sorted(ages) == sorted(float(r[1]) for r in FOX_ROWS), ages
    count = kept_through_edits(program, path, FOX_TAGS, ".cdx", ".fpt", len(FOX_ROWS), "ADULT", 3)
    # The structure changed: CITY widened to 12; every tag built anew.
    with Terminal(program, ["--structure", path]) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for("[ STRUCTURE: ", row=1)
        t.wait_for("Ctrl-N Insert", row=25)
        t.press("Down", "Down")
        t.wait_for("CITY", row=7)
        t.press("Right", "Right", "1", "2", "Enter")
        t.wait_for("CITY        Character    12", row=7)
        t.send(CTRL_END)
        t.wait_for(" Edit      Append", row=25)
        exit_from_menu(t)
    assert_fresh(program, path, FOX_TAGS, ".cdx", ".fpt", "restructured")
    # The outside readers read the records.
    names = [r["NAME"] for r in dbfread.DBF(path + ".dbf")]
    assert len(names) == count and names[0] == "Zed", names
    table = dbf.Table(path + ".dbf")
    table.open(dbf.READ_ONLY)
    assert [r.name.strip() for r in table] == names
    assert table[0].notes == "first memo"
    table.close()


def test_a_dbase4_table_keeps_its_mdx(program, directory):
    path = dbase4_table(directory)
    make_tags(program, path, DB4_TAGS)
    assert open(path + ".dbf", "rb").read()[28] & 1
    assert_fresh(program, path, DB4_TAGS, ".mdx", ".dbt", "made")
    count = kept_through_edits(program, path, DB4_TAGS, ".mdx", ".dbt", 3, "BIG", 2)
    names = [r["NAME"] for r in dbfread.DBF(path + ".dbf")]
    assert len(names) == count and names[0] == "Zed", names
    notes = [r["NOTES"] for r in dbfread.DBF(path + ".dbf")]
    assert "First memo" in notes[0], notes


def to_order_picker(t):
    """From the start, the table list, fox.dbf chosen: the order's picker."""
    t.wait_for("Press any Key to continue", row=25)
    t.press("x")
    t.wait_for("Select dBase File to Examine", row=25)
    t.wait_for("fox.dbf")
    t.press("Enter")
    t.wait_for("no order (record order)", row=6)


def test_the_picker_lists_the_tags_and_tag_chooses_one(program, directory):
    path = python_dbf_table(directory, "fox", FOX_FIELDS, FOX_ROWS, "fp")
    make_tags(program, path, FOX_TAGS)
    made = run(program, "--index", path, "CITY", os.path.join(directory, "cities"))
    assert made.returncode == 0, made.stderr
    with Terminal(program, [], cwd=directory) as t:
        to_order_picker(t)
        # The tags in the file's order, then the index files.
        for row, text in [(7, "ADULT      NAME FOR AGE >= 18 .AND. NAME >= 'B'"), (8, "CITY       CITY UNIQUE"),
                          (9, "NAME       UPPER(NAME)"), (10, "OLDEST     AGE DESCENDING"), (11, "cities.NDX")]:
            t.wait_for(text, row=row)
        t.press("Down", "Down", "Down", "Down", "Enter")  # OLDEST: Moe, 51, first
        t.wait_for(" Edit      Append", row=25)
        t.press("Enter")
        t.wait_for("Update 5/5", row=23)
        t.press("Esc")
        exit_from_menu(t)
    with Terminal(program, [], cwd=directory) as t:
        to_order_picker(t)
        t.press("Down", "Down", "Enter")  # CITY: Bergen's first record, 2
        t.wait_for(" Edit      Append", row=25)
        t.press("Enter")
        t.wait_for("Update 2/5", row=23)
        t.press("F10")
        t.wait_for("Update 4/5", row=23)  # Molde, record 4, next in CITY order
        t.press("Esc")
        exit_from_menu(t)
    with Terminal(program, ["--tag", "nosuch", path]) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for("nosuch: no such tag in fox.cdx; its tags: ADULT, CITY, NAME,")
        t.press("x")
        assert t.wait_exit() == 2, t.returncode
        said = t.stderr_text()
        assert "nosuch: no such tag in fox.cdx; its tags: ADULT, CITY, NAME, OLDEST" in said, said


def test_a_candidate_tag_refuses_a_second_record_of_a_key(program, directory):
    path = python_dbf_table(directory, "fox", FOX_FIELDS, FOX_ROWS, "fp")
    make_tags(program, path, [("NAME", "NAME", ["--candidate"])])
    before = open(path + ".dbf", "rb").read(), open(path + ".cdx", "rb").read()
    with Terminal(program, [path]) as t:
        open_form(t, len(FOX_ROWS))
        t.type("Dahl")  # record 3's name
        t.press("F10")
        t.wait_for("tag NAME: record 3 has that key already; not stored")
        t.press("x")
        t.wait_for("Update 2/5", row=23)  # F10 goes on, as after any refused write
        t.press("Esc")
        exit_from_menu(t)
    assert (open(path + ".dbf", "rb").read()[4:], open(path + ".cdx", "rb").read()) == (before[0][4:], before[1])
    assert [r["NAME"] for r in dbfread.DBF(path + ".dbf")] == [r[0] for r in FOX_ROWS]


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
