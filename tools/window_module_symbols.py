#!/usr/bin/env python3
"""The window module binds to the framework in the program that loads it.

extern MODULE OUT: writes a linker script of EXTERN(...) naming every symbol the module leaves
undefined, so that the program links in whatever of its static libraries the module needs (names
that the program's libraries do not define stay undefined there and cost nothing).

check MODULE PROGRAM: fails unless every symbol the module needs is exported by the program or
defined by a library the module itself loads, so a missing one breaks the build, not a window run;
fails too when the program exports a plain (C) name that one of those libraries defines.
"""
import re
import subprocess
import sys


def dynamic_symbols(path, nm, defined, own=False):
    """Names without their version; own: only unversioned ones (a library's data that the program
    holds by copy relocation carries the library's version)."""
    flag = "--defined-only" if defined else "--undefined-only"
    out = subprocess.run([nm, "-D", flag, path], check=True, stdout=subprocess.PIPE, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if not parts:
            continue
        kind, name = parts[-2], parts[-1]
        # A weak reference may stay unresolved.
        if not defined and kind in ("w", "v"):
            continue
        if own and "@" in name:
            continue
        names.add(name.split("@")[0])
    return names


def loaded_libraries(module):
    out = subprocess.run(["ldd", module], check=True, stdout=subprocess.PIPE, text=True).stdout
    return re.findall(r"=> (/\S+)", out)


def main():
    mode, module, target, nm = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "nm"
    needed = dynamic_symbols(module, nm, False)
    if mode == "extern":
        text = "".join("EXTERN(%s)\n" % name for name in sorted(needed))
        try:
            if open(target).read() == text:
                return 0  # unchanged: the program need not link again
        except OSError:
            pass
        with open(target, "w") as out:
            out.write(text)
        return 0
    exported = dynamic_symbols(target, nm, True)
    libraries = set()
    for library in loaded_libraries(module):
        libraries |= dynamic_symbols(library, nm, True)
    missing = sorted(needed - exported - libraries)
    if missing:
        sys.stderr.write("%s needs symbols that %s does not export:\n  %s\n" % (module, target, "\n  ".join(missing)))
        return 1
    # The program's exports come first in every look-up: a plain name of ours that one of those
    # libraries also defines would replace theirs.
    # A sanitizer's runtime in the program replaces the C library's functions on purpose.
    if exported & {"__asan_init", "__tsan_init"}:
        return 0
    ours = dynamic_symbols(target, nm, True, own=True)
    clashes = sorted(name for name in ours & libraries if not name.startswith("_Z"))
    if clashes:
        sys.stderr.write("%s exports names that the window libraries define:\n  %s\n" % (target, "\n  ".join(clashes)))
        return 1
    return 0


sys.exit(main())
