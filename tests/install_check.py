#!/usr/bin/env python3
"""The install and the package: `cmake --install` into a temporary prefix puts
rovana in bin/ and rovana.1 in share/man/man1/; `cpack -G DEB` makes a
package named rovana with the same two files under /usr, whose program runs.

    install_check.py BUILD_DIR PROGRAM
"""
import os
import subprocess
import sys
import tempfile


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=240, **kw)


def version(program):
    p = run(program, "--version")
    assert p.returncode == 0 and p.stdout.startswith("rovana "), (program, p.returncode, p.stdout, p.stderr)
    return p.stdout


def check_install(build, expected):
    with tempfile.TemporaryDirectory(prefix="rovana-install-") as prefix:
        p = run("cmake", "--install", build, "--prefix", prefix, "--strip")
        assert p.returncode == 0, p.stdout + p.stderr
        assert version(os.path.join(prefix, "bin", "rovana")) == expected
        with open(os.path.join(prefix, "share", "man", "man1", "rovana.1")) as f:
            page = f.read()
        assert page.startswith(".TH ROVANA 1") and "--check" in page.replace("\\-", "-"), page[:200]


def check_package(build, expected):
    with tempfile.TemporaryDirectory(prefix="rovana-package-") as out:
        p = run("cpack", "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake"))
        assert p.returncode == 0, p.stdout + p.stderr
        debs = [n for n in os.listdir(out) if n.endswith(".deb")]
        assert len(debs) == 1, os.listdir(out)
        deb = os.path.join(out, debs[0])
        p = run("dpkg-deb", "-f", deb, "Package")
        assert p.stdout.strip() == "rovana", p.stdout + p.stderr
        listed = run("dpkg-deb", "-c", deb).stdout
        files = sorted(line.split()[-1] for line in listed.splitlines() if not line.startswith("d"))
        assert files == ["./usr/bin/rovana", "./usr/share/man/man1/rovana.1"], listed
        unpacked = os.path.join(out, "root")
        assert run("dpkg-deb", "-x", deb, unpacked).returncode == 0
        assert version(os.path.join(unpacked, "usr", "bin", "rovana")) == expected


def main(build, program):
    expected = version(program)
    failed = 0
    for check in (check_install, check_package):
        try:
            check(build, expected)
            print("ok", check.__name__)
        except Exception as e:  # each check reported, then the next
            failed += 1
            print("FAILED", check.__name__, e)
    print("%d passed, %d failed" % (2 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
