#!/usr/bin/env python3
"""The code host of the go get tests: serves every bare repository DIR/NAME over git's smart
HTTP (git http-backend) at http://HOST/repo/NAME, and answers "?go-get=1" requests for
HOST/NAME and the paths below it with a go-import meta tag naming that repository.

Usage: server.py ADDR HOST DIR. Prints "ready" once it listens on ADDR port 80; ends when its
parent does, or after five minutes.
"""
import http.server
import os
import subprocess
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    host = ""
    root = ""

    def log_message(self, *args):
        pass

    def reply(self, code, body, ctype="text/html; charset=utf-8"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def handle_any(self):
        path, _, query = self.path.partition("?")
        if path.startswith("/repo/"):
            return self.git_backend(path[len("/repo"):], query)
        name = path.strip("/").split("/")[0]
        if query == "go-get=1" and name and os.path.isdir(os.path.join(self.root, name)):
            meta = '<meta name="go-import" content="%s/%s git http://%s/repo/%s">' % (
                self.host, name, self.host, name)
            body = "<!DOCTYPE html><html><head>%s</head><body>go get</body></html>" % meta
            return self.reply(200, body.encode())
        self.reply(404, b"not found\n", "text/plain")

    def git_backend(self, path_info, query):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        env = dict(os.environ, GIT_PROJECT_ROOT=self.root, GIT_HTTP_EXPORT_ALL="1",
                   PATH_INFO=path_info, QUERY_STRING=query, REQUEST_METHOD=self.command,
                   CONTENT_TYPE=self.headers.get("Content-Type", ""),
                   CONTENT_LENGTH=str(length), REMOTE_ADDR="127.0.0.1")
        if self.headers.get("Git-Protocol"):
            env["GIT_PROTOCOL"] = self.headers["Git-Protocol"]
        out = subprocess.run(["git", "http-backend"], input=body, env=env,
                             capture_output=True).stdout
        head, _, data = out.partition(b"\r\n\r\n")
        status, headers = 200, []
        for line in head.split(b"\r\n"):
            k, _, v = line.decode().partition(":")
            if k.lower() == "status":
                status = int(v.split()[0])
            elif k:
                headers.append((k, v.strip()))
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def main():
    addr, Handler.host, Handler.root = sys.argv[1:4]
    httpd = http.server.ThreadingHTTPServer((addr, 80), Handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    print("ready", flush=True)
    parent = os.getppid()
    deadline = time.time() + 300
    while os.getppid() == parent and time.time() < deadline:
        time.sleep(0.2)


if __name__ == "__main__":
    main()
