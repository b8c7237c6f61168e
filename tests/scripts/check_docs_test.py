#!/usr/bin/env python3
"""scripts/check-docs passes on the tree's README and manual, and fails on a copy of them with one
broken link, naming the file, the line the link begins on and the link, also when the link's text
wraps onto the next line, in every form of link it reads; a form it cannot read fails the same way.
check_docs_test.py SOURCE_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

source = os.path.abspath(sys.argv[1])
script = os.path.join(source, "scripts/check-docs")

CANNOT_READ = 'a link it cannot read: "](" without its "[" in the same block'
NO_PAGE = "link (docs/nosuch.md): no file docs/nosuch.md"

# (what the copy's README gets at its end, what the check must print: None when it passes, the words
# after the line the appended text begins on, or (lines further on, words); files made in the copy)
CASES = [
    ("", None),
    ("[a page](docs/building-and-testing.md)\n", None),
    ("[a heading](docs/program.md#exit-codes)\n", None),
    ("[this page](#layout)\n", None),
    ("[in code](`docs/nosuch.md`) and `[x](docs/nosuch.md)`\n", None),
    ("[the web](https://example.invalid/nosuch)\n", None),
    ("[gone](docs/nosuch.md)\n", NO_PAGE),
    ("[gone](docs/program.md#no-such-heading)\n", "link (docs/program.md#no-such-heading): no heading makes #no-such-heading"),
    ("[gone](#no-such-heading)\n", "link (#no-such-heading): no heading makes #no-such-heading in README.md"),
    # A link whose text wraps, as the pages' links wrap at their width.
    ("[a page over\ntwo lines](docs/building-and-testing.md) and [a heading over\ntwo](docs/program.md#exit-codes)\n", None),
    ("More in [a page that is\ngone](docs/nosuch.md).\n", NO_PAGE),
    ("More in [a heading that\nis gone](docs/program.md#no-such-heading).\n",
     "link (docs/program.md#no-such-heading): no heading makes #no-such-heading"),
    ("- a list item with [a link\n  that wraps](#no-such-heading)\n",
     "link (#no-such-heading): no heading makes #no-such-heading in README.md"),
    # A code span that wraps holds no link. A blank line, or a line that begins a list ("1." breaks
    # a paragraph, "2." does not), breaks a link's text: GitHub shows it bare, and the check says so.
    ("`[in code\n](docs/nosuch.md)`\n", None),
    ("[not a link\n\n](docs/nosuch.md)\n", (2, CANNOT_READ)),
    ("See [the list of\n1. codes](docs/program.md).\n", (1, CANNOT_READ)),
    ("See [the codes of\n2. runs](docs/nosuch.md).\n", NO_PAGE),
    ("1. an item with [a link of\n2. its own](docs/program.md)\n", (1, CANNOT_READ)),
    # Reference links, full, collapsed and shortcut, and their definitions; brackets that no
    # definition gives are text.
    ("[a page][ref], [ref], [Ref][] and [plain text] and [x]\n\n[ref]: docs/program.md#exit-codes \"Exit codes\"\n",
     None),
    ("[gone][nosuch]\n\n[nosuch]: <docs/nosuch.md>\n", "link (docs/nosuch.md by [nosuch]): no file docs/nosuch.md"),
    ("[gone]\n\n[gone]: #no-such-heading\n",
     "link (#no-such-heading by [gone]): no heading makes #no-such-heading in README.md"),
    ("[a page][undefined]\n", "a reference [undefined] that no definition gives"),
    ("[ref]: docs/program.md \"a title that never ends\n", "a reference definition it cannot read"),
    # A title after the target, in each of its three forms.
    ("[a](docs/program.md \"The program\"), [b](docs/program.md#exit-codes 'Exit') and [c](<docs/program.md> (c))\n",
     None),
    ('[gone](docs/nosuch.md "a title")\n', NO_PAGE),
    ('[bad](docs/program.md "a title never closed)\n', "a link whose target it cannot read"),
    # HTML links and pictures; an HTML id or name is an anchor.
    ('<a href="docs/program.md#exit-codes">codes</a> <img src="docs/program.md" alt=""> <a name="here"></a>'
     "[here](#here)\n", None),
    ('Read <a href="docs/nosuch.md">this</a>.\n', NO_PAGE),
    ("<img alt='a picture' src='docs/nosuch.png'>\n", "link (docs/nosuch.png): no file docs/nosuch.png"),
    ('<img alt="no source">\n', "an HTML <img> without a src it can read"),
    # Nested brackets in a link's text, and a picture inside a link.
    ("[text with [brackets] inside](docs/program.md) and [[double]](docs/program.md)\n", None),
    ("[text with [brackets] inside](docs/nosuch.md)\n", NO_PAGE),
    ("[![a picture](docs/nosuch.png)](docs/program.md)\n", "link (docs/nosuch.png): no file docs/nosuch.png"),
    # A target holding ")": balanced, escaped or in "<>"; one unbalanced is refused.
    ("[a](docs/notes_(draft).md), [b](docs/notes_\\(draft\\).md) and [c](<docs/notes (v2).md>)\n", None,
     ["docs/notes_(draft).md", "docs/notes (v2).md"]),
    ("[gone](docs/a_(b).md)\n", "link (docs/a_(b).md): no file docs/a_(b).md"),
    ("[bad](docs/a_(b.md)\n", "a link whose target it cannot read"),
    # Fences of "~" as of "`": each closes only with its own character.
    ("~~~sh\n[in a fence](docs/nosuch.md)\n```\nstill fenced [x](docs/nosuch.md)\n~~~\n", None),
    ("```\n~~~\n[x](docs/nosuch.md)\n```\n", None),
    ("~~~\ncode\n~~~\n[gone](docs/nosuch.md)\n", (3, NO_PAGE)),
    # A percent-encoded target, file and heading.
    ("[a](docs/notes%20%28v2%29.md) and [b](docs/program.md#exit%2Dcodes)\n", None, ["docs/notes (v2).md"]),
    ("[gone](docs/no%20such.md)\n", "link (docs/no%20such.md): no file docs/no such.md"),
]

failures = 0
for case in CASES:
    appended, expected = case[0], case[1]
    files = case[2] if len(case) > 2 else []
    with tempfile.TemporaryDirectory(dir=os.environ.get("TEST_TMPDIR")) as tree:
        shutil.copy(os.path.join(source, "README.md"), tree)
        shutil.copytree(os.path.join(source, "docs"), os.path.join(tree, "docs"))
        for name in files:
            open(os.path.join(tree, name), "w", encoding="utf-8").close()
        # The appended text begins after the copy's last line and a blank one.
        begins = sum(1 for _ in open(os.path.join(tree, "README.md"), encoding="utf-8")) + 2
        with open(os.path.join(tree, "README.md"), "a", encoding="utf-8") as f:
            f.write("\n" + appended)
        run = subprocess.run([sys.executable, script, tree], capture_output=True, text=True)
        if expected is None:
            ok = run.returncode == 0 and run.stderr == ""
        else:
            further, words = expected if isinstance(expected, tuple) else (0, expected)
            ok = run.returncode == 1 and f"README.md:{begins + further}: {words}" in run.stderr
        if not ok:
            failures += 1
            print(f"FAIL {appended.strip()!r}: exit code {run.returncode}, output:\n{run.stderr}")

sys.exit(1 if failures else 0)
