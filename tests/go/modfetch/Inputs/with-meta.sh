#!/usr/bin/env bash
# Runs a command in a network namespace of its own where meta.netns.example answers go-import
# discovery with the meta tags given (Inputs/meta-server.py, through
# tests/go/Inputs/with-netns-server.sh); the command's exit status is this script's.
# Usage: with-meta.sh PREFIX VCS REPO [PREFIX VCS REPO...] -- COMMAND [ARG...]
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../../Inputs/with-netns-server.sh" meta.netns.example "$here/meta-server.py" "$@"
