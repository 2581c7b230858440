// Decode errors and option texts for other programs: the messages for the error bits that
// decoding records, the reader of the quoted option lists the driver exports to its
// children, the "-Xassembler" converter, the one-line record of a compilation's options,
// and two file-name helpers.
//
// Messages go through options::decode_error_reporter, a small interface owned here so that
// this layer does not depend on the diagnostics core; the core registers its own
// implementation at start-up. The default writes "PROG: error: TEXT" lines to stderr.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libutil/containers/vec.h"
#include "libutil/obstack.h"
#include "options/decode.h"

using location_t = uint64_t;

namespace options {

// Receives fully formatted message texts (quotes already applied).
class decode_error_reporter {
public:
  virtual ~decode_error_reporter() = default;
  virtual void error(location_t location, const char* text) = 0;
  virtual void note(location_t location, const char* text) = 0;
  // Ends the process; never returns.
  [[noreturn]] virtual void fatal(location_t location, const char* text) = 0;
  // An error and its notes are emitted together between these.
  virtual void begin_group() {}
  virtual void end_group() {}
};

// The reporter messages go to; null restores the default stderr reporter.
void set_decode_error_reporter(decode_error_reporter* reporter);
decode_error_reporter* get_decode_error_reporter();
// The program name the default reporter prints.
void set_decode_error_program_name(const char* name);

// The open and close quote used for %qs and %<...%>.
void set_option_message_quotes(const char* open, const char* close);

} // namespace options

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

namespace options {
// The quotes set_option_message_quotes chose, for option-layer messages formatted elsewhere.
const char* option_message_open_quote();
const char* option_message_close_quote();
} // namespace options
