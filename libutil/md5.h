// MD5 message digests (RFC 1321) over a memory block or everything a standard-I/O stream
// yields. The preprocessor library digests files with it; the result is the RFC's 16 bytes
// in the RFC's order. The context layout is fixed so that callers can keep one on the stack
// and feed it data of any length and alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct md5_context {
  uint32_t A, B, C, D;
  uint32_t total[2]; // bytes seen so far: low word, then high word taking the carry
  uint32_t buflen;   // bytes waiting in buffer
  alignas(uint32_t) unsigned char buffer[128];
};

void md5_init_context(md5_context* ctx);
// Adds len bytes of any length and alignment.
void md5_process_bytes(const void* bytes, size_t len, md5_context* ctx);
// Adds whole 64-byte blocks; len must be a multiple of 64.
void md5_process_block(const void* bytes, size_t len, md5_context* ctx);
// Pads, processes the length and writes the digest into result.
void* md5_finish(md5_context* ctx, void* result);
// Writes A, B, C, D as little-endian bytes into result.
void* md5_read_digest(const md5_context* ctx, void* result);

void* md5_digest_buffer(const void* bytes, size_t len, void* result);
// Reads stream to its end; 0 on success, 1 when the stream reports a read error, in which
// case result is left untouched.
int md5_digest_stream(FILE* stream, void* result);
