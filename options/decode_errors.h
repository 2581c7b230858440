// Decode errors and option texts for other programs: the messages for the error bits that
// decoding records, the reader of the quoted option lists the driver exports to its
// children, the "-Xassembler" converter, the one-line record of a compilation's options,
// and two file-name helpers.
//
// Messages go through the global diagnostics context like every other message, so option
// names get the locale's quotes and their documentation links.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libutil/containers/vec.h"
#include "libutil/obstack.h"
#include "options/decode.h"

using location_t = uint64_t;

// Reports the first of the reportable error bits (wrong-language and negative errors are
// reported by option handling); false when none of them is set.
bool report_decode_errors(location_t location, size_t option_index, const char* original_text,
                          const char* argument, int errors, unsigned language_mask);

// Joins the candidates by blanks into *out_text (a new heap text the caller frees) and
// returns the candidate closest to argument, or null. The list must not be empty.
const char* candidates_list_and_hint(const char* argument, char** out_text,
                                     const auto_vec<const char*>& candidates);

// Splits a quoted option list ('opt' 'o'\''pt' ...) into elements appended as pointers to
// the object growing in pointer_obstack, then a null; *out_count is the pointers before the
// null. A list that ends inside a quote is fatal.
void parse_collect_options(const char* text, obstack* pointer_obstack, int* out_count);

// Appends " '-Xassembler' 'OPTION'" to the growing object of chars for every option of a
// quoted option list.
void prepend_assembler_options(const char* text, obstack* chars);

// The options worth recording in the output, joined by blanks; a new heap text.
char* command_line_record_string(const decoded_option* records, size_t count);

// The version text compiled into this build.
extern const char* const kob_version_string;

// LANGUAGE, the version text and the record string; a new heap text.
char* producer_text(const char* language, const decoded_option* records, size_t count);

// The length of the last path component up to its last '.', and its start through *start.
size_t file_base_and_stem_length(const char* path, const char** start);

// Cuts name at a period followed by one to three characters at its end.
void strip_short_suffix(char* name, size_t length);
