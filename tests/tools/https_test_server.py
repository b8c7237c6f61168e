#!/usr/bin/env python3
"""HTTPS servers on loopback for the download tests.

Makes a throwaway CA and a certificate for 127.0.0.1 and localhost with openssl (and one of the
same CA for another host name, served on wrong_name_port; wrong_port serves a self-signed one for
another name), starts nginx
serving <work>/files (plain files with ranges, a location refusing ranges, a slow location
(/slow/, 4 MB/s) and a crawling one (/crawl/, 256 KB/s), a redirect to plain http, 404 for what
is missing, 500 for everything below /fail500/ and for every PACKAGEDATABASE.xml below
/list500/ (the rest served)) and a small Python TLS server for what nginx
cannot do:
  /cut/<offset>/<name>       the file (ranges honoured), connection cut at absolute <offset>
  /corrupt/<chunk>/<name>    the file with one byte flipped in 1 MiB chunk <chunk>
  /stallonce/<token>/<name>  the first request per token sends 1.5 MiB and then stalls
  /stall/<name>              headers and 64 KiB, then nothing
  /answer/<status>/<file>/<path>  <path> below the files, as nginx serves it, but a request
                             whose last part is <file> answers <status> (a number), or sends
                             its headers and the first half (at most 500 bytes) and then
                             nothing ("stall"), or its headers with the full length and the
                             first 5,000 bytes (at most half) and then closes ("cut", every
                             time, ranges honoured), or no answer at all: the connection
                             closed ("close") or held open ("silent"); "busy<N>" answers
                             the first such request 503 with "Retry-After: N" and serves
                             the later ones; "loop" redirects it (302) to itself; "trickle"
                             sends its headers and then 4 bytes every 0.2 s
  /arm-late                  the late port starts listening 60 ms later (refused until then)
closed_port refuses every connection (no server there).
  POST anything              echoes the request body
  /<name>                    the file, as nginx serves it
nginx also speaks HTTP/2 on a third port, reached through a TCP relay (stall_port) whose first
connection stops passing the server's bytes after 1.5 MiB and stays open; later connections
pass everything.
Prints one JSON line (ports, CA file, work folder, pid), then serves until SIGTERM or stdin
closes, and removes everything it made.
"""
import http.server
import json
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

CHUNK = 1048576


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificate(work, ca, ca_key, name, common_name, alt_names):
    """A key and a certificate signed by the CA, <name>.key and <name>.pem; returns both paths."""
    key, csr, cert = (os.path.join(work, name + e) for e in (".key", ".csr", ".pem"))
    ext = os.path.join(work, name + ".ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=" + alt_names + "\n")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
        "-subj", "/CN=" + common_name)
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
        "-out", cert, "-days", "2", "-extfile", ext)
    return cert, key


def make_certificates(work):
    ca_key, ca = os.path.join(work, "ca.key"), os.path.join(work, "ca.pem")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
        "-days", "2", "-subj", "/CN=Vantreel Test CA")
    cert, key = make_certificate(work, ca, ca_key, "server", "127.0.0.1", "IP:127.0.0.1,DNS:localhost")
    # Trusted, but for another host: the wrong-name case.
    make_certificate(work, ca, ca_key, "wrongname", "elsewhere.invalid", "DNS:elsewhere.invalid")
    return ca, cert, key


NGINX_CONF = """
daemon off;
{user}
pid {work}/nginx.pid;
error_log {work}/nginx-error.log;
worker_processes 1;
events {{ worker_connections 256; }}
http {{
    access_log off;
    log_format ranges '$uri $status "$http_range" $body_bytes_sent $connection';
    client_body_temp_path {work}/tmp;
    proxy_temp_path {work}/tmp;
    fastcgi_temp_path {work}/tmp;
    uwsgi_temp_path {work}/tmp;
    scgi_temp_path {work}/tmp;
    default_type application/octet-stream;
{servers}}}
"""

SERVERS = """
    server {{
        listen 127.0.0.1:{port} ssl;
        ssl_certificate {cert};
        ssl_certificate_key {key};
        root {work}/files;
        access_log {work}/access.log ranges;
        location /norange/ {{ alias {work}/files/; max_ranges 0; }}
        location /slow/ {{ alias {work}/files/; limit_rate 4m; }}
        location /crawl/ {{ alias {work}/files/; limit_rate 256k; }}
        location /fail500/ {{ return 500; }}
        location /list500/ {{ alias {work}/files/; }}
        location ~ "^/list500/.*/PACKAGEDATABASE\.xml$" {{ return 500; }}
        location /tohttp/ {{ return 302 http://127.0.0.1:{port}/$uri; }}
        location /tohttps/ {{ return 302 https://127.0.0.1:{port}/; }}
    }}
    server {{
        listen 127.0.0.1:{h2_port} ssl http2;
        ssl_certificate {cert};
        ssl_certificate_key {key};
        root {work}/files;
    }}
    server {{
        listen 127.0.0.1:{wrong_port} ssl;
        ssl_certificate {work}/other.pem;
        ssl_certificate_key {work}/other.key;
        root {work}/files;
    }}
    server {{
        listen 127.0.0.1:{wrong_name_port} ssl;
        ssl_certificate {work}/wrongname.pem;
        ssl_certificate_key {work}/wrongname.key;
        root {work}/files;
    }}
"""


