"""Drive the built program in a real pseudo-terminal, as a person would.

The program runs on the slave side of a new pseudo-terminal (its controlling
terminal, so Ctrl-C, hangups and size changes reach it as signals), at 80 x 25
with TERM=xterm-256color and the C.UTF-8 locale. Everything it writes is fed to
a pyte screen, from which the tests read text, colours and the cursor. Keys are
sent as the raw bytes xterm sends.

    import sys
    from rovana_pty import Terminal, run_without_terminal

    with Terminal(sys.argv[1], ["DEMO", "DEMONAME"], cwd=tmp) as t:
        t.wait_for("Info")              # text anywhere on the screen; fails with a dump
        t.press("Enter")                # a key by name (see KEYS); "Esc" waits so it stands alone
        t.type("Smith")                 # text as typed (UTF-8; é arrives as CP437 130)
        t.row(25)                       # row 25 as text (1-based rows and columns)
        t.text(x, y, count)             # part of a row
        t.attr(x, y)                    # the PC attribute byte of a cell (0x1E = yellow on blue)
        t.cell(x, y)                    # Cell(char, fg, bg, blink, bold, reverse, underline)
        t.cursor()                      # (x, y) of the cursor; t.cursor_visible(), t.cursor_shape()
        t.screen_text()                 # all rows joined by newlines, for messages
        t.resize(100, 30); t.signal(signal.SIGTERM)
        code = t.wait_exit()            # exit status; -N when ended by signal N
        t.assert_restored()             # terminal mode as before the start, cursor shown,
                                        # cursor on a fresh line below the screen

    code, out, err = run_without_terminal(sys.argv[1], ["--version"])

Colours are the PC's numbers: fg 0-15 (8-15 the bright ones, SGR 90-97),
bg 0-7, None for the terminal's default colour. After the program has ended on
an 80 x 25 terminal the screen has scrolled up one line (the cursor is left on
a fresh line below the last row), so its rows are then one higher: row(24)
holds what was row 25. t.raw holds every byte the program wrote, t.reads the
same as the pieces read from the terminal one by one (a screen update sent in
one write arrives whole in one piece, or with others).

Each test file is run as `python3 test_x.py <path of rovana>`; a failure is an
AssertionError (or any exception), which ends the script with a non-zero status.
"""

import collections
import fcntl
import os
import pty
import re
import select

import struct
import subprocess
import tempfile
import termios
import threading
import time

import pyte

# The bytes xterm sends for each key (normal cursor mode).
KEYS = {
    "Enter": b"\r", "Tab": b"\t", "Backspace": b"\x7f", "Esc": b"\x1b", "ShiftTab": b"\x1b[Z",
    "Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C", "Left": b"\x1b[D",
    "Home": b"\x1b[H", "End": b"\x1b[F", "PgUp": b"\x1b[5~", "PgDn": b"\x1b[6~",
    "Ins": b"\x1b[2~", "Del": b"\x1b[3~", "CtrlEnd": b"\x1b[1;5F", "CtrlHome": b"\x1b[1;5H",
    "F1": b"\x1bOP", "F2": b"\x1bOQ", "F3": b"\x1bOR", "F4": b"\x1bOS", "F5": b"\x1b[15~",
    "F6": b"\x1b[17~", "F7": b"\x1b[18~", "F8": b"\x1b[19~", "F9": b"\x1b[20~", "F10": b"\x1b[21~",
    "CtrlY": b"\x19", "CtrlC": b"\x03",
}

# The program tells a lone ESC from a sequence by a wait of about 25 ms.
ESC_PAUSE = 0.1

_ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
_PC_FROM_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI colour n is PC colour _PC_FROM_ANSI[n]

Cell = collections.namedtuple("Cell", "char fg bg blink bold reverse underline")

_Char = collections.namedtuple("_Char", pyte.screens.Char._fields + ("blink",))


class _Screen(pyte.Screen):
    """A pyte screen that also keeps bright colours (SGR 90-97) and blink."""

    @property
    def default_char(self):
        return _Char(" ", "default", "default", False, False, False, False,
                     pyte.modes.DECSCNM in self.mode, False)

    def reset(self):
        super().reset()
        self.cursor.attrs = self.default_char

    def select_graphic_rendition(self, *attrs, **_):
        a = self.cursor.attrs
        for code in attrs or (0,):
            if code == 0:
                a = self.default_char
            elif code in (1, 22):
                a = a._replace(bold=code == 1)
            elif code in (4, 24):
                a = a._replace(underscore=code == 4)
            elif code in (5, 25):
                a = a._replace(blink=code == 5)
            elif code in (7, 27):
                a = a._replace(reverse=code == 7)
            elif 30 <= code <= 37:
                a = a._replace(fg=_ANSI_NAMES[code - 30])
            elif code == 39:
                a = a._replace(fg="default")
            elif 40 <= code <= 47:
                a = a._replace(bg=_ANSI_NAMES[code - 40])
            elif code == 49:
                a = a._replace(bg="default")
            elif 90 <= code <= 97:
                a = a._replace(fg="bright" + _ANSI_NAMES[code - 90])
            elif 100 <= code <= 107:
                a = a._replace(bg="bright" + _ANSI_NAMES[code - 100])
        self.cursor.attrs = a


def _pc_colour(name):
    if name == "default":
        return None
    bright = name.startswith("bright")
    return _PC_FROM_ANSI[_ANSI_NAMES.index(name[6:] if bright else name)] + (8 if bright else 0)


