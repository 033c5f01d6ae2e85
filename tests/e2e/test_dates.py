"""Dates of this century edited in a real pseudo-terminal: a table written by
python3-dbf, one date changed in the record form and two in the grid with
two-digit years, then read back by python3-dbfread: each keeps the century
of the date it held (2026 stays 2026, 1999 turns to 2000). With --century
the form shows and takes four-digit years."""

import datetime
import sys

from program_tests import exit_from_menu, make_people, past_banner, read_records, run_tests
from rovana_pty import Terminal

ROWS = [
    ("Ann Berg", 30, datetime.date(2026, 12, 20), True, 12.5, "Walks on Sundays."),
    ("Bob Dahl", 41, datetime.date(2015, 6, 1), False, 3.25, ""),
    ("Cid Holm", 52, datetime.date(1999, 12, 31), True, 1234.75, ""),
]


def open_edit(t):
    past_banner(t)
    t.press("Enter")
    t.wait_for("Update 1/3", row=23)


def test_two_digit_years_keep_their_century_in_the_form_and_the_grid(program, directory):
    table = make_people(directory, rows=ROWS)
    with Terminal(program, [table]) as t:
        open_edit(t)
        t.wait_for("      BORN: 12/20/26", row=4)
        t.press("Enter", "Enter")
        t.type("12/21/26")  # typed full: on to the next field
        t.wait_for("      BORN: 12/21/26", row=4)
        t.press("F10")
        t.wait_for("Update 2/3", row=23)
        t.press("F2")
        t.wait_for("06/01/15", row=4)  # the grid's header on row 2, record 1 on row 3
        t.press("Right", "Right", "Enter")
        t.type("06/02/15")
        t.press("Down")  # the record is written as the bar leaves it
        t.wait_for("06/02/15", row=4)
        t.press("Left", "Enter")  # typed full, the bar had gone on to PAID
        t.type("01/01/00")
        t.press("Up")
        t.wait_for("01/01/00", row=5)
        t.press("Esc")
        exit_from_menu(t)
    records = read_records(table)
    assert [r["BORN"] for r in records] == [datetime.date(2026, 12, 21), datetime.date(2015, 6, 2),
                                            datetime.date(2000, 1, 1)], records
    for record, row in zip(records, ROWS):
        assert (record["NAME"], record["AGE"], record["PAID"], record["FEE"]) == (row[0], row[1], row[3], row[4])


def test_century_shows_and_takes_four_digit_years(program, directory):
    table = make_people(directory, rows=ROWS)
    with Terminal(program, ["--century", table]) as t:
        open_edit(t)
        t.wait_for("      BORN: 12/20/2026", row=4)
        t.press("Enter", "Enter")
        t.type("12/21/1926")
        t.wait_for("      BORN: 12/21/1926", row=4)
        t.press("F10")
        t.wait_for("Update 2/3", row=23)
        t.press("F2")
        t.wait_for("AGE BORN       P FEE", row=2)
        t.wait_for("06/01/2015", row=4)
        t.press("Esc")
        exit_from_menu(t)
    assert read_records(table)[0]["BORN"] == datetime.date(1926, 12, 21)


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
