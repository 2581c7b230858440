// help-tool: the help listings of a compiler proper, for the lit suite in tests/driver. The
// driver passes --help=CLASSES on to the compiler proper, which prints the listing; this
// stand-in prints it with the option layer's printers for the C language, honours -quiet
// (no state column) as the real one does, reports the --help= warnings through the
// diagnostics context under its own program name, and writes an empty file for -o so that
// the driver's next step finds its input.
#include <cstdio>
#include <cstring>
#include <vector>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/intl.h"
#include "options/common_handler.h"
#include "options/decode.h"
#include "options/help.h"
#include "options/option_table.h"

int main(int argc, char** argv) {
  const char* slash = std::strrchr(argv[0], '/');
  driver_program_name = slash ? slash + 1 : argv[0];
  init_locale_and_quotes();
  diagnostics::global_context->initialize(static_cast<int>(option_count));
  option_obstack_init();
  static option_values values;
  static option_values explicit_set;
  init_options_struct(&values, &explicit_set);
  constexpr unsigned language_c = 1u << 4;

  std::vector<const char*> requests;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "-quiet")) {
      values.opt_quiet = 1;
    } else if (!std::strncmp(argv[i], "--help=", 7)) {
      requests.push_back(argv[i] + 7);
    } else if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
      if (FILE* out = std::fopen(argv[++i], "w"))
        std::fclose(out);
    }
  }
  help_state state;
  for (const char* request : requests)
    print_help(state, &values, language_c, request);
  const int status = errors_seen() ? 1 : 0;
  diagnostics::global_context->finish();
  return status;
}
