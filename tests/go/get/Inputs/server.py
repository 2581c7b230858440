#!/usr/bin/env python3
"""The code host of the go get tests: serves every bare repository DIR/NAME over git's smart
HTTP at http://HOST/repo/NAME (the git bridge of the discovery tests' server), and answers
"?go-get=1" requests for HOST/NAME and the paths below it with a go-import meta tag naming
that repository.

Usage: server.py ADDR HOST DIR. Prints "ready" once it listens on ADDR port 80; ends when its
parent does, or after five minutes.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "..", "cmd", "go", "internal", "vcs", "testdata"))
import server as discovery  # noqa: E402


class Handler(discovery.Handler):
    host = ""

    def handle_any(self):
        path, _, query = self.path.partition("?")
        if path.startswith("/repo/"):
            return self.git_backend(path[len("/repo"):], query)
        name = path.strip("/").split("/")[0]
        if query == "go-get=1" and name and os.path.isdir(os.path.join(self.root, name)):
            return self.reply(200, discovery.page(discovery.tag(
                "%s/%s" % (self.host, name), "git", "http://%s/repo/%s" % (self.host, name))))
        self.reply(404, b"not found\n", "text/plain")


def main():
    addr, Handler.host, Handler.root = sys.argv[1:4]
    discovery.serve_port80(addr, Handler)


if __name__ == "__main__":
    main()