def _set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Terminal:
    def __init__(self, program, args=(), cwd=None, env=None, columns=80, rows=25,
                 term="xterm-256color", locale="C.UTF-8"):
        self.columns, self.rows = columns, rows
        self.master, self.slave = pty.openpty()
        _set_size(self.slave, columns, rows)
        self._mode_before = termios.tcgetattr(self.slave)
        full_env = dict(os.environ)
        full_env.pop("NO_COLOR", None)
        full_env.update({"TERM": term, "LC_ALL": locale, "LANG": locale})
        full_env.update(env or {})
        self._stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [program, *args], cwd=cwd, env=full_env,
            stdin=self.slave, stdout=self.slave, stderr=self._stderr,
            start_new_session=True, close_fds=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        self.raw = bytearray()
        self.reads = []
        self.screen = _Screen(columns, rows)
        self._stream = pyte.ByteStream(self.screen)
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.returncode = None

    # -- plumbing ---------------------------------------------------------
    def _read(self):
        while True:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.05)
                if not ready:
                    if self.process.poll() is not None and self._drained():
                        return
                    continue
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self._lock:
                self.raw += data
                self.reads.append(data)
                self._stream.feed(data)

    def _drained(self):
        ready, _, _ = select.select([self.master], [], [], 0)
        return not ready

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._reader.join(timeout=2)
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass

    # -- keys -------------------------------------------------------------
    def send(self, data):
        """Raw bytes to the program."""
        os.write(self.master, data)

    def press(self, *names):
        """Keys by name (KEYS) or single characters, one after the other."""
        for name in names:
            data = KEYS.get(name) or name.encode("utf-8")
            self.send(data)
            if data == b"\x1b":
                time.sleep(ESC_PAUSE)

    def type(self, text):
        self.send(text.encode("utf-8"))

    # -- screen -----------------------------------------------------------
    def row(self, y):
        with self._lock:
            return self.screen.display[y - 1]

    def text(self, x, y, count):
        return self.row(y)[x - 1:x - 1 + count]

    def screen_text(self):
        with self._lock:
            return "\n".join(self.screen.display)

    def cell(self, x, y):
        with self._lock:
            c = self.screen.buffer[y - 1][x - 1]
        return Cell(c.data, _pc_colour(c.fg), _pc_colour(c.bg), getattr(c, "blink", False),
                    c.bold, c.reverse, c.underscore)

    def attr(self, x, y):
        """The PC attribute byte of a cell, None where a default colour is shown."""
        c = self.cell(x, y)
        if c.fg is None or c.bg is None:
            return None
        return (0x80 if c.blink else 0) | ((c.bg & 7) << 4) | c.fg

    def cursor(self):
        with self._lock:
            return self.screen.cursor.x + 1, self.screen.cursor.y + 1

    def cursor_visible(self):
        with self._lock:
            return not self.screen.cursor.hidden

    def cursor_shape(self):
        """'block', 'underline', 'default' or None, from the last DECSCUSR sent."""
        with self._lock:
            found = re.findall(rb"\x1b\[(\d*) q", bytes(self.raw))
        if not found:
            return None
        n = int(found[-1] or 0)
        return {0: "default", 1: "block", 2: "block", 3: "underline", 4: "underline"}.get(n, str(n))

    def wait_for(self, text, timeout=5.0, row=None):
        """Waits until text shows (on the given row, or anywhere); fails with the screen."""
        end = time.monotonic() + timeout
        while True:
            shown = self.row(row) if row else self.screen_text()
            if text in shown:
                return
            if time.monotonic() > end:
                raise AssertionError("%r did not appear%s; the screen:\n%s" % (
                    text, " on row %d" % row if row else "", self.screen_text()))
            time.sleep(0.02)

    def wait_until(self, condition, timeout=5.0, what="condition"):
        end = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > end:
                raise AssertionError("%s not met; the screen:\n%s" % (what, self.screen_text()))
            time.sleep(0.02)

    # -- the process ------------------------------------------------------
    def resize(self, columns, rows):
        with self._lock:
            self.columns, self.rows = columns, rows
            self.screen.resize(rows, columns)
        _set_size(self.master, columns, rows)

    def signal(self, number):
        self.process.send_signal(number)

    def wait_exit(self, timeout=10.0):
        """The exit status: the exit code, or -N when ended by signal N."""
        self.returncode = self.process.wait(timeout=timeout)
        self._reader.join(timeout=2)
        return self.returncode

    def stderr_text(self):
        self._stderr.seek(0)
        return self._stderr.read().decode("utf-8", "replace")

    def terminal_mode_restored(self):
        return termios.tcgetattr(self.slave) == self._mode_before

    def used_alternate_screen(self):
        with self._lock:
            return b"\x1b[?1049h" in self.raw

    def assert_restored(self):
        """After the exit: the tty's mode as before, cursor shown, and the
        shell's screen back (the alternate screen left), or, without the
        alternate screen, the cursor on a fresh line below the screen."""
        assert self.returncode is not None, "wait_exit() first"
        assert self.terminal_mode_restored(), "terminal mode not restored"
        assert self.cursor_visible(), "cursor left hidden"
        with self._lock:
            tail = bytes(self.raw[-64:])
        if self.used_alternate_screen():
            assert tail.endswith(b"\x1b[?1049l"), "the alternate screen not left at the end: %r" % tail
            return
        assert tail.endswith(b"\r\n"), "no fresh line at the end: %r" % tail
        x, y = self.cursor()
        assert x == 1 and y == min(self.rows, 26), "cursor at %d,%d, not below the screen" % (x, y)


def run_without_terminal(program, args=(), input=b"", cwd=None, env=None, timeout=10):
    """Runs the program with pipes for standard input and output: (code, stdout, stderr)."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    p = subprocess.run([program, *args], input=input, capture_output=True, cwd=cwd,
                       env=full_env, timeout=timeout)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


__all__ = ["Terminal", "Cell", "KEYS", "run_without_terminal"]
