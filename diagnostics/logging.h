// The trace of the diagnostics machinery itself, switched on by KOB_DIAGNOSTICS_LOG. Every
// entry point, reporting step, rejection and sink step writes an indented line; without a
// logger each step costs a null test.
#pragma once

#include "diagnostics/kinds.h"

#include <cstdint>
#include <cstdio>

namespace diagnostics {

// A stream with a name; closed on destruction when owned.
class output_file {
public:
  // A name is required; an owned file needs a stream.
  output_file(FILE* stream, bool owned, char* name, bool name_owned);
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file();

  FILE* get_open_file() const { return m_stream; }
  const char* get_filename() const { return m_name; }

private:
  FILE* m_stream;
  bool m_owned;
  char* m_name;
  bool m_name_owned;
};

class diagnostics_logger {
public:
  explicit diagnostics_logger(output_file* file); // takes the file over
  diagnostics_logger(const diagnostics_logger&) = delete;
  diagnostics_logger& operator=(const diagnostics_logger&) = delete;
  ~diagnostics_logger();

  void log_line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void log_indent();
  void log_newline();
  void log_printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void log_result(const char* name, bool result);
  void inc_depth() { ++m_depth; }
  void dec_depth() { --m_depth; }
  int32_t depth() const { return m_depth; }
  FILE* stream() const { return m_file->get_open_file(); }
  const char* name() const { return m_file->get_filename(); }

private:
  output_file* m_file;
  int32_t m_depth = 0;
};

// One call line: "NAME (" the parameters ")".
class call_scope {
public:
  void begin_call_log(diagnostics_logger* logger, const char* name);
  void end_call_log();
  void log_string_param(const char* name, const char* value);
  void log_location_param(const char* name, location_t value);
  void log_pointer_param(const char* name, const void* value);
  void log_int_param(const char* name, int value);
  void log_count_param(const char* name, long value);
  void log_option_kind_param(const char* name, diagnostic_kind kind);

private:
  void add_any_comma();
  diagnostics_logger* m_logger = nullptr;
  bool m_first = true;
};

// Raises a logger's depth for a scope and lowers it at the end; nothing without a logger.
class auto_inc_depth {
public:
  explicit auto_inc_depth(diagnostics_logger* logger) : m_logger(logger) {
    if (m_logger)
      m_logger->inc_depth();
  }
  ~auto_inc_depth() {
    if (m_logger)
      m_logger->dec_depth();
  }
  auto_inc_depth(const auto_inc_depth&) = delete;
  auto_inc_depth& operator=(const auto_inc_depth&) = delete;

private:
  diagnostics_logger* m_logger;
};

// A scope without parameters: its name on a line, one level deeper for its duration.
class log_scope {
public:
  log_scope(diagnostics_logger* logger, const char* name) : m_logger(logger) {
    if (m_logger) {
      m_logger->log_line("%s", name);
      m_logger->inc_depth();
    }
  }
  ~log_scope() {
    if (m_logger)
      m_logger->dec_depth();
  }
  log_scope(const log_scope&) = delete;
  log_scope& operator=(const log_scope&) = delete;

private:
  diagnostics_logger* m_logger;
};

} // namespace diagnostics
