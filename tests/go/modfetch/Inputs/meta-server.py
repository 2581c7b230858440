#!/usr/bin/env python3
"""A code host that only answers go-import discovery: every "?go-get=1" request for a path
under one of the PREFIXes gets a page with that prefix's meta tag, naming VCS and REPO as
given (a repository URL may carry user information on purpose); anything else is a 404.

Usage: meta-server.py ADDR [--tls CERTDIR HOST] PREFIX VCS REPO [PREFIX VCS REPO...].
Listens on ADDR port 80, and with --tls on port 443 too, with a certificate for HOST signed
by a certificate authority it writes to CERTDIR/ca.pem (made with the openssl program);
prints "ready", and ends when its parent does, or after five minutes.
"""
import http.server
import os
import ssl
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "..", "cmd", "go", "internal", "vcs", "testdata"))
import server as discovery  # noqa: E402

TAGS = []


class Handler(discovery.Handler):
    def do_GET(self):
        path, _, query = self.path.partition("?")
        host = self.headers.get("Host", "")
        full = host.split(":")[0] + path.rstrip("/")
        for prefix, vcs, repo in TAGS:
            if query == "go-get=1" and (full == prefix or full.startswith(prefix + "/")):
                return self.reply(200, discovery.page(discovery.tag(prefix, vcs, repo)))
        self.reply(404, b"not found\n", "text/plain")


def serve_tls(addr, certdir, host):
    run = lambda *a: subprocess.run(a, check=True, capture_output=True)
    p = lambda n: os.path.join(certdir, n)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("openssl", "req", "-x509", *ec, "-keyout", p("ca.key"), "-out", p("ca.pem"), "-days",
        "2", "-subj", "/CN=kob test CA", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("openssl", "req", *ec, "-keyout", p("srv.key"), "-out", p("srv.csr"), "-subj",
        "/CN=" + host)
    with open(p("ext.cnf"), "w") as f:
        f.write("subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n" % host)
    run("openssl", "x509", "-req", "-in", p("srv.csr"), "-CA", p("ca.pem"), "-CAkey",
        p("ca.key"), "-CAcreateserial", "-out", p("srv.pem"), "-days", "2", "-extfile",
        p("ext.cnf"))
    httpd = http.server.ThreadingHTTPServer((addr, 443), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(p("srv.pem"), p("srv.key"))
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()


def main():
    args = sys.argv[2:]
    if args[:1] == ["--tls"]:
        serve_tls(sys.argv[1], args[1], args[2])
        args = args[3:]
    TAGS.extend(tuple(args[i:i + 3]) for i in range(0, len(args) - 2, 3))
    discovery.serve_port80(sys.argv[1], Handler)


if __name__ == "__main__":
    main()
