"""Two programs on one table: the first writes, the second reads beside it.
A second copy of the program opens the table read-only and says so; the
verbs that only read (--export, --check) work beside the writer and never
report a record in the middle of being written; the verbs that write are
refused while the writer has the table."""

import csv
import io
import sys

from program_tests import MENU, make_people, past_banner, read_records, run_tests
from rovana_pty import Terminal, run_without_terminal


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def test_second_program_reads_beside_the_first(program, directory):
    table = make_people(directory)
    with Terminal(program, [table]) as first:
        past_banner(first)
        before = (file_bytes(table + ".dbf"), file_bytes(table + ".dbt"))
        with Terminal(program, [table]) as second:
            second.wait_for("Press any Key to continue", row=25)
            second.press("x")
            second.wait_for("people.dbf is open for writing in another program: opened")
            assert "read-only" in second.screen_text()
            second.press("x")
            second.wait_for(MENU, row=25)
            second.press("Enter")
            second.wait_for("Ann Berg", row=2)
            second.press("Esc")
            second.wait_for(MENU, row=25)
            second.press("End", "Enter")
            assert second.wait_exit() == 0, second.returncode
            second.assert_restored()
        # A second writer is still refused.
        code, _, err = run_without_terminal(program, ["--pack", table])
        assert code == 1 and "is in use by another program" in err, (code, err)
        assert (file_bytes(table + ".dbf"), file_bytes(table + ".dbt")) == before
        # The first goes on: a record appended and the program left.
        first.press("Right", "Enter")
        first.wait_for("Append EOF/3", row=23)
        first.type("Dora Vik")
        first.press("F10")
        first.wait_for("Append EOF/4", row=23)
        first.press("Esc")
        first.wait_for(MENU, row=25)
        first.press("End", "Enter")
        assert first.wait_exit() == 0, first.returncode
    assert [r["NAME"] for r in read_records(table)] == ["Ann Berg", "Bob Dahl", "Cid Holm", "Dora Vik"]


def test_readers_beside_a_writer(program, directory):
    """The writer appends 30 records and edits the first while exports and
    checks run one after another beside it. Every export is the table's
    records in order, each whole (a name the writer typed, entire, and
    nothing else); every check finds the table sound or says that
    it changed while it was checked."""
    table = make_people(directory)
    original = ["Ann Berg", "Bob Dahl", "Cid Holm"]
    added = ["Writer %02d" % i for i in range(1, 31)]
    exports = checks = 0

    def read_beside():
        nonlocal exports, checks
        code, out, err = run_without_terminal(program, ["--export", table])
        assert code == 0, (code, err)
        rows = list(csv.DictReader(io.StringIO(out)))
        names = [r["NAME"] for r in rows]
        first_names = {"Ann Berg", "Ann Edited"}
        assert names[0] in first_names and names[1:3] == original[1:], names
        assert names[3:] == added[:len(names) - 3], names
        for r in rows[3:]:
            assert (r["AGE"], r["BORN"], r["FEE"]) == ("", "", ""), r  # nothing else typed
        exports += 1
        code, out, err = run_without_terminal(program, ["--check", table])
        assert (code == 0 and "no problems" in out) or (
            code == 1 and out == "" and "the table changed while it was checked" in err), (code, out, err)
        checks += 1

    with Terminal(program, [table]) as writer:
        past_banner(writer)
        writer.press("Right", "Enter")
        writer.wait_for("Append EOF/3", row=23)
        for name in added:
            writer.type(name)
            writer.press("F10")
            read_beside()
        writer.wait_for("Append EOF/33", row=23)
        writer.press("Esc")
        writer.wait_for(MENU, row=25)
        writer.press("Home", "Enter")
        writer.wait_for("Update 1/33", row=23)
        writer.type("Ann Edited")
        writer.press("F10")
        read_beside()
        writer.wait_for("Update 2/33", row=23)
        writer.press("Esc")
        writer.wait_for(MENU, row=25)
        read_beside()
        writer.press("End", "Enter")
        assert writer.wait_exit() == 0, writer.returncode
    read_beside()
    assert exports == checks == len(added) + 3
    code, out, _ = run_without_terminal(program, ["--check", table])
    assert code == 0 and "no problems (33 records" in out, out


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
