// Output specs come from the command line: any text must split into a scheme and pairs, or
// be refused with exactly one message, and decoding the pairs in any scheme must report
// each refusal once. Sinks are not made (a file key would create files).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/context.h"
#include "diagnostics/output_spec.h"
#include "libpp/pretty-print/format.h"

using namespace diagnostics;
using namespace diagnostics::output_spec;

namespace {

class counting_context : public spec_context {
public:
  explicit counting_context(const char* spec)
      : spec_context("-fdiagnostics-add-output=", spec, nullptr, nullptr) {}
  void report_error_va(const char* gmsgid, va_list* ap) override {
    pretty_printer pp(0);
    format_arguments args = {gmsgid, ap, 0, nullptr, nullptr};
    pp_format(&pp, &args);
    pp_output_formatted_text(&pp);
    if (!*pp_get_formatted_text(&pp))
      abort();
    ++errors;
  }
  char* base_file_name() const override { return nullptr; }
  int errors = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(std::strlen(text.c_str()));

  counting_context ctx(text.c_str());
  parsed_spec parsed;
  const bool split = split_spec(ctx, parsed);
  if (split != (ctx.errors == 0) || ctx.errors > 1)
    abort();
  if (!split)
    return 0;
  if (parsed.scheme_name != text.substr(0, text.find(':')))
    abort();
  for (const auto& kv : parsed.pairs)
    if (kv.first.empty() || kv.first.find('=') != std::string::npos ||
        kv.second.find(',') != std::string::npos)
      abort();

  // A context of this input's own: the text scheme reads its reference printer.
  context dc;
  dc.initialize(1);
  for (auto& handler : make_scheme_handlers(dc)) {
    for (const auto& kv : parsed.pairs) {
      const int before = ctx.errors;
      const bool ok = handle_kv(ctx, kv.first, kv.second, *handler);
      if (ok != (ctx.errors == before) || ctx.errors > before + 1)
        abort();
    }
  }
  dc.finish();
  return 0;
}
