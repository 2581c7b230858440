// Decoders for compressed debug sections and mini debug info: zlib/DEFLATE (with its
// Adler-32 trailer), a single Zstandard frame (with its content checksum), the xz container
// with one LZMA2 block (with its CRC-32 or CRC-64), and the checksums they verify. They
// decode whole buffers into an output of known size using a caller-supplied scratch area,
// allocate nothing else (xz allocates its output and probability model from the backtrace
// allocator), and report a bad input only through their result: a section that does not
// decode is simply unavailable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libutil/backtrace/state.h"

namespace backtrace {

// Scratch sizes the callers allocate once: the older ".z" form needs only the DEFLATE
// tables; ELF-compressed sections (zlib or zstd) need the Zstandard tables.
constexpr size_t zdebug_scratch_size = 5120;
constexpr size_t compressed_section_scratch_size = 24576;

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320). Passing the result of an earlier
// call as crc continues that computation; the CRC of no bytes is 0.
uint32_t update_crc32(const unsigned char* data, size_t length, uint32_t crc = 0);
// The 256-entry byte table of that CRC, for callers that step one byte at a time in a
// form of their own: crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8).
const uint32_t* crc32_byte_table();

// CRC-64 of ECMA-182 (reflected polynomial 0xC96C5795D7870F42), the xz container's
// "CRC64" check; continues an earlier result as update_crc32 does.
uint64_t update_crc64(const unsigned char* data, size_t length, uint64_t crc = 0);

// XXH64 (seed 0) of a buffer that is written front to back, hashed as it grows: advance
// takes the whole 32-byte stripes of data[0, end) not yet hashed, finish the rest of
// data[0, size) and gives the hash. A Zstandard frame's content checksum is its low 32
// bits; the decoder hashes each block while its bytes are still in the cache.
struct xxh64_stream {
  uint64_t lanes[4];
  size_t hashed = 0;

  xxh64_stream();
  void advance(const unsigned char* data, size_t end);
  uint64_t finish(const unsigned char* data, size_t size);
};

// Decodes one or more concatenated zlib streams into exactly output_size bytes and checks
// the Adler-32 at the very end against the whole output. scratch holds at least
// zdebug_scratch_size bytes, 2-byte aligned. Returns 1 on success, else 0.
int inflate_zlib_buffer(const unsigned char* input, size_t input_size, uint16_t* scratch,
                        unsigned char* output, size_t output_size);

// Builds a two-level DEFLATE decoding table for count (at most 320) code lengths (each
// 0..15) into table, using scratch (at least 32 + count 16-bit words) for the sort. table
// holds inflate_table_entries entries. Returns 1, or 0 for an invalid or unsupported code.
constexpr size_t inflate_table_entries = 1024;
int build_inflate_table(const unsigned char* code_lengths, size_t count, uint16_t* scratch,
                        uint16_t* table);

// Expands a section in the older ".z" form ("ZLIB", 8-byte big-endian size, zlib data).
// Returns 0 only when the output cannot be allocated ("mmap" has been reported); otherwise
// 1, with *out_data null when the section has no "ZLIB" tag or does not decode.
int expand_zdebug_section(backtrace_state* state, const unsigned char* section, size_t size,
                          uint16_t* scratch, error_callback on_error, void* data,
                          unsigned char** out_data, size_t* out_size);

// Decodes one Zstandard frame of output_size bytes: single-segment, or with a window
// descriptor (the window is then the whole output, and the frame need not give its content
// size). A content checksum, when the frame has one, must match. scratch holds
// compressed_section_scratch_size bytes, 8-byte aligned. Returns 1 or 0.
int decompress_zstd_frame(const unsigned char* input, size_t input_size, unsigned char* scratch,
                          unsigned char* output, size_t output_size);

// Unpacks xz mini debug info (one block, one LZMA2 filter, check none/CRC-32/CRC-64; the
// check must match).
// Returns 1 with the image in *out_image (allocated from the backtrace allocator; null with
// size 0 when the index has no records), or 0 when the data is not acceptable.
int unpack_mini_debug_info(backtrace_state* state, const unsigned char* compressed, size_t size,
                           error_callback on_error, void* data, unsigned char** out_image,
                           size_t* out_size);

// Stand-alone forms that allocate and release their own scratch area.
// Expands a whole ".z" section; see expand_zdebug_section.
int expand_zdebug_buffer(backtrace_state* state, const unsigned char* section, size_t size,
                         error_callback on_error, void* data, unsigned char** out_data,
                         size_t* out_size);
// Decodes a Zstandard frame into output; 0 also when the scratch cannot be allocated.
int decompress_zstd_buffer(backtrace_state* state, const unsigned char* input, size_t input_size,
                           error_callback on_error, void* data, unsigned char* output,
                           size_t output_size);
// Same as unpack_mini_debug_info.
int unpack_xz_buffer(backtrace_state* state, const unsigned char* compressed, size_t size,
                     error_callback on_error, void* data, unsigned char** out_image,
                     size_t* out_size);

} // namespace backtrace
