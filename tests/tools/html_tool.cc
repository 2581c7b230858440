// html-tool: writes one HTML report of a small fixed run, for the lit suite in
// tests/diagnostics: an error with a note in one group, a warning carrying a three-event
// path through two functions, and, with "graph", a run-wide graph.
//
//   html-tool OUTPUT.html [css=no] [javascript=no] [graph] [caret=no]
// (caret=no: source quoting off, as with -fno-diagnostics-show-caret)
#include "diagnostics/client_hooks.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/digraphs/digraphs.h"
#include "diagnostics/event_path.h"
#include "diagnostics/html/html_sink.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/intl.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace diagnostics;

namespace {

const char source[] = "int deref(int *p)\n"
                      "{\n"
                      "  return *p;\n"
                      "}\n"
                      "int main(void)\n"
                      "{\n"
                      "  int *q = 0;\n"
                      "  return deref(q);\n"
                      "}\n";

// The address of one of these serves as an opaque logical_location: event casts it one way and
// manager casts it back, so no other kind of pointer may reach the manager.
struct function_key {
  const char* name;
};

class manager : public logical_location_manager {
public:
  int32_t get_kind(const logical_location*) const override { return 1; }
  // The label points at the key's own string rather than a copy, so the key's name must outlive
  // it.
  label_text get_name_for_path_output(const logical_location* key) const override {
    return {const_cast<char*>(reinterpret_cast<const function_key*>(key)->name), false};
  }
  void dump(FILE*, int) const override {}
};

class hooks : public client_data_hooks {
public:
  explicit hooks(const manager& m) : m_manager(m) {}
  const logical_location_manager* get_logical_location_manager() const override {
    return &m_manager;
  }

private:
  // Held by reference, so the manager must outlive the hooks; main() keeps it as a local until
  // after finish().
  const manager& m_manager;
};

struct event : path_event {
  event(location_t loc, int32_t depth, const function_key* fn, const char* desc)
      : m_loc(loc), m_depth(depth), m_fn(fn), m_desc(desc) {}
  location_t get_location() const override { return m_loc; }
  int32_t get_stack_depth() const override { return m_depth; }
  void print_desc(pretty_printer& pp) const override { pp_append_string(&pp, m_desc); }
  const logical_location* get_logical_location() const override {
    return reinterpret_cast<const logical_location*>(m_fn);
  }
  location_t m_loc;
  int32_t m_depth;
  const function_key* m_fn;
  const char* m_desc;
};

struct thread : path_thread {
  label_text get_name(bool) const override { return {const_cast<char*>("main"), false}; }
};

// get_event() hands out references into m_events, which growing the vector would invalidate, so
// main() adds all the events before it reports the warning.
class path : public event_path {
public:
  explicit path(const manager& m) : event_path(m) {}
  uint32_t num_events() const override { return static_cast<uint32_t>(m_events.size()); }
  const path_event& get_event(int index) const override { return m_events[index]; }
  uint32_t num_threads() const override { return 1; }
  const path_thread& get_thread(int32_t) const override { return m_thread; }
  // Compares key addresses, not names: events 0 and 1 share main_fn and match, while events 1 and
  // 2 do not. Two keys with equal names would count as different functions.
  bool same_function_p(int a, int b) const override { return m_events[a].m_fn == m_events[b].m_fn; }
  std::vector<event> m_events;
  thread m_thread;
};

} // namespace

int main(int argc, char** argv) {
  driver_program_name = "html-tool";
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: html-tool OUTPUT.html [css=no] [javascript=no] [graph] [caret=no]\n");
    return 2;
  }
  html_generation_options options;
  bool graph = false;
  bool quote = true;
  // Arguments are checked before the output is opened, so an unknown one exits with 2 and leaves
  // no file behind.
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "css=no") == 0) {
      options.m_css = false;
    } else if (std::strcmp(argv[i], "javascript=no") == 0) {
      options.m_javascript = false;
    } else if (std::strcmp(argv[i], "graph") == 0) {
      graph = true;
    } else if (std::strcmp(argv[i], "caret=no") == 0) {
      quote = false;
    } else {
      std::fprintf(stderr, "html-tool: unknown argument '%s'\n", argv[i]);
      return 2;
    }
  }
  init_locale_and_quotes();
  context& ctx = *global_context;
  ctx.initialize(0);
  ctx.m_source_printing.enabled = quote;
  ctx.m_source_printing.show_labels = true;
  ctx.m_source_printing.show_line_numbers = true;
  ctx.m_show_column = true;
  manager names;
  ctx.set_client_data_hooks(new hooks(names));

  line_table_record table{};
  line_table_init(&table, BUILTINS_LOCATION);
  line_table = &table;
  linemap_add_ordinary_map(&table, LC_ENTER, 0, "demo.c", 1);
  // Row 0 stays unset so that indices equal line numbers. Thirty columns cover the longest source
  // line, which has 17 characters.
  location_t locs[10][30];
  for (int line = 1; line <= 9; ++line) {
    linemap_start_line(&table, line, 80);
    for (uint32_t c = 0; c < 30; ++c)
      locs[line][c] = linemap_location_for_column(&table, c);
  }
  // The name matches the one given to the line map, which ties locations to this text; the - 1
  // drops the terminating null.
  add_buffered_content(ctx.m_file_cache, "demo.c", source, sizeof source - 1);

  FILE* stream = std::fopen(argv[1], "w");
  if (!stream) {
    std::perror(argv[1]);
    return 1;
  }
  // release() gives up the unique_ptr's ownership, so nothing in main() deletes the sink after
  // this call.
  ctx.set_sink(
      make_html_sink(ctx, line_table, options,
                     std::make_unique<output_file>(stream, true, strdup_or_exit(argv[1]), true))
          .release());
  ctx.announce_main_input_filename("demo.c");

  ctx.begin_group();
  error_at(locs[3][10], "dereference of %qs", "p");
  inform(locs[1][5], "in definition of %qs", "deref");
  ctx.end_group();

  function_key main_fn{"main"}, deref_fn{"deref"};
  path p(names);
  p.m_events.emplace_back(locs[7][8], 1, &main_fn, "'q' is NULL");
  p.m_events.emplace_back(locs[8][10], 1, &main_fn, "calling 'deref'");
  // Depth rises from 1 to 2 here because the path has entered deref from main.
  p.m_events.emplace_back(locs[3][10], 2, &deref_fn, "dereference of NULL 'p'");
  ranged_location richloc;
  ranged_location_init(&richloc, line_table, locs[3][10], nullptr, nullptr);
  // Only the address is stored, so p and the keys its events point to must live until the warning
  // has been issued.
  richloc.path = &p;
  warning_at(&richloc, 0, "null pointer dereference");
  ranged_location_release(&richloc);

  if (graph) {
    digraphs::digraph g;
    g.set_description("call graph");
    auto a = g.make_node("main");
    a->set_label("main <calls>");
    auto b = g.make_node("deref");
    // Taken before the moves below, which leave a and b empty; the nodes themselves stay put, so
    // the edge can still name them.
    digraphs::node& ra = *a;
    digraphs::node& rb = *b;
    g.add_node(std::move(a));
    g.add_node(std::move(b));
    g.add_edge(nullptr, ra, rb, "call");
    ctx.report_global_graph(g);
  }

  // Finishing comes first, while the line table is still valid; the global pointer is then cleared
  // because table is a local. The exit status is 0 even though an error was reported.
  ctx.finish();
  line_table_release(&table);
  line_table = nullptr;
  return 0;
}
