#!/usr/bin/env python3
"""A module proxy, checksum database and code host whose answers lie: compression bombs (a
body of WIRE MiB on the wire that expands about a thousandfold, sent with
"Content-Encoding: gzip" or "deflate" as the path says), plain answers far larger than any
limit, a reason phrase holding terminal escapes, and a body shorter than its length.

Usage: bomb-server.py ADDR PORT WIRE. Listens on ADDR:PORT (0: a port the system chooses),
prints its base URL, and streams (the body is made as it is sent):
  /gzip/..., /deflate/...   a bomb in that encoding (any path below: .info, .mod, lookups)
  /plain/...                WIRE MiB of "x" without encoding
  /reason/...               500, reason phrase "Oops" ESC "]0;PWNED" BEL ESC "[2J"
  /short/...                a Content-Length of 100 and 10 bytes, then the end
  /shortzip/M/@v/V.zip      the same, where M's .info and .mod answer whole
  /bomb-K/M/...             a gzip bomb for M's file of kind K (zip, mod or list); its
                            other files answer whole
  /big-K/M/...              the same with WIRE MiB of "x" without encoding
  /slowzip/M/@v/V.zip       64 KiB of a 1 MiB zip, then nothing for 30 s (M's .info and .mod
                            answer whole); the file $HOSTILE_READY is made once they are sent
                            for $HOSTILE_READY_COUNT zips (default 1)
  .../@v/list               "v1.0.0"
  .../supported             200, empty (a proxy that serves the checksum database)
  /esc...?go-get=1          a go-import tag whose prefix holds ESC "[2J" and matches nothing
  other ?go-get=1           a gzip bomb inside an HTML head (go-import discovery)
Ends when its parent does, or after five minutes.
"""
import http.server
import os
import sys
import threading
import time
import zlib

ADDR, PORT, WIRE = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) << 20
LOCK = threading.Lock()
STALLED = 0  # zips of /slowzip/ sent in part, by LOCK


def bomb(wbits, head=b""):
    """The stream: a header block, then one repeated block of 1 MiB of zeros compressed
    after a full flush (which makes every such block the same bytes)."""
    c = zlib.compressobj(9, zlib.DEFLATED, wbits)
    first = c.compress(head + bytes(1 << 20)) + c.flush(zlib.Z_FULL_FLUSH)
    block = c.compress(bytes(1 << 20)) + c.flush(zlib.Z_FULL_FLUSH)
    yield first
    sent = len(first)
    while sent < WIRE:
        yield block
        sent += len(block)
    yield c.flush()


def plain():
    chunk = b"x" * (1 << 20)
    for _ in range(WIRE >> 20):
        yield chunk


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def stream(self, ctype, encoding, chunks):
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            for c in chunks:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(c), c))
            self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def small(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if query == "go-get=1" and path.startswith("/esc"):
            return self.small(b'<html><head><meta name="go-import" content="%s/\x1b[2Jother '
                              b'git https://127.0.0.1/r"></head></html>'
                              % self.headers.get("Host", "").encode())
        if query == "go-get=1":
            return self.stream("text/html", "gzip", bomb(31, b"<html><head>"))
        top = path.split("/")[1]
        if top.startswith(("bomb-", "big-")):
            kind = top.split("-", 1)[1]
            if path.endswith("/@v/list" if kind == "list" else "." + kind):
                if top.startswith("big-"):
                    return self.stream("application/octet-stream", None, plain())
                return self.stream("application/octet-stream", "gzip", bomb(31))
        if path.endswith("/@v/list"):
            return self.small(b"v1.0.0\n")
        if path.endswith("/supported"):
            return self.small(b"")
        if path.startswith("/gzip/"):
            return self.stream("application/octet-stream", "gzip", bomb(31))
        if path.startswith("/deflate/"):
            return self.stream("application/octet-stream", "deflate", bomb(15))
        if path.startswith("/reason/"):
            self.send_response(500, "Oops \x1b]0;PWNED\x07\x1b[2J")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path.startswith("/slowzip/") and path.endswith(".zip"):
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 20))
            self.end_headers()
            self.wfile.write(bytes(64 << 10))
            self.wfile.flush()
            global STALLED
            with LOCK:
                STALLED += 1
                stalled = STALLED
            if os.environ.get("HOSTILE_READY") and \
                    stalled >= int(os.environ.get("HOSTILE_READY_COUNT", "1")):
                open(os.environ["HOSTILE_READY"], "w").close()
            time.sleep(30)
            self.close_connection = True
            return
        if (top in ("shortzip", "slowzip") or top.startswith(("bomb-", "big-"))) \
                and not path.endswith(".zip"):
            mod = path.split("/", 2)[2].split("/@v/")[0]
            if path.endswith(".info"):
                return self.small(b'{"Version":"v1.0.0","Time":"2024-01-02T03:04:05Z"}')
            return self.small(b"module %s\n" % mod.encode())
        if path.startswith("/short/") or path.startswith("/shortzip/"):
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.close_connection = True
            return
        if path.startswith("/plain/"):
            return self.stream("application/octet-stream", None, plain())
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()


def main():
    httpd = http.server.ThreadingHTTPServer((ADDR, PORT), Handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    print("ready http://%s:%d" % (ADDR, httpd.server_address[1]), flush=True)
    parent = os.getppid()
    deadline = time.time() + 300
    while os.getppid() == parent and time.time() < deadline:
        time.sleep(0.2)


if __name__ == "__main__":
    main()
