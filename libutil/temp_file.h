// Temporary files. The drivers create every intermediate file through these functions: the
// temporary directory is picked once per process, and each call makes a new, empty file with
// a unique name there (created exclusively, then closed), whose name the caller hands to a
// child program and later removes.
#pragma once

// The temporary directory with a trailing '/'. Chosen on first use from TMPDIR, TMP, TEMP,
// "/tmp" and "/var/tmp" (the first that is set, accessible for reading, writing and searching,
// and a directory), else "."; kept for the life of the process. Not to be freed.
const char* choose_temp_dir();

// Creates a new empty file named directory + prefix + six chosen characters + suffix and
// returns its name (malloc_or_exit; the caller frees it). A null prefix means "cc", a null
// suffix the empty string. When the file cannot be created (or closed), the failure handler
// is called; without one, "Cannot create temporary file in DIR: REASON" is printed on
// standard error and the program aborts.
char* create_temporary_file(const char* prefix, const char* suffix);

// A program that reports its own fatal errors (the drivers) ends the run its way instead:
// the handler gets the directory (with its trailing '/') and the error number, and must not
// return. Null restores the default.
using temp_file_failure_handler = void (*)(const char* directory, int error_number);
void set_temp_file_failure_handler(temp_file_failure_handler handler);

// create_temporary_file with the prefix "cc".
char* new_temp_file(const char* suffix);
