"""Ctrl-Q (and Ctrl-C, the same key here) leaves the program from every screen:
each screen closes as ESC closes it, the save question is asked after a
change and answered by the user, the table is closed properly (exit status
0) and the shell's screen comes back."""

import sys

from program_tests import MENU, make_people, past_banner, read_records, run_tests
from rovana_pty import Terminal

CTRL = {"CtrlQ": b"\x11", "CtrlC": b"\x03"}


def open_edit(t):
    past_banner(t)
    t.press("Enter")
    t.wait_for("Update 1/3", row=23)


def leaves(t):
    assert t.wait_exit() == 0, t.returncode
    t.assert_restored()


def test_from_the_menu_and_an_unchanged_form(program, directory):
    table = make_people(directory)
    before = open(table + ".dbf", "rb").read()
    for key in CTRL.values():
        with Terminal(program, [table]) as t:
            past_banner(t)
            t.send(key)
            leaves(t)
        with Terminal(program, [table]) as t:
            open_edit(t)
            t.press("Down")
            t.send(key)
            leaves(t)
    assert open(table + ".dbf", "rb").read() == before


def test_a_changed_record_asks_the_save_question(program, directory):
    """In the form and in the grid, with Y and with N for an answer."""
    table = make_people(directory)
    cases = [("CtrlQ", False, "y", "Ann Quit"), ("CtrlC", False, "n", None), ("CtrlC", True, "y", "Ann Grid")]
    for key, grid, answer, stored in cases:
        first = read_records(table)[0]["NAME"]
        with Terminal(program, [table]) as t:
            open_edit(t)
            if grid:
                t.press("F2")
                t.wait_for(first, row=3)
                t.press("Enter")
            t.type(stored or "Ann Never")
            if grid:
                t.press("Enter")
            t.send(CTRL[key])
            t.wait_for("Save before exit?")
            t.type(answer)
            leaves(t)
        names = [r["NAME"] for r in read_records(table)]
        assert names[0] == (stored or names[0]) and "Ann Never" not in names, (key, names)
        assert names[1:] == ["Bob Dahl", "Cid Holm"], names


def test_from_the_memo_editor_the_text_is_kept(program, directory):
    table = make_people(directory)
    with Terminal(program, [table]) as t:
        open_edit(t)
        t.press("Down", "Down", "Down", "Down", "Down")
        t.wait_for("  Edit ? N", row=7)
        t.press("y")
        t.wait_for("Walks on Sundays.", row=1)
        t.press("End")
        t.type(" And Mondays.")
        t.send(CTRL["CtrlQ"])
        # The memo is stored as Ctrl-End stores it; the save question comes
        # only where that moved it to new blocks (the record changed).
        t.wait_until(lambda: "Save before exit?" in t.screen_text() or t.process.poll() is not None,
                     what="the question or the end")
        if t.process.poll() is None:
            t.type("y")
        leaves(t)
    assert read_records(table)[0]["NOTES"] == "Walks on Sundays. And Mondays."


def test_from_the_structure_screen_after_a_change(program, directory):
    table = make_people(directory)
    before = open(table + ".dbf", "rb").read()
    with Terminal(program, ["--structure", table]) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for("Record length")
        t.press("Right", "Right")
        t.type("25")  # NAME's width typed, not yet entered
        t.send(CTRL["CtrlQ"])
        t.wait_for("Leave without saving?")
        t.type("y")
        leaves(t)
    assert open(table + ".dbf", "rb").read() == before


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
