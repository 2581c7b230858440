#!/usr/bin/env bash
# Runs a command in a network namespace of its own where get.netns.example is a code host
# serving the bare git repositories of REPOS (Inputs/server.py, through
# tests/go/Inputs/with-netns-server.sh); the command's exit status is this script's.
# Usage: with-server.sh REPOS COMMAND [ARG...]
here=$(cd "$(dirname "$0")" && pwd)
repos=$1
shift
exec bash "$here/../../Inputs/with-netns-server.sh" get.netns.example "$here/server.py" \
  get.netns.example "$repos" -- "$@"
