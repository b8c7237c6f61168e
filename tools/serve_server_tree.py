#!/usr/bin/env python3
"""Serves a server tree written by vantreel_server_tree with nginx over TLS on loopback.

usage: serve_server_tree.py FOLDER [--port PORT]

Makes a throwaway CA and a certificate for 127.0.0.1 and localhost (the set-up of
tests/tools/https_test_server.py), starts nginx with FOLDER as its root (so the lists are at
https://127.0.0.1:PORT/download/...), prints one JSON line {"port", "ca", "url", "pid"} and
serves until SIGTERM, SIGINT, SIGHUP or, when standard input is a pipe, its end; then removes its
own files. Each start makes a new CA.
"""
import argparse
import json
import os
import shutil
import signal
import socket
import stat
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
from https_test_server import free_port, make_certificates, start_nginx  # noqa: E402

SERVER = """
    server {{
        listen 127.0.0.1:{port} ssl;
        ssl_certificate {cert};
        ssl_certificate_key {key};
        root {root};
    }}
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    root = os.path.abspath(args.folder)
    work = tempfile.mkdtemp(prefix="vantreel-tree-")
    os.makedirs(os.path.join(work, "tmp"))
    ca, cert, key = make_certificates(work)
    port = args.port or free_port()
    nginx = start_nginx(work, SERVER.format(port=port, cert=cert, key=key, root=root))
    for _ in range(250):
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                break
        time.sleep(0.02)
    stopping = threading.Event()
    # SIGHUP too: the terminal of a shell it serves in the background of was closed.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda *_: stopping.set())
    # A pipe's end is its owner's going away. A terminal is not watched (read from the background
    # of a shell, it would stop the server), nor is a closed input (a job started with "&").
    try:
        piped = stat.S_ISFIFO(os.fstat(0).st_mode)
    except OSError:  # no standard input at all
        piped = False
    if piped:
        threading.Thread(target=lambda: (sys.stdin.read(), stopping.set()), daemon=True).start()
    print(json.dumps({"port": port, "ca": ca, "url": "https://127.0.0.1:%d" % port, "pid": os.getpid()}),
          flush=True)
    stopping.wait()
    nginx.terminate()
    nginx.wait()
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
