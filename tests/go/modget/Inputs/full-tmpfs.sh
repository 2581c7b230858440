# full-tmpfs.sh SRC OUT COMMAND...: runs COMMAND in a copy of the directory SRC on a tmpfs
# of its own that is full to the last page (a filler file takes what the copy leaves), then
# copies the files of SRC, as COMMAND left them, into OUT and prints "status=N". The tmpfs
# lives in a private mount namespace (unshare -m), so it goes when this script ends.
# Needs root; lit.local.cfg offers the feature "tmpfs-mount" where it works.
set -u
if [ -z "${KOB_FULL_TMPFS:-}" ]; then
  KOB_FULL_TMPFS=1 exec unshare -m sh "$0" "$@"
fi
src=$1 out=$2
shift 2
mnt=$(mktemp -d)
mount -t tmpfs -o size=64k,mode=0755 tmpfs "$mnt" || exit 1
cp -R "$src/." "$mnt/"
dd if=/dev/zero of="$mnt/.filler" bs=4096 2> /dev/null
(cd "$mnt" && "$@")
echo "status=$?"
mkdir -p "$out"
for f in "$src"/* "$src"/.[!.]*; do
  [ -e "$f" ] && cp "$mnt/$(basename "$f")" "$out/"
done
umount "$mnt"
rmdir "$mnt"
