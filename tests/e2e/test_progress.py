"""Long work shows its progress: Pack shows "[ Pack Progress ]" and then
"[ Index Progress ]" with rising record numbers before the menu bar comes
back, and a key typed meanwhile is used afterwards. The test sets the pace
itself (ROVANA_PROGRESS_STRIDE: progress shown every so many records, the
clock playing no part), so what is shown is the same on any machine. The
index that --index makes is the program's own build, and Perl's XBase reads
it with the same keys in the same order."""

import os
import re
import subprocess
import sys

import pyte

from program_tests import MENU, exit_from_menu, one_field_table, past_banner, run_tests
from rovana_pty import KEYS, Terminal, run_without_terminal

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "ndx_outside_reader.pl")


def make_codes(path, count, deleted_every=10):
    """A table of one field CODE C(8); record i holds count - i as eight
    digits (the index has work to do), every deleted_every-th is deleted."""
    one_field_table(path + ".DBF", "CODE", "C", 8,
                    [(bool(deleted_every) and i % deleted_every == 0, b"%08d" % (count - i)) for i in range(1, count + 1)])


RECORD = re.compile(r"Record Number (\d+)")


def pack_from_menu(t):
    """From the banner: the bar to " Pack" (the fifth command), Enter."""
    past_banner(t)
    t.press("Right", "Right", "Right", "Right", "Enter")


def shown_progress(raw):
    """Every (window, record number) the program put on the screen, in order:
    its output replayed through a screen of its own, looked at before each
    escape sequence (so that no update goes unseen, whether it came in a
    read of its own or together with others)."""
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    seen = []
    line = lambda y: "".join(screen.buffer[y - 1][x].data for x in range(80))
    for piece in re.split(rb"(?=\x1b)", bytes(raw)):
        stream.feed(piece)
        title, row = line(10), line(13)
        found = RECORD.search(row)
        kind = "Pack" if "[ Pack Progress ]" in title else "Index" if "[ Index Progress ]" in title else ""
        if not (found and kind):
            continue
        n = int(found.group(1))
        # A new title above the number of the window before: that number is
        # not yet the new window's (the rest of the drawing follows).
        if not seen or seen[-1][1] != n:
            seen.append((kind, n))
    return seen


COUNT, STRIDE = 50000, 10000
KEPT = COUNT - COUNT // 1000


def test_pack_shows_both_progress_windows(program, directory):
    table = os.path.join(directory, "BIG")
    make_codes(table, COUNT, deleted_every=1000)
    code, out, err = run_without_terminal(program, ["--index", table, "code", table + "CODE"], timeout=60)
    assert code == 0, (code, out, err)
    with Terminal(program, [table, table + "CODE"], env={"ROVANA_PROGRESS_STRIDE": str(STRIDE)}) as t:
        past_banner(t)
        # The bar to " Pack", Enter, and at once a Right: in the keyboard's
        # queue while the work runs.
        t.send(b"".join(KEYS[k] for k in ("Right", "Right", "Right", "Right", "Enter", "Right")))
        # The run's first record and every STRIDE-th after it, in both
        # windows: the pack walks 50,000 records, the build the 49,950 kept.
        expected = [("Pack", n) for n in range(1, COUNT + 1, STRIDE)] + \
                   [("Index", n) for n in range(1, KEPT + 1, STRIDE)]
        def on_info():
            bar = t.row(25)
            if not bar.startswith(MENU) or " Info" not in bar:
                return False
            at = lambda name: t.attr(bar.index(name) + 2, 25)
            return at(" Info") != at(" Edit") and at(" Pack") == at(" Edit")
        t.wait_until(on_info, timeout=60, what="the bar on Info after the pack")
        seen = shown_progress(t.raw)
        # The updates, each seen once and in order (nothing else in between
        # but the numbers a drawing passes through).
        assert [s for s in seen if s in expected] == expected, seen
        assert all(n <= COUNT for _, n in seen), seen
        # The key typed meanwhile moved the bar from " Pack" to " Info"
        # (waited for above) once the work was done.
        exit_from_menu(t)
    code, out, err = run_without_terminal(program, ["--check", table, table + "CODE"], timeout=60)
    assert code == 0 and "%d records" % KEPT in out, (code, out, err)


def outside_entries(ndx):
    p = subprocess.run(["/usr/bin/perl", READER, ndx, "C"], capture_output=True, timeout=60)
    assert p.returncode == 0, p.stderr
    return [tuple(line.split()[1:]) for line in p.stdout.decode().splitlines()]


def test_index_is_the_programs_own_build(program, directory):
    # 2,000 keys: a tree of three levels. The program builds its own index in
    # the Pack command (nothing deleted, so nothing renumbered).
    table = os.path.join(directory, "CODES")
    make_codes(table, 2000, deleted_every=0)
    for name in ("BATCH", "OWN"):
        code, out, err = run_without_terminal(program, ["--index", table, "code", os.path.join(directory, name)])
        assert code == 0, (code, out, err)
    with Terminal(program, [table, os.path.join(directory, "OWN")]) as t:
        pack_from_menu(t)
        t.wait_for(MENU, row=25, timeout=30)
        exit_from_menu(t)
    batch, own = os.path.join(directory, "BATCH.NDX"), os.path.join(directory, "OWN.NDX")
    with open(batch, "rb") as a, open(own, "rb") as b:
        assert a.read() == b.read()
    entries = outside_entries(batch)
    assert entries == outside_entries(own)
    expected = [(str(2000 - k), (b"%08d" % k).hex()) for k in range(0, 2000)]
    assert entries == expected, entries[:5]


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
