"""A walk through the records that changes nothing writes nothing: F10 from
record to record in Edit, the grid's moves, and Append's way back to a stored
record through the grid leave every byte of the table, its memo file and its
index as they were, and the files' times too (the header's date moves only
when a record changes, or a memo: one rewritten in its place dates the
header though its record stays)."""

import datetime
import os
import sys

from program_tests import exit_from_menu, header_date, make_people, past_banner, run_tests
from rovana_pty import Terminal, run_without_terminal

ROWS = [("Person %d" % i, 20 + i, datetime.date(1990, 1, i), i % 2 == 0, 1.5 * i, "memo %d" % i if i % 2 else "")
        for i in range(1, 8)]
OLD = 946684800  # 1 January 2000, the files' times before the walk


def files_of(table):
    return [table + ext for ext in (".dbf", ".dbt")] + [table + "NAME.NDX"]


def snapshot(table):
    return {path: (open(path, "rb").read(), os.stat(path).st_mtime_ns) for path in files_of(table)}


def assert_unchanged(table, before):
    after = snapshot(table)
    changed = [os.path.basename(p) + (" bytes" if after[p][0] != before[p][0] else " time")
               for p in before if after[p] != before[p]]
    assert not changed, changed


def prepared(program, directory):
    table = make_people(directory, rows=ROWS)
    code, out, err = run_without_terminal(program, ["--index", table, "name", table + "NAME"])
    assert code == 0, (code, out, err)
    for path in files_of(table):
        os.utime(path, (OLD, OLD))
    return table, snapshot(table)


def walk(program, table, keys_after_menu):
    with Terminal(program, [table, table + "NAME"]) as t:
        past_banner(t)
        for keys, text, row in keys_after_menu:
            t.press(*keys)
            t.wait_for(text, row=row)
        t.press("Esc")
        exit_from_menu(t)


def test_f10_through_five_records_writes_nothing(program, directory):
    table, before = prepared(program, directory)
    steps = [(["Enter"], "Update 1/7", 23)] + [(["F10"], "Update %d/7" % n, 23) for n in range(2, 7)]
    walk(program, table, steps)
    assert_unchanged(table, before)


def test_the_grid_and_back_writes_nothing(program, directory):
    table, before = prepared(program, directory)
    steps = [(["Enter"], "Update 1/7", 23), (["F2"], "Person 1", 3)]
    steps += [(["Down"], "Person 1", 3)] * 4
    steps += [(["F2"], "Update 5/7", 23), (["F10"], "Update 6/7", 23)]
    walk(program, table, steps)
    assert_unchanged(table, before)


def test_append_back_to_a_stored_record_writes_nothing(program, directory):
    table, before = prepared(program, directory)
    # Append, the grid (its new row dropped untouched), up to the last
    # stored record, the form on it, F10 on to a new record, ESC.
    steps = [(["Right", "Enter"], "Append EOF/7", 23), (["F2"], "Person 7", 9), (["Up"], "Person 7", 9),
             (["F2"], "Update 7/7", 23), (["F10"], "Append EOF/7", 23)]
    walk(program, table, steps)
    assert_unchanged(table, before)


def test_a_memo_changed_in_its_place_dates_the_header(program, directory):
    table, before = prepared(program, directory)
    with Terminal(program, [table, table + "NAME"]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 1/7", row=23)
        t.press("Down", "Down", "Down", "Down", "Down")
        t.wait_for("  Edit ? N", row=7)
        t.press("y")
        t.wait_for("CTRL-END to Quit", row=24)
        t.press("End")
        t.type(" more")
        t.press("CtrlEnd")
        t.wait_for("Update 1/7", row=23)
        t.press("F10")
        t.wait_for("Update 2/7", row=23)
        t.press("Esc")
        exit_from_menu(t)
    # The memo's one block rewritten; the records as they were, the
    # header dated today.
    dbf, dbt = open(table + ".dbf", "rb").read(), open(table + ".dbt", "rb").read()
    assert dbf[4:] == before[table + ".dbf"][0][4:]
    assert header_date(table) == datetime.date.today(), header_date(table)
    assert b"memo 1 more\x1a\x1a" in dbt and len(dbt) == len(before[table + ".dbt"][0])


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
