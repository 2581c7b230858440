// libzip reached at run time: ZIP archives open the library on first use, so a program
// that reads no archive does not pay at start for mapping it, libbz2 and libz. Types,
// constants and declarations still come from libzip's own header.
#pragma once

#include "golib/internal/dynlib/dynlib.h"

#include <zip.h>

namespace golib::zip {

#define GOLIB_LIBZIP_FUNCTIONS(X)                                                                  \
  X(zip_close)                                                                                     \
  X(zip_discard)                                                                                   \
  X(zip_error_code_zip)                                                                            \
  X(zip_error_fini)                                                                                \
  X(zip_error_init)                                                                                \
  X(zip_error_init_with_code)                                                                      \
  X(zip_error_strerror)                                                                            \
  X(zip_fclose)                                                                                    \
  X(zip_file_add)                                                                                  \
  X(zip_file_extra_field_get_by_id)                                                                \
  X(zip_file_extra_field_set)                                                                      \
  X(zip_file_get_comment)                                                                          \
  X(zip_file_get_error)                                                                            \
  X(zip_file_get_external_attributes)                                                              \
  X(zip_file_set_comment)                                                                          \
  X(zip_file_set_dostime)                                                                          \
  X(zip_file_set_external_attributes)                                                              \
  X(zip_fopen_index)                                                                               \
  X(zip_fread)                                                                                     \
  X(zip_get_archive_comment)                                                                       \
  X(zip_get_error)                                                                                 \
  X(zip_get_num_entries)                                                                           \
  X(zip_open)                                                                                      \
  X(zip_open_from_source)                                                                          \
  X(zip_set_archive_comment)                                                                       \
  X(zip_set_file_compression)                                                                      \
  X(zip_source_buffer)                                                                             \
  X(zip_source_buffer_create)                                                                      \
  X(zip_source_close)                                                                              \
  X(zip_source_free)                                                                               \
  X(zip_source_keep)                                                                               \
  X(zip_source_open)                                                                               \
  X(zip_source_read)                                                                               \
  X(zip_source_stat)                                                                               \
  X(zip_stat_index)                                                                                \
  X(zip_stat_init)

// The libzip functions the archive code calls, looked up once in GOLIB_LIBZIP_SONAME.
struct LibZip {
  GOLIB_LIBZIP_FUNCTIONS(GOLIB_DYNLIB_FIELD)
};

// The table, loading the library on the first call (once per process, safe from any
// thread). A missing libzip stops the program with "fatal error: archive/zip: libzip not
// available: <reason>", as failing to start with it linked would have.
const LibZip& libzip();

} // namespace golib::zip
