#!/usr/bin/env python3
"""The set-up on a fresh machine.

- tools/install-test-packages against stand-ins for dpkg-query, id and
  apt-get: nothing done when all is there; as root the missing packages are
  installed; otherwise the one command to run is printed and it fails; a
  package that cannot be installed is named.
- A copy of the source tree built in a mount namespace where the test-only
  headers, CMake packages and Python modules are hidden behind empty folders
  (as on a machine without them): `make run` builds and shows the demo
  table's banner in a pseudo-terminal, and CMake's configure of a test build
  names the missing Debian packages.

    setup_check.py SOURCE_DIR
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from program_tests import MENU  # noqa: E402
from rovana_pty import Terminal  # noqa: E402

SOURCE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
SCRIPT = os.path.join(SOURCE or ".", "tools", "install-test-packages")


def write_program(path, text):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def stand_ins(directory, installed, uid, refused=()):
    """dpkg-query that knows `installed`, id -u giving `uid`, and apt-get that
    logs its calls to calls.log and fails for any package in `refused`."""
    bin_dir = os.path.join(directory, "bin")
    os.makedirs(bin_dir)
    write_program(os.path.join(bin_dir, "dpkg-query"),
                  r'for a in "$@"; do last=$a; done' '\n'
                  'for p in %s; do [ "$p" = "$last" ] && { echo "install ok installed"; exit 0; }; done\n'
                  'exit 1\n' % " ".join(installed))
    write_program(os.path.join(bin_dir, "id"), "echo %d\n" % uid)
    write_program(os.path.join(bin_dir, "apt-get"),
                  'echo "$*" >> %s/calls.log\n'
                  'for p in %s; do for a in "$@"; do [ "$a" = "$p" ] && exit 100; done; done\n'
                  'exit 0\n' % (directory, " ".join(refused) or "-none-"))
    return bin_dir


def run_script(directory, installed, uid, refused=()):
    bin_dir = stand_ins(directory, installed, uid, refused)
    packages = os.path.join(directory, "packages")
    with open(packages, "w") as f:
        f.write("# a comment line\nalpha   # the first\nbeta\ngamma # the last\n")
    env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"], ROVANA_PACKAGES=packages)
    p = subprocess.run(["sh", SCRIPT], env=env, capture_output=True, text=True, timeout=60)
    log = os.path.join(directory, "calls.log")
    calls = open(log).read().splitlines() if os.path.exists(log) else []
    return p, calls


def test_nothing_to_do_when_everything_is_installed(_, directory):
    p, calls = run_script(directory, ["alpha", "beta", "gamma"], 0)
    assert p.returncode == 0 and calls == [] and p.stdout == "", (p, calls)


def test_root_installs_what_is_missing(_, directory):
    p, calls = run_script(directory, ["beta"], 0)
    assert p.returncode == 0, p.stderr
    assert calls == ["update -qq", "install -y -qq alpha gamma"], calls
    assert "alpha gamma" in p.stdout, p.stdout


def test_without_root_the_command_is_printed_and_nothing_installed(_, directory):
    p, calls = run_script(directory, ["alpha"], 1000)
    assert p.returncode == 1 and calls == [], (p, calls)
    assert "apt-get install beta gamma" in p.stderr, p.stderr


def test_a_package_that_cannot_be_installed_is_named(_, directory):
    p, calls = run_script(directory, [], 0, refused=["beta"])
    assert p.returncode == 1, p
    assert "could not be installed: beta" in p.stderr, p.stderr
    assert "alpha" not in p.stderr.split("installed:")[1], p.stderr
    assert calls[-3:] == ["install -y -qq alpha", "install -y -qq beta", "install -y -qq gamma"], calls


def hidden_paths():
    """What the test-only packages put where a build or test looks for them."""
    arch = subprocess.run(["gcc", "-print-multiarch"], capture_output=True, text=True).stdout.strip()
    lib = os.path.join("/usr/lib", arch) if arch else "/usr/lib"
    paths = ["/usr/include/gtest", "/usr/include/gmock", "/usr/include/benchmark",
             "/usr/include/nlohmann", os.path.join(lib, "cmake", "GTest"),
             os.path.join(lib, "cmake", "benchmark"), "/usr/share/cmake/nlohmann_json",
             os.path.join(lib, "cmake", "nlohmann_json"), "/usr/src/googletest",
             "/usr/lib/python3/dist-packages/pyte", "/usr/lib/python3/dist-packages/dbfread",
             "/usr/lib/python3/dist-packages/dbf"]
    return [p for p in paths if os.path.isdir(p)]


def fresh_copy(directory):
    """The tree as a clone would have it: the files git tracks, and the new
    ones it does not ignore."""
    listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-co", "--exclude-standard", "-z"],
                            capture_output=True, check=True).stdout.split(b"\0")
    copy = os.path.join(directory, "rovana")
    for name in filter(None, listed):
        name = name.decode()
        src = os.path.join(SOURCE, name)
        if not os.path.isfile(src):
            continue
        dst = os.path.join(copy, name)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(src, dst)
    return copy


def namespace_script(directory, command):
    """A shell script that hides the test-only files, checks they are gone,
    then runs `command`; run it with unshare -m."""
    empty = os.path.join(directory, "empty")
    os.makedirs(empty, exist_ok=True)
    lines = ["set -e", "mount --make-rprivate /"]
    lines += ["mount --bind %s %s" % (empty, p) for p in hidden_paths()]
    lines += ["test ! -e /usr/include/gtest/gtest.h",
              "test ! -e /usr/include/nlohmann/json.hpp",
              "if /usr/bin/python3 -c 'from pyte import Screen' 2>/dev/null; then exit 1; fi",
              "exec " + command]
    path = os.path.join(directory, "hide.sh")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def can_hide():
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return False
    return subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode == 0


def test_make_run_builds_and_shows_the_demo_without_test_packages(_, directory):
    if not can_hide():
        print("skipped: needs root and unshare -m to hide the test packages")
        return
    copy = fresh_copy(directory)
    script = namespace_script(directory, "make run")
    with Terminal("unshare", ["-m", "sh", script], cwd=copy) as t:
        t.wait_for("Press any Key to continue", timeout=900, row=25)
        t.press("x")
        t.wait_for(MENU, row=25)
        t.press("End", "Enter")
        assert t.wait_exit() == 0, t.returncode
    assert not os.path.exists(os.path.join(copy, "build", "tests")), "tests were configured"
    assert os.path.exists(os.path.join(copy, "demo", "DEMONAME.NDX"))


def test_configure_of_a_test_build_names_the_missing_packages(_, directory):
    if not can_hide():
        print("skipped: needs root and unshare -m to hide the test packages")
        return
    copy = fresh_copy(directory)
    script = namespace_script(directory, "cmake -S %s -B %s/b -DROVANA_TESTS=ON" % (copy, directory))
    p = subprocess.run(["unshare", "-m", "sh", script], capture_output=True, text=True, timeout=300)
    assert p.returncode != 0, p.stdout
    for package in ("libgtest-dev", "nlohmann-json3-dev", "libbenchmark-dev", "python3-pyte"):
        assert package in p.stderr, (package, p.stderr)
    assert "apt-get install" in p.stderr, p.stderr


if __name__ == "__main__":
    from program_tests import run_tests
    sys.exit(run_tests(globals()))
