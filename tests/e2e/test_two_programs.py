"""Two copies of the program on one table: the second finds the table locked,
says so in the error window and ends with status 1, changing nothing; the
first goes on and stores a record."""

import sys

from program_tests import MENU, make_people, past_banner, read_records, run_tests
from rovana_pty import Terminal


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def test_second_program_is_refused(program, directory):
    table = make_people(directory)
    with Terminal(program, [table]) as first:
        past_banner(first)
        before = (file_bytes(table + ".dbf"), file_bytes(table + ".dbt"))
        with Terminal(program, [table]) as second:
            second.wait_for("Press any Key to continue", row=25)
            second.press("x")
            second.wait_for("is in use by another program")
            assert "Error 5" in second.screen_text(), second.screen_text()
            second.press("x")
            assert second.wait_exit() == 1, second.returncode
            second.assert_restored()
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


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
