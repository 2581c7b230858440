// The common sink base, diagnostic buffers and the context's broadcasts to its sinks.
#include "diagnostics/sink.h"

#include "diagnostics/context.h"
#include "libutil/check.h"
#include "libutil/dump.h"

namespace diagnostics {

// The sink works with its own clone of the context's reference printer, so its settings can differ
// from those of other sinks. The destructor deletes the clone.
sink::sink(context& ctx) : m_context(ctx), m_printer(ctx.m_reference_printer->clone()) {}

// Extensions belong to the sink and are deleted with it. Their finalize() is not called here; that
// is the task of sink_finalize_extensions.
sink::~sink() {
  for (extension* ext : m_extensions)
    delete ext;
  delete m_printer;
}

void sink::dump(FILE* stream, int indent) const {
  unsigned base = static_cast<unsigned>(indent);
  dump_heading(stream, base, "printer");
  pp_dump(m_printer, stream, indent + 2);
  dump_heading(stream, base, "extensions");
  if (m_extensions.empty())
    dump_none(stream, base + 2);
  for (const extension* ext : m_extensions)
    ext->dump(stream, indent + 2);
}

void sink_finalize_extensions(sink& s) {
  for (sink::extension* ext : s.extensions())
    ext->finalize();
}

// ---- Diagnostic buffers ----

diagnostic_buffer::diagnostic_buffer(context& ctx) : m_context(ctx) {}

diagnostic_buffer::~diagnostic_buffer() {
  if (m_per_sink_buffers) {
    for (per_sink_buffer* b : *m_per_sink_buffers)
      delete b;
    delete m_per_sink_buffers;
  }
}

// Buffers are created on first use, one per sink and in the same order, so entry i belongs to sink
// i. If sinks are added or removed afterwards, that pairing is lost and the size check stops the
// program.
void diagnostic_buffer::ensure_per_sink_buffers() {
  if (!m_per_sink_buffers) {
    m_per_sink_buffers = new std::vector<per_sink_buffer*>;
    for (size_t i = 0; i < m_context.num_sinks(); ++i)
      m_per_sink_buffers->push_back(m_context.get_sink(i).make_buffer().release());
  }
  if (m_per_sink_buffers->size() != m_context.num_sinks())
    internal_check_failed(__FILE__, __LINE__, "ensure_per_sink_buffers");
}

bool diagnostic_buffer::is_empty() const {
  if (!m_per_sink_buffers || m_per_sink_buffers->empty())
    return true;
  // The first sink's buffer answers for the others, since the context sets or removes buffering on
  // all sinks together.
  return (*m_per_sink_buffers)[0]->is_empty();
}

void diagnostic_buffer::move_to(diagnostic_buffer& destination) {
  if (!m_per_sink_buffers)
    return;
  m_diagnostic_counters.add_counters(destination.m_diagnostic_counters);
  // A destination without buffers simply takes over the whole vector, and the source returns to
  // its initial state without buffers. Otherwise the contents are moved sink by sink below.
  if (!destination.m_per_sink_buffers) {
    destination.m_per_sink_buffers = m_per_sink_buffers;
    m_per_sink_buffers = nullptr;
    return;
  }
  destination.ensure_per_sink_buffers();
  size_t n = m_context.num_sinks();
  if (m_per_sink_buffers->size() != n || destination.m_per_sink_buffers->size() != n)
    internal_check_failed(__FILE__, __LINE__, "move_to");
  for (size_t i = 0; i < n; ++i)
    (*m_per_sink_buffers)[i]->move_to(*(*destination.m_per_sink_buffers)[i]);
}

void diagnostic_buffer::dump(FILE* stream, int indent) const {
  unsigned base = static_cast<unsigned>(indent);
  dump_heading(stream, base, "counts");
  m_diagnostic_counters.dump(stream, indent + 2);
  dump_heading(stream, base, "m_per_sink_buffers");
  if (!m_per_sink_buffers || m_per_sink_buffers->empty())
    dump_none(stream, base + 2);
  else
    for (const per_sink_buffer* b : *m_per_sink_buffers)
      b->dump(stream, indent + 2);
}

// ---- Context operations ----

void context::set_diagnostic_buffer(diagnostic_buffer* buffer) {
  if (buffer == m_diagnostic_buffer)
    return;
  // Buffering cannot change in the middle of a group or at a nested level, as a group's
  // diagnostics would then be split between the buffer and the sinks. Setting the current buffer
  // again is accepted even there.
  if (m_diagnostic_groups_nesting_depth != 0 || m_diagnostic_nesting_level != 0)
    internal_check_failed(__FILE__, __LINE__, "set_diagnostic_buffer");
  m_diagnostic_buffer = buffer;
  if (!buffer) {
    for (sink* s : m_sinks)
      s->set_buffer(nullptr);
    return;
  }
  buffer->ensure_per_sink_buffers();
  if (buffer->m_per_sink_buffers->size() != m_sinks.size())
    internal_check_failed(__FILE__, __LINE__, "set_diagnostic_buffer");
  for (size_t i = 0; i < m_sinks.size(); ++i)
    m_sinks[i]->set_buffer((*buffer->m_per_sink_buffers)[i]);
}

void context::clear_diagnostic_buffer(diagnostic_buffer& buffer) {
  if (buffer.m_per_sink_buffers)
    for (per_sink_buffer* b : *buffer.m_per_sink_buffers)
      b->clear();
  buffer.m_diagnostic_counters.clear_counters();
  // The last location may come from a diagnostic that has just been discarded, so it is forgotten.
  m_last_location = UNKNOWN_LOCATION;
}

void context::flush_diagnostic_buffer(diagnostic_buffer& buffer) {
  // One error decides the kind of follow-up action: one error and five warnings count as an error,
  // while warnings alone, or an empty buffer, count as a warning. The buffered counts are added to
  // the context's before the error limit is checked, so the limit sees them.
  bool had_errors = buffer.m_diagnostic_counters.get_count(kind_error) > 0 ||
                    buffer.m_diagnostic_counters.get_count(kind_werror) > 0;
  if (buffer.m_per_sink_buffers)
    for (per_sink_buffer* b : *buffer.m_per_sink_buffers)
      b->flush();
  buffer.m_diagnostic_counters.add_counters(m_diagnostic_counters);
  action_after_output(had_errors ? kind_error : kind_warning);
  check_max_errors(true);
}

void context::verbatim_to_sinks(format_arguments& text) {
  va_list* original = text.args;
  for (sink* s : m_sinks) {
    // Reading a va_list uses it up, so each sink formats from a fresh copy. The original pointer
    // is put back after the loop, because the copies no longer exist by then.
    va_list copy;
    va_copy(copy, *original);
    text.args = &copy;
    s->report_verbatim(text);
    va_end(copy);
  }
  text.args = original;
}

bool context::stderr_free_for_notices() const {
  for (const sink* s : m_sinks)
    if (s->writes_machine_readable_stderr())
      return false;
  return true;
}

void context::announce_main_input_filename(const char* name) {
  for (sink* s : m_sinks)
    s->set_main_input_filename(name);
}

// Without a diagrams theme the diagram is dropped for all sinks, including those that would write
// only its alternative text.
void context::emit_diagram_to_sinks(const diagram& d) {
  if (!m_diagrams_theme)
    return;
  for (sink* s : m_sinks)
    s->emit_diagram(d);
}

void context::report_global_graph(const digraph& graph) {
  for (sink* s : m_sinks)
    s->emit_global_graph(graph);
}

} // namespace diagnostics
