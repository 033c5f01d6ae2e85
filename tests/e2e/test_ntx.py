"""A Clipper NTX index in a real pseudo-terminal: made by --index, named on
the command line with its extension, ordering the grid (negative numbers
first), a name edited in the grid and kept current in the index, which
--check then finds sound and Perl's XBase::Index reads in the new order."""

import os
import subprocess

from index_files import AGE_ORDER, NAME_ORDER_AFTER_EDIT, grid_order_and_name_edit, make_people, perl_order, picker_opens
from program_tests import run_tests


def test_ntx_orders_the_grid_and_follows_an_edit(program, directory):
    path = make_people(directory)
    ages = os.path.join(directory, "ages.ntx")
    names = os.path.join(directory, "names.ntx")
    for expression, index in (("AGE", ages), ("NAME", names)):
        made = subprocess.run([program, "--index", path, expression, index], capture_output=True, timeout=30)
        assert made.returncode == 0, made.stderr
    grid_order_and_name_edit(program, path, ages, names)
    assert perl_order(names) == NAME_ORDER_AFTER_EDIT, perl_order(names)
    assert perl_order(ages) == AGE_ORDER, perl_order(ages)


def test_the_index_picker_offers_ntx_files(program, directory):
    path = make_people(directory)
    made = subprocess.run([program, "--index", path, "AGE", os.path.join(directory, "ages.ntx")],
                          capture_output=True, timeout=30)
    assert made.returncode == 0, made.stderr
    picker_opens(program, directory, "ages.ntx")


if __name__ == "__main__":
    run_tests(globals())
