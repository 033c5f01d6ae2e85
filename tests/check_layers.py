#!/usr/bin/env python3
"""The folders of the program include only the folders below them.

Reads every #include "folder/..." of the program's sources and fails, naming
the file and the line, where a folder includes one it may not use. The table
is the README's layer list."""
import os
import re
import sys

MAY_USE = {
    "util": set(),
    "platform": {"util"},
    "screen": {"platform", "util"},
    "files": {"screen", "util"},
    "index": {"files", "screen", "util"},
    "input": {"platform", "screen", "util"},
    "memo": {"platform", "screen", "util"},
    "expr": {"util"},
    "table": {"expr", "files", "index", "input", "memo", "screen", "platform", "util"},
    "forms": {"table", "expr", "files", "index", "input", "memo", "screen", "platform", "util"},
    "app": {"forms", "table", "expr", "files", "index", "input", "memo", "screen", "platform", "util"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')


def main(root):
    problems = []
    for folder, allowed in MAY_USE.items():
        base = os.path.join(root, folder)
        for name in sorted(os.listdir(base)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1) != folder and m.group(1) not in allowed:
                        problems.append(f"{folder}/{name}:{number}: {folder}/ may not include {m.group(1)}/")
    for p in problems:
        print(p)
    if not problems:
        print("every folder includes only the folders it may use")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
