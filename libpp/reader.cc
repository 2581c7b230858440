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

static bool report_with_reason(cpp_reader* reader, int32_t level, int32_t reason,
                               const char* format, va_list* args) {
  return reader->on_diagnostic != nullptr &&
         reader->on_diagnostic(reader, level, reason, format, args);
}

bool cpp_report_warning(cpp_reader* reader, int32_t reason, const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool reported = report_with_reason(reader, level_warning, reason, format, &args);
  va_end(args);
  return reported;
}

bool cpp_report_pedwarning(cpp_reader* reader, int32_t reason, const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool reported = report_with_reason(reader, level_pedwarn, reason, format, &args);
  va_end(args);
  return reported;
}

bool cpp_report_at(cpp_reader* reader, int32_t level, const ranged_location* where,
                   const char* format, ...) {
  const ranged_location* saved = reader->report_location;
  reader->report_location = where;
  va_list args;
  va_start(args, format);
  bool reported = report_with_reason(reader, level, reason_none, format, &args);
  va_end(args);
  reader->report_location = saved;
  return reported;
}

location_t cpp_current_diagnostic_location(cpp_reader* reader) {
  return reader->diagnostic_location;
}

static bool report_nothing(cpp_reader*, int32_t, int32_t, const char*, va_list*) {
  return false;
}

diagnostic_suppressor::diagnostic_suppressor(cpp_reader* reader)
    : reader_(reader), saved_(reader->on_diagnostic) {
  reader->on_diagnostic = report_nothing;
}

diagnostic_suppressor::~diagnostic_suppressor() {
  reader_->on_diagnostic = saved_;
}

bool cpp_report_errno(cpp_reader* reader, int32_t level, const char* name) {
  // Take the error text first: the hook may call anything that changes errno.
  const char* text = describe_errno(errno);
  return report_through_hook(reader, level, "%s: %s", name, text);
}
