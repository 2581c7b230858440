// Braced switch tests and switch substitution: %{S:X} interprets X when -S was given, %{S}
// passes -S on, %{S*:X%*} passes on the variable part of every switch starting with S, and
// alternatives, negations, suffix and language tests and spec-function results combine such
// tests. Also: when a switch counts as given (a later -O or a later opposite "no-" form
// cancels it), how text is quoted to be safe inside a spec, and the COLLECT_KOB_OPTIONS text
// every child receives.
#pragma once

#include <cstdint>

namespace driver {

// Live-condition bits of a switch_entry.
constexpr uint32_t switch_live = 1;
constexpr uint32_t switch_false = 2;              // cancelled by a later switch
constexpr uint32_t switch_ignore = 4;             // removed by %<
constexpr uint32_t switch_ignore_permanently = 8; // removed by a driver self spec
constexpr uint32_t switch_keep_for_driver = 16;   // removed by %>, still exported

// TEXT points just after "{". Returns the position after the closing "}", or null when an
// interpreted body failed.
const char* expand_braced_spec(const char* text);

// Whether switch INDEX counts as given. PREFIX_LENGTH is the length of the matched prefix of
// a starred test, or -1 for an exact test. The answer is cached in the live condition.
bool switch_is_live(int index, int prefix_length);

// Writes switch INDEX into the command line (without its name when OMIT_NAME).
void emit_switch(int index, bool omit_name);

// The quoting functions take ownership of TEXT (a malloc block): they return it when nothing
// needs quoting, else a new block, freeing TEXT.
bool is_spec_special_char(int c);
char* quote_spec_text(char* text);     // backslash before blanks, tabs, newlines, | % and \ .
char* quote_spec_argument(char* text); // as quote_spec_text; the empty text becomes %"
char* quote_blanks(char* text);        // backslash before blanks and tabs only

// Puts COLLECT_KOB_OPTIONS (every exported switch, each word quoted) into the environment.
void export_collect_options();

} // namespace driver
