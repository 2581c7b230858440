// The SARIF writer: a builder that turns the diagnostics of one run into a SARIF log, and
// the three sinks that hand it to a stream, a file or a Unix-domain socket.
#pragma once

#include "diagnostics/json/json.h"
#include "diagnostics/logging.h"
#include "diagnostics/sink.h"
#include "libpp/line-map/line_map.h"
#include "libpp/line-map/ranged_location.h"
#include "libpp/pretty-print/pretty_print.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace diagnostics {

// The version decides the schema link and the version string of the log. The builder also checks
// it when an internal error is recorded, because only the 2.2 form lets that notification carry
// related locations.
enum class sarif_version : int32_t { v2_1_0 = 0, v2_2_prerelease_2024_08_08 = 1 };

struct sarif_generation_options {
  sarif_version m_version = sarif_version::v2_1_0;
  // When set, the code flow writer asks each path event for a graph of its state and stores it in
  // the property bag of that event's location. Events that return no graph get no such property.
  bool m_state_graph = false;
  void dump(FILE* stream, int indent) const;
};

const char* get_dump_string_for_sarif_version(sarif_version version);

// How a finished JSON tree becomes bytes. The builder owns one of these and hands it the complete
// log once, in flush_to_file, so an implementation needs no state between calls.
class sarif_serialization_format {
public:
  // Virtual because the builder destroys the format through a pointer to this base class.
  virtual ~sarif_serialization_format() = default;
  virtual void write_to_file(FILE* stream, const json::value& top) = 0;
  virtual void dump(FILE* stream, int indent) const = 0;
};

class sarif_serialization_format_json : public sarif_serialization_format {
public:
  explicit sarif_serialization_format_json(bool formatted) : m_formatted(formatted) {}
  void write_to_file(FILE* stream, const json::value& top) override;
  void dump(FILE* stream, int indent) const override;
  bool m_formatted;
};

// ---- Object model ----

class sarif_builder;

// Every SARIF object the writer makes: a JSON object with a lazily made property bag.
class sarif_object : public json::object {
public:
  // The bag is made on the first call and stored under "properties", so an object that nobody asks
  // for a bag is written without that key. The object owns the bag, and the reference stays usable
  // only while the object lives.
  json::object& get_or_create_properties();
};
using sarif_property_bag = sarif_object;

class sarif_location;

// A JSON array of SARIF objects that also knows each element's index by its contents: two
// objects with equal JSON contents are one element (the logical locations of a run).
class sarif_array_of_unique : public json::array {
public:
  // The index of the element equal to obj; obj is appended first when there is none.
  size_t append_uniquely(std::unique_ptr<json::object> obj);
  // Gives every element an "index" key holding its position. The elements' contents change,
  // so nothing can be entered uniquely afterwards.
  void set_index_keys();

private:
  // Orders pointers by the JSON values behind them, which is what makes two separate but equal
  // objects the same key. Null pointers must not be entered, since both sides are dereferenced.
  struct by_contents {
    bool operator()(const json::value* a, const json::value* b) const {
      return json::value::compare(*a, *b) < 0;
    }
  };
  // The keys point at elements the array owns. An element's contents must not change while it is a
  // key here, or the map's order would no longer hold; set_index_keys empties the map before it
  // edits elements.
  std::map<const json::value*, size_t, by_contents> m_index;
  // Set once by set_index_keys and not reset; append_uniquely fails its check from then on.
  bool m_indexed = false;
};

