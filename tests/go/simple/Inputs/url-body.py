#!/usr/bin/env python3
# Prints the address of the first URL in FILE and its decoded body parameter.
# Usage: url-body.py FILE
import sys
import urllib.parse

url = open(sys.argv[1]).readline().rstrip("\n")
parts = urllib.parse.urlsplit(url)
print("address: %s://%s%s" % (parts.scheme, parts.netloc, parts.path))
sys.stdout.write(urllib.parse.parse_qs(parts.query)["body"][0])