def start_nginx(work, servers):
    """Starts nginx on the work folder (which holds tmp/) with the given server blocks; returns it."""
    with open(os.path.join(work, "nginx.conf"), "w") as f:
        # As root, workers would drop to an account that cannot read the private work folder.
        user = "user root root;" if os.geteuid() == 0 else ""
        f.write(NGINX_CONF.format(user=user, work=work, servers=servers))
    # Debian puts nginx in /usr/sbin, which a user's PATH may lack.
    nginx_program = shutil.which("nginx") or "/usr/sbin/nginx"
    return subprocess.Popen([nginx_program, "-c", os.path.join(work, "nginx.conf"), "-p", work],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class FaultHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    stalled_tokens = set()
    busy_paths = set()
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def read_file(self, name):
        path = os.path.join(self.server.files, os.path.basename(name))
        with open(path, "rb") as f:
            return f.read()

    def send_body(self, data, cut=None, stall_after=None):
        start = 0
        match = re.match(r"bytes=(\d+)-", self.headers.get("Range", ""))
        if match:
            start = int(match.group(1))
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(len(data) - start))
        self.end_headers()
        end = len(data) if cut is None else max(start, min(cut, len(data)))
        if stall_after is not None:
            end = min(end, start + stall_after)
        self.wfile.write(data[start:end])
        self.wfile.flush()
        if stall_after is not None:
            time.sleep(600)
        if end < len(data):
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.send_body(body)

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        try:
            if parts[0] == "cut":
                self.send_body(self.read_file(parts[2]), cut=int(parts[1]))
            elif parts[0] == "corrupt":
                data = bytearray(self.read_file(parts[2]))
                data[int(parts[1]) * CHUNK + 17] ^= 0x5A
                self.send_body(bytes(data))
            elif parts[0] == "stallonce":
                with self.lock:
                    first = parts[1] not in self.stalled_tokens
                    self.stalled_tokens.add(parts[1])
                self.send_body(self.read_file(parts[2]), stall_after=CHUNK + CHUNK // 2 if first else None)
            elif parts[0] == "stall":
                self.send_body(self.read_file(parts[1]), stall_after=65536)
            elif parts[0] == "answer":
                path = os.path.join(self.server.files, *parts[3:])
                ours = parts[-1] == parts[2]
                busy = False
                if ours and parts[1].startswith("busy"):
                    with self.lock:
                        busy = self.path not in self.busy_paths
                        self.busy_paths.add(self.path)
                if busy:
                    self.send_response(503)
                    self.send_header("Retry-After", parts[1][4:])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                elif ours and parts[1] == "loop":
                    self.send_response(302)
                    self.send_header("Location", self.path)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                elif ours and parts[1] == "trickle":
                    with open(path, "rb") as f:
                        data = f.read()
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    for at in range(0, len(data), 4):
                        self.wfile.write(data[at:at + 4])
                        self.wfile.flush()
                        time.sleep(0.2)
                elif ours and parts[1] == "close":
                    self.close_connection = True
                elif parts[-1] == parts[2] and parts[1] == "silent":
                    time.sleep(600)
                elif ours and parts[1] not in ("stall", "cut") and not parts[1].startswith("busy"):
                    self.send_error(int(parts[1]))
                elif not os.path.isfile(path):
                    self.send_error(404)
                else:
                    with open(path, "rb") as f:
                        data = f.read()
                    if ours and parts[1] == "cut":
                        self.send_body(data, cut=min(5000, len(data) // 2))
                    else:
                        stall = ours and parts[1] == "stall"
                        self.send_body(data, stall_after=min(500, len(data) // 2) if stall else None)
            elif parts[0] == "arm-late":
                threading.Timer(0.06, self.server.late_listener.listen).start()
                self.send_body(b"armed\n")
            elif os.path.isfile(os.path.join(self.server.files, os.path.basename(self.path))):
                self.send_body(self.read_file(self.path))
            else:
                self.send_error(404)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True


class FaultServer(http.server.ThreadingHTTPServer):
    daemon_threads = True


def pump(source, target, limit=None):
    """Copies bytes until either side closes; after limit bytes it stops reading and waits."""
    passed = 0
    try:
        while limit is None or passed < limit:
            data = source.recv(65536 if limit is None else min(65536, limit - passed))
            if not data:
                break
            target.sendall(data)
            passed += len(data)
        if limit is not None:
            time.sleep(600)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def relay(listener, port):
    """Relays connections to port; the first one stalls (see the module's text)."""
    first = True
    while True:
        client, _ = listener.accept()
        server = socket.create_connection(("127.0.0.1", port))
        limit = CHUNK + CHUNK // 2 if first else None
        first = False
        threading.Thread(target=pump, args=(client, server), daemon=True).start()
        threading.Thread(target=pump, args=(server, client, limit), daemon=True).start()


def answers_with_our_certificate(port, ca):
    """True when a TLS server on port shows a certificate of our CA."""
    context = ssl.create_default_context(cafile=ca)
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as raw:
            with context.wrap_socket(raw, server_hostname="127.0.0.1"):
                return True
    except (OSError, ssl.SSLError):
        return False


def start_nginx_on_free_ports(work, ca, count, make_servers):
    """Starts nginx with the server blocks make_servers(ports) gives for count free ports, the
    first of which must answer TLS with our certificate; returns nginx and the ports.

    A port found free may be taken by another test program's server before nginx binds it: nginx
    then exits, or our readiness check would reach the other server. Either way, new ports."""
    for _ in range(20):
        ports = [free_port() for _ in range(count)]
        nginx = start_nginx(work, make_servers(ports))
        for _ in range(500):
            if nginx.poll() is not None:
                break
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", ports[0])) == 0:
                    break
            time.sleep(0.02)
        if nginx.poll() is None and answers_with_our_certificate(ports[0], ca):
            return nginx, ports
        nginx.terminate()
        nginx.wait()
    raise SystemExit("nginx did not start on free ports")


def start_own_nginx(work, ca, cert, key):
    """Starts nginx on free ports; returns it and its ports (port, wrong_port, h2_port,
    wrong_name_port)."""
    nginx, ports = start_nginx_on_free_ports(
        work, ca, 4, lambda p: SERVERS.format(work=work, port=p[0], wrong_port=p[1], h2_port=p[2], cert=cert,
                                              key=key, wrong_name_port=p[3]))
    return (nginx, *ports)


def main():
    work = tempfile.mkdtemp(prefix="vantreel-https-")
    os.makedirs(os.path.join(work, "files"))
    os.makedirs(os.path.join(work, "tmp"))
    ca, cert, key = make_certificates(work)
    # A certificate from another CA for another name: the wrong-host and unknown-CA cases.
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", os.path.join(work, "other.key"),
        "-out", os.path.join(work, "other.pem"), "-days", "2", "-subj", "/CN=elsewhere.invalid")
    nginx, port, wrong_port, h2_port, wrong_name_port = start_own_nginx(work, ca, cert, key)

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    fault = FaultServer(("127.0.0.1", 0), FaultHandler)
    fault.socket = context.wrap_socket(fault.socket, server_side=True)
    fault.files = os.path.join(work, "files")
    late = socket.socket()
    late.bind(("127.0.0.1", 0))
    fault.late_listener = late
    late_port = late.getsockname()[1]
    threading.Thread(target=fault.serve_forever, daemon=True).start()

    def serve_late():
        # Answers like the file server once it listens; until then connections are refused.
        while True:
            try:
                connection, _ = late.accept()
            except OSError:
                time.sleep(0.01)
                continue
            threading.Thread(target=fault.process_request, args=(context.wrap_socket(connection, server_side=True),
                                                                   ("127.0.0.1", 0)), daemon=True).start()

    threading.Thread(target=serve_late, daemon=True).start()
    # Bound and never listening: connections are refused, and no other program can take the port.
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    stall = socket.socket()
    stall.bind(("127.0.0.1", 0))
    stall.listen(16)
    threading.Thread(target=relay, args=(stall, h2_port), daemon=True).start()

    stopping = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stopping.set())
    threading.Thread(target=lambda: (sys.stdin.read(), stopping.set()), daemon=True).start()
    print(json.dumps({"port": port, "wrong_port": wrong_port, "wrong_name_port": wrong_name_port,
                      "fault_port": fault.server_address[1],
                      "late_port": late_port, "closed_port": closed.getsockname()[1],
                      "stall_port": stall.getsockname()[1], "h2_port": h2_port, "ca": ca, "work": work, "pid": os.getpid()}), flush=True)
    stopping.wait()
    nginx.terminate()
    nginx.wait()
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