// Owner of related locations: a result, or the notification of an internal error.
class sarif_location_manager : public sarif_object {
public:
  // The kind selects both the table in which a related location is looked up and the relationship
  // that is written: included_from links the two locations in both directions, the other kind only
  // from the source to the related one.
  enum class worklist_item_kind : int32_t { included_from = 0, unlabelled_secondary_location = 1 };
  struct worklist_item {
    sarif_location* m_source; // inside this manager's tree
    worklist_item_kind m_kind;
    location_t m_where;
  };
  // Takes ownership of loc. An override may drop it instead of keeping it, so a caller that goes
  // on using a raw pointer to loc must know that this manager keeps its locations.
  virtual void add_related_location(std::unique_ptr<sarif_location> loc, sarif_builder& builder);
  // Queues one step of the include chain: the place that included the file of where. Nothing is
  // queued for a file that was not included from anywhere.
  void add_included_from_item(sarif_location& source, location_t where, sarif_builder& builder);
  // Stores only a pointer to source. The location may still be moved as a unique_ptr afterwards,
  // because its address does not change, but it has to live until the worklist is processed or be
  // taken out with forget.
  void queue(sarif_location& source, worklist_item_kind kind, location_t where) {
    m_worklist.push_back({&source, kind, where});
  }
  // Turns the queued items into related locations and relationships. It can be called again later,
  // since the queue is emptied while the tables of known locations are kept.
  void process_worklist(sarif_builder& builder);
  // Ids count from 0 separately in each manager, so they identify a location only within one
  // result or one notification.
  int32_t take_next_location_id() { return m_next_location_id++; }
  // Forgets work that names a location object about to be dropped.
  void forget(const sarif_location* loc);

private:
  void process_worklist_item(sarif_builder& builder, const worklist_item& item);
  std::vector<worklist_item> m_worklist; // first in, first out
  int32_t m_next_location_id = 0;
  // One related location per include site, so that several locations in the same header share it.
  // The pointers refer to objects handed to add_related_location.
  std::map<location_t, sarif_location*> m_included_from;
  // The same kind of table for unlabelled secondary ranges. A place that is both an include site
  // and a secondary range gets an entry in each table, and so two related locations.
  std::map<location_t, sarif_location*> m_secondary;
};

// One entry of the run's results: the first diagnostic of a group, with the later ones of that
// group attached as related locations.
class sarif_result : public sarif_location_manager {
public:
  explicit sarif_result(int32_t index) : m_index(index) {}
  // Adds a later diagnostic of the same group. It takes the message text out of the builder's
  // printer, so the text must already have been formatted there.
  void add_note(const diagnostic_info& info, sarif_builder& builder);
  // The number given out when the result was made. Links to events of its code flow are built from
  // it.
  int32_t m_index;
};

class sarif_ice_notification : public sarif_location_manager {
public:
  void add_related_location(std::unique_ptr<sarif_location> loc, sarif_builder& builder) override;
};

// One directed link between two locations of the same manager. It names its target by id and
// collects one or more kinds in a single object.
class sarif_location_relationship : public sarif_object {
public:
  void lazily_add_kind(int kind);
  // One bit per kind already written, bit 0 to bit 2. It keeps a kind from being listed twice when
  // the same link is requested again.
  uint8_t m_kinds = 0;
};

class sarif_location : public sarif_object {
public:
  sarif_location_relationship& lazily_add_relationship_object(sarif_location& target,
                                                              sarif_location_manager& manager);
  // A location gets an id only when a relationship first needs to name it, so unlinked locations
  // are written without one.
  int64_t get_or_create_id(sarif_location_manager& manager);

private:
  // Finds the link to a given target again, so that there is one relationship object per target.
  // The objects themselves belong to the "relationships" array of this location.
  std::map<const sarif_location*, sarif_location_relationship*> m_relationships;
};

class sarif_invocation : public sarif_object {
public:
  explicit sarif_invocation(sarif_builder& builder);
  void add_ice_notification(const diagnostic_info& info, sarif_builder& builder,
                            std::unique_ptr<json::object> stack);
  // Writes the closing fields and gives the notifications away, so it may run once, after the last
  // internal error has been added.
  void prepare_to_flush(sarif_builder& builder);

private:
  std::unique_ptr<json::array> m_notifications;
  // Cleared by an internal error, or at the flush when the context has reported any error. Nothing
  // sets it back to true.
  bool m_success = true;
};

// The values are bit positions in sarif_artifact::m_roles and also indexes into the table of role
// names, so a new role needs a matching name, and m_roles has room for eight.
enum diagnostic_artifact_role : int32_t {
  role_analysis_target = 0,
  role_debug_output_file = 1,
  role_result_file = 2,
  role_scanned_file = 3,
  role_traced_file = 4,
};

class sarif_artifact : public sarif_object {
public:
  explicit sarif_artifact(const char* name) : m_filename(name) {}
  // Roles add up over the calls. A scanned file is listed among the artifacts, but this role
  // leaves no trace in the artifact, not even the request to embed its contents.
  void add_role(diagnostic_artifact_role role, bool embed_contents);
  // Called once per artifact while the run is assembled, so that a file's text is read at the end
  // and only if some call asked for it.
  void populate_contents(sarif_builder& builder);
  void populate_roles();
  std::string m_filename;
  uint8_t m_roles = 0;
  bool m_embed_contents = false;
};

