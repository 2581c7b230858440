// Reading source files for the preprocessor library and for the source-line cache of the
// diagnostics: a file is read whole and converted to UTF-8 from its input character set.
// This is the first piece of the library's file layer: reading without a reader.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

// A converted file. The caller owns `to_free` and frees it with free(); `data` may start
// after it (past a UTF-8 byte-order mark) and is followed by a line terminator and zero
// bytes (see convert_input_to_utf8). All fields are null and 0 when nothing could be read.
struct converted_source {
  char* to_free;
  char* data;
  size_t length;
};

// Opens the file at `path`, reads it whole, converts it from `input_charset` to UTF-8 and
// closes it. Any failure (the file cannot be opened or read, is a directory or a block
// device, or does not convert) gives the all-zero record.
converted_source read_converted_source(const char* path, const char* input_charset);

// Reads the open file whole into a new block (capacity at least 16 bytes more than the
// length); false on a read error, with errno set and nothing to free. A regular file is
// read up to the size it had when `st` was taken.
bool read_whole_file(int fd, const struct stat& st, uint8_t** out_block, size_t* out_capacity,
                     size_t* out_length);
