"""SIGHUP, SIGTERM and SIGINT while a record form is open: the table is closed
properly (python3-dbfread reads every stored record, the header carries
today's date) and the terminal is restored."""

import datetime
import signal
import sys

from program_tests import header_date, make_people, past_banner, read_records, run_tests
from rovana_pty import Terminal


def stop_during_append(program, directory, number):
    table = make_people(directory)
    with Terminal(program, [table]) as t:
        past_banner(t)
        t.press("Right", "Enter")
        t.wait_for("Append EOF/3", row=23)
        t.type("Dora Vik")
        t.press("Enter")
        t.type("63")
        t.press("F10")  # stored as record 4; the next form starts from its values
        t.wait_for("Append EOF/4", row=23)
        t.type("Eve")  # typed into the form, never stored
        t.wait_for("Eve ", row=2)
        t.signal(number)
        assert t.wait_exit() == -number, t.returncode
        t.assert_restored()
    records = read_records(table)
    assert [r["NAME"] for r in records] == ["Ann Berg", "Bob Dahl", "Cid Holm", "Dora Vik"], records
    assert records[3]["AGE"] == 63
    assert header_date(table) == datetime.date.today()


def test_sighup(program, directory):
    stop_during_append(program, directory, signal.SIGHUP)


def test_sigterm(program, directory):
    stop_during_append(program, directory, signal.SIGTERM)


def test_sigint(program, directory):
    stop_during_append(program, directory, signal.SIGINT)


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