// Writes formatted message tokens in SARIF's Markdown-like form (links as [text](url)).
class sarif_token_printer : public token_printer {
public:
  explicit sarif_token_printer(sarif_builder& builder) : m_builder(builder) {}
  void print_tokens(pretty_printer* pp, const pp_token_list& tokens) override;

private:
  // Needed for event references, which become links only while the builder is filling in a code
  // flow.
  sarif_builder& m_builder;
};

class sarif_sink_buffer;
class sarif_code_flow;

class sarif_builder {
public:
  sarif_builder(context& ctx, pretty_printer* printer, line_table_record* table,
                std::unique_ptr<sarif_serialization_format> format,
                const sarif_generation_options& options);
  ~sarif_builder();
  // Copying is ruled out because m_token_printer holds a reference to its builder; the printer of
  // a copy would still ask the first builder for its event links.
  sarif_builder(const sarif_builder&) = delete;
  sarif_builder& operator=(const sarif_builder&) = delete;

  // The text must already have been given to the printer for formatting. With a buffer the result
  // goes there; without one the first diagnostic of a group becomes the pending result and later
  // ones become its notes. Internal errors bypass both.
  void on_report_diagnostic(const diagnostic_info& info, diagnostic_kind issued_kind,
                            sarif_sink_buffer* buffer);
  // Finishes the pending result and adds it to the run. Does nothing when the group produced no
  // result.
  void end_group();
  // Hands over the result without processing its worklist, so whoever takes it must bring it back
  // through append_result if it is to have its include and secondary locations.
  std::unique_ptr<sarif_result> take_pending_result() { return std::move(m_cur_group_result); }
  bool has_pending_result() const { return m_cur_group_result != nullptr; }
  sarif_artifact& get_or_create_artifact(const char* filename, diagnostic_artifact_role role,
                                         bool embed_contents);
  void set_main_input_filename(const char* name);
  // Can run only once: the invocation, results, rules and artifacts are moved into the log and the
  // builder does not make new ones.
  std::unique_ptr<json::object> flush_to_object();
  void flush_to_file(FILE* stream);
  // Needs a pending result, because the picture is attached to it as a related location.
  void emit_diagram(const diagram& d);
  void report_global_digraph(const digraph& graph);
  void report_digraph_for_logical_location(const digraph& graph, const logical_location* loc);
  void dump(FILE* stream, int indent) const;
  void append_result(std::unique_ptr<sarif_result> result);
  sarif_version get_version() const { return m_options.m_version; }

  // Messages and locations.
  std::unique_ptr<json::object> make_message_object(const char* text) const;
  // Empties the printer after reading it, so a second call without new output would give an empty
  // message.
  std::unique_ptr<json::object> make_message_object_from_printer();
  std::unique_ptr<sarif_location> make_location_object(sarif_location_manager* manager,
                                                       const ranged_location& rl,
                                                       diagnostic_artifact_role role) {
    return make_location_object(manager, rl, nullptr, role);
  }
  std::unique_ptr<sarif_location> make_location_object(sarif_location_manager* manager,
                                                       const ranged_location& rl,
                                                       const logical_location* logical,
                                                       diagnostic_artifact_role role);
  // Gives an array of one location, or an empty array when nothing at all is known about the
  // place.
  std::unique_ptr<json::array> make_locations_arr(sarif_location_manager& manager,
                                                  const diagnostic_info& info,
                                                  diagnostic_artifact_role role);
  std::unique_ptr<sarif_location> make_location_object_for_worklist(sarif_location_manager& manager,
                                                                    location_t where,
                                                                    diagnostic_artifact_role role);
  std::unique_ptr<json::object>
  make_physical_location_object(location_t loc, diagnostic_artifact_role role, int column_override,
                                const ranged_location* escaped_from = nullptr);
  std::unique_ptr<json::object> make_artifact_location_object(const char* filename);
  std::unique_ptr<json::object> make_artifact_location_object_for_pwd() const;
  // Shared by the region and the context region so that both accept or refuse the same locations.
  bool expand_region_extent(location_t loc, expanded_location* caret, expanded_location* start,
                            expanded_location* finish) const;
  std::unique_ptr<json::object> make_region_object(location_t loc, int column_override) const;
  std::unique_ptr<json::object> make_region_object_for_hint(const fix_hint& hint) const;
  std::unique_ptr<json::object>
  make_context_region_object(location_t loc, const ranged_location* escaped_from) const;
  std::unique_ptr<json::object>
  make_artifact_content_object(const char* filename, int first, int last,
                               const ranged_location* escaped_from) const;
  // Logical locations enter the run once each; parents before their children.
  int32_t ensure_sarif_logical_location_for(const logical_location* loc);
  std::unique_ptr<json::object> make_minimal_sarif_logical_location(const logical_location* loc);
  void set_any_logical_locs_arr(json::object& location, const logical_location* loc);
  // The SARIF form of a graph; without a builder (see digraph::make_json_sarif_graph) it
  // has no texts and no locations.
  std::unique_ptr<json::object> make_sarif_graph(const digraph& graph, sarif_result* result);
  std::unique_ptr<json::object> make_message_object_for_diagram(const diagram& d);
  int get_sarif_column(const expanded_location& exloc) const;
  std::unique_ptr<json::object> make_fix_object(const ranged_location& rl);
  std::unique_ptr<json::object> make_cwe_reference(int cwe);
  std::unique_ptr<sarif_code_flow> make_code_flow_object(sarif_result& result, int32_t index,
                                                         const event_path& path);
  // The link target of an event of the code flow being filled in; none outside one.
  std::string make_sarif_url_for_event(int32_t event_index) const;

