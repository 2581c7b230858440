#!/bin/sh
# A version-control tool that reaches no repository: installed under the name of a tool
# (git, svn, ...), it appends its name and arguments to $FAKE_VCS_LOG and fails as a tool
# does whose server does not answer.
echo "$(basename "$0") $*" >> "${FAKE_VCS_LOG:-/dev/null}"
echo "$(basename "$0"): unable to connect to the repository" >&2
exit 1
