#!/usr/bin/env python3
"""A module proxy in front of a checksum database that answers the lookup of one module
with the record of another (genuine, signed and provable in the database's tree).

Usage: sumdb-swap.py SUMDB-URL NAME FROM TO [TREE]. Listens on 127.0.0.1 (a port the system
chooses) and prints its base URL. Under /sumdb/NAME/ it serves the database: "supported"
answers 200, a lookup of FROM@VERSION is asked of SUMDB-URL as TO@VERSION, and every other
path is passed on as it is, except that with SWAP_TILE_MIB set in the environment every
tile is answered with that many MiB. Any other path is a file of TREE (a file:// proxy
tree), when given. Ends when its parent does, or after five minutes.
"""
import http.server
import os
import sys
import threading
import time
import urllib.error
import urllib.request

SUMDB, NAME, FROM, TO = sys.argv[1:5]
TREE = sys.argv[5] if len(sys.argv) > 5 else None
PREFIX = "/sumdb/%s/" % NAME
TILE_MIB = int(os.environ.get("SWAP_TILE_MIB", "0"))


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, code, body):
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def huge(self, mib):
        self.send_response(200)
        self.send_header("Content-Length", str(mib << 20))
        self.end_headers()
        try:
            for _ in range(mib):
                self.wfile.write(b"x" * (1 << 20))
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        if self.path.startswith(PREFIX):
            rest = self.path[len(PREFIX):]
            if rest == "supported":
                return self.reply(200, b"")
            if rest.startswith("tile/") and TILE_MIB:
                return self.huge(TILE_MIB)
            if rest.startswith("lookup/" + FROM + "@"):
                rest = "lookup/" + TO + rest[len("lookup/" + FROM):]
            try:
                with urllib.request.urlopen(SUMDB.rstrip("/") + "/" + rest) as r:
                    return self.reply(r.status, r.read())
            except urllib.error.HTTPError as e:
                return self.reply(e.code, e.read())
        if TREE:
            p = os.path.normpath(os.path.join(TREE, self.path.lstrip("/")))
            if p.startswith(TREE + os.sep) and os.path.isfile(p):
                with open(p, "rb") as f:
                    return self.reply(200, f.read())
        self.reply(404, b"not found\n")


def main():
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    print("http://127.0.0.1:%d" % httpd.server_address[1], flush=True)
    parent = os.getppid()
    deadline = time.time() + 300
    while os.getppid() == parent and time.time() < deadline:
        time.sleep(0.2)


if __name__ == "__main__":
    main()
