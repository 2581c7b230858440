#!/usr/bin/env python3
"""The servers of the discovery tests, run inside tests/go/netns-run.sh's namespace.

Usage: [TOOLS_PATH=PATH] server.py ADDR DIR MKREPOS. Makes one repository per tool under DIR with the
code-host tests' MKREPOS script (tools that are missing are left out), serves them with the
tools' own servers (git's http-backend as CGI on port 80 under /repo/, hg serve on 8000,
svnserve on 3690, bzr serve on 4155, fossil server on 8080) and answers go-get=1 requests
on port 80 with go-import meta tags by host and path (PAGES). Prints "ready TOOL..." when
all listen; ends when its parent does, or after five minutes.
"""
import ctypes
import http.server
import os
import shutil
import socket
import subprocess
import sys
import signal
import time

VANITY = "vanity.netns.example"
REPOS = "repos.netns.example"


def tag(prefix, vcs, repo):
    return '<meta name="go-import" content="%s %s %s">' % (prefix, vcs, repo)


def page(*tags, head=""):
    return ("<!DOCTYPE html><html><head>%s%s</head><body>go get</body></html>"
            % (head, "".join(tags))).encode()


GIT = "http://%s/repo/git" % REPOS
PAGES = {
    "/git": page(tag(VANITY + "/git", "git", GIT)),
    "/hg": page(tag(VANITY + "/hg", "hg", "http://%s:8000/" % REPOS)),
    "/svn": page(tag(VANITY + "/svn", "svn", "svn://%s/trunk" % REPOS)),
    "/bzr": page(tag(VANITY + "/bzr", "bzr", "bzr://%s:4155/" % REPOS)),
    "/fossil": page(tag(VANITY + "/fossil", "fossil", "http://%s:8080/" % REPOS)),
    "/both": page(tag(VANITY + "/both", "git", GIT),
                  tag(VANITY + "/both", "mod", "http://%s/proxy" % REPOS)),
    "/agree/pkg": page(tag(VANITY + "/agree", "git", GIT)),
    "/agree": page(tag(VANITY + "/agree", "git", GIT)),
    "/short/pkg": page(tag(VANITY + "/short", "git", GIT)),
    "/short": page(tag(VANITY + "/short", "git", "http://%s/repo/other" % REPOS)),
    "/none": page(),
    "/file": page(tag(VANITY + "/file", "git", "file:///tmp/x")),
    "/latin": b'<?xml version="1.0" encoding="iso-8859-1"?>' + page(),
}


class Handler(http.server.BaseHTTPRequestHandler):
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
        host = self.headers.get("Host", "").split(":")[0]
        if host == REPOS and path.startswith("/repo/"):
            return self.git_backend(path[len("/repo"):], query)
        if host == VANITY and query == "go-get=1":
            # The page of the path, else of the nearest parent that has one.
            p = path
            while p and p not in PAGES:
                p = p.rsplit("/", 1)[0]
            if p:
                return self.reply(200, PAGES[p])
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
        status = 200
        headers = []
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


def serve_port80(addr, handler):
    """Serves handler on ADDR port 80, prints "ready", and returns when the parent process
    ends, or after five minutes (the code hosts of the go command's lit tests)."""
    import threading
    httpd = http.server.ThreadingHTTPServer((addr, 80), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    print("ready", flush=True)
    parent = os.getppid()
    deadline = time.time() + 300
    while os.getppid() == parent and time.time() < deadline:
        time.sleep(0.2)


def wait_port(addr, port):
    for _ in range(100):
        try:
            socket.create_connection((addr, port), timeout=0.2).close()
            return True
        except OSError:
            time.sleep(0.1)
    return False


def die_with_parent():
    """In a server's child: end when this script ends, also when the test kills it (the
    script's own clean-up does not run then)."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def main():
    addr, top, mkrepos = sys.argv[1:4]
    # The tools run with the caller's PATH: an interpreter's launcher may have put its own
    # directories in front, where the tools written in Python do not find their modules.
    if os.environ.get("TOOLS_PATH"):
        os.environ["PATH"] = os.environ["TOOLS_PATH"]
    Handler.root = top
    children, ready = [], []
    servers = {
        "hg": (8000, lambda d: ["hg", "serve", "-R", d, "-a", addr, "-p", "8000"]),
        "svn": (3690, lambda d: ["svnserve", "-d", "--foreground", "--listen-host", addr,
                                 "-r", d]),
        "bzr": (4155, lambda d: ["bzr", "serve", "--listen=" + addr, "--port=4155",
                                 "--directory=" + d]),
        "fossil": (8080, lambda d: ["fossil", "server", "--port", "8080",
                                    d + "/repo.fossil"]),
    }
    for tool in ["git", "hg", "svn", "bzr", "fossil"]:
        if not shutil.which(tool):
            continue
        res = subprocess.run(["bash", mkrepos, tool, top], capture_output=True)
        if res.returncode != 0:
            sys.stderr.write(res.stderr.decode())
            continue
        if tool == "git":
            ready.append(tool)
            continue
        port, argv = servers[tool]
        log = open(os.path.join(top, tool + "-server.log"), "wb")
        children.append(subprocess.Popen(argv(os.path.join(top, tool)),
                                         stdout=log, stderr=log, preexec_fn=die_with_parent,
                                         env=dict(os.environ, HOME=os.path.join(top, "home"))))
        if wait_port(addr, port):
            ready.append(tool)
        else:
            log.flush()
            with open(log.name, "rb") as f:
                sys.stderr.write("%s server: %s\n" % (tool, f.read().decode(errors="replace")))
    httpd = http.server.ThreadingHTTPServer((addr, 80), Handler)
    import threading
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    print("ready " + " ".join(ready), flush=True)
    parent = os.getppid()
    deadline = time.time() + 300
    try:
        while os.getppid() == parent and time.time() < deadline:
            time.sleep(0.2)
    finally:
        for c in children:
            c.kill()


if __name__ == "__main__":
    main()
