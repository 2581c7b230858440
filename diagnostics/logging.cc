// Log lines of the diagnostics machinery: 2 spaces per depth level, write errors ignored.
#include "diagnostics/logging.h"

#include "libutil/check.h"

#include <cstdarg>
#include <cstdlib>

namespace diagnostics {

// Writes trace lines to a named stream that the logger owns through its output_file. Whole lines
// go through log_line, which adds indent and newline itself; a call line is pieced together by
// call_scope, from begin_call_log through the parameter methods to end_call_log, which ends the
// line. Without a logger, begin_call_log leaves m_logger null and the later steps return at once.
output_file::output_file(FILE* stream, bool owned, char* name, bool name_owned)
    : m_stream(stream), m_owned(owned), m_name(name), m_name_owned(name_owned) {
  KOB_CHECK(name);
  KOB_CHECK(!owned || stream);
}

output_file::~output_file() {
  if (m_owned) {
    KOB_CHECK(m_stream);
    std::fclose(m_stream);
  }
  // The name is released with free, so an owned one must come from malloc or a function such as
  // strdup.
  if (m_name_owned)
    std::free(m_name);
}

diagnostics_logger::diagnostics_logger(output_file* file) : m_file(file) {
  KOB_CHECK(file);
}

diagnostics_logger::~diagnostics_logger() {
  delete m_file;
}

void diagnostics_logger::log_indent() {
  for (int32_t i = 0; i < m_depth; ++i)
    std::fputs("  ", stream());
}

void diagnostics_logger::log_newline() {
  std::fputc('\n', stream());
}

void diagnostics_logger::log_line(const char* format, ...) {
  log_indent();
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stream(), format, ap);
  va_end(ap);
  log_newline();
}

// Adds neither indent nor newline, so that several calls can build one line.
void diagnostics_logger::log_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stream(), format, ap);
  va_end(ap);
}

void diagnostics_logger::log_result(const char* name, bool result) {
  log_line("%s <- %s", result ? "true" : "false", name);
}

void call_scope::begin_call_log(diagnostics_logger* logger, const char* name) {
  // Stored even when null, so a reused scope does not keep an earlier logger.
  m_logger = logger;
  if (!logger)
    return;
  logger->log_indent();
  logger->log_printf("%s (", name);
  m_first = true;
}

void call_scope::end_call_log() {
  if (!m_logger)
    return;
  m_logger->log_printf(")");
  m_logger->log_newline();
}

void call_scope::add_any_comma() {
  // The parameter methods test the logger first, so a null one here means a wrong caller.
  KOB_CHECK(m_logger);
  if (!m_first)
    m_logger->log_printf(", ");
  m_first = false;
}

void call_scope::log_string_param(const char* name, const char* value) {
  if (!m_logger)
    return;
  add_any_comma();
  // A null text prints as empty quotes, since passing null to %s is undefined.
  m_logger->log_printf("%s: \"%s\"", name, value ? value : "");
}

void call_scope::log_location_param(const char* name, location_t value) {
  if (!m_logger)
    return;
  add_any_comma();
  m_logger->log_printf("%s: %#lx", name, static_cast<unsigned long>(value));
}

void call_scope::log_pointer_param(const char* name, const void* value) {
  if (!m_logger)
    return;
  add_any_comma();
  m_logger->log_printf("%s: %p", name, value);
}

void call_scope::log_int_param(const char* name, int value) {
  if (!m_logger)
    return;
  add_any_comma();
  m_logger->log_printf("%s: %i", name, value);
}

void call_scope::log_count_param(const char* name, long value) {
  if (!m_logger)
    return;
  add_any_comma();
  m_logger->log_printf("%s: %ld", name, value);
}

void call_scope::log_option_kind_param(const char* name, diagnostic_kind kind) {
  if (!m_logger)
    return;
  add_any_comma();
  m_logger->log_printf("%s: %s", name, diagnostic_kind_name(kind));
}

} // namespace diagnostics
