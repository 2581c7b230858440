// The option decoder's reporter over the global diagnostics context. The texts arrive fully
// formatted, so they are passed as "%s" arguments and never read as formats.
#include "diagnostics/option_reporter.h"

#include "diagnostics/diagnostic.h"
#include "options/decode_errors.h"

namespace diagnostics {

namespace {

class context_decode_error_reporter : public options::decode_error_reporter {
public:
  void error(location_t location, const char* text) override { error_at(location, "%s", text); }
  void note(location_t location, const char* text) override { inform(location, "%s", text); }
  [[noreturn]] void fatal(location_t location, const char* text) override {
    fatal_error(location, "%s", text);
  }
  void begin_group() override { global_context->begin_group(); }
  void end_group() override { global_context->end_group(); }
};

} // namespace

void install_decode_error_reporter() {
  static context_decode_error_reporter reporter;
  options::set_decode_error_reporter(&reporter);
}

} // namespace diagnostics
