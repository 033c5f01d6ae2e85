"""What a verb that writes a file by name does with what stands at the name:
--export and --index against the table's own files (by name, in another
case, through a symbolic or hard link), a read-only file, a folder, a link
leading nowhere, a link to a file of its own, a FIFO with and without a
reader and a character device, all made in the test's temporary folder.
Then a memo file that is a folder, a FIFO or a dangling link (--check,
--repair, --index), and what --export says of values it cannot write as
they are: bytes that are no UTF-8, memo pointers that lead nowhere, two
fields of one name."""

import csv
import hashlib
import io
import json
import os
import stat
import subprocess
import threading

from program_tests import run_tests
from rovana_pty import run_without_terminal

ROWS = "NAME,NOTES\nann,hello\nbob,second memo\ncid,\n"
CSV_OUT = b"NAME,NOTES\r\nann,hello\r\nbob,second memo\r\ncid,\r\n"


def run(program, directory, *args):
    return run_without_terminal(program, list(args), cwd=directory, timeout=60)


def make_table(program, directory, name="T"):
    """T.DBF with a memo file and an index T.NDX on NAME, made by the program."""
    assert run(program, directory, "--create", name, "NAME C(10), NOTES M")[0] == 0
    with open(os.path.join(directory, "rows.csv"), "w") as f:
        f.write(ROWS)
    assert run(program, directory, "--import", "rows.csv", name)[0] == 0
    assert run(program, directory, "--index", name, "NAME")[0] == 0


