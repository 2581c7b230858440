#!/usr/bin/env python3
"""Loopback HTTP and HTTPS servers for the web layer's tests.

Usage: server.py DIR. Makes its certificates in DIR with golib's test server (the openssl
program), listens on 127.0.0.1 only (ports chosen by the system) and prints one line
"http=PORT https=PORT ca=FILE" (https=0 without openssl). Ends when its parent does, or
after five minutes.
"""
import http.server
import os
import ssl
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "golib", "net", "http",
                                "testdata"))
import server as golib_server  # noqa: E402

HTTP_PORT = 0


class Handler(golib_server.Handler):
    """golib's handler (its reply helper, no logging) with the web layer's paths."""

    def do_GET(self):
        path = self.path
        plain = [("Content-Type", "text/plain; charset=utf-8")]
        if path == "/ok":
            self.reply(200, b"ok\n", [("Content-Type", "text/plain")])
        elif path == "/to-http":
            self.reply(302, b"", [("Location", "http://127.0.0.1:%d/ok" % HTTP_PORT)])
        elif path.startswith("/chain/"):
            n = int(path[len("/chain/"):])
            if n > 0:
                self.reply(302, b"", [("Location", "/chain/%d" % (n - 1))])
            else:
                self.reply(200, b"end of chain")
        elif path == "/lines404":
            body = "".join("line %d\n" % i for i in range(1, 13))
            self.reply(404, body.encode(), plain)
        elif path == "/one404":
            self.reply(410, b"gone for good\n", [("Content-Type", "Text/Plain; Charset=US-ASCII")])
        elif path == "/ctrl404":
            self.reply(404, b"bad\x01byte\n", plain)
        elif path == "/html404":
            self.reply(404, b"<p>not here</p>\n", [("Content-Type", "text/html")])
        elif path == "/auth":
            self.reply(200, self.headers.get("Authorization", "none").encode())
        else:
            self.reply(400, b"unknown path\n")


def main():
    global HTTP_PORT
    d = sys.argv[1]
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    HTTP_PORT = plain.server_address[1]
    golib_server.serve(plain)
    https_port, ca_file = 0, ""
    certs = golib_server.make_certificates(d)
    if certs:
        ca_file, cert, key = certs
        secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        secure.socket = ctx.wrap_socket(secure.socket, server_side=True)
        https_port = secure.server_address[1]
        golib_server.serve(secure)
    print("http=%d https=%d ca=%s" % (HTTP_PORT, https_port, ca_file), flush=True)
    parent = os.getppid()
    deadline = time.time() + 300
    while os.getppid() == parent and time.time() < deadline:
        time.sleep(0.2)


if __name__ == "__main__":
    main()