  // Held by reference and used until the log is flushed, so the context has to outlive the
  // builder.
  context& m_context;
  pretty_printer* m_printer;
  line_table_record* m_line_table;
  sarif_token_printer m_token_printer;
  sarif_code_flow* m_current_code_flow = nullptr; // set while a code flow's events are written

private:
  std::unique_ptr<sarif_result> make_result_object(const diagnostic_info& info,
                                                   diagnostic_kind issued_kind, int32_t index);
  std::unique_ptr<json::object> make_run_object(std::unique_ptr<sarif_invocation> invocation,
                                                std::unique_ptr<json::array> results);
  std::unique_ptr<json::object> make_tool_object();

  std::unique_ptr<sarif_invocation> m_invocation;
  std::unique_ptr<json::array> m_results;
  std::unique_ptr<sarif_result> m_cur_group_result;
  std::vector<std::unique_ptr<sarif_artifact>> m_artifacts; // order of first insertion
  // Points into the objects owned by m_artifacts. The objects live on the heap, so growth of that
  // vector leaves these pointers valid; both are cleared together when the run is assembled.
  std::unordered_map<std::string, sarif_artifact*> m_artifact_index;
  bool m_seen_any_relative_paths = false;
  // The rule ids already present in m_rules, so that a rule used by many results is described
  // once.
  std::vector<std::string> m_rule_ids;
  std::unique_ptr<json::array> m_rules;
  std::vector<int32_t> m_cwe_ids;                  // order of first use
  std::unique_ptr<sarif_array_of_unique> m_graphs; // only appended to
  std::unique_ptr<sarif_array_of_unique> m_logical_locations;
  // Copied from the context when the builder is made; a later change of the context's tab stop
  // does not reach the columns written here.
  int32_t m_tabstop;
  std::unique_ptr<sarif_serialization_format> m_format;
  sarif_generation_options m_options;
  // Goes up for each result made, buffered ones included. Notes and internal errors do not take a
  // number.
  int32_t m_next_result_index = 0;
};

// Results that wait while a diagnostic buffer is active.
class sarif_sink_buffer : public per_sink_buffer {
public:
  explicit sarif_sink_buffer(sarif_builder& builder) : m_builder(builder) {}
  void dump(FILE* stream, int indent) const override;
  bool is_empty() const override { return m_results.empty(); }
  // The destination must be a sarif_sink_buffer as well, since it is cast without a check.
  void move_to(per_sink_buffer& destination) override;
  void clear() override { m_results.clear(); }
  void flush() override;
  void add_result(std::unique_ptr<sarif_result> result) { m_results.push_back(std::move(result)); }

private:
  sarif_builder& m_builder;
  std::vector<std::unique_ptr<sarif_result>> m_results;
};

// ---- Sinks ----

