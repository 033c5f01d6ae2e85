"""The command line: --help and --version without a terminal, no terminal at
all, an unknown option, a table named with its extension, a refused table and
a missing one."""

import os
import signal
import sys

from program_tests import exit_from_menu, leave_form_and_exit, make_people, past_banner, run_tests
from rovana_pty import Terminal, run_without_terminal


def test_help_and_version(program, directory):
    code, out, err = run_without_terminal(program, ["--help"])
    assert code == 0 and out.startswith("Usage: rovana [table [index]]") and err == "", (code, out, err)
    code, out, err = run_without_terminal(program, ["--version"])
    assert code == 0 and out.startswith("rovana ") and out.endswith("\n") and err == "", (code, out, err)


def test_short_options_and_unknown_ones(program, directory):
    for short, long in (("-h", "--help"), ("-V", "--version")):
        assert run_without_terminal(program, [short]) == run_without_terminal(program, [long]), short
    # An unknown option is said before any screen is drawn, never taken for a
    # table's name; "--" ends the options.
    for args in (["--bogus"], ["people", "--bogus"], ["-x"]):
        code, out, err = run_without_terminal(program, args)
        bad = [a for a in args if a.startswith("-")][0]
        assert (code, out, err) == (2, "", "rovana: unknown option '%s' (rovana --help lists them)\n" % bad), args
    with Terminal(program, ["--bogus"], cwd=directory) as t:
        assert t.wait_exit() == 2
        assert "[ ERROR ]" not in t.screen_text() and "unknown option '--bogus'" in t.stderr_text()
    code, shown = refused(program, directory, ["--", "-dashed"])
    assert code == 1 and "-dashed.DBF" in shown, shown


def test_alternate_screen(program, directory):
    """The program draws on the alternate screen and leaves it on the way
    out, so the shell's screen comes back; --no-alternate-screen keeps the
    last screen standing with the cursor below it. A suspension leaves the
    alternate screen and the resumption enters it again."""
    make_people(directory)
    for args, alternate in ((["people"], True), (["--no-alternate-screen", "people"], False)):
        with Terminal(program, args, cwd=directory) as t:
            past_banner(t)
            if alternate:
                t.signal(signal.SIGTSTP)
                t.wait_until(lambda: bytes(t.raw).count(b"\x1b[?1049l") == 1, what="the shell's screen back")
                t.signal(signal.SIGCONT)
                t.wait_until(lambda: bytes(t.raw).count(b"\x1b[?1049h") == 2, what="the alternate screen again")
            exit_from_menu(t)
            raw = bytes(t.raw)
            assert raw.startswith(b"\x1b[?1049h") == alternate, raw[:40]
            assert (b"\x1b[?1049" in raw) == alternate
            assert raw.endswith(b"\x1b[?1049l" if alternate else b"\r\n"), raw[-40:]


def test_small_terminal_waits(program, directory):
    """Below 80 x 25 the program waits behind the size notice: keys typed
    meanwhile are not the program's; after a resize it carries on where it
    was. ESC while the notice stands ends it with status 0, the table closed."""
    table = make_people(directory)
    before = open(table + ".dbf", "rb").read()
    with Terminal(program, ["people"], cwd=directory, columns=60, rows=20) as t:
        t.wait_for("Please enlarge the terminal to at least 80 x 25", row=1)
        keys = ("x", "Enter", "F10", "End", "Enter")
        t.press(*keys)
        t.wait_until(lambda: bytes(t.raw).count(b"\a") == len(keys), what="each key answered with the beep")
        t.resize(80, 25)
        t.wait_for("Press any Key to continue", row=25)
        past_banner(t)
        t.resize(60, 20)
        t.wait_for("Please enlarge the terminal to at least 80 x 25", row=1)
        t.press("Esc")
        assert t.wait_exit() == 0
        t.assert_restored()
    assert open(table + ".dbf", "rb").read() == before


def test_without_a_terminal(program, directory):
    table = make_people(directory)
    before = open(table + ".dbf", "rb").read()
    code, out, err = run_without_terminal(program, [table])
    assert code == 1 and out == "" and "terminal" in err, (code, out, err)
    assert open(table + ".dbf", "rb").read() == before


def test_extension_on_the_command_line(program, directory):
    make_people(directory)
    with Terminal(program, ["people.DBF"], cwd=directory) as t:
        past_banner(t)
        t.press("Enter")
        t.wait_for("Update 1/3", row=23)
        t.wait_for("Ann Berg", row=2)
        leave_form_and_exit(t)


def refused(program, directory, args, stderr=None):
    """Runs the program on a table it cannot use; returns the exit status and
    the screens of the error reports, each acknowledged with a key (and
    appends what it wrote on standard error to stderr, a list)."""
    reports = []
    with Terminal(program, args, cwd=directory) as t:
        t.wait_for("Press any Key to continue", row=25)
        t.press("x")
        t.wait_for("[ ERROR ]")
        while t.process.poll() is None and len(reports) < 5:
            t.wait_until(lambda: "[ ERROR ]" in t.screen_text() or t.process.poll() is not None,
                         what="a report or the end")
            if t.process.poll() is None:
                reports.append(t.screen_text())
                t.press("Enter")
                t.wait_until(lambda: t.screen_text() != reports[-1] or t.process.poll() is not None,
                             what="the report acknowledged")
        code = t.wait_exit()
        t.assert_restored()
        if stderr is not None:
            stderr.append(t.stderr_text())
    return code, "\n".join(reports)


def test_refused_table(program, directory):
    path = os.path.join(directory, "junk.dbf")
    with open(path, "wb") as f:
        f.write(b"\x8b" + bytes(40))
    err = []
    code, shown = refused(program, directory, ["junk"], err)
    assert code == 1, code
    assert "Error 157" in shown and "not a dBase III file" in shown, shown
    # Said again once the shell's screen is back.
    assert err == ["rovana: Error 157: junk.dbf not a dBase III file: header length 0\n"], err


def test_missing_table(program, directory):
    err = []
    code, shown = refused(program, directory, ["nothing.dbf"], err)
    assert code == 1, code
    assert "Error 2" in shown, shown
    assert err == ["rovana: nothing.dbf: no such file\n"], err


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
