"""Edit a table written by python3-dbf in a real pseudo-terminal: the first
record shows the values python3-dbfread reads, a character and a numeric field
are changed and stored with F10, and python3-dbfread then reads the new values
and the header carries today's date."""

import datetime
import sys

from program_tests import PEOPLE, header_date, leave_form_and_exit, make_people, past_banner, read_records, run_tests
from rovana_pty import Terminal


def shown_value(t, row, field_type, width):
    """The value on form row `row` (screen row row + 1, from column 14) as a Python value."""
    text = t.text(14, row + 1, width)
    if field_type == "C":
        return text.rstrip()
    if field_type == "N":
        return float(text) if "." in text else int(text)
    if field_type == "D":
        return None if text == "  /  /  " else datetime.datetime.strptime(text, "%m/%d/%y").date()
    if field_type == "L":
        return text == "T"
    return text


FORM = [("NAME", "C", 20), ("AGE", "N", 3), ("BORN", "D", 8), ("PAID", "L", 1), ("FEE", "N", 8)]


def open_edit(t):
    past_banner(t)
    t.press("Enter")
    t.wait_for("Update 1/3", row=23)


def test_first_record_shows_what_dbfread_reads(program, directory):
    table = make_people(directory)
    expected = read_records(table)[0]
    before = open(table + ".dbf", "rb").read()
    with Terminal(program, [table]) as t:
        open_edit(t)
        for row, (name, field_type, width) in enumerate(FORM, start=1):
            assert t.text(2, row + 1, 12) == name.rjust(10) + ": ", t.row(row + 1)
            assert shown_value(t, row, field_type, width) == expected[name], (name, t.row(row + 1))
        assert t.text(2, 7, 22) == "     NOTES: ---memo---"
        leave_form_and_exit(t)
    # Nothing was stored: the file is as python3-dbf wrote it.
    assert open(table + ".dbf", "rb").read() == before


def test_changed_fields_are_read_back_by_dbfread(program, directory):
    table = make_people(directory)
    with Terminal(program, [table]) as t:
        open_edit(t)
        t.type("Anna Berg-Lund")
        t.press("Enter")
        t.type("31")
        t.press("Enter", "F10")
        t.wait_for("Update 2/3", row=23)
        t.wait_for("Bob Dahl", row=2)
        leave_form_and_exit(t)
    records = read_records(table)
    assert len(records) == 3
    first = dict(records[0])
    assert first["NAME"] == "Anna Berg-Lund" and first["AGE"] == 31, first
    assert (first["BORN"], first["PAID"], first["FEE"], first["NOTES"]) == PEOPLE[0][2:], first
    assert [r["NAME"] for r in records[1:]] == ["Bob Dahl", "Cid Holm"]
    assert header_date(table) == datetime.date.today(), header_date(table)


def test_memo_edited_in_the_editor_is_read_back_by_dbfread(program, directory):
    table = make_people(directory)
    with Terminal(program, [table]) as t:
        open_edit(t)
        t.press("Down", "Down", "Down", "Down", "Down")
        t.wait_for("  Edit ? N", row=7)
        t.press("y")
        t.wait_for("CTRL-END to Quit", row=24)
        t.wait_for("Walks on Sundays.", row=1)
        t.press("End")
        t.type(" And on rainy Mondays.")
        t.press("CtrlEnd")
        # Back in the form; NOTES is the last field, so its question comes again.
        t.wait_for("      NAME: Ann Berg", row=2)
        t.wait_for("     NOTES:   Edit ? N", row=7)
        t.press("F10")
        t.wait_for("Update 2/3", row=23)
        leave_form_and_exit(t)
    records = read_records(table)
    assert records[0]["NOTES"] == "Walks on Sundays. And on rainy Mondays.", records[0]
    assert [r["NOTES"] for r in records[1:]] == ["", ""], records


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
