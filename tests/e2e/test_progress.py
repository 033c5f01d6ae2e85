"""Long work shows its progress: Pack on a table large enough to take about a
second shows "[ Pack Progress ]" and then "[ Index Progress ]" with rising
record numbers before the menu bar comes back, and a key typed meanwhile is
used afterwards. The index that --index makes is the program's own build, and
Perl's XBase reads it with the same keys in the same order."""

import os
import re
import struct
import subprocess
import sys

import pyte

from program_tests import MENU, exit_from_menu, past_banner, run_tests
from rovana_pty import Terminal, run_without_terminal

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "ndx_outside_reader.pl")


def make_codes(path, count, deleted_every=10):
    """A table of one field CODE C(8); record i holds count - i as eight
    digits (the index has work to do), every deleted_every-th is deleted."""
    header = bytearray(32)
    header[0] = 3
    header[1:4] = bytes([126, 12, 20])
    struct.pack_into("<IHH", header, 4, count, 65, 9)
    field = bytearray(32)
    field[0:4] = b"CODE"
    field[11] = ord("C")
    field[16] = 8
    body = b"".join((b"*" if deleted_every and i % deleted_every == 0 else b" ") + b"%08d" % (count - i)
                    for i in range(1, count + 1))
    with open(path + ".DBF", "wb") as f:
        f.write(bytes(header) + bytes(field) + b"\r" + body + b"\x1a")


RECORD = re.compile(r"Record Number (\d+)")


def pack_from_menu(t):
    """From the banner: the bar to " Pack" (the fifth command), Enter."""
    past_banner(t)
    t.press("Right", "Right", "Right", "Right", "Enter")


def shown_progress(reads):
    """Every (window, record number) the program put on the screen, in order:
    its output replayed through a screen of its own, looked at after each
    piece read (so that no update goes unseen however fast they came)."""
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    seen = []
    for piece in reads:
        stream.feed(piece)
        title, row = screen.display[9], screen.display[12]
        found = RECORD.search(row)
        kind = "Pack" if "[ Pack Progress ]" in title else "Index" if "[ Index Progress ]" in title else ""
        if found and kind and (not seen or seen[-1] != (kind, int(found.group(1)))):
            seen.append((kind, int(found.group(1))))
    return seen


def test_pack_shows_both_progress_windows(program, directory):
    table = os.path.join(directory, "BIG")
    # 3,000,000 records of 9 bytes (27 MB): about a second for the pack
    # and the index build together.
    make_codes(table, 3000000, deleted_every=1000)
    code, out, err = run_without_terminal(program, ["--index", table, "code", table + "CODE"], timeout=120)
    assert code == 0, (code, out, err)
    with Terminal(program, [table, table + "CODE"]) as t:
        pack_from_menu(t)
        t.wait_for("[ Pack Progress ]", row=10)
        t.press("Right")  # typed during the work: the bar moves on afterwards
        t.wait_for(MENU, row=25, timeout=120)
        seen = shown_progress(list(t.reads))
        pack = [n for kind, n in seen if kind == "Pack"]
        index = [n for kind, n in seen if kind == "Index"]
        assert len(pack) >= 2 and len(index) >= 2, seen
        assert pack == sorted(pack) and index == sorted(index), seen
        assert seen.index(("Index", index[0])) > seen.index(("Pack", pack[-1])), seen  # the pack first
        # The key typed meanwhile moved the bar from " Pack" to " Info".
        bar = t.row(25)
        info, pack_at = bar.index(" Info") + 2, bar.index(" Pack") + 2
        assert t.attr(info, 25) != t.attr(pack_at, 25), (t.attr(info, 25), t.attr(pack_at, 25))
        exit_from_menu(t)
    code, out, err = run_without_terminal(program, ["--check", table, table + "CODE"], timeout=120)
    assert code == 0 and "2997000 records" in out, (code, out, err)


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
