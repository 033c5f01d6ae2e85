"""The program in a pseudo-terminal larger than 80 x 25: the menu on the last
row, the record form and the grid over the whole terminal, and a resize from
80 x 25 to 120 x 40 and back while the form, the grid and the menu are up,
each drawn again at once at the new size."""

import sys

from program_tests import MENU, make_people, run_tests
from rovana_pty import Terminal

ROWS = [("Person %02d" % i, 20 + i, None, False, None, "") for i in range(1, 51)]


def test_form_and_grid_fill_120x40(program, directory):
    path = make_people(directory, rows=ROWS)
    with Terminal(program, [path], columns=120, rows=40) as t:
        t.wait_for("Press any Key to continue")
        t.press("x")
        t.wait_for(MENU, row=40)
        t.press("Enter")
        t.wait_for("Update 1/50", row=38)
        assert t.text(120, 1, 1) == "╕", t.row(1)
        t.press("F2")
        t.wait_for("Person 35", row=37)  # 35 records under the header
        assert "Person 01" in t.row(3), t.row(3)
        assert "Update 1/50" in t.row(38), t.row(38)
        assert "F1 Help" in t.row(40), t.row(40)
        t.press("Esc")
        t.wait_for(MENU, row=40)
        t.press("End", "Enter")
        assert t.wait_exit() == 0
        t.assert_restored()


def test_resize_redraws_at_once(program, directory):
    path = make_people(directory, rows=ROWS)
    with Terminal(program, [path]) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for(MENU, row=25)
        t.resize(120, 40)
        t.wait_for(MENU, row=40)
        t.resize(80, 25)
        t.wait_for(MENU, row=25)
        t.press("Enter")
        t.wait_for("Update 1/50", row=23)
        form80 = t.screen_text()
        t.resize(120, 40)
        t.wait_for("Update 1/50", row=38)
        assert t.text(120, 24, 1) == "│", t.row(24)
        t.resize(80, 25)
        t.wait_for("Update 1/50", row=23)
        t.wait_until(lambda: t.screen_text() == form80, what="the form at 80 x 25 as before")
        t.press("F2")
        t.wait_for("Person 20", row=22)
        grid80 = t.screen_text()
        t.resize(120, 40)
        t.wait_for("Person 35", row=37)
        t.resize(80, 25)
        t.wait_for("Person 20", row=22)
        t.wait_until(lambda: t.screen_text() == grid80, what="the grid at 80 x 25 as before")
        t.press("Esc")
        t.wait_for(MENU, row=25)
        t.press("End", "Enter")
        assert t.wait_exit() == 0
        t.assert_restored()


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
