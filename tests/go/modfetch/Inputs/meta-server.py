#!/usr/bin/env python3
"""A code host that only answers go-import discovery: every "?go-get=1" request for a path
under one of the PREFIXes gets a page with that prefix's meta tag, naming VCS and REPO as
given (a repository URL may carry user information on purpose); anything else is a 404.

Usage: meta-server.py ADDR PREFIX VCS REPO [PREFIX VCS REPO...]. Listens on ADDR port 80,
prints "ready", and ends when its parent does, or after five minutes.
"""
import os
import sys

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


def main():
    args = sys.argv[2:]
    TAGS.extend(tuple(args[i:i + 3]) for i in range(0, len(args) - 2, 3))
    discovery.serve_port80(sys.argv[1], Handler)


if __name__ == "__main__":
    main()
