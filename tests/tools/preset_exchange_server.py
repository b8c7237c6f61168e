#!/usr/bin/env python3
"""The online preset exchange on loopback, for the preset window's tests.

nginx speaks TLS with a throwaway CA (as https_test_server.py) and passes
/monlinepresetexchangev11.php to a small Python server behind it (proxy_pass). That server keeps
the submitted presets of each "id" in <work>/db/<id> and answers every post with "OK" and one
line per kept preset, as hexadecimal text. It decodes each submission itself (binascii, zlib and
etree) and appends what it found, one JSON object a line, to <work>/requests.

<work>/switches, a JSON object the test may rewrite between requests, changes the next answers:
  first_line: text   answer this first line and a second line, and keep nothing
  empty: true        an empty body
  status: number     that HTTP status
  stall: true        headers and "OK", then nothing more
  ok_line: text      the first line in place of "OK"; lines then end with CR LF
  bad_line: true     a line with a character that is no hexadecimal digit, first in the list
  no_index: true     a line whose preset has no ExchangeIndex, last
  seed: [xml, ...]   further lines: each XML text zlib-compressed, as lower-case hexadecimal
Prints one JSON line (port, CA file, work folder, pid), then serves until SIGTERM or stdin closes,
and removes everything it made.
"""
import binascii
import http.server
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import urllib.parse
import xml.etree.ElementTree as etree
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from https_test_server import make_certificates, start_nginx_on_free_ports  # noqa: E402

PATH = "/monlinepresetexchangev11.php"

SERVER = """
    server {{
        listen 127.0.0.1:{port} ssl;
        ssl_certificate {cert};
        ssl_certificate_key {key};
        client_max_body_size 64m;
        location = {path} {{
            proxy_pass http://127.0.0.1:{backend};
            proxy_read_timeout 600s;
        }}
        location / {{ return 404; }}
    }}
"""


def hexa(data, lower=False):
    text = binascii.hexlify(data).decode("ascii")
    return text if lower else text.upper()


def describe_submission(text):
    """What the submitted preset field holds, decoded with Python's own tools."""
    if not text:
        return {}
    try:
        root = etree.fromstring(zlib.decompress(binascii.unhexlify(text)))
    except Exception as error:  # reported to the test, which fails on it
        return {"decode_error": str(error)}
    found = {"tag": root.tag}
    for name in ("name", "compressed", "ExchangeIndex", "EMail", "PresetID", "Favourite"):
        if name in root.attrib:
            found[name] = root.attrib[name]
    return found


class ExchangeHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def switches(self):
        try:
            with open(os.path.join(self.server.work, "switches")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_POST(self):
        raw = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode("ascii")
        pairs = urllib.parse.parse_qsl(raw, keep_blank_values=True)
        fields = dict(pairs)
        preset = fields.get("preset", "")
        record = {"path": self.path, "order": ",".join(name for name, _ in pairs), "id": fields.get("id", ""),
                  "cmd": fields.get("cmd", ""), "timestamp": fields.get("timestamp", ""),
                  "email": fields.get("email", ""), "preset_length": len(preset)}
        record.update(describe_submission(preset))
        switches = self.switches()
        with self.lock:
            with open(os.path.join(self.server.work, "requests"), "a") as f:
                f.write(json.dumps(record) + "\n")
        if "status" in switches:
            self.answer(switches["status"], b"Internal Server Error\n")
            return
        if switches.get("stall"):
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"OK\n")
            self.wfile.flush()
            self.server.stopping.wait(600)
            return
        if "first_line" in switches:
            self.answer(200, (switches["first_line"] + "\nThe submission was not taken.\n").encode("latin-1"))
            return
        if switches.get("empty"):
            self.answer(200, b"")
            return
        db = os.path.join(self.server.work, "db", os.path.basename(fields.get("id", "")) or "_")
        with self.lock:
            if preset:
                with open(db, "a") as f:
                    f.write(preset + "\n")
            lines = open(db).read().split() if os.path.exists(db) else []
        for text in switches.get("seed", []):
            lines.append(hexa(zlib.compress(text.encode("utf-8")), lower=True))
        if switches.get("bad_line"):
            lines.insert(0, "0G" + hexa(zlib.compress(b"<preset name=\"Bad\"/>")))
        if switches.get("no_index"):
            lines.append(hexa(zlib.compress(b"<preset name=\"Undated\"/>")))
        end = "\r\n" if "ok_line" in switches else "\n"
        first = switches.get("ok_line", "OK")
        self.answer(200, (end.join([first] + lines) + end).encode("latin-1"))


def main():
    work = tempfile.mkdtemp(prefix="vantreel-exchange-")
    for folder in ("tmp", "db"):
        os.makedirs(os.path.join(work, folder))
    ca, cert, key = make_certificates(work)
    backend = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ExchangeHandler)
    backend.daemon_threads = True
    backend.work = work
    backend.stopping = threading.Event()
    threading.Thread(target=backend.serve_forever, daemon=True).start()
    nginx, ports = start_nginx_on_free_ports(
        work, ca, 1, lambda p: SERVER.format(port=p[0], cert=cert, key=key, path=PATH,
                                             backend=backend.server_address[1]))

    signal.signal(signal.SIGTERM, lambda *_: backend.stopping.set())
    threading.Thread(target=lambda: (sys.stdin.read(), backend.stopping.set()), daemon=True).start()
    print(json.dumps({"port": ports[0], "ca": ca, "work": work, "pid": os.getpid()}), flush=True)
    backend.stopping.wait()
    nginx.terminate()
    nginx.wait()
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
