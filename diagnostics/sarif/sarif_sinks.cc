// The SARIF sinks: a stream sink and a file sink that write the whole log when the context
// finishes, and a socket sink that sends every finished result at once as a JSON-RPC
// notification. Also the entry points that make them.
#include "diagnostics/sarif/sarif.h"

#include "diagnostics/diagnostic.h"
#include "libutil/check.h"
#include "libutil/dump.h"
#include "libutil/memory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace diagnostics {

const char* get_dump_string_for_sarif_version(sarif_version version) {
  switch (version) {
  case sarif_version::v2_1_0:
    return "v2_1_0";
  case sarif_version::v2_2_prerelease_2024_08_08:
    return "v2_2_prerelease_2024_08_08";
  }
  internal_check_failed(__FILE__, __LINE__, "get_dump_string_for_sarif_version");
}

void sarif_generation_options::dump(FILE* stream, int indent) const {
  dump_indent(stream, static_cast<unsigned>(indent));
  std::fprintf(stream, "m_version: %s\n", get_dump_string_for_sarif_version(m_version));
  dump_bool_field(stream, static_cast<unsigned>(indent), "m_state_graph", m_state_graph);
}

void sarif_serialization_format_json::write_to_file(FILE* stream, const json::value& top) {
  top.dump(stream, m_formatted);
  std::fputc('\n', stream);
}

void sarif_serialization_format_json::dump(FILE* stream, int indent) const {
  dump_indent(stream, static_cast<unsigned>(indent));
  std::fputs("json\n", stream);
  dump_bool_field(stream, static_cast<unsigned>(indent), "m_formatted", m_formatted);
}

// ---- sarif_sink ----

sarif_sink::sarif_sink(context& ctx, line_table_record* table,
                       std::unique_ptr<sarif_serialization_format> format,
                       const sarif_generation_options& options)
    : sink(ctx), m_builder(ctx, m_printer, table, std::move(format), options) {}

sarif_sink::~sarif_sink() {
  if (m_builder.has_pending_result())
    internal_check_failed(__FILE__, __LINE__, "~sarif_sink");
}

void sarif_sink::dump(FILE* stream, int indent) const {
  sink::dump(stream, indent);
  m_builder.dump(stream, indent);
}

std::unique_ptr<per_sink_buffer> sarif_sink::make_buffer() {
  return std::make_unique<sarif_sink_buffer>(m_builder);
}

void sarif_sink::set_buffer(per_sink_buffer* buffer) {
  m_buffer = static_cast<sarif_sink_buffer*>(buffer);
}

void sarif_sink::on_report_diagnostic(const diagnostic_info& info, diagnostic_kind issued_kind) {
  log_scope scope(m_context.m_logger, "diagnostics::sarif_sink::on_report_diagnostic");
  m_builder.on_report_diagnostic(info, issued_kind, m_buffer);
}

void sarif_sink::refresh_printer() {
  delete m_printer;
  m_printer = m_context.m_reference_printer->clone();
  // SARIF messages carry neither colour codes nor terminal hyperlinks; links are written
  // in Markdown form by the token printer.
  m_printer->m_show_color = false;
  m_printer->m_url_format = url_format_none;
  m_printer->m_token_printer = &m_builder.m_token_printer;
  m_builder.m_printer = m_printer;
}

sarif_stream_sink::~sarif_stream_sink() {
  m_builder.flush_to_file(m_stream);
}

sarif_file_sink::sarif_file_sink(context& ctx, line_table_record* table,
                                 std::unique_ptr<sarif_serialization_format> format,
                                 const sarif_generation_options& options,
                                 std::unique_ptr<output_file> file)
    : sarif_sink(ctx, table, std::move(format), options), m_output_file(std::move(file)) {
  if (!m_output_file || !m_output_file->get_open_file() || !m_output_file->get_filename())
    internal_check_failed(__FILE__, __LINE__, "sarif_file_sink");
}

sarif_file_sink::~sarif_file_sink() {
  m_builder.flush_to_file(m_output_file->get_open_file());
  m_output_file.reset();
}

void sarif_file_sink::print_kind_name(FILE* stream) const {
  std::fprintf(stream, "sarif_file_sink: %s", m_output_file->get_filename());
}

sarif_socket_sink::~sarif_socket_sink() {
  if (m_fd != -1)
    close(m_fd);
}

void sarif_socket_sink::print_kind_name(FILE* stream) const {
  std::fprintf(stream, "sarif_socket_sink: fd=%i", m_fd);
}

void sarif_socket_sink::notify_group_end() {
  std::unique_ptr<sarif_result> result = m_builder.take_pending_result();
  if (!result)
    return;
  json::object notification;
  notification.set_string("jsonrpc", "2.0");
  notification.set_string("method", "OnSarifResult");
  auto params = std::make_unique<json::object>();
  params->set("result", std::move(result));
  notification.set("params", std::move(params));
  send_rpc_notification(notification);
}

