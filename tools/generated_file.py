"""Shared command line of the table generators: write a generated file, or check it."""
import sys


def run(argv, render, usage):
    """OUTPUT writes render(); --check FILE exits 1 when FILE differs from it."""
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], encoding="utf-8") as f:
            if f.read() != render():
                print("%s is out of date; run %s %s" % (argv[2], argv[0], argv[2]))
                return 1
        return 0
    if len(argv) == 2:
        with open(argv[1], "w", encoding="utf-8") as f:
            f.write(render())
        return 0
    print(usage)
    return 2


def main(render, usage):
    sys.exit(run(sys.argv, render, usage))
