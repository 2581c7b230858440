// Argument vectors and response files. An argument vector is a null-ended array of heap
// strings (array and strings are separate malloc_or_exit blocks); its count travels beside
// it as an int. Texts are split with shell-like quoting, vectors are written in a form the
// splitter reads back, and "@file" arguments on a command line are replaced by the
// arguments the file holds, recursively.
#pragma once

#include <cstdio>

// The arguments of text (blanks separate them; single quotes, double quotes and backslashes
// quote). Null for a null text; an empty or all-blank text gives a vector of the terminator
// alone.
char** split_into_argv(const char* text);

// Writes each argument on a line of its own (nothing for a null vector), quoted so that
// split_into_argv gives the same vector back. Returns 0 on success, 1 when the stream is
// null or a write fails.
int write_argv_to_file(const char* const* argv, FILE* stream);

// Entries before the terminator; 0 for null.
int count_argv(const char* const* argv);
// A deep copy; null for null.
char** dup_argv(const char* const* argv);
// Frees every string, then the array; null is ignored.
void free_argv(char** argv);

// Replaces every argument after argv[0] that begins with '@' by the arguments of the file it
// names, recursively. An argument naming a file that does not exist or cannot be read stays.
// When anything changed, *argv_pointer and *argc_pointer name a new vector (free it with
// free_argv); the caller's own vector and strings are left untouched. Ends the process with
// status 1 and a message naming argv[0] when an '@' argument names a directory or after 2000
// '@' arguments (a file that names itself).
void expand_response_files(int* argc_pointer, char*** argv_pointer);
