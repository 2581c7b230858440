#!/usr/bin/env python3
"""Loopback HTTP and HTTPS servers for the client's tests.

Usage: server.py DIR. Makes a certificate authority and a server certificate for 127.0.0.1
in DIR with the openssl program, listens on 127.0.0.1 only (ports chosen by the system), and
prints one line "http=PORT https=PORT ca=FILE" (https=0 without openssl). Ends when its
parent does, or after five minutes.
"""
import http.server
import os
import shutil
import ssl
import subprocess
import sys
import threading
import time
import zlib

BODY = b"0123456789" * 30000
# 8 MiB that no two offsets of a line's length agree on, sent gzip-encoded in pieces.
BIG = b"".join(b"%07d\n" % i for i in range(1 << 20))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if path.startswith("http://"):
            # Asked as a proxy: the request line holds the whole URL.
            self.reply(200, ("via proxy " + path).encode())
        elif path == "/ok":
            # The body goes out in pieces, flushed apart, so the client reads it as it comes.
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(BODY)))
            self.send_header("X-Multi", "a")
            self.send_header("X-Multi", "b")
            self.end_headers()
            step = len(BODY) // 3
            for i in range(0, len(BODY), step):
                self.wfile.write(BODY[i:i + step])
                self.wfile.flush()
                time.sleep(0.05)
        elif path == "/gzip-big":
            c = zlib.compressobj(6, zlib.DEFLATED, 31)
            data = c.compress(BIG) + c.flush()
            self.send_response(200)
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            for i in range(0, len(data), 1 << 16):
                self.wfile.write(data[i:i + (1 << 16)])
        elif path == "/missing":
            self.reply(404, b"no such thing\n", [("Content-Type", "text/plain; charset=utf-8")])
        elif path.startswith("/chain/"):
            n = int(path[len("/chain/"):])
            if n > 0:
                self.reply(302, b"", [("Location", "/chain/%d" % (n - 1))])
            else:
                self.reply(200, b"end of chain")
        elif path == "/dir/rel":
            self.reply(302, b"", [("Location", "../ok")])
        elif path == "/to-http":
            self.reply(302, b"", [("Location", "http://127.0.0.1:%d/ok" % HTTP_PORT)])
        elif path == "/auth":
            self.reply(200, self.headers.get("Authorization", "none").encode())
        elif path == "/slow":
            time.sleep(3)
            self.reply(200, b"late")
        else:
            self.reply(400, b"unknown path\n")

    do_HEAD = do_GET


def make_certificates(d):
    if not shutil.which("openssl"):
        return None
    ca_key, ca = os.path.join(d, "ca.key"), os.path.join(d, "ca.pem")
    key, csr, cert = (os.path.join(d, n) for n in ("srv.key", "srv.csr", "srv.pem"))
    ext = os.path.join(d, "ext.cnf")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run = lambda *a: subprocess.run(a, check=True, capture_output=True)
    run("openssl", "req", "-x509", *ec, "-keyout", ca_key, "-out", ca, "-days", "2",
        "-subj", "/CN=kob test CA", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("openssl", "req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
        "-out", cert, "-days", "2", "-extfile", ext)
    return ca, cert, key


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    global HTTP_PORT
    d = sys.argv[1]
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    HTTP_PORT = plain.server_address[1]
    serve(plain)
    https_port, ca_file = 0, ""
    certs = make_certificates(d)
    if certs:
        ca_file, cert, key = certs
        secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        secure.socket = ctx.wrap_socket(secure.socket, server_side=True)
        https_port = secure.server_address[1]
        serve(secure)
    print("http=%d https=%d ca=%s" % (HTTP_PORT, https_port, ca_file), flush=True)
    parent = os.getppid()
    deadline = time.time() + 300
    while os.getppid() == parent and time.time() < deadline:
        time.sleep(0.2)


HTTP_PORT = 0
if __name__ == "__main__":
    main()