void sarif_socket_sink::send_rpc_notification(const json::object& notification) {
  log_scope scope(m_context.m_logger, "sarif_socket_sink::send_rpc_notification");
  pretty_printer pp;
  notification.print(&pp, false);
  const char* body = pp_get_formatted_text(&pp);
  size_t length = std::strlen(body);
  char header[64];
  int header_length =
      std::snprintf(header, sizeof header, "Content-Length: %li\n\n", static_cast<long>(length));
  std::string message(header, static_cast<size_t>(header_length));
  message.append(body, length);
  // The protocol has no acknowledgement: a short or failed write is not retried.
  ssize_t written = write(m_fd, message.data(), message.size());
  (void)written;
}

// ---- Entry points ----

sink* init_sarif_sink(context& ctx, std::unique_ptr<sarif_sink> s) {
  if (!s)
    internal_check_failed(__FILE__, __LINE__, "init_sarif_sink");
  s->refresh_printer();
  sink* raw = s.release();
  ctx.set_sink(raw);
  return raw;
}

sink* init_sarif_stream(context& ctx, line_table_record* table, bool formatted, FILE* stream) {
  if (!table)
    internal_check_failed(__FILE__, __LINE__, "init_sarif_stream");
  return init_sarif_sink(ctx, std::make_unique<sarif_stream_sink>(
                                  ctx, table,
                                  std::make_unique<sarif_serialization_format_json>(formatted),
                                  sarif_generation_options{}, stream));
}

sink* make_sarif_stderr_sink(context& ctx, line_table_record* table, bool formatted) {
  if (!table)
    internal_check_failed(__FILE__, __LINE__, "init_sarif_stderr");
  return init_sarif_stream(ctx, table, formatted, stderr);
}

sink* make_sarif_file_sink_for_base(context& ctx, line_table_record* table, bool formatted,
                                    const char* base_file_name) {
  if (!table)
    internal_check_failed(__FILE__, __LINE__, "init_sarif_file");
  std::unique_ptr<output_file> file = try_to_open(ctx, table, base_file_name, ".sarif", false);
  if (!file)
    return nullptr;
  return init_sarif_sink(ctx, std::make_unique<sarif_file_sink>(
                                  ctx, table,
                                  std::make_unique<sarif_serialization_format_json>(formatted),
                                  sarif_generation_options{}, std::move(file)));
}

std::unique_ptr<output_file> try_to_open(context& ctx, line_table_record* table,
                                         const char* base_file_name, const char* suffix,
                                         bool binary) {
  if (!suffix || suffix[0] != '.')
    internal_check_failed(__FILE__, __LINE__, "try_to_open");
  ranged_location nowhere;
  ranged_location_init(&nowhere, table, UNKNOWN_LOCATION);
  if (!base_file_name) {
    ctx.report_in_nested_group(kind_error, &nowhere, nullptr, 0,
                               "unable to determine filename for SARIF output");
    ranged_location_release(&nowhere);
    return nullptr;
  }
  std::string name = std::string(base_file_name) + suffix;
  FILE* stream = std::fopen(name.c_str(), binary ? "wb" : "w");
  if (!stream) {
    ctx.report_in_nested_group(kind_error, &nowhere, nullptr, 0,
                               "unable to open %qs for diagnostic output: %m", name.c_str());
    ranged_location_release(&nowhere);
    return nullptr;
  }
  ranged_location_release(&nowhere);
  return std::make_unique<output_file>(stream, true, strdup_or_exit(name.c_str()), true);
}

std::unique_ptr<output_file> open_sarif_output_file(context& ctx, line_table_record* table,
                                                    const char* base_file_name,
                                                    sarif_serialization_kind kind) {
  if (kind != sarif_serialization_kind::json)
    internal_check_failed(__FILE__, __LINE__, "open_sarif_output_file");
  return try_to_open(ctx, table, base_file_name, ".sarif", false);
}

std::unique_ptr<sink> make_sarif_file_sink(context& ctx, line_table_record* table,
                                           std::unique_ptr<sarif_serialization_format> format,
                                           const sarif_generation_options& options,
                                           std::unique_ptr<output_file> file) {
  auto s =
      std::make_unique<sarif_file_sink>(ctx, table, std::move(format), options, std::move(file));
  s->refresh_printer();
  return s;
}

void maybe_open_sarif_sink_for_socket(context& ctx) {
  if (!line_table)
    internal_check_failed(__FILE__, __LINE__, "maybe_open_sarif_sink_for_socket");
  const char* path = std::getenv("EXPERIMENTAL_SARIF_SOCKET");
  if (!path)
    return;
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd == -1)
    fatal_error(UNKNOWN_LOCATION, "unable to create socket: %m");
  sockaddr_un addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // At most 107 bytes keep the path NUL-terminated in the 108-byte field.
  std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == -1) {
    int saved = errno;
    close(fd);
    errno = saved;
    fatal_error(UNKNOWN_LOCATION, "unable to connect to %qs: %m", path);
  }
  auto s = std::make_unique<sarif_socket_sink>(
      ctx, line_table, std::make_unique<sarif_serialization_format_json>(true),
      sarif_generation_options{}, fd);
  s->refresh_printer();
  ctx.add_sink(s.release());
}

void register_sarif_output() {
  register_sarif_writer(make_sarif_stderr_sink, make_sarif_file_sink_for_base);
}

} // namespace diagnostics
