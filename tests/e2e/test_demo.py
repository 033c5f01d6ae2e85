"""The demo of `make run`: the generator writes the table, its memo file and
the name index, which python3-dbfread reads; the program opened on the table
and the index walks the records in name order."""

import os
import subprocess
import sys

import dbfread

from program_tests import leave_form_and_exit, past_banner, run_tests
from rovana_pty import Terminal


def test_demo_table_in_name_order(program, directory):
    generator = os.path.join(os.path.dirname(program), "make_demo")
    subprocess.run([generator, directory], check=True, capture_output=True, timeout=30)
    table = os.path.join(directory, "DEMO")
    assert os.path.exists(os.path.join(directory, "DEMONAME.NDX"))
    demo = dbfread.DBF(table + ".DBF")
    demo.load()
    live, deleted = list(demo.records), list(demo.deleted)
    assert len(live) >= 24 and len(deleted) >= 2, (len(live), len(deleted))
    assert any(r["NOTES"] for r in live)
    # The index holds every record, the deleted ones too.
    names = sorted(r["NAME"] for r in live + deleted)
    with Terminal(program, [table, os.path.join(directory, "DEMONAME")]) as t:
        past_banner(t)
        t.press("Enter")
        for name in names[:6]:
            t.wait_for("NAME: " + name + " ", row=2)
            t.press("F10")
        leave_form_and_exit(t)


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
