// Terminal colours and hyperlink terminators of the diagnostics: whether colour is used,
// the SGR start sequence of each named colour (built-in defaults that KOB_COLORS can
// override), and which OSC 8 terminator hyperlinks use (KOB_URLS, TERM_URLS). The printer
// lives below the diagnostics core and needs these, so they live beside it.
#pragma once

#include "libpp/pretty-print/pretty_print.h"

#include <cstddef>

// Modes of -fdiagnostics-color= and -fdiagnostics-urls=.
enum diagnostic_color_mode : int {
  color_mode_never = 0,
  color_mode_always = 1,
  color_mode_auto = 2
};

// Makes the colour dictionary on first use, then decides colour for mode and applies
// KOB_COLORS. Returns the new show-colour flag.
bool colorize_init(int mode);
// "" when show_color is false, before colorize_init, or for an unknown name.
const char* color_start_code(bool show_color, const char* name, size_t name_length);
const char* color_start_code(bool show_color, const char* name);
// "\033[m\033[K" when show_color is true, else "".
const char* color_stop_code(bool show_color);
diagnostic_url_format determine_url_format(int mode);
// TERM set and not "dumb", and standard error is a terminal.
bool terminal_supports_color();
const char* default_charset_name();

namespace color_testing {
// Drops the process-wide dictionary so that a test starts from the defaults again.
void reset_dictionary();
} // namespace color_testing
