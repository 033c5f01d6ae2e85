"""The terminal backend end to end, through the harness: the platform tests'
program in its demo mode (see tests/platform/TerminalDemoMain.cpp) in a real
pseudo-terminal, read back through pyte."""

import os
import signal
import sys
import traceback

from rovana_pty import Terminal, run_without_terminal


def demo_program(rovana):
    return os.path.join(os.path.dirname(rovana), "tests", "test_platform")


DEMO = {"ROVANA_TERMINAL_DEMO": "1"}


def test_screen_keys_and_exit(program):
    with Terminal(program, env=DEMO) as t:
        t.wait_for("Terminal check", row=1)
        assert t.attr(1, 1) == 0x1E, hex(t.attr(1, 1) or 0)  # yellow on blue
        assert t.text(3, 3, 4) == "╒══╕" and t.text(3, 4, 4) == "│  │" and t.text(3, 5, 4) == "╘══╛"
        assert t.text(3, 7, 5) == "éäü£░"
        assert t.attr(3, 7) == 0x8C, hex(t.attr(3, 7) or 0)  # light red on black, blinking
        assert t.cursor_shape() == "underline" and t.cursor_visible()
        t.press("Up", "Esc", "CtrlEnd")
        t.type("é")
        t.wait_for("Keys: 0 72 27 0 117 130 ", row=10)
        assert t.cursor() == (len("Keys: 0 72 27 0 117 130 ") + 1, 10)
        t.press("t")
        t.wait_until(lambda: t.cursor_shape() == "block", what="block cursor")
        t.press("h")
        t.wait_until(lambda: not t.cursor_visible(), what="hidden cursor")
        t.press("q")
        assert t.wait_exit() == 0
        t.assert_restored()
        assert t.cursor_shape() == "default"
        assert t.row(9).startswith("Keys: 0 72")  # scrolled up one line by the fresh line


def test_termination_runs_the_hook(program):
    with Terminal(program, env=DEMO) as t:
        t.wait_for("Terminal check")
        t.signal(signal.SIGTERM)
        assert t.wait_exit() == -signal.SIGTERM
        t.assert_restored()
        assert "hook ran" in t.screen_text()


def test_exit_without_stop_is_restored(program):
    with Terminal(program, env=DEMO) as t:
        t.wait_for("Terminal check")
        t.press("x")
        assert t.wait_exit() == 3
        t.assert_restored()


def test_small_terminal_notice_then_redraw(program):
    with Terminal(program, env=DEMO, columns=70, rows=20) as t:
        t.wait_for("Please enlarge the terminal to at least 80 x 25", row=1)
        t.resize(80, 25)
        t.wait_for("Terminal check", row=1)
        assert t.text(3, 3, 4) == "╒══╕"
        t.press("q")
        assert t.wait_exit() == 0
        t.assert_restored()


def test_no_terminal(program):
    code, _, err = run_without_terminal(program, env=DEMO)
    assert code == 1 and "terminal" in err, (code, err)


def main():
    program = demo_program(sys.argv[1])
    tests = [v for k, v in sorted(globals().items()) if k.startswith("test_")]
    failed = 0
    for test in tests:
        try:
            test(program)
            print("ok", test.__name__)
        except Exception:  # every failure is reported, then the next test runs
            failed += 1
            print("FAILED", test.__name__)
            traceback.print_exc()
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
