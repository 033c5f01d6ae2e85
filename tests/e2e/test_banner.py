"""The Info banner at start-up, in colour and in monochrome, drawn in a real
pseudo-terminal: its texts at their cells, the frame in UTF-8, a key ends it,
and with a table the menu follows, which " Exit" leaves."""

import sys

from program_tests import exit_from_menu, make_people, run_tests
from rovana_pty import Terminal

# InfoWindow is the box 18,3 - 63,23; its interior starts at 19,4.
TEXTS = [
    (15, 2, "Tavrin"),
    (18, 4, "Rovana"),
    (4, 8, "A program to read, write, and edit"),
    (4, 9, "dBase III files, including index and"),
    (4, 10, "memo files."),
    (4, 12, "Usage:  ROVANA [filename [indexname]]"),
    (4, 13, "Where:  filename is a dBase III file"),
    (4, 14, "        indexname is a dBase III index"),
    (4, 16, "The filename is optional.  If omitted,"),
    (4, 17, "a menu of dBase files will be displayed."),
]


def check_banner(t):
    t.wait_for("Press any Key to continue", row=25)
    for column, row, text in TEXTS:
        assert t.text(18 + column, 3 + row, len(text)) == text, (column, row, t.screen_text())
    assert t.text(18, 3, 3) == "╒══" and t.text(61, 3, 3) == "══╕", t.row(3)
    assert t.text(18, 4, 1) == "│" and t.text(63, 22, 1) == "│"
    assert t.text(18, 23, 2) == "╘═" and t.text(62, 23, 2) == "═╛", t.row(23)
    assert t.row(25) == " " * 27 + "Press any Key to continue" + " " * 28


def leave_by_exit(t):
    t.press("x")
    t.wait_for(" Edit      Append", row=25)
    t.press("Esc")
    t.press("Right", "Right", "Enter")  # Select: the field chooser, left with Esc
    t.wait_for("FIELD SELECT", row=2)
    t.press("Esc")
    exit_from_menu(t)


def test_banner_in_colour(program, directory):
    table = make_people(directory)
    with Terminal(program, [table]) as t:
        check_banner(t)
        assert t.attr(33, 5) == 0x2E, t.cell(33, 5)  # yellow on green
        assert t.attr(18, 3) == 0x27, t.cell(18, 3)  # the frame: light grey on green
        assert t.attr(1, 25) == 0x4E and t.attr(40, 25) == 0x4E  # the status line: yellow on red
        leave_by_exit(t)


def test_banner_in_monochrome(program, directory):
    table = make_people(directory)
    with Terminal(program, [table], env={"NO_COLOR": "1"}) as t:
        check_banner(t)
        # Light grey on black is the monochrome terminal's own colour: no
        # colour, no bold, no reverse is sent for it.
        for x, y in ((33, 5), (18, 3), (40, 25)):
            c = t.cell(x, y)
            assert (c.fg, c.bg, c.bold, c.reverse) == (None, None, False, False), (x, y, c)
        t.press("x")
        t.wait_for(" Edit      Append", row=25)
        assert t.cell(3, 25).reverse  # the bar: black on light grey
        t.press("End", "Enter")
        assert t.wait_exit() == 0
        t.assert_restored()


def test_banner_then_file_list_without_arguments(program, directory):
    make_people(directory)
    with Terminal(program, [], cwd=directory) as t:
        check_banner(t)
        t.press("x")
        t.wait_for("Select dBase File to Examine", row=25)
        t.wait_for("[ FILE SELECT ]")
        t.press("Esc")
        assert t.wait_exit() == 0
        t.assert_restored()


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
