"""F1 on every screen in a real pseudo-terminal at 80 x 25: a window in the
middle of the screen lists the keys the screen's key line names (and the
others of the screen), any key closes it and the screen is as it was, the
cursor where it stood; the program then goes on as before. Ctrl-Q pressed
while the window shows still leaves the program."""

import os
import sys

from program_tests import MENU, exit_from_menu, make_people, past_banner, read_records, run_tests
from rovana_pty import Terminal

CTRL_T = b"\x14"
CTRL_Q = b"\x11"


def help_window(t, title):
    """The rows of the window titled title, the frame and margins left out."""
    lines = t.screen_text().split("\n")
    top = next((y for y, line in enumerate(lines) if title in line), None)
    assert top is not None, "no %s; the screen:\n%s" % (title, t.screen_text())
    left = lines[top].rfind("\u2552", 0, lines[top].index(title))
    right = lines[top].index("\u2555", lines[top].index(title))
    rows = []
    for line in lines[top + 1:]:
        if line[left] == "\u2558":
            break
        rows.append(line[left + 2:right - 1].rstrip())
    return rows


def lists(rows, key):
    return any(r.startswith(key + "  ") for r in rows)


def f1_here(t, title, keys, line_words=()):
    """F1 where the program waits: the window lists keys and the keys named by
    line_words (words of row 25, each with the key the window calls it);
    any key gives the screen back as it was."""
    for words, _ in line_words:  # the last row is drawn last: the screen is whole
        t.wait_for(words, row=25)
    # A hidden cursor (the lists hide it) has no place to keep.
    before, cursor = t.screen_text(), t.cursor() if t.cursor_visible() else None
    t.press("F1")
    t.wait_for(title)
    t.wait_for("Press any Key")
    rows = help_window(t, title)
    for key in list(keys) + [key for _, key in line_words]:
        assert lists(rows, key), "%s lacks %s:\n%s" % (title, key, "\n".join(rows))
    t.press("x")
    t.wait_until(lambda: t.screen_text() == before and (t.cursor() if t.cursor_visible() else None) == cursor,
                 what="the screen as before F1")


LIST_KEYS = ["Up / Down", "PgUp / PgDn", "Home / End", "a letter", "Enter", "ESC", "F1", "Ctrl-Q"]


def test_every_screen(program, directory):
    make_people(directory)
    with Terminal(program, [], cwd=directory) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for("Select dBase File to Examine", row=25)
        t.wait_for("people.dbf")
        f1_here(t, "[ Table List Keys ]", LIST_KEYS, [("F1 Help", "F1"), ("Ctrl-Q Quit", "Ctrl-Q")])
        t.press("Enter")
        t.wait_for(MENU, row=25)  # no index beside it: straight to the menu

        f1_here(t, "[ Menu Keys ]", ["Left / Right", "Home / End", "Enter", "ESC", "Ctrl-Q", "Edit", "Pack", "Exit"],
                [("F1 Help", "F1")])

        t.press("Enter")
        t.wait_for("Update 1/3", row=23)
        form_line = [("ESC to Abort,", "ESC"), ("F10 For Next Record,", "F10"), ("F9 to Delete/Undelete", "F9"),
                     ("F2 Browse", "F2")]
        f1_here(t, "[ Record Keys ]", ["Enter, Tab, Down", "Up", "PgDn / PgUp", "Ctrl-T", "F1", "Ctrl-Q"], form_line)

        t.press("F2")
        t.wait_for("^G Go", row=25)
        grid_line = [("^G Go", "Ctrl-G"), ("F3 Find", "F3"), ("F4/Sh-F4 Next/Prev", "F4 / Shift-F4"),
                     ("F5 Sort", "F5"), ("F6 Filter", "F6"), ("Sh-F6 Off", "Shift-F6"), ("F7 Count", "F7"),
                     ("F8 Del", "F8")]
        f1_here(t, "[ Grid Keys ]", ["Up / Down", "Enter, or typing", "F9", "F2", "ESC", "F1", "Ctrl-Q"], grid_line)

        t.send(CTRL_T)
        t.wait_for("Ctrl-N Insert", row=25)
        structure_line = [("Ctrl-N Insert", "Ctrl-N"), ("Ctrl-U Remove", "Ctrl-U"),
                          ("Ctrl-Up/Ctrl-Down Move", "Ctrl-Up / Ctrl-Down"), ("Ctrl-End Save", "Ctrl-End"),
                          ("ESC Exit", "ESC")]
        f1_here(t, "[ Structure Keys ]", ["Up / Down", "Enter, or typing", "F1", "Ctrl-Q"], structure_line)
        t.press("Esc")
        t.wait_for("Update 1/3", row=23)
        t.press("Esc")
        t.wait_for(MENU, row=25)

        t.press("Right", "Right", "Enter")
        t.wait_for("[ FIELD SELECT ")
        f1_here(t, "[ Select Keys ]", LIST_KEYS)
        t.press("Enter")
        t.wait_for("Enter select criteria:")
        f1_here(t, "[ Select Keys ]", LIST_KEYS)
        t.press("Enter")
        t.wait_for("- APPEND -")
        f1_here(t, "[ Select List Keys ]", LIST_KEYS,
                [("ESC to Exit,", "ESC"), ("RETURN to Select Entry", "Enter"), ("F1 Help", "F1")])
        t.press("Esc")
        t.wait_for(MENU, row=25)

        t.press("Right", "Enter")
        t.wait_for("[ FIELD SELECT ")
        f1_here(t, "[ Print Keys ]", LIST_KEYS + ["Y"])
        t.press("Esc")
        exit_from_menu(t)


def test_ctrl_q_in_the_window_leaves_with_the_save_question(program, directory):
    table = make_people(directory)
    with Terminal(program, [table]) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 1/3", row=23)
        t.type("Ann Help")
        t.press("F1")
        t.wait_for("[ Record Keys ]")
        t.send(CTRL_Q)
        t.wait_for("Save before exit?")
        t.type("y")
        assert t.wait_exit() == 0, t.returncode
        t.assert_restored()
    assert [r["NAME"] for r in read_records(table)] == ["Ann Help", "Bob Dahl", "Cid Holm"]


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
