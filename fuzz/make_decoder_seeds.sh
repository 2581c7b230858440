#!/usr/bin/env bash
# Regenerates the seed corpora of the zlib_decode, zstd_decode and xz_decode fuzz targets
# with Python's zlib module and the zstd and xz command-line tools (fixture makers only).
# The zlib and zstd seeds start with the output size (3 bytes, little-endian); the xz
# target's "-raw-lzma2" seeds are raw LZMA2 chunks that its harness wraps.
set -eu
cd "$(dirname "$0")/corpus"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
python3 - "$T" <<'EOF'
import zlib, sys, struct
t = sys.argv[1]
def pre_of(data):
    return struct.pack('<I', len(data))[:3]
texts = {
 'text': b"DW_TAG_subprogram backtrace_state size_t unsigned int operator new\n" * 20,
 'runs': b"\x00" * 300 + b"\x01" * 40 + b"abcabcabc" * 30,
 'tiny': b"x",
}
for name, data in texts.items():
    pre = struct.pack('<I', len(data))[:3]
    for level in (0, 1, 9):
        open(f'zlib_decode/{name}-{level}', 'wb').write(pre + zlib.compress(data, level))
    open(f'zlib_decode/{name}-zdebug', 'wb').write(
        b'ZLIB' + struct.pack('>Q', len(data)) + zlib.compress(data, 6))
    c = zlib.compressobj(6, zlib.DEFLATED, 15, 9, zlib.Z_FIXED)
    open(f'zlib_decode/{name}-fixed', 'wb').write(pre + c.compress(data) + c.flush())
    open(f'{t}/{name}', 'wb').write(data)
# raw LZMA2 for the xz target's wrapping mode: an odd first byte, the size, the chunks
import lzma
for name, data in texts.items():
    raw = lzma.compress(data, format=lzma.FORMAT_RAW, filters=[{"id": lzma.FILTER_LZMA2, "preset": 6}])
    open(f'xz_decode/{name}-raw-lzma2', 'wb').write(bytes([1]) + pre_of(data) + raw)
open('xz_decode/stored-chunk', 'wb').write(bytes([1, 5, 0, 0, 1, 0, 4]) + b'debug' + bytes([0]))
# a frame of one run-length block
open('zstd_decode/rle-block', 'wb').write(
    struct.pack('<I', 100)[:3] + bytes([0x28, 0xB5, 0x2F, 0xFD, 0x20, 100]) +
    bytes([(100 << 3 | 1 << 1 | 1) & 0xFF, (100 << 3) >> 8, 0]) + b'q')
EOF
for n in text runs tiny; do
  for l in 1 19; do
    zstd -q -$l -c "$T/$n" > "$T/$n.zst"
    python3 -c "import sys, struct
d = open(sys.argv[1], 'rb').read(); z = open(sys.argv[2], 'rb').read()
open(sys.argv[3], 'wb').write(struct.pack('<I', len(d))[:3] + z)" "$T/$n" "$T/$n.zst" "zstd_decode/$n-$l"
  done
  # From a pipe: a window descriptor in place of the single-segment flag, no content size.
  zstd -q -3 -c < "$T/$n" > "$T/$n.zst"
  python3 -c "import sys, struct
d = open(sys.argv[1], 'rb').read(); z = open(sys.argv[2], 'rb').read()
open(sys.argv[3], 'wb').write(struct.pack('<I', len(d))[:3] + z)" "$T/$n" "$T/$n.zst" "zstd_decode/$n-stream"
  xz -q --check=crc32 -c "$T/$n" > "xz_decode/$n-crc32"
  xz -q --check=crc64 -0 -c "$T/$n" > "xz_decode/$n-crc64"
done
xz -q --check=crc32 -c /dev/null > xz_decode/empty
