// Command lines and exported option lists from outside: decoding any argument vector under
// any language mask, reporting its errors, recording it, and reading it back as a quoted
// option list must never crash or read past the vector.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/context.h"
#include "diagnostics/sink.h"
#include "libpp/pretty-print/pretty_print.h"
#include "options/decode.h"
#include "options/decode_errors.h"

namespace {

// The messages go through the diagnostics context as in the programs, into /dev/null.
void quiet_diagnostics_once() {
  static bool done = false;
  if (done)
    return;
  done = true;
  diagnostics::global_context->initialize(static_cast<int>(option_count));
  static FILE* null = fopen("/dev/null", "w");
  if (null)
    diagnostics::global_context->get_sink(0).get_printer()->m_buffer->m_stream = null;
}

// Whether the quoted list ends inside a quote, which the reader reports as fatal (the
// process ends): such inputs stop short of the reader.
bool ends_inside_quote(const std::string& text) {
  bool inside = false;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\'')
      continue;
    if (inside && text.compare(i, 4, "'\\''") == 0) {
      i += 3;
      continue;
    }
    inside = !inside;
  }
  return inside;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  quiet_diagnostics_once();
  // The first byte picks the language mask: one language bit and some class bits.
  unsigned mask = (1u << (data[0] & 15)) | (static_cast<unsigned>(data[0] >> 4) << 19);
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  // One element per line, after the program name.
  std::vector<std::string> elements = {"prog"};
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    elements.push_back(std::string(text, start, end - start).c_str());
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& e : elements)
    argv.push_back(e.c_str());

  decoded_option* records;
  size_t count;
  decode_command_line(argv.size(), argv.data(), mask, &records, &count);
  for (size_t i = 0; i < count; i++) {
    const decoded_option& r = records[i];
    if (r.canonical_count > 4 || !r.original_text)
      std::abort();
    if (r.option_index < option_count)
      report_decode_errors(0, r.option_index, r.original_text, r.argument, r.error_bits, mask);
  }
  free(command_line_record_string(records, count));
  free(records);

  obstack pointers;
  _obstack_begin(&pointers, 0, 0, malloc, free);
  // The reader sees the text as a C string: up to its first NUL.
  if (std::string list = text.c_str(); !ends_inside_quote(list)) {
    int n = 0;
    parse_collect_options(list.c_str(), &pointers, &n);
  }
  obstack_free(&pointers, nullptr);
  // The decoder's texts live until the process ends; start each input afresh.
  obstack_free(&option_obstack, nullptr);
  return 0;
}
