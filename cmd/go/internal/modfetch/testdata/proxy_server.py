#!/usr/bin/env python3
"""A loopback module proxy for the proxy client's tests.

Usage: proxy_server.py DIR. Serves the tree DIR/tree under "/ok/", answers every path under
"/s404/", "/s410/" and "/s500/" with that status, and streams an endless zero-filled body
for any path under "/big/". Each request line's raw path is appended to DIR/requests.log.
Listens on 127.0.0.1 only (port chosen by the system), prints "port=PORT" and ends when its
parent does, or after five minutes.
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse

DIR = sys.argv[1]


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
        if self.path.startswith("/ok/"):
            rel = urllib.parse.unquote(self.path[len("/ok/"):])
            full = os.path.normpath(os.path.join(DIR, "tree", rel))
            if full.startswith(os.path.join(DIR, "tree")) and os.path.isfile(full):
                with open(full, "rb") as f:
                    return self.reply(200, f.read(), "application/octet-stream")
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
