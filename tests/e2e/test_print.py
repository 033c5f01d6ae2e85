"""Print in a real pseudo-terminal, with the printer named by ROVANA_PRINTER:
a file the listing is appended to, a command the listing is piped to (what the
command writes never reaches the screen), and with the variable unset and no
lp on the PATH, the file rovana.lst in the current directory."""

import os
import sys

from program_tests import exit_from_menu, make_people, run_tests
from rovana_pty import Terminal

HEADER = b"NAME" + b" " * 17 + b"\r\n\r\n"
LISTING = HEADER + b"".join(name.ljust(21).encode() + b"\r\n" for name in ("Ann Berg", "Bob Dahl", "Cid Holm"))


def print_names(t, where):
    """Print with the NAME field only; the note on the status line names where it went."""
    t.wait_for("Press any Key to continue", row=25)
    t.press("x")
    t.wait_for(" Edit      Append", row=25)
    t.press("Right", "Right", "Right", "Enter")
    t.wait_for("FIELD SELECT", row=2)
    t.press("Enter")
    t.wait_for("NAME", row=18)
    t.press("Esc")
    t.wait_for("Do you want to print this?")
    t.press("y")
    t.wait_for(" Listing printed to " + where, row=25)
    return t.screen_text()


def leave(t):
    t.press("x")
    exit_from_menu(t)


def test_listing_appended_to_the_named_file(program, directory):
    table = make_people(directory)
    out = os.path.join(directory, "out.lst")
    for _ in range(2):
        with Terminal(program, [table], env={"ROVANA_PRINTER": out}) as t:
            print_names(t, out)
            leave(t)
    with open(out, "rb") as f:
        assert f.read() == LISTING + LISTING


def test_listing_piped_to_the_command(program, directory):
    table = make_people(directory)
    out = os.path.join(directory, "job.txt")
    # What the command writes ("42 out", "42 err") is not in its own text.
    command = "|echo $((6*7)) out; echo $((6*7)) err >&2; cat > '%s'" % out
    with Terminal(program, [table], env={"ROVANA_PRINTER": command}) as t:
        screen = print_names(t, command[:30])
        assert "42" not in screen, screen
        leave(t)
    with open(out, "rb") as f:
        assert f.read() == LISTING


def test_default_is_rovana_lst_without_lp(program, directory):
    table = make_people(directory)
    env = {"PATH": "/nonexistent", "ROVANA_PRINTER": ""}  # empty counts as unset
    with Terminal(program, [table], cwd=directory, env=env) as t:
        print_names(t, "rovana.lst")
        leave(t)
    with open(os.path.join(directory, "rovana.lst"), "rb") as f:
        assert f.read() == LISTING


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
