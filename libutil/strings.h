// Small string and file-name services: concatenation of null-ended string lists, the last
// component of a path, file-name comparison and canonical equality, real paths, the working
// directory, the relative prefix that lets an installed tree be moved, standard-I/O streams
// without locking, a descriptor validity test and the stack-size raise. The drivers use them
// to find their installation relative to their own program file and at start-up.
#pragma once

#include <cstddef>
#include <cstdio>

// Concatenation. Every list ends with a null argument; a null first argument is an empty
// list. The allocating forms use malloc_or_exit, so they never return null.
char* concat_strings(const char* first, ...) __attribute__((sentinel));
size_t concat_length(const char* first, ...) __attribute__((sentinel));
// Copies the strings into destination (which must be large enough) with a terminating NUL.
char* concat_copy(char* destination, const char* first, ...) __attribute__((sentinel));
// The caller-provided buffer that concat_into_buffer fills.
extern char* concat_buffer;
char* concat_into_buffer(const char* first, ...) __attribute__((sentinel));
// A new concatenation; old (or null) is freed afterwards, so it may be one of the strings.
char* concat_replacing(char* old, const char* first, ...) __attribute__((sentinel));

// Pointer just after the last '/', or the path itself without one ("dir/" gives "").
const char* path_basename(const char* path);
char* path_basename(char* path);
// The same after skipping a leading drive letter and ':', with '/' or '\' as separators.
const char* path_basename_any_separator(const char* path);

// File names compare byte for byte on this host.
int filename_compare(const char* a, const char* b);
int filename_ncompare(const char* a, const char* b, size_t n);

// realpath of the path, or a copy of the path as given when it cannot be resolved. The copy
// comes from the C library's strdup: null when memory is exhausted. The caller frees it.
char* resolve_real_path(const char* path);
// Non-zero when both names resolve to the same text.
int canonical_filename_equal(const char* a, const char* b);

// The current directory: PWD's own spelling when it names the same directory as ".", else
// getcwd's. The answer, or the failure (null with errno set), is kept for later calls.
const char* get_working_directory();

// A path-component list: heap strings each holding one component and the run of '/' that
// follows it, ended by a null entry. Null for an empty name or exhausted memory.
char** split_path_components(const char* name, int* count);
void free_path_components(char** components);

// target_prefix rewritten relative to the directory the program really lives in, when the
// installation has moved away from binary_prefix; null when no rewriting applies (any null
// argument, the program directory equal to binary_prefix, no shared leading component) or
// memory runs out. A program name without '/' is looked up along PATH. The result is a
// malloc block the caller frees. relative_prefix resolves symbolic links in the program
// path; relative_prefix_keep_links does not.
char* relative_prefix(const char* program_name, const char* binary_prefix,
                      const char* target_prefix);
char* relative_prefix_keep_links(const char* program_name, const char* binary_prefix,
                                 const char* target_prefix);

// Streams that the caller promises to use from one thread only: locking is bypassed.
FILE* fopen_nolock(const char* path, const char* mode);
FILE* fdopen_nolock(int descriptor, const char* mode);
FILE* freopen_nolock(const char* path, const char* mode, FILE* stream);
void stream_disable_locking(FILE* stream);
void disable_std_stream_locking();

// Non-zero when the descriptor is open.
int fd_is_valid(int descriptor);

// Raises the soft stack limit to size, never above the hard limit. Returns the C library's
// result: 0 when nothing needed changing, -1 when the limit could not be read or set.
int raise_stack_limit(size_t size);
