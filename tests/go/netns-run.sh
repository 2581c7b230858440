#!/usr/bin/env bash
# Runs a command in a network namespace of its own, for tests whose servers must listen on
# ports 80 and 443 under host names without ports (go-import discovery asks the import
# path's host):
#
#   netns-run.sh HOST[,HOST...] -- COMMAND [ARG...]
#
# The namespace gets loopback and one end of a veth pair (the other end stays outside);
# every HOST resolves to the namespace's address through the namespace's own hosts file,
# and KOB_NETNS_ADDR names that address for COMMAND. Needs root (CI runs as root) and
# iproute2; exits 77 (a skip) when the namespace cannot be made, else with COMMAND's status.
set -u
hosts=${1:?hosts}
shift
[ "${1:-}" = "--" ] && shift
name=kob-test-$$
if ! command -v ip > /dev/null || ! ip netns add "$name" 2> /dev/null; then
  echo "netns-run: network namespaces are not available here" >&2
  exit 77
fi
octet=$(($$ % 250 + 2))
outer=kho$$
inner=khi$$
cleanup() {
  ip link del "$outer" 2> /dev/null
  ip netns del "$name" 2> /dev/null
  rm -rf "/etc/netns/$name"
}
trap cleanup EXIT
addr=10.213.$octet.2
ip link add "$outer" type veth peer name "$inner" &&
  ip link set "$inner" netns "$name" &&
  ip addr add "10.213.$octet.1/24" dev "$outer" &&
  ip link set "$outer" up &&
  ip -n "$name" addr add "$addr/24" dev "$inner" &&
  ip -n "$name" link set "$inner" up &&
  ip -n "$name" link set lo up || {
  echo "netns-run: cannot set up the veth pair" >&2
  exit 77
}
# ip netns exec mounts the files of /etc/netns/NAME over those of /etc.
mkdir -p "/etc/netns/$name"
{
  echo "127.0.0.1 localhost"
  echo "$addr ${hosts//,/ }"
} > "/etc/netns/$name/hosts"
ip netns exec "$name" env KOB_NETNS_ADDR="$addr" no_proxy='*' NO_PROXY='*' "$@"