def digest(directory, *names):
    h = hashlib.sha256()
    for n in names:
        with open(os.path.join(directory, n), "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def kind(path):
    return stat.S_IFMT(os.lstat(path).st_mode)


def test_export_never_writes_over_the_tables_files(program, directory):
    make_table(program, directory)
    os.symlink("T.DBF", os.path.join(directory, "link-to-table"))
    os.symlink("T.DBT", os.path.join(directory, "link-to-memo"))
    os.link(os.path.join(directory, "T.DBF"), os.path.join(directory, "hard-link"))
    before = digest(directory, "T.DBF", "T.DBT", "T.NDX")
    for name, own in [("T.DBF", "T.DBF"), ("T.DBT", "T.DBT"), ("T.NDX", "T.NDX"), ("t.dbf", "T.DBF"),
                      ("link-to-table", "T.DBF"), ("link-to-memo", "T.DBT"), ("hard-link", "T.DBF")]:
        code, out, err = run(program, directory, "--export", "T", name)
        assert code == 1, (name, code, err)
        assert "rovana: %s: not written: it is %s, a file of the open table" % (name, own) in err, (name, err)
        assert digest(directory, "T.DBF", "T.DBT", "T.NDX") == before, name
    assert os.path.islink(os.path.join(directory, "link-to-table"))
    # Standard output that is the table (as `>> T.DBT` makes it) is refused too.
    with open(os.path.join(directory, "T.DBT"), "ab") as memo:
        p = subprocess.run([program, "--export", "T"], cwd=directory, stdout=memo, stderr=subprocess.PIPE, timeout=60)
    assert p.returncode == 1 and b"standard output: not written: it is T.DBT, a file of the open table" in p.stderr
    assert digest(directory, "T.DBF", "T.DBT", "T.NDX") == before
    # The index a table is exported in the order of is one of its files too.
    assert run(program, directory, "--index", "T", "NAME", "BYNAME")[0] == 0
    code, out, err = run(program, directory, "--export", "T", "BYNAME.NDX", "--index", "BYNAME")
    assert code == 1 and "it is BYNAME.NDX, a file of the open table" in err, err
    assert not [n for n in os.listdir(directory) if "export-new" in n]


def test_export_refuses_what_is_no_file_to_replace(program, directory):
    make_table(program, directory)
    ro = os.path.join(directory, "ro.csv")
    with open(ro, "w") as f:
        f.write("kept")
    os.chmod(ro, 0o444)
    os.mkdir(os.path.join(directory, "folder"))
    os.symlink("nowhere", os.path.join(directory, "dangling"))
    for name, why in [("ro.csv", "is read-only"), ("folder", "is a folder"),
                      ("dangling", "is a link that leads nowhere")]:
        code, out, err = run(program, directory, "--export", "T", name)
        assert code == 1 and "rovana: %s: not written: it %s" % (name, why) in err, (name, code, err)
    with open(ro) as f:
        assert f.read() == "kept"  # root too: the permission bits decide
    assert not os.path.exists(os.path.join(directory, "nowhere"))


def test_export_through_a_link_replaces_the_file_it_leads_to(program, directory):
    make_table(program, directory)
    os.mkdir(os.path.join(directory, "out"))
    target = os.path.join(directory, "out", "people.csv")
    with open(target, "w") as f:
        f.write("old")
    os.chmod(target, 0o640)
    os.symlink("out/people.csv", os.path.join(directory, "latest.csv"))
    code, out, err = run(program, directory, "--export", "T", "latest.csv")
    assert code == 0, err
    assert os.path.islink(os.path.join(directory, "latest.csv"))
    with open(target, "rb") as f:
        assert f.read() == CSV_OUT
    assert stat.S_IMODE(os.stat(target).st_mode) == 0o640


def test_export_writes_into_a_fifo_with_a_reader(program, directory):
    make_table(program, directory)
    fifo = os.path.join(directory, "pipe")
    os.mkfifo(fifo)
    # The test's own end, open for reading and writing, is a reader that
    # never blocks the program's open; the output fits the pipe's buffer.
    reader = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
    try:
        code, out, err = run(program, directory, "--export", "T", "pipe")
        assert code == 0, err
        assert os.read(reader, 1 << 16) == CSV_OUT
    finally:
        os.close(reader)
    assert kind(fifo) == stat.S_IFIFO


def test_export_into_a_fifo_without_a_reader_waits_for_one(program, directory):
    """As `cat > fifo` does: the program's open waits until a reader comes;
    the test comes as that reader once the program has started."""
    make_table(program, directory)
    fifo = os.path.join(directory, "pipe")
    os.mkfifo(fifo)
    os.symlink("pipe", os.path.join(directory, "to-pipe"))
    p = subprocess.Popen([program, "--export", "T", "to-pipe"], cwd=directory, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    # Should the program never open the FIFO, this opens its other end so
    # that the test's own open returns and the test fails instead of hanging.
    def unblock():
        try:
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:
            pass
    watchdog = threading.Timer(60, unblock)
    watchdog.start()
    try:
        with open(fifo, "rb") as f:
            got = f.read()
    finally:
        watchdog.cancel()
    _, err = p.communicate(timeout=60)
    assert p.returncode == 0, err
    assert got == CSV_OUT
    assert kind(fifo) == stat.S_IFIFO and os.path.islink(os.path.join(directory, "to-pipe"))


def make_null_device(directory, name):
    """A character device node like the system's null device, in the test's
    folder; None when this user may not make one."""
    path = os.path.join(directory, name)
    if os.geteuid() != 0:
        return None
    os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    return path


def test_export_writes_into_a_device(program, directory):
    make_table(program, directory)
    node = make_null_device(directory, "sink")
    if node is None:
        print("skipped: making a device node needs root")
        return
    code, out, err = run(program, directory, "--export", "T", "sink")
    assert code == 0, err
    assert kind(node) == stat.S_IFCHR


def test_index_verbs_follow_the_same_rules(program, directory):
    make_table(program, directory)
    before = digest(directory, "T.DBF", "T.DBT")
    fifo = os.path.join(directory, "pipe")
    os.mkfifo(fifo)
    os.symlink("pipe", os.path.join(directory, "X.NDX"))
    os.symlink("T.DBT", os.path.join(directory, "Y.NDX"))
    os.symlink("T.DBF", os.path.join(directory, "Z.NDX"))
    cases = [("X", "X.NDX: not written: it is a FIFO, and this output needs a regular file"),
             ("Y", "Y.NDX: not written: it is T.DBT, a file of the open table"),
             ("Z", "Z.NDX: not written: it is T.DBF, a file of the open table")]
    node = make_null_device(directory, "sink")
    if node is not None:
        os.symlink("sink", os.path.join(directory, "W.NDX"))
        cases.append(("W", "W.NDX: not written: it is a character device, and this output needs a regular file"))
    for index, message in cases:
        code, out, err = run(program, directory, "--index", "T", "NAME", index)
        assert code == 1 and message in err, (index, err)
        assert os.path.islink(os.path.join(directory, index + ".NDX"))
    assert kind(fifo) == stat.S_IFIFO
    assert node is None or kind(node) == stat.S_IFCHR
    assert digest(directory, "T.DBF", "T.DBT") == before
    # A read-only index is not replaced; a link to an index file keeps
    # being a link, the file it leads to is made anew.
    ndx = os.path.join(directory, "T.NDX")
    os.chmod(ndx, 0o444)
    code, out, err = run(program, directory, "--index", "T", "NOTES")
    assert code == 1 and "T.NDX: not written: it is read-only" in err, err
    # A pack that could not build it anew would leave it stale: nothing is packed.
    packed_before = digest(directory, "T.DBF", "T.DBT", "T.NDX")
    code, out, err = run(program, directory, "--pack", "T", "T")
    assert code == 1 and "T.NDX: not written: it is read-only" in err and "T.DBF: not packed" in err, err
    assert digest(directory, "T.DBF", "T.DBT", "T.NDX") == packed_before
    os.chmod(ndx, 0o644)
    os.mkdir(os.path.join(directory, "ix"))
    os.symlink("ix/names.ndx", os.path.join(directory, "N.NDX"))
    with open(os.path.join(directory, "ix", "names.ndx"), "wb") as f:
        f.write(b"old")
    assert run(program, directory, "--index", "T", "NAME", "N")[0] == 0
    assert os.path.islink(os.path.join(directory, "N.NDX"))
    assert os.path.getsize(os.path.join(directory, "ix", "names.ndx")) > 3
    assert run(program, directory, "--check", "T", "N")[0] == 0


def test_a_memo_file_that_is_no_file_is_reported_not_mended(program, directory):
    make_table(program, directory)
    os.rename(os.path.join(directory, "T.DBT"), os.path.join(directory, "T.real"))
    memo = os.path.join(directory, "T.DBT")
    for make, what in [(os.mkdir, "is a folder, not a file"),
                       (os.mkfifo, "is a device, pipe or socket, not a file"),
                       (lambda p: os.symlink("nowhere", p), "is a link that leads nowhere")]:
        make(memo)
        before = digest(directory, "T.DBF")
        line = "T.DBF: memo file T.DBT " + what
        code, out, err = run(program, directory, "--check", "T")
        assert code == 1 and line in out, (what, out, err)
        code, out, err = run(program, directory, "--repair", "T")
        assert code == 1 and "left as it is: " + line in out, (what, out, err)
        assert "no problems" not in out
        code, out, err = run(program, directory, "--index", "T", "NAME", "X")
        assert code == 1, (what, err)
        assert not os.path.exists(os.path.join(directory, "X.NDX")), what
        code, out, err = run(program, directory, "--export", "T")
        assert code == 1 and "T.DBF: not exported: its memo file T.DBT " + what in err, (what, err)
        # Without its memo column the table still exports.
        code, out, err = run(program, directory, "--export", "T", "--fields", "NAME")
        assert code == 0 and out == "NAME\r\nann\r\nbob\r\ncid\r\n", (what, out, err)
        assert digest(directory, "T.DBF") == before
        os.rmdir(memo) if os.path.isdir(memo) and not os.path.islink(memo) else os.remove(memo)


def patch(path, offset, data):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(data)


def test_export_says_what_it_could_not_write_as_it_is(program, directory):
    """A UTF-8 table: NAME C(10), TOWN C(8), NOTES M, then the second field
    renamed NAME as another program may leave it."""
    assert run(program, directory, "--create", "U", "NAME C(10), TOWN C(8), NOTES M", "--codepage", "utf-8")[0] == 0
    with open(os.path.join(directory, "rows.csv"), "w") as f:
        f.write("NAME,TOWN,NOTES\nann,Oslo,first\nbob,Bergen,second\ncid,Tromsø,third\ndee,Bodø,fourth\n")
    assert run(program, directory, "--import", "rows.csv", "U")[0] == 0
    path = os.path.join(directory, "U.DBF")
    with open(path, "rb") as f:
        head = f.read(12)
    header, record = int.from_bytes(head[8:10], "little"), int.from_bytes(head[10:12], "little")
    patch(path, 32 + 32, b"NAME\0\0\0\0\0\0\0")       # the second field's name
    patch(path, header + 1, b"a\xffn")                 # record 1: a byte that is no UTF-8
    patch(path, header + 3 * record + 11, b"Bod\xc3 ")  # record 4: a character cut short
    notes = 1 + 10 + 8
    patch(path, header + record + notes, b"      9999")  # record 2: past the memo file
    patch(path, header + 2 * record + notes, b"       abc")  # record 3: no block number

    code, out, err = run(program, directory, "--export", "U", "out.csv")
    assert code == 1, err
    assert "rovana: U.DBF: record 2, field NOTES: its memo at block 9999 cannot be read; exported empty" in err, err
    assert 'rovana: U.DBF: record 3, field NOTES: its memo pointer "abc" is no block number; exported empty' in err
    assert "rovana: U.DBF: 2 values hold bytes that are no UTF-8 text; exported with U+FFFD in their place" in err
    assert "rovana: U.DBF: exported, but 2 memos could not be read and went out empty" in err
    with open(os.path.join(directory, "out.csv"), newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    assert rows == [["NAME", "NAME_2", "NOTES"], ["a\ufffdn", "Oslo", "first"], ["bob", "Bergen", ""],
                    ["cid", "Tromsø", ""], ["dee", "Bod\ufffd", "fourth"]], rows

    # The file imports back: every column names a field of its own.
    code, out, err = run(program, directory, "--import", "out.csv", "BACK", "--create", "--codepage", "utf-8")
    assert code == 0, err
    code, out, err = run(program, directory, "--export", "BACK", "--format", "jsonl")
    assert code == 0, err
    back = [json.loads(line) for line in out.splitlines()]
    assert [r["NAME_2"] for r in back] == ["Oslo", "Bergen", "Tromsø", "Bod\ufffd"], back

    # Bytes that are no UTF-8 alone are a warning: exit 0.
    code, out, err = run(program, directory, "--export", "U", "--fields", "NAME", "--format", "jsonl")
    assert code == 0 and "U.DBF: 1 value holds bytes that are no UTF-8 text" in err, err
    assert json.loads(out.splitlines()[0]) == {"NAME": "a\ufffdn"}

if __name__ == "__main__":
    raise SystemExit(run_tests(globals()))
