// Destinations of diagnostics and the buffers that hold diagnostics tentatively. The
// context owns its sinks and drives them through this interface; while a
// diagnostic_buffer is set, each sink writes into its own per-sink buffer, which the
// client later flushes, clears or moves into another buffer.
#pragma once

#include "diagnostics/context_counters.h"
#include "diagnostics/kinds.h"
#include "libpp/pretty-print/pretty_print.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace text_art {
struct canvas;
}

namespace diagnostics {
namespace digraphs {
class digraph;
}
using digraphs::digraph;

class context;
class text_sink;
class logical_location;

// A text-art diagram carried by a diagnostic.
class diagram {
public:
  virtual ~diagram() = default;
  virtual const text_art::canvas& get_canvas() const = 0;
  virtual const char* get_alt_text() const = 0;
};

// The per-sink half of a diagnostic buffer.
class per_sink_buffer {
public:
  virtual ~per_sink_buffer() = default;
  virtual void dump(FILE* stream, int indent) const = 0;
  void debug() const { dump(stderr, 0); }
  virtual bool is_empty() const = 0;
  virtual void move_to(per_sink_buffer& destination) = 0;
  virtual void clear() = 0;
  virtual void flush() = 0;
};

class sink {
public:
  class extension {
  public:
    virtual ~extension() = default;
    virtual void dump(FILE* stream, int indent) const = 0;
    virtual void finalize() = 0;
  };

  virtual ~sink();
  virtual text_sink* as_text_sink() { return nullptr; }
  virtual void print_kind_name(FILE* stream) const = 0;
  virtual void dump(FILE* stream, int indent) const;
  void debug() const { dump(stderr, 0); }
  virtual void set_main_input_filename(const char*) {}
  virtual std::unique_ptr<per_sink_buffer> make_buffer() = 0;
  virtual void set_buffer(per_sink_buffer* buffer) = 0;
  virtual void notify_group_begin() = 0;
  virtual void notify_group_end() = 0;
  virtual void on_report_diagnostic(const diagnostic_info& info,
                                    diagnostic_kind requested_kind) = 0;
  virtual void report_verbatim(format_arguments&) {}
  virtual void emit_diagram(const diagram& d) = 0;
  virtual void finish_diagnostic(const diagnostic_info& info) = 0;
  virtual bool writes_machine_readable_stderr() const = 0;
  virtual bool follows_reference_printer() const = 0;
  virtual void refresh_printer() = 0;
  virtual void emit_global_graph(const digraph& graph) = 0;
  virtual void add_graph_for_logical_loc(const digraph& graph, const logical_location* loc) = 0;

  sink(const sink&) = delete;
  sink& operator=(const sink&) = delete;

  context& get_context() const { return m_context; }
  pretty_printer* get_printer() const { return m_printer; }
  // Takes ownership.
  void add_extension(extension* ext) { m_extensions.push_back(ext); }
  const std::vector<extension*>& extensions() const { return m_extensions; }

protected:
  // The printer starts as a clone of the context's reference printer.
  explicit sink(context& ctx);

  context& m_context;
  pretty_printer* m_printer; // owned
  std::vector<extension*> m_extensions;
};

void sink_finalize_extensions(sink& s);

class diagnostic_buffer {
public:
  explicit diagnostic_buffer(context& ctx);
  ~diagnostic_buffer();
  diagnostic_buffer(const diagnostic_buffer&) = delete;
  diagnostic_buffer& operator=(const diagnostic_buffer&) = delete;

  void ensure_per_sink_buffers();
  bool is_empty() const;
  void move_to(diagnostic_buffer& destination);
  void dump(FILE* stream, int indent) const;
  void debug() const { dump(stderr, 0); }

  context& m_context;
  std::vector<per_sink_buffer*>* m_per_sink_buffers = nullptr; // owned, made when needed
  diagnostic_counters m_diagnostic_counters;
};

} // namespace diagnostics
