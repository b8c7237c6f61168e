#!/usr/bin/env python3
"""scripts/check-docs passes on the tree's README and manual, and fails on a copy of them with one
broken link, naming the file, the line the link begins on and the link, also when the link's text
wraps onto the next line. check_docs_test.py SOURCE_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

source = os.path.abspath(sys.argv[1])
script = os.path.join(source, "scripts/check-docs")

# (what the copy's README gets at its end, the words the check must print after the line the
# appended text begins on; None: it passes)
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
    # A link whose text wraps, as the pages' links wrap at their width.
    ("[a page over\ntwo lines](docs/building-and-testing.md) and [a heading over\ntwo](docs/program.md#exit-codes)\n", None),
    ("More in [a page that is\ngone](docs/nosuch.md).\n", "link (docs/nosuch.md): no file docs/nosuch.md"),
    ("More in [a heading that\nis gone](docs/program.md#no-such-heading).\n",
     "link (docs/program.md#no-such-heading): no heading makes #no-such-heading"),
    ("- a list item with [a link\n  that wraps](#no-such-heading)\n",
     "link (#no-such-heading): no heading makes #no-such-heading in README.md"),
    # A code span that wraps holds no link; a blank line ends a paragraph, and brackets there join nothing.
    ("`[in code\n](docs/nosuch.md)`\n", None),
    ("[not a link\n\n](docs/nosuch.md)\n", None),
]

failures = 0
for appended, expected in CASES:
    with tempfile.TemporaryDirectory(dir=os.environ.get("TEST_TMPDIR")) as tree:
        shutil.copy(os.path.join(source, "README.md"), tree)
        shutil.copytree(os.path.join(source, "docs"), os.path.join(tree, "docs"))
        # The appended text begins after the copy's last line and a blank one.
        begins = sum(1 for _ in open(os.path.join(tree, "README.md"), encoding="utf-8")) + 2
        with open(os.path.join(tree, "README.md"), "a", encoding="utf-8") as f:
            f.write("\n" + appended)
        run = subprocess.run([sys.executable, script, tree], capture_output=True, text=True)
        if expected is None:
            ok = run.returncode == 0 and run.stderr == ""
        else:
            ok = run.returncode == 1 and f"README.md:{begins}: {expected}" in run.stderr
        if not ok:
            failures += 1
            print(f"FAIL {appended.strip()!r}: exit code {run.returncode}, output:\n{run.stderr}")

sys.exit(1 if failures else 0)
