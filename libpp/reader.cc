// The reader's option access and the report entries the character-set layer uses. The
// entries only forward to the client's hook: the preprocessor library never prints.
#include "libpp/reader.h"

#include <cerrno>

#include "libutil/memory.h"

cpp_option_set* cpp_get_options(cpp_reader* reader) {
  return &reader->options;
}

static bool report_through_hook(cpp_reader* reader, int32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool reported = reader->on_diagnostic != nullptr &&
                  reader->on_diagnostic(reader, level, reason_none, format, &args);
  va_end(args);
  return reported;
}

bool cpp_report(cpp_reader* reader, int32_t level, const char* format, ...) {
  if (reader->on_diagnostic == nullptr)
    return false;
  va_list args;
  va_start(args, format);
  bool reported = reader->on_diagnostic(reader, level, reason_none, format, &args);
  va_end(args);
  return reported;
}

bool cpp_report_errno(cpp_reader* reader, int32_t level, const char* name) {
  // Take the error text first: the hook may call anything that changes errno.
  const char* text = describe_errno(errno);
  return report_through_hook(reader, level, "%s: %s", name, text);
}
