"""The grid (F2 in the record form) in a real pseudo-terminal: a table written
by python3-dbf with C, N, D, L and M fields and one wider than the screen;
its layout, moving, paging and sideways scrolling, an edit and a deletion
mark read back by python3-dbfread, F2 both ways on the same record; and the
demo table's grid in the order of its name index."""

import datetime
import os
import subprocess
import sys

import dbf
import dbfread

from program_tests import exit_from_menu, past_banner, run_tests
from rovana_pty import Terminal

FIELDS = "name C(20); age N(3,0); born D; paid L; notes M; remark C(100)"
# Screen columns of the grid (the window's interior starts at column 2, and
# the grid's own columns at 3 after the mark): NAME 4-23, AGE 25-27,
# BORN 29-36, PAID 38, NOTES 40-43, REMARK 45-79, cut at the window's edge.
HEADER = "  NAME                 AGE BORN     P NOTE REMARK" + " " * 29


def make_people(directory, count=30):
    path = os.path.join(directory, "people")
    table = dbf.Table(path + ".dbf", FIELDS, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for i in range(1, count + 1):
        table.append(("Person %02d" % i, 20 + i, datetime.date(1990, 1, i % 28 + 1), i % 2 == 0,
                      "Note %d" % i if i % 3 == 0 else "", ("r%02d " % i) * 20))
    table.close()
    return path


def person_row(i, memo):
    """The grid row of record i as make_people writes it: each column padded
    to its width, one blank between columns, cut at the window's edge."""
    born = "01/%02d/90" % (i % 28 + 1)
    row = "  " + " ".join(["Person %02d" % i + " " * 11, str(20 + i).rjust(3), born,
                           "T" if i % 2 == 0 else "F", memo, ("r%02d " % i) * 20])
    return row[:78]


def grid_row(t, r):
    """Record row r (1 to 20) of the grid: screen row r + 2, window columns."""
    return t.text(2, r + 2, 78)


def test_grid_layout_moves_edits_and_f2(program, directory):
    path = make_people(directory)
    with Terminal(program, [path]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 1/30", row=23)
        t.press("F2")
        t.wait_for(HEADER, row=2)
        assert grid_row(t, 1) == person_row(1, "memo"), grid_row(t, 1)
        assert grid_row(t, 2) == person_row(2, "memo"), grid_row(t, 2)
        assert grid_row(t, 3) == person_row(3, "MEMO"), grid_row(t, 3)
        assert grid_row(t, 20).startswith("  Person 20 "), grid_row(t, 20)
        # The bar: record 1 in the highlight colours (blue on light grey).
        assert t.attr(4, 3) == 0x71 and t.attr(4, 4) == 0x1E, (t.attr(4, 3), t.attr(4, 4))
        # The grid's own keys on the last row while it runs.
        assert t.row(25).startswith(" ^G Go F3 Find F4/Sh-F4 Next/Prev F5 Sort F6 Filter"), t.row(25)

        # One record past the last row and back before the first: the rows
        # move by one (through the terminal's scrolling region).
        t.press(*["Down"] * 20)
        t.wait_for("Update 21/30", row=23)
        assert [grid_row(t, r) for r in range(1, 21)] == [person_row(i, "MEMO" if i % 3 == 0 else "memo")
                                                          for i in range(2, 22)], t.screen_text()
        assert t.attr(4, 21) == 0x1E and t.attr(4, 22) == 0x71, (t.attr(4, 21), t.attr(4, 22))
        t.press(*["Up"] * 20)
        t.wait_for("Update 1/30", row=23)
        assert [grid_row(t, r) for r in range(1, 21)] == [person_row(i, "MEMO" if i % 3 == 0 else "memo")
                                                          for i in range(1, 21)], t.screen_text()
        assert t.attr(4, 3) == 0x71 and t.attr(4, 4) == 0x1E, (t.attr(4, 3), t.attr(4, 4))

        t.press("Down", "Down", "Down")
        t.wait_for("Update 4/30", row=23)
        assert t.attr(4, 6) == 0x71 and t.attr(4, 3) == 0x1E
        t.press("PgDn")
        t.wait_for("Update 24/30", row=23)
        # Not a window's worth after it: the last record on the last row.
        assert grid_row(t, 20).startswith("  Person 30 "), grid_row(t, 20)
        assert grid_row(t, 1).startswith("  Person 11 "), grid_row(t, 1)

        t.press("End")  # the last column: REMARK comes first
        t.wait_for("  REMARK ", row=2)
        assert grid_row(t, 14) == "  " + ("r24 " * 20)[:76], grid_row(t, 14)
        t.press("Home")
        t.wait_for(HEADER, row=2)

        # An edit, written as the bar leaves the record; then F9 on the next.
        t.type("Zora Quist")
        t.press("Enter")
        t.wait_for("  Zora Quist ", row=16)
        t.press("Down", "F9")
        t.wait_for("Deleted", row=23)
        t.wait_for("* Person 25", row=17)

        # F2 both ways on the same record.
        t.press("F2")
        t.wait_for("      NAME: Person 25 ", row=2)
        t.wait_for("Update 25/30", row=23)
        assert "F2 Browse" in t.row(25), t.row(25)  # the form's key help is back
        t.press("F2")
        t.wait_for(HEADER, row=2)
        t.wait_for("Update 25/30", row=23)
        assert t.attr(4, 17) == 0x71
        t.press("Esc")
        exit_from_menu(t)
    live = [dict(r) for r in dbfread.DBF(path + ".dbf")]
    assert len(live) == 29, len(live)
    assert live[23]["NAME"] == "Zora Quist" and live[23]["AGE"] == 44, live[23]
    assert live[23]["REMARK"] == ("r24 " * 20).rstrip(), live[23]
    assert [r["NAME"] for r in live[24:]] == ["Person %02d" % i for i in range(26, 31)]
    deleted = list(dbfread.DBF(path + ".dbf").deleted)
    assert [r["NAME"] for r in deleted] == ["Person 25"], deleted


def test_grid_in_index_order(program, directory):
    generator = os.path.join(os.path.dirname(program), "make_demo")
    subprocess.run([generator, directory], check=True, capture_output=True, timeout=30)
    table = os.path.join(directory, "DEMO")
    demo = dbfread.DBF(table + ".DBF")
    demo.load()
    names = sorted(r["NAME"] for r in list(demo.records) + list(demo.deleted))
    with Terminal(program, [table, os.path.join(directory, "DEMONAME")]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("NAME: " + names[0] + " ", row=2)
        t.press("F10", "F10")
        t.wait_for("NAME: " + names[2] + " ", row=2)
        t.press("F2")
        t.wait_for("  NAME ", row=2)
        # The bar on the record the form showed, the rows in name order.
        assert t.attr(4, 3) == 0x71, t.attr(4, 3)
        shown = [grid_row(t, r)[2:2 + len(names[r + 1])] for r in range(1, 21)]
        assert shown == names[2:22], shown
        t.press("Esc")
        exit_from_menu(t)


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
