// Outside text through the printer: a KOB_COLORS value, bytes shown inside quotes, an
// identifier from a source file, and text wrapped behind a prefix. The first byte picks the
// path. Nothing may crash; colour sequences built from KOB_COLORS hold only SGR parameters;
// escaped text holds no control byte but the newlines of wrapping; a converted identifier
// that was not valid UTF-8 is plain printable ASCII.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libpp/pretty-print/color.h"
#include "libpp/pretty-print/intl.h"
#include "libpp/pretty-print/pretty_print.h"

namespace {

const char* const names[] = {"error", "warning", "note", "quote", "path", "highlight-b"};

void check_colors(const std::string& value) {
  color_testing::reset_dictionary();
  setenv("KOB_COLORS", value.c_str(), 1);
  colorize_init(1);
  for (const char* name : names) {
    std::string seq = color_start_code(true, name);
    if (seq.size() < 6 || seq.compare(0, 2, "\033[") != 0 ||
        seq.compare(seq.size() - 4, 4, "m\033[K") != 0)
      abort();
    for (size_t i = 2; i + 4 < seq.size(); ++i)
      if (seq[i] != ';' && (seq[i] < '0' || seq[i] > '9'))
        abort();
  }
}

void check_escaped(const char* data, size_t size, int width) {
  pretty_printer pp(width);
  pp_append_escaped(&pp, data, static_cast<ptrdiff_t>(size));
  for (const char* p = pp_get_formatted_text(&pp); *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if ((c < 0x20 && c != '\n') || c == 0x7f)
      abort();
  }
}

void check_identifier(const std::string& id) {
  const char* out = convert_identifier_to_locale(id.c_str());
  if (out == id.c_str())
    return;
  for (const char* p = out; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || static_cast<unsigned char>(*p) > 0x7e)
      abort();
  identifier_free_hook(const_cast<char*>(out));
}

void check_wrap(const char* data, size_t size, int width, diagnostic_prefixing_rule rule) {
  pretty_printer pp(width);
  pp.prefix_rule = rule;
  pp_replace_prefix(&pp, strdup("prefix: "));
  pp_write_range(&pp, data, data + size);
  pp_append_string(&pp, "");
  (void)pp_get_formatted_text(&pp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2)
    return 0;
  const char* data = reinterpret_cast<const char*>(bytes + 2);
  size_t n = size - 2;
  std::string text(data, strnlen(data, n));
  int width = bytes[1] % 100;
  switch (bytes[0] % 4) {
  case 0:
    check_colors(text);
    break;
  case 1:
    check_escaped(data, n, width);
    break;
  case 2:
    check_identifier(text);
    break;
  default:
    check_wrap(data, n, width, static_cast<diagnostic_prefixing_rule>(bytes[1] % 3));
    break;
  }
  return 0;
}
