#!/usr/bin/env python3
"""tools/serve_server_tree.py serves until it is told to stop, however it was started: with its
standard input closed, in the background of an interactive shell (a terminal it must not read), and
from a pipe, whose end stops it; each start makes a CA of its own, and a stop removes its files.
serve_server_tree_test.py SOURCE_DIR"""
import json
import os
import pty
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.request

source = os.path.abspath(sys.argv[1])
script = os.path.join(source, "tools/serve_server_tree.py")
HANG = 60  # a generous guard: the server answers in well under a second
failures = []


def fail(why):
    failures.append(why)
    print("FAIL " + why)


def wait_for(predicate):
    end = time.monotonic() + HANG
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return False


def fetch(line, tree):
    """The served copy of the tree's file, through the CA the server's line names; None when it
    cannot be had (the server gone, its CA with it)."""
    try:
        context = ssl.create_default_context(cafile=line["ca"])
        with urllib.request.urlopen(line["url"] + "/hello.txt", context=context, timeout=HANG) as answer:
            return answer.read()
    except (OSError, ssl.SSLError) as error:
        print(f"  {line['url']}: {error}")
        return None


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie of ours has ended too.
    with open(f"/proc/{pid}/stat") as f:
        return f.read().split(") ")[1][0] != "Z"


with tempfile.TemporaryDirectory(dir=os.environ.get("TEST_TMPDIR")) as work:
    tree = os.path.join(work, "tree")
    os.makedirs(tree)
    with open(os.path.join(tree, "hello.txt"), "w") as f:
        f.write("served")
    cas = set()

    # Standard input closed (a job started with "&" by a script): it serves until SIGTERM.
    out = os.path.join(work, "closed.json")
    with open(out, "w") as target:
        server = subprocess.Popen([sys.executable, script, tree], stdin=subprocess.DEVNULL, stdout=target)
    if not wait_for(lambda: os.path.getsize(out) > 0):
        fail("closed input: no line")
    else:
        line = json.loads(open(out).read())
        cas.add(line["ca"])
        if fetch(line, tree) != b"served" or server.poll() is not None:
            fail("closed input: it does not serve")
        server.send_signal(signal.SIGTERM)
        server.wait(HANG)
        if os.path.exists(line["ca"]):
            fail("closed input: its files stay after SIGTERM")

    # A pipe: its end stops the server.
    server = subprocess.Popen([sys.executable, script, tree], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    line = json.loads(server.stdout.readline())
    cas.add(line["ca"])
    if fetch(line, tree) != b"served":
        fail("pipe: it does not serve")
    server.stdin.close()
    try:
        server.wait(HANG)
    except subprocess.TimeoutExpired:
        server.kill()
        fail("pipe: its end does not stop the server")
    if os.path.exists(line["ca"]):
        fail("pipe: its files stay")

    # In the background of an interactive shell on a terminal, as a user starts it.
    out = os.path.join(work, "background.json")
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])
    command = f"{sys.executable} {script} {tree} > {out} &\n"
    os.write(fd, command.encode())
    if not wait_for(lambda: os.path.exists(out) and os.path.getsize(out) > 0):
        fail("background of a shell: no line (stopped reading the terminal?)")
    else:
        line = json.loads(open(out).read())
        cas.add(line["ca"])
        if fetch(line, tree) != b"served" or not alive(line["pid"]):
            fail("background of a shell: it does not serve")
    # The terminal closed: the shell is hung up, and so is the server, which removes its files.
    os.close(fd)
    os.waitpid(pid, 0)
    if os.path.exists(out) and os.path.getsize(out) > 0:
        line = json.loads(open(out).read())
        if not wait_for(lambda: not alive(line["pid"])):
            os.kill(line["pid"], signal.SIGKILL)
            fail("background of a shell: closing the terminal does not stop it")
        elif not wait_for(lambda: not os.path.exists(line["ca"])):
            fail("background of a shell: its files stay after the terminal closed")

    if len(cas) != 3:
        fail(f"each start makes a CA of its own: {sorted(cas)}")

sys.exit(1 if failures else 0)