class sarif_sink : public sink {
public:
  ~sarif_sink() override;
  void dump(FILE* stream, int indent) const override;
  void set_main_input_filename(const char* name) override {
    m_builder.set_main_input_filename(name);
  }
  std::unique_ptr<per_sink_buffer> make_buffer() override;
  void set_buffer(per_sink_buffer* buffer) override;
  void notify_group_begin() override {}
  void notify_group_end() override { m_builder.end_group(); }
  void on_report_diagnostic(const diagnostic_info& info, diagnostic_kind issued_kind) override;
  void emit_diagram(const diagram& d) override { m_builder.emit_diagram(d); }
  void finish_diagnostic(const diagnostic_info&) override {}
  bool writes_machine_readable_stderr() const override { return false; }
  bool follows_reference_printer() const override { return false; }
  void refresh_printer() override;
  void emit_global_graph(const digraph& graph) override { m_builder.report_global_digraph(graph); }
  void add_graph_for_logical_loc(const digraph& graph, const logical_location* loc) override {
    m_builder.report_digraph_for_logical_location(graph, loc);
  }
  sarif_builder& get_builder() { return m_builder; }

protected:
  sarif_sink(context& ctx, line_table_record* table,
             std::unique_ptr<sarif_serialization_format> format,
             const sarif_generation_options& options);
  // A member of the base class, so it is still alive while the destructor of a derived sink runs
  // and is destroyed after that.
  sarif_builder m_builder;
  // A plain pointer: the sink does not own the buffer, and it starts out with none.
  sarif_sink_buffer* m_buffer = nullptr;
};

class sarif_stream_sink : public sarif_sink {
public:
  sarif_stream_sink(context& ctx, line_table_record* table,
                    std::unique_ptr<sarif_serialization_format> format,
                    const sarif_generation_options& options, FILE* stream)
      : sarif_sink(ctx, table, std::move(format), options), m_stream(stream) {}
  ~sarif_stream_sink() override;
  void print_kind_name(FILE* stream) const override { std::fputs("sarif_stream_sink", stream); }
  // Compares with stderr itself, so another stream that leads to the same terminal does not count.
  bool writes_machine_readable_stderr() const override { return m_stream == stderr; }

private:
  FILE* m_stream; // borrowed
};

class sarif_file_sink : public sarif_sink {
public:
  sarif_file_sink(context& ctx, line_table_record* table,
                  std::unique_ptr<sarif_serialization_format> format,
                  const sarif_generation_options& options, std::unique_ptr<output_file> file);
  ~sarif_file_sink() override;
  void print_kind_name(FILE* stream) const override;

private:
  // Belongs to the derived class, so it is already gone when ~sarif_sink runs; work that needs the
  // file has to be done in this class's own destructor.
  std::unique_ptr<output_file> m_output_file;
};

class sarif_socket_sink : public sarif_sink {
public:
  sarif_socket_sink(context& ctx, line_table_record* table,
                    std::unique_ptr<sarif_serialization_format> format,
                    const sarif_generation_options& options, int fd)
      : sarif_sink(ctx, table, std::move(format), options), m_fd(fd) {}
  ~sarif_socket_sink() override;
  void print_kind_name(FILE* stream) const override;
  void notify_group_end() override;
  void send_rpc_notification(const json::object& notification);

private:
  int32_t m_fd;
};

// The "uri" of a file name: a valid URI reference with every byte but the unreserved
// characters and "/" percent-encoded; an absolute name becomes a "file://" URI, a relative
// one stays relative (its base is "PWD").
std::string file_name_to_uri(const char* name);

// Makes the context's SARIF entry points (init_sarif_stderr, init_sarif_file) use this
// writer; programs call it once at start-up.
void register_sarif_output();

sink* init_sarif_sink(context& ctx, std::unique_ptr<sarif_sink> s);
sink* init_sarif_stream(context& ctx, line_table_record* table, bool formatted, FILE* stream);
sink* make_sarif_stderr_sink(context& ctx, line_table_record* table, bool formatted);
sink* make_sarif_file_sink_for_base(context& ctx, line_table_record* table, bool formatted,
                                    const char* base_file_name);
// Null when the file could not be opened (the error has been reported).
std::unique_ptr<output_file> try_to_open(context& ctx, line_table_record* table,
                                         const char* base_file_name, const char* suffix,
                                         bool binary);
enum class sarif_serialization_kind : int32_t { json = 0 };
std::unique_ptr<output_file> open_sarif_output_file(context& ctx, line_table_record* table,
                                                    const char* base_file_name,
                                                    sarif_serialization_kind kind);
std::unique_ptr<sink> make_sarif_file_sink(context& ctx, line_table_record* table,
                                           std::unique_ptr<sarif_serialization_format> format,
                                           const sarif_generation_options& options,
                                           std::unique_ptr<output_file> file);
void maybe_open_sarif_sink_for_socket(context& ctx);

} // namespace diagnostics
