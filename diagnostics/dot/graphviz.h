// Rendering dot graphs to SVG by running the outside Graphviz program "dot" (searched along
// PATH, started with an argument vector, never through a shell), the two small process
// helpers it uses, and graphviz_out, a line-oriented dot writer.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class pretty_printer;
struct process_pipeline;

namespace xml {
class node;
}

namespace dot {
struct graph;

// The SVG document "dot -Tsvg" makes of the graph, from its generator comment on, as an
// xml::raw node; null when "dot" cannot be run or its output is incomplete. Reports nothing:
// whatever "dot" writes on its standard error reaches the user unchanged.
std::unique_ptr<xml::node> make_svg_document_buffer_from_graph(const graph& g);
} // namespace dot

// A stdio stream that is closed on destruction when owned.
class file_wrapper {
public:
  enum class ownership { owned, borrowed };

  file_wrapper(FILE* stream, ownership o) : m_stream(stream), m_ownership(o) {}
  file_wrapper(file_wrapper&& other) noexcept;
  file_wrapper(const file_wrapper&) = delete;
  file_wrapper& operator=(const file_wrapper&) = delete;
  ~file_wrapper();

  FILE* get_stream() const { return m_stream; }

private:
  FILE* m_stream;
  ownership m_ownership;
};

// Everything up to end of file, or null when reading stops early (or there is no stream).
std::unique_ptr<std::vector<char>> read_all_of_file(FILE* stream);
std::unique_ptr<std::vector<char>> read_all_of_file(file_wrapper& file);

// Owns one process pipeline for its lifetime.
class pipeline_holder {
public:
  pipeline_holder(int flags, const char* program_name, const char* temp_base);
  ~pipeline_holder();
  pipeline_holder(const pipeline_holder&) = delete;
  pipeline_holder& operator=(const pipeline_holder&) = delete;

  process_pipeline* get() const { return m_pipeline; }

  // pipeline_run with the strings as the argument vector (program name first); the error
  // text, or null on success.
  const char* run(int flags, const char* executable, const std::vector<std::string>& args,
                  const char* output_name, const char* error_name, int* err);
  // The output of the last program run; the pipeline keeps ownership of the stream.
  file_wrapper read_output(bool binary);

private:
  process_pipeline* m_pipeline;
};

// Writes dot text line by line straight to the printer's stream.
class graphviz_out {
public:
  explicit graphviz_out(pretty_printer* pp);

  void print_formatted(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void print_formatted_line(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  void indent() { m_indent++; }
  void outdent() { m_indent--; }
  void write_indent();

  void open_row();
  void close_row();
  void open_cell();
  void close_cell();
  void open_row_and_cell();
  void close_cell_and_row();

  pretty_printer* get_pp() const { return m_pp; }

private:
  void vprint(const char* fmt, va_list* args);
  void append_and_write(const char* text);

  pretty_printer* m_pp;
  int m_indent;
};
