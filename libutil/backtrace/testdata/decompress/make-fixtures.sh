#!/usr/bin/env bash
# Regenerates the compressed fixtures from text.txt and prose.txt with the xz and zstd
# command-line tools (fixture makers only; the decoders under test are our own). The tests
# name byte offsets inside the streams without a check: after regenerating them, check
# the offsets in decompress_test.cc.
set -eu
cd "$(dirname "$0")"
xz -T2 --check=crc32 -c text.txt > text-mt.xz         # block header carries both sizes
xz -9e --check=crc64 -c text.txt > text-crc64.xz
xz --check=sha256 -c text.txt > text-sha256.xz         # rejected: SHA-256 check
xz --check=none -c text.txt > text-none.xz             # no check: one LZMA chunk
zstd -q -19 --check -c text.txt > text-19.zst          # single segment, with checksum
zstd -q -3 -c < text.txt > text-stream.zst             # from a pipe: no single segment
zstd -q -1 --no-check -c text.txt > text-1.zst         # no checksum: one Huffman stream
zstd -q -1 --no-check -c prose.txt > prose-1.zst       # no checksum: four Huffman streams
