#!/usr/bin/env python3
"""Checks every "uri" of a SARIF log and prints it decoded.

Usage: check_uris.py FILE
Each "uri" must be a URI reference as RFC 3986 defines it (only unreserved characters,
reserved delimiters and well-formed percent-encodings); an absolute file name must be a
"file://" URI and a relative one must carry "uriBaseId". Prints one line per distinct
artifact location, "URI -> NAME", NAME being the percent-decoded bytes (non-ASCII bytes
written as \\xNN). Exit status 1 when a uri breaks these rules.
"""
import json
import re
import sys
import urllib.parse

URI_CHARS = re.compile(r"^(?:[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=]|%[0-9A-Fa-f]{2})*$")


def locations(value):
    if isinstance(value, dict):
        if "uri" in value:
            yield value
        for v in value.values():
            yield from locations(v)
    elif isinstance(value, list):
        for v in value:
            yield from locations(v)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        log = json.load(f)
    status = 0
    seen = set()
    for loc in locations(log):
        uri = loc["uri"]
        if not URI_CHARS.match(uri):
            print(f"not a URI reference: {uri!r}", file=sys.stderr)
            status = 1
        scheme = re.match(r"^([A-Za-z][A-Za-z0-9+.\-]*):", uri)
        if scheme and scheme.group(1) != "file":
            print(f"unexpected scheme: {uri!r}", file=sys.stderr)
            status = 1
        if not scheme and "uriBaseId" not in loc:
            print(f"relative without base: {uri!r}", file=sys.stderr)
            status = 1
        path = uri[len("file://"):] if scheme else uri
        name = urllib.parse.unquote_to_bytes(path).decode("ascii", "backslashreplace")
        if (uri, name) not in seen:
            seen.add((uri, name))
            print(f"{uri} -> {name}")
    return status


if __name__ == "__main__":
    sys.exit(main())
