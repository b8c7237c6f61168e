#!/usr/bin/env python3
"""scripts/check-docs passes on the tree's README and manual, and fails on a copy of them with one
broken link, naming the file, the line and the link. check_docs_test.py SOURCE_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

source = os.path.abspath(sys.argv[1])
script = os.path.join(source, "scripts/check-docs")

# (what the copy's README gets at its end, the words the check must print; None: it passes)
CASES = [
    ("", None),
    ("[a page](docs/building-and-testing.md)\n", None),
    ("[a heading](docs/program.md#exit-codes)\n", None),
    ("[this page](#layout)\n", None),
    ("[in code](`docs/nosuch.md`) and `[x](docs/nosuch.md)`\n", None),
    ("[the web](https://example.invalid/nosuch)\n", None),
    ("[gone](docs/nosuch.md)\n", "link (docs/nosuch.md): no file docs/nosuch.md"),
    ("[gone](docs/program.md#no-such-heading)\n", "link (docs/program.md#no-such-heading): no heading makes #no-such-heading"),
    ("[gone](#no-such-heading)\n", "link (#no-such-heading): no heading makes #no-such-heading in README.md"),
]

failures = 0
for appended, expected in CASES:
    with tempfile.TemporaryDirectory(dir=os.environ.get("TEST_TMPDIR")) as tree:
        shutil.copy(os.path.join(source, "README.md"), tree)
        shutil.copytree(os.path.join(source, "docs"), os.path.join(tree, "docs"))
        with open(os.path.join(tree, "README.md"), "a", encoding="utf-8") as f:
            f.write("\n" + appended)
        lines = sum(1 for _ in open(os.path.join(tree, "README.md"), encoding="utf-8"))
        run = subprocess.run([sys.executable, script, tree], capture_output=True, text=True)
        if expected is None:
            ok = run.returncode == 0 and run.stderr == ""
        else:
            ok = run.returncode == 1 and f"README.md:{lines}: {expected}" in run.stderr
        if not ok:
            failures += 1
            print(f"FAIL {appended.strip()!r}: exit code {run.returncode}, output:\n{run.stderr}")

sys.exit(1 if failures else 0)
