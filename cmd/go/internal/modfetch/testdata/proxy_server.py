#!/usr/bin/env python3
"""A loopback module proxy for the proxy client's tests.

Usage: proxy_server.py DIR [SUMDB-URL]. Serves the tree DIR/tree under "/ok/", answers every
path under "/s404/", "/s410/" and "/s500/" with that status, and streams an endless
zero-filled body for any path under "/big/". Under "/half/" a ".zip" of the tree is cut off
after half its bytes (the connection closes early) and anything else is 404. With
SUMDB-URL, "/ok/sumdb/NAME/supported" answers 200 and "/ok/sumdb/NAME/REST" relays
SUMDB-URL/REST. Each request line's raw path is appended to DIR/requests.log.
Listens on 127.0.0.1 only (port chosen by the system), prints "port=PORT" and ends when its
parent does, or after five minutes.
"""
import http.server
import os
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

DIR = sys.argv[1]
SUMDB = sys.argv[2] if len(sys.argv) > 2 else None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, ctype="text/plain; charset=utf-8"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(os.path.join(DIR, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        for code in (404, 410, 500):
            if self.path.startswith("/s%d/" % code):
                return self.reply(code, b"status %d for testing\n" % code)
        if self.path.startswith("/big/"):
            self.send_response(200)
            self.send_header("Content-Type", "application/zip")
            self.end_headers()
            chunk = b"\0" * (1 << 20)
            try:
                for _ in range(600):
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
            return
        if SUMDB and self.path.startswith("/ok/sumdb/"):
            name, _, rest = self.path[len("/ok/sumdb/"):].partition("/")
            if rest == "supported":
                return self.reply(200, b"")
            try:
                with urllib.request.urlopen(SUMDB + "/" + rest) as up:
                    return self.reply(200, up.read())
            except urllib.error.HTTPError as e:
                return self.reply(e.code, e.read())
        for prefix in ("/ok/", "/half/"):
            if not self.path.startswith(prefix):
                continue
            if prefix == "/half/" and not self.path.endswith(".zip"):
                break
            rel = urllib.parse.unquote(self.path[len(prefix):])
            full = os.path.normpath(os.path.join(DIR, "tree", rel))
            if full.startswith(os.path.join(DIR, "tree")) and os.path.isfile(full):
                with open(full, "rb") as f:
                    data = f.read()
                if prefix == "/ok/":
                    return self.reply(200, data, "application/octet-stream")
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[: len(data) // 2])
                self.close_connection = True
                return
        self.reply(404, b"not found\n")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("port=%d" % server.server_address[1], flush=True)
    parent = os.getppid()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    deadline = time.time() + 300
    while time.time() < deadline and os.getppid() == parent:
        time.sleep(0.5)


main()
