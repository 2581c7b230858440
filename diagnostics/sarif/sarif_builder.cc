// The SARIF builder: turns each reported diagnostic into a result (or, for an internal
// compiler error, a notification of the invocation), keeps the run's artifacts, rules and
// weaknesses, and assembles the log when its sink is finished.
#include "diagnostics/sarif/sarif.h"

#include "diagnostics/diagnostic.h"
#include "diagnostics/digraphs/digraphs.h"
#include "diagnostics/event_path.h"
#include "diagnostics/internal_error.h"
#include "diagnostics/source_printing.h"
#include "diagnostics/text_sink.h"
#include "libpp/charset.h"
#include "libpp/input/file_cache.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libutil/backtrace/state.h"
#include "libutil/check.h"
#include "libutil/demangle/demangle.h"
#include "libutil/dump.h"
#include "libutil/strings.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace diagnostics {

namespace {

constexpr const char* sarif_2_1_0_schema_url =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";
// Where the 2.2 prerelease schema is published; a build-time setting.
constexpr const char* sarif_2_2_schema_url =
    "https://raw.githubusercontent.com/oasis-tcs/sarif-spec/main/sarif-2.2/schema/"
    "sarif-2-2.schema.json";

// Makes a sarif_object rather than a bare JSON object, so that objects built through this helper
// can be given a property bag as well.
std::unique_ptr<json::object> new_object() {
  return std::make_unique<sarif_object>();
}

// SARIF message strings use braces for placeholders, so literal braces are doubled.
std::string double_braces(const char* text) {
  // For example, "use {}" becomes "use {{}}". It must be applied exactly once to each text, since
  // a second pass would double the braces again.
  std::string out;
  for (const char* p = text; *p; ++p) {
    out += *p;
    if (*p == '{' || *p == '}')
      out += *p;
  }
  return out;
}

// UTC time in whole seconds, as the trailing "Z" says. tm_year counts from 1900 and tm_mon from 0,
// so tm_year 124 and tm_mon 0 are written as "2024-01".
std::unique_ptr<json::string> make_time_string() {
  std::time_t now = std::time(nullptr);
  std::tm tm_utc{};
  gmtime_r(&now, &tm_utc);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04i-%02i-%02iT%02i:%02i:%02iZ", tm_utc.tm_year + 1900,
                tm_utc.tm_mon + 1, tm_utc.tm_mday, tm_utc.tm_hour, tm_utc.tm_min, tm_utc.tm_sec);
  return std::make_unique<json::string>(buf);
}

const char* level_for_kind(diagnostic_kind kind) {
  switch (kind) {
  case kind_fatal:
  case kind_error:
    return "error";
  case kind_warning:
    return "warning";
  case kind_anachronism:
  case kind_note:
    return "note";
  // Other kinds have no level of their own. The null result makes the caller leave the "level" key
  // out.
  default:
    return nullptr;
  }
}

std::string make_rule_id_for_diagnostic_kind(diagnostic_kind kind) {
  // -Werror diagnostics keep the plain error id.
  if (kind == kind_werror)
    kind = kind_error;
  // The rule id is the printed prefix without its ": " ending: a prefix "error: " of 7 characters
  // gives the 5 characters "error". A prefix that does not end this way, or has nothing before the
  // ending, fails the check.
  const char* text = diagnostic_kind_text(kind);
  size_t len = std::strlen(text);
  if (len <= 2 || std::strcmp(text + len - 2, ": ") != 0)
    internal_check_failed(__FILE__, __LINE__, "make_rule_id_for_diagnostic_kind");
  return std::string(text, len - 2);
}

const char* role_text(int bit) {
  static const char* const texts[] = {"analysisTarget", "debugOutputFile", "resultFile",
                                      "scannedFile", "tracedFile"};
  return texts[bit];
}

// ---- Backtrace of an internal error ----

struct stack_walk {
  // Borrowed from make_stack_from_backtrace, which keeps the array alive during the walk.
  json::array* frames;
  int recorded = 0;
};

// Called for each frame of the stack; data is the stack_walk. Returning 0 goes on to the next
// frame and 1 ends the walk. A frame with neither a file nor a function name is passed over.
int record_frame(void* data, uintptr_t pc, const char* filename, int lineno, const char* function) {
  auto* walk = static_cast<stack_walk*>(data);
  if (!filename && !function)
    return 0;
  // The frames of the reporting machinery itself say nothing about the fault.
  if (walk->recorded == 0 && in_diagnostics_machinery(filename))
    return 0;
  // At most 20 frames are written. Skipped frames do not count towards this, because recorded goes
  // up only after a frame has been appended.
  if (walk->recorded >= 20)
    return 1;
  char* demangled = nullptr;
  if (function) {
    // The demangled name is a separate heap string that this function frees. When there is none,
    // the symbol is used as it came.
    demangled = demangle::demangle_symbol(function, 0x400b);
    if (demangled)
      function = demangled;
    // The test sees the demangled name if there is one. The frame that ends the walk is not
    // recorded itself, and its name is freed before this early return.
    if (is_backtrace_stop_name(function)) {
      std::free(demangled);
      return 1;
    }
  }
  auto frame = new_object();
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(pc));
  frame->set_string("pc", buf);
  if (function)
    frame->set_string("function", function);
  if (filename)
    frame->set_string("filename", filename);
  frame->set_integer("lineno", lineno);
  walk->frames->append(std::move(frame));
  walk->recorded++;
  // Freed only here because function may point at this string while the frame is being filled in.
  // Freeing null is fine.
  std::free(demangled);
  return 0;
}

// Returns null both when no backtrace state can be made and when no frame was recorded, so the
// notification then has no backtrace property instead of an empty one.
std::unique_ptr<json::object> make_stack_from_backtrace() {
  backtrace::backtrace_state* state =
      backtrace::create_backtrace_state(nullptr, 0, nullptr, nullptr);
  if (!state)
    return nullptr;
  auto frames = std::make_unique<json::array>();
  // The walk gets a raw pointer to the array, and the array moves into the stack object only after
  // the walk has ended.
  stack_walk walk{frames.get()};
  backtrace::collect_backtrace(state, 5, record_frame, nullptr, &walk);
  if (walk.recorded == 0)
    return nullptr;
  auto stack = new_object();
  stack->set("frames", std::move(frames));
  return stack;
}

// There is no default case, so a value outside the enumeration falls through to the failing check
// below. A new version needs a case here and in sarif_version_to_property.
const char* sarif_version_to_url(sarif_version version) {
  switch (version) {
  case sarif_version::v2_1_0:
    return sarif_2_1_0_schema_url;
  case sarif_version::v2_2_prerelease_2024_08_08:
    return sarif_2_2_schema_url;
  }
  internal_check_failed(__FILE__, __LINE__, "sarif_version_to_url");
}

const char* sarif_version_to_property(sarif_version version) {
  switch (version) {
  case sarif_version::v2_1_0:
    return "2.1.0";
  case sarif_version::v2_2_prerelease_2024_08_08:
    return "2.2";
  }
  internal_check_failed(__FILE__, __LINE__, "sarif_version_to_property");
}

} // namespace

// ---- Code flows ----

class sarif_thread_flow;

// The place of one event in the code flow. Its index within its thread and the reference to that
// thread are the last two numbers of a link to the event.
class sarif_thread_flow_location : public sarif_object {
public:
  sarif_thread_flow_location(sarif_thread_flow& parent, int32_t index)
      : m_parent(parent), m_index(index) {}
  sarif_thread_flow& m_parent;
  int32_t m_index;
};

class sarif_thread_flow : public sarif_object {
public:
  explicit sarif_thread_flow(int32_t index) : m_index(index) {}
  // An alias of the array stored under "locations", kept so that events can be appended without
  // looking it up in the JSON object.
  json::array* m_locations = nullptr;
  int32_t m_index;
};

// The tree of one event path, grouped by thread. Events are numbered across the whole path, while
// the JSON numbers them within each thread; this class keeps both numberings.
class sarif_code_flow : public sarif_object {
public:
  sarif_code_flow(sarif_result& result, int32_t index) : m_result(result), m_index(index) {
    auto flows = std::make_unique<json::array>();
    // Taken before the array is moved into the object, which leaves the local unique_ptr empty.
    m_thread_flows = flows.get();
    set("threadFlows", std::move(flows));
  }
  // A thread flow is made at the first event of its thread, so the flows are in order of first
  // appearance. If the events run on threads 7, 3, 7, then thread 7 gets flow index 0 and thread 3
  // gets index 1.
  sarif_thread_flow& get_or_create_thread_flow(const path_thread& thread, int32_t thread_id) {
    auto it = m_by_thread.find(thread_id);
    if (it != m_by_thread.end())
      return *it->second;
    // The current length of the array is the position the new flow will have, so it must be read
    // before the append.
    auto flow = std::make_unique<sarif_thread_flow>(static_cast<int32_t>(m_thread_flows->size()));
    label_text name = thread.get_name(false);
    flow->set_string("id", name.text ? name.text : "");
    // The label text has to be released by its user, and that can be done only after the id has
    // been set from it.
    name.release();
    auto locations = std::make_unique<json::array>();
    flow->m_locations = locations.get();
    flow->set("locations", std::move(locations));
    sarif_thread_flow& ref = *flow;
    m_by_thread[thread_id] = &ref;
    m_thread_flows->append(std::move(flow));
    return ref;
  }
  // Must be called in event order: the position in m_all is the event's index in the path, which
  // get_thread_flow_loc_obj relies on.
  sarif_thread_flow_location& add_location(sarif_thread_flow& flow) {
    auto loc = std::make_unique<sarif_thread_flow_location>(
        flow, static_cast<int32_t>(flow.m_locations->size()));
    sarif_thread_flow_location& ref = *loc;
    flow.m_locations->append(std::move(loc));
    m_all.push_back(&ref);
    return ref;
  }
  // Accepts only the index of an event that was entered by add_location; anything else fails the
  // check.
  sarif_thread_flow_location& get_thread_flow_loc_obj(int32_t event_index) const {
    if (event_index < 0 || static_cast<size_t>(event_index) >= m_all.size() ||
        !m_all[static_cast<size_t>(event_index)])
      internal_check_failed(__FILE__, __LINE__, "get_thread_flow_loc_obj");
    return *m_all[static_cast<size_t>(event_index)];
  }

  sarif_result& m_result;
  int32_t m_index;

private:
  std::map<int32_t, sarif_thread_flow*> m_by_thread;
  json::array* m_thread_flows;
  std::vector<sarif_thread_flow_location*> m_all; // in event order
};

std::string sarif_builder::make_sarif_url_for_event(int32_t event_index) const {
  if (event_index < 0)
    internal_check_failed(__FILE__, __LINE__, "make_sarif_url_for_event");
  // Outside a code flow there is nothing to link to. The token printer takes the empty string as a
  // sign to write the plain number.
  if (!m_current_code_flow)
    return std::string();
  const sarif_thread_flow_location& loc = m_current_code_flow->get_thread_flow_loc_obj(event_index);
  // Five numbers of at most 11 characters and 56 characters of fixed text make 111, which fits.
  // Result 2, flow 0, thread flow 1 and location 3 give
  // "sarif:/runs/0/results/2/codeFlows/0/threadFlows/1/locations/3".
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "sarif:/runs/%i/results/%i/codeFlows/%i/threadFlows/%i/locations/%i", 0,
                m_current_code_flow->m_result.m_index, m_current_code_flow->m_index,
                loc.m_parent.m_index, loc.m_index);
  return buf;
}

// Works in two passes over the path. The first one gives every event its place, the second writes
// the contents. An event's text may refer to a later event, and the link to that one can be built
// only if its place is already known.
std::unique_ptr<sarif_code_flow>
sarif_builder::make_code_flow_object(sarif_result& result, int32_t index, const event_path& path) {
  auto flow = std::make_unique<sarif_code_flow>(result, index);
  uint32_t n = path.num_events();
  for (uint32_t i = 0; i < n; ++i) {
    const path_event& event = path.get_event(static_cast<int>(i));
    int32_t thread_id = event.get_thread_id();
    sarif_thread_flow& thread_flow =
        flow->get_or_create_thread_flow(path.get_thread(thread_id), thread_id);
    flow->add_location(thread_flow);
  }
  // From here until the reset below, event references in printed texts turn into links into this
  // flow.
  m_current_code_flow = flow.get();
  for (uint32_t i = 0; i < n; ++i) {
    const path_event& event = path.get_event(static_cast<int>(i));
    sarif_thread_flow_location& tfl = flow->get_thread_flow_loc_obj(static_cast<int32_t>(i));
    event.maybe_add_sarif_properties(*this, tfl);
    if (m_options.m_state_graph) {
      // The graph returned is owned here and is needed only until its SARIF form has been made.
      std::unique_ptr<digraph> state(event.maybe_make_diagnostic_state_graph(true));
      if (state)
        tfl.get_or_create_properties().set("kob/diagnostics/paths/event/state_graph",
                                           make_sarif_graph(*state, &result));
    }
    // Kept even when the event has no usable place, since it also carries the event's message and
    // logical location.
    auto loc = std::make_unique<sarif_location>();
    location_t where = event.get_location();
    if (auto phys = make_physical_location_object(where, role_traced_file, 0))
      loc->set("physicalLocation", std::move(phys));
    set_any_logical_locs_arr(*loc, event.get_logical_location());
    // Each event is printed with its own clone, so m_printer keeps its contents. The text is read
    // before the clone is deleted, because the pointer to it belongs to the clone.
    pretty_printer* pp = m_printer->clone();
    event.print_desc(*pp);
    loc->set("message", make_message_object(pp_get_formatted_text(pp)));
    delete pp;
    // Called before loc is moved into the event's object. The worklist remembers the address of
    // the location, which the move of the unique_ptr does not change.
    result.add_included_from_item(*loc, where, *this);
    tfl.set("location", std::move(loc));
    event_meaning meaning = event.get_meaning();
    // An event without any meaning gets no "kinds" key. Of a partly known meaning, only the parts
    // that have a text are listed, in the order verb, noun, property.
    if (meaning.m_verb || meaning.m_noun || meaning.m_property) {
      auto kinds = std::make_unique<json::array>();
      if (const char* t = maybe_get_verb_str(meaning.m_verb))
        kinds->append_string(t);
      if (const char* t = maybe_get_noun_str(meaning.m_noun))
        kinds->append_string(t);
      if (const char* t = maybe_get_property_str(meaning.m_property))
        kinds->append_string(t);
      tfl.set("kinds", std::move(kinds));
    }
    tfl.set_integer("nestingLevel", event.get_stack_depth());
    // The order starts at 1 while events are counted from 0, so event 0 has order 1. The numbers
    // run across all threads of the path.
    tfl.set_integer("executionOrder", static_cast<int64_t>(i) + 1);
  }
  // Cleared before the flow is returned; a pointer left here could outlive the result that owns
  // the flow and would turn later event references into wrong links.
  m_current_code_flow = nullptr;
  return flow;
}

// ---- Objects ----

json::object& sarif_object::get_or_create_properties() {
  if (json::value* v = get("properties"))
    if (json::object* o = v->as_object())
      return *o;
  auto bag = std::make_unique<sarif_property_bag>();
  // The reference is taken before the bag is moved into this object. The bag itself stays at the
  // same address.
  json::object& ref = *bag;
  set("properties", std::move(bag));
  return ref;
}

// The array is made with the first related location, so a result without any has no
// "relatedLocations" key.
void sarif_location_manager::add_related_location(std::unique_ptr<sarif_location> loc,
                                                  sarif_builder&) {
  json::array* related = nullptr;
  if (json::value* v = get("relatedLocations"))
    related = v->as_array();
  if (!related) {
    auto arr = std::make_unique<json::array>();
    related = arr.get();
    set("relatedLocations", std::move(arr));
  }
  related->append(std::move(loc));
}

// In the older version loc is destroyed when this function returns. A caller that still holds a
// pointer to it must therefore not use that pointer, which is why add_ice_notification leaves the
// worklist alone for that version.
void sarif_ice_notification::add_related_location(std::unique_ptr<sarif_location> loc,
                                                  sarif_builder& builder) {
  // Notifications carry related locations only from SARIF 2.2 on.
  if (builder.get_version() == sarif_version::v2_2_prerelease_2024_08_08)
    sarif_location_manager::add_related_location(std::move(loc), builder);
}

void sarif_location_manager::add_included_from_item(sarif_location& source, location_t where,
                                                    sarif_builder& builder) {
  if (where == UNKNOWN_LOCATION || where == BUILTINS_LOCATION)
    return;
  const ordinary_map* map = nullptr;
  // The definition point is used for places inside macros. Only the map is needed here, as it
  // records where its file was included.
  linemap_resolve_location(builder.m_line_table, where, definition_point, &map);
  if (!map)
    return;
  location_t from = map->included_from;
  // The main file was not included from anywhere, which ends the include chain.
  if (from == UNKNOWN_LOCATION)
    return;
  // A place that no ordinary map covers has no file and line to show, so it is not queued.
  if (!linemap_find_ordinary_map(builder.m_line_table, from))
    return;
  // Only the direct includer is queued. The location made for it queues its own includer in turn,
  // so the chain grows step by step in process_worklist.
  queue(source, worklist_item_kind::included_from, from);
}

// Keeps the remaining items in their order. It must run before the location is destroyed, though
// it only compares the address.
void sarif_location_manager::forget(const sarif_location* loc) {
  std::vector<worklist_item> kept;
  for (const worklist_item& item : m_worklist)
    if (item.m_source != loc)
      kept.push_back(item);
  m_worklist.swap(kept);
}

void sarif_location_manager::process_worklist(sarif_builder& builder) {
  // Items queued while processing join the same loop.
  for (size_t i = 0; i < m_worklist.size(); ++i) {
    // Copied, not referenced: processing an item can queue more, and the vector may then move its
    // elements. The loop uses an index and reads the size again each time for the same reason.
    worklist_item item = m_worklist[i];
    process_worklist_item(builder, item);
  }
  m_worklist.clear();
}

void sarif_location_manager::process_worklist_item(sarif_builder& builder,
                                                   const worklist_item& item) {
  // Links the source to one related location per place and kind. For an error in c.h, included by
  // b.h, included by a.c, the first item adds the line in b.h; making that location queues the
  // line in a.c, which is added in the next round.
  sarif_location& source = *item.m_source;
  std::map<location_t, sarif_location*>* map = nullptr;
  switch (item.m_kind) {
  case worklist_item_kind::included_from:
    map = &m_included_from;
    break;
  case worklist_item_kind::unlabelled_secondary_location:
    map = &m_secondary;
    break;
  default:
    internal_check_failed(__FILE__, __LINE__, "process_worklist_item");
  }
  sarif_location* related = nullptr;
  auto it = map->find(item.m_where);
  // A place met before reuses its location, so two sources in one header point at the same related
  // location and the include chain above it is not built again.
  if (it != map->end()) {
    related = it->second;
  } else {
    auto made = builder.make_location_object_for_worklist(*this, item.m_where, role_scanned_file);
    // Remembered before ownership passes to add_related_location. The pointer is used below and
    // stays in the table, so the manager must really keep the location.
    related = made.get();
    (*map)[item.m_where] = related;
    add_related_location(std::move(made), builder);
  }
  if (!related)
    internal_check_failed(__FILE__, __LINE__, "process_worklist_item");
  if (item.m_kind == worklist_item_kind::included_from) {
    // Both directions are written: the includer "includes" the source, and the source
    // "isIncludedBy" the includer. If neither has an id yet, the source gets 0 here, as the target
    // of the first link, and the includer gets 1 in the next call.
    related->lazily_add_relationship_object(source, *this).lazily_add_kind(0);
    source.lazily_add_relationship_object(*related, *this).lazily_add_kind(1);
  } else {
    // One direction is enough here: the source names the secondary place as relevant to it.
    source.lazily_add_relationship_object(*related, *this).lazily_add_kind(2);
  }
}

// The kind is an index into the texts and a bit in m_kinds. After kinds 0 and 2, m_kinds is 1 | 4
// = 5, and a repeated request for either returns without touching the array.
void sarif_location_relationship::lazily_add_kind(int kind) {
  static const char* const texts[] = {"includes", "isIncludedBy", "relevant"};
  if (kind < 0 || kind > 2)
    internal_check_failed(__FILE__, __LINE__, "get_string_for_location_relationship_kind");
  if (m_kinds & (1u << kind))
    return;
  m_kinds |= static_cast<uint8_t>(1u << kind);
  json::array* kinds = nullptr;
  if (json::value* v = get("kinds")) {
    kinds = v->as_array();
    if (!kinds)
      internal_check_failed(__FILE__, __LINE__, "lazily_add_kind");
  } else {
    auto arr = std::make_unique<json::array>();
    kinds = arr.get();
    set("kinds", std::move(arr));
  }
  kinds->append_string(texts[kind]);
}

// The id is stored only in the JSON object itself, so this reads it back from there. An "id" that
// is not an integer means that other code has written the key, and fails the check.
int64_t sarif_location::get_or_create_id(sarif_location_manager& manager) {
  if (json::value* v = get("id")) {
    json::integer_number* n = v->as_integer();
    if (!n)
      internal_check_failed(__FILE__, __LINE__, "get_id");
    return n->get();
  }
  int32_t id = manager.take_next_location_id();
  set_integer("id", id);
  return id;
}

sarif_location_relationship&
sarif_location::lazily_add_relationship_object(sarif_location& target,
                                               sarif_location_manager& manager) {
  // A known link is returned again after checking that the stored number still is the target's id.
  // The caller can then add a further kind to the same object.
  auto it = m_relationships.find(&target);
  if (it != m_relationships.end()) {
    json::value* t = it->second->get("target");
    if (!t || !t->as_integer() || t->as_integer()->get() != target.get_or_create_id(manager))
      internal_check_failed(__FILE__, __LINE__, "lazily_add_relationship_object");
    return *it->second;
  }
  json::array* arr = nullptr;
  if (json::value* v = get("relationships")) {
    arr = v->as_array();
    if (!arr)
      internal_check_failed(__FILE__, __LINE__, "lazily_add_relationships_array");
  } else {
    auto made = std::make_unique<json::array>();
    arr = made.get();
    set("relationships", std::move(made));
  }
  auto rel = std::make_unique<sarif_location_relationship>();
  // Gives the target an id if it has none yet. The id of this location is not touched; it gets one
  // when something points at it.
  rel->set_integer("target", target.get_or_create_id(manager));
  sarif_location_relationship& ref = *rel;
  m_relationships[&target] = &ref;
  arr->append(std::move(rel));
  return ref;
}

// The note's place goes through the usual location code with this result as manager, so its
// secondary ranges and include chain land in the same worklist as those of the main location.
void sarif_result::add_note(const diagnostic_info& info, sarif_builder& builder) {
  auto loc = builder.make_location_object(this, *info.richloc, role_result_file);
  // Takes the note's text out of the printer and leaves the printer empty for the next diagnostic.
  loc->set("message", builder.make_message_object_from_printer());
  loc->get_or_create_properties().set_integer("nestingLevel",
                                              builder.m_context.get_diagnostic_nesting_level());
  add_related_location(std::move(loc), builder);
}

// ---- Invocation ----

sarif_invocation::sarif_invocation(sarif_builder& builder)
    : m_notifications(std::make_unique<json::array>()) {
  // The argument vector ends with a null pointer, so no count is needed. Without a saved vector
  // the key is left out.
  if (char** argv = builder.m_context.m_original_argv) {
    auto args = std::make_unique<json::array>();
    for (char** p = argv; *p; ++p)
      args->append_string(*p);
    set("arguments", std::move(args));
  }
  if (const char* pwd = get_working_directory())
    set("workingDirectory", builder.make_artifact_location_object(pwd));
  set("startTimeUtc", make_time_string());
}

// Makes the run count as failed and records the error as a notification. The stack may be null;
// the notification then has no property bag from here.
void sarif_invocation::add_ice_notification(const diagnostic_info& info, sarif_builder& builder,
                                            std::unique_ptr<json::object> stack) {
  m_success = false;
  auto notification = std::make_unique<sarif_ice_notification>();
  // The notification is its own location manager, so its ids and worklist are separate from those
  // of any result.
  notification->set("locations", builder.make_locations_arr(*notification, info, role_result_file));
  notification->set("message", builder.make_message_object_from_printer());
  notification->set_string("level", "error");
  if (stack)
    notification->get_or_create_properties().set("kob/backtrace", std::move(stack));
  // In the older version the worklist must stay unprocessed: related locations would be dropped on
  // being added, while the worklist code goes on to link them. The queued items simply go away
  // with the notification.
  if (builder.get_version() == sarif_version::v2_2_prerelease_2024_08_08)
    notification->process_worklist(builder);
  m_notifications->append(std::move(notification));
}

void sarif_invocation::prepare_to_flush(sarif_builder& builder) {
  // Asked at the end rather than tracked, so errors reported at any time before the flush count.
  if (builder.m_context.any_error_reported())
    m_success = false;
  set_bool("executionSuccessful", m_success);
  set("toolExecutionNotifications", std::move(m_notifications));
  // The client's additions come after the notifications are set and before the end time is taken.
  if (const client_data_hooks* hooks = builder.m_context.m_client_data_hooks)
    hooks->add_sarif_invocation_properties(*this);
  set("endTimeUtc", make_time_string());
}

// ---- Artifacts ----

void sarif_artifact::add_role(diagnostic_artifact_role role, bool embed_contents) {
  // Returns before the embed request is looked at, so a file known only as scanned is listed with
  // its location but without roles or contents.
  if (role == role_scanned_file)
    return;
  // The request sticks: a later call with false does not take it back.
  if (embed_contents)
    m_embed_contents = true;
  // A result in a file that is already an analysis target adds no separate role. The embed request
  // above has been noted by then, so the file's text is still included.
  if (role == role_result_file && (m_roles & (1u << role_analysis_target)))
    return;
  m_roles |= static_cast<uint8_t>(1u << role);
}

// Any obstacle leaves the "contents" key out and keeps the artifact: no request, an unreadable
// file, or text that is not valid UTF-8.
void sarif_artifact::populate_contents(sarif_builder& builder) {
  if (!m_embed_contents)
    return;
  text_span whole =
      file_cache_read_all_lines(&builder.m_context.get_file_cache(), m_filename.c_str());
  if (!whole.data)
    return;
  // JSON text is Unicode, so bytes in another encoding cannot be written as a string.
  if (!valid_utf8_buffer(reinterpret_cast<const uint8_t*>(whole.data), whole.length))
    return;
  auto content = new_object();
  content->set("text", std::make_unique<json::string>(whole.data, whole.length));
  set("contents", std::move(content));
}

// Writes the names in bit order, whatever the order of the calls. With analysisTarget and
// tracedFile, m_roles is 1 | 16 = 17 and the array is ["analysisTarget", "tracedFile"]. With no
// bits set there is no "roles" key.
void sarif_artifact::populate_roles() {
  if (!m_roles)
    return;
  auto roles = std::make_unique<json::array>();
  for (int bit = 0; bit <= role_traced_file; ++bit)
    if (m_roles & (1u << bit))
      roles->append_string(role_text(bit));
  set("roles", std::move(roles));
}

// ---- Builder ----

sarif_builder::sarif_builder(context& ctx, pretty_printer* printer, line_table_record* table,
                             std::unique_ptr<sarif_serialization_format> format,
                             const sarif_generation_options& options)
    : m_context(ctx), m_printer(printer), m_line_table(table), m_token_printer(*this),
      m_results(std::make_unique<json::array>()), m_rules(std::make_unique<json::array>()),
      m_graphs(std::make_unique<sarif_array_of_unique>()),
      m_logical_locations(std::make_unique<sarif_array_of_unique>()), m_tabstop(ctx.m_tabstop),
      m_format(std::move(format)), m_options(options) {
  if (!table || !m_format)
    internal_check_failed(__FILE__, __LINE__, "sarif_builder");
  // Made in the body, after the members are set up, because the invocation calls back into this
  // half-built builder for the context and for the artifact location of the working directory.
  m_invocation = std::make_unique<sarif_invocation>(*this);
}

sarif_builder::~sarif_builder() = default;

// Sorts a diagnostic into one of four places: a notification, a buffered result, a note of the
// pending result, or a new pending result. The order of the tests matters, as an internal error
// must be recorded even while a buffer is active.
void sarif_builder::on_report_diagnostic(const diagnostic_info& info, diagnostic_kind issued_kind,
                                         sarif_sink_buffer* buffer) {
  // Has to come first, because every branch below takes its message from the printer's finished
  // text.
  pp_output_formatted_text(m_printer, m_context.get_current_urlifier());
  if (info.kind == kind_ice || info.kind == kind_ice_nobt) {
    m_invocation->add_ice_notification(info, *this, make_stack_from_backtrace());
    print_internal_error_notice();
    return;
  }
  // While a buffer is active each diagnostic becomes a result of its own, without grouping. A
  // pending result at this point would mean that buffering began in the middle of a group.
  if (buffer) {
    if (m_cur_group_result)
      internal_check_failed(__FILE__, __LINE__, "on_report_diagnostic");
    buffer->add_result(make_result_object(info, issued_kind, m_next_result_index++));
    return;
  }
  // The first diagnostic of a group owns the result. This one only adds a related location with
  // its message, so it takes no result number.
  if (m_cur_group_result) {
    m_cur_group_result->add_note(info, *this);
    return;
  }
  m_cur_group_result = make_result_object(info, issued_kind, m_next_result_index++);
}

// The worklist is processed here, after the last note has been attached, so that the main location
// and the notes share their related locations. The result is complete once it is in the array.
void sarif_builder::append_result(std::unique_ptr<sarif_result> result) {
  result->process_worklist(*this);
  m_results->append(std::move(result));
}

void sarif_builder::end_group() {
  if (m_cur_group_result)
    append_result(std::move(m_cur_group_result));
}

// Builds the whole result apart from notes, diagrams and worklist items, which follow later. It
// takes the diagnostic's text out of the printer on the way.
std::unique_ptr<sarif_result> sarif_builder::make_result_object(const diagnostic_info& info,
                                                                diagnostic_kind issued_kind,
                                                                int32_t index) {
  auto result = std::make_unique<sarif_result>(index);
  char* name = nullptr;
  // The option that controls the diagnostic names the rule. The name is a heap string and is freed
  // below, after its last use.
  if (option_state_provider* manager = m_context.m_option_state)
    name = manager->warning_option_name(info.option_id, issued_kind, info.kind);
  if (name) {
    result->set_string("ruleId", name);
    bool known = false;
    // A linear search over the ids seen so far. The second result for an option finds its id and
    // adds no rule.
    for (const std::string& id : m_rule_ids)
      known = known || id == name;
    if (!known) {
      m_rule_ids.emplace_back(name);
      auto rule = new_object();
      rule->set_string("id", name);
      // The documentation link is optional. A rule without one has just its id.
      if (char* url = m_context.m_option_state->option_documentation_url(info.option_id)) {
        rule->set_string("helpUri", url);
        std::free(url);
      }
      m_rules->append(std::move(rule));
    }
    std::free(name);
  } else {
    // A diagnostic that no option controls uses its kind as rule id. Such ids are not entered in
    // the rules table.
    result->set_string("ruleId", make_rule_id_for_diagnostic_kind(issued_kind).c_str());
  }
  if (info.metadata) {
    if (info.metadata->m_cwe != 0) {
      auto taxa = std::make_unique<json::array>();
      taxa->append(make_cwe_reference(info.metadata->m_cwe));
      result->set("taxa", std::move(taxa));
    }
    info.metadata->maybe_add_sarif_properties(*result);
  }
  // The level follows info.kind, while the fallback rule id follows issued_kind. The two can
  // differ, so they must not be swapped.
  if (const char* level = level_for_kind(info.kind))
    result->set_string("level", level);
  // Empties the printer, so the message has to be taken before anything else prints to it.
  result->set("message", make_message_object_from_printer());
  result->set("locations", make_locations_arr(*result, info, role_result_file));
  if (info.richloc->path) {
    auto flows = std::make_unique<json::array>();
    // The flow gets index 0 because a result has at most one, and this index is part of the event
    // links.
    flows->append(make_code_flow_object(*result, 0, *info.richloc->path));
    result->set("codeFlows", std::move(flows));
  }
  if (info.metadata) {
    const diagnostic_metadata::graph_list& graphs = info.metadata->get_graphs();
    if (!graphs.empty()) {
      auto arr = std::make_unique<json::array>();
      // The result is passed on as location manager, so places in the graph's nodes can add
      // related locations to it.
      for (const auto& graph : graphs)
        arr->append(make_sarif_graph(*graph, result.get()));
      result->set("graphs", std::move(arr));
    }
  }
  if (info.richloc->num_fixits > 0) {
    auto fixes = std::make_unique<json::array>();
    // All hints go into one fix, because they belong together and are to be applied as a whole.
    fixes->append(make_fix_object(*info.richloc));
    result->set("fixes", std::move(fixes));
  }
  return result;
}

// There is one artifact per file name, compared as text: "a.c" and "./a.c" are two artifacts. A
// known file gets only the new role and embed request; its location and language were settled at
// first sight.
sarif_artifact& sarif_builder::get_or_create_artifact(const char* filename,
                                                      diagnostic_artifact_role role,
                                                      bool embed_contents) {
  auto it = m_artifact_index.find(filename);
  if (it != m_artifact_index.end()) {
    it->second->add_role(role, embed_contents);
    return *it->second;
  }
  if (role < role_analysis_target || role > role_traced_file)
    internal_check_failed(__FILE__, __LINE__, "get_or_create_artifact");
  auto artifact = std::make_unique<sarif_artifact>(filename);
  artifact->add_role(role, embed_contents);
  artifact->set("location", make_artifact_location_object(filename));
  // The client is not asked for the language of a debug output file, since that file is not source
  // code.
  if (role != role_debug_output_file)
    if (const client_data_hooks* hooks = m_context.m_client_data_hooks)
      if (const char* language = hooks->maybe_get_sarif_source_language(filename))
        artifact->set_string("sourceLanguage", language);
  sarif_artifact& ref = *artifact;
  // The pointer is to the artifact on the heap, so moving its unique_ptr into the vector on the
  // next line does not affect it.
  m_artifact_index[filename] = &ref;
  m_artifacts.push_back(std::move(artifact));
  return ref;
}

void sarif_builder::set_main_input_filename(const char* name) {
  if (name)
    get_or_create_artifact(name, role_analysis_target, false);
}

// A reference holds just the number and the taxonomy's name. For weakness 476 it is the id "476"
// in the component "cwe". The number is also remembered so that the run can describe it once.
std::unique_ptr<json::object> sarif_builder::make_cwe_reference(int cwe) {
  KOB_CHECK(cwe > 0);
  auto ref = new_object();
  ref->set_string("id", std::to_string(cwe).c_str());
  auto component = new_object();
  component->set_string("name", "cwe");
  ref->set("toolComponent", std::move(component));
  bool known = false;
  for (int32_t id : m_cwe_ids)
    known = known || id == cwe;
  if (!known)
    m_cwe_ids.push_back(cwe);
  return ref;
}

namespace {

// Takes over a heap string that may be null. The key is set first and the string freed after that;
// null leaves the key out.
void set_owned_string(json::object& obj, const char* key, char* text) {
  if (text) {
    obj.set_string(key, text);
    std::free(text);
  }
}

// Called once per plugin by for_each_plugin. The data pointer must be the JSON array that collects
// the extensions, as it is cast back without a check.
void add_plugin_component(const client_plugin_info& plugin, void* data) {
  auto component = std::make_unique<sarif_object>();
  if (const char* name = plugin.get_short_name())
    component->set_string("name", name);
  set_owned_string(*component, "fullName", plugin.maybe_make_full_name());
  if (const char* version = plugin.get_version())
    component->set_string("version", version);
  static_cast<json::array*>(data)->append(std::move(component));
}

} // namespace

// Gives away the rules table, so it can be called only once and only after the last result has
// been made.
std::unique_ptr<json::object> sarif_builder::make_tool_object() {
  auto tool = new_object();
  auto driver = new_object();
  const client_version_info* info = nullptr;
  if (const client_data_hooks* hooks = m_context.m_client_data_hooks)
    info = hooks->get_any_version_info();
  if (info) {
    if (const char* name = info->get_tool_name())
      driver->set_string("name", name);
    set_owned_string(*driver, "fullName", info->maybe_make_full_name());
    if (const char* version = info->get_version_string())
      driver->set_string("version", version);
    set_owned_string(*driver, "informationUri", info->maybe_make_version_url());
  }
  if (!driver->get("name")) {
    // SARIF requires a name for the driver component; without version information from
    // the client the program's own name stands in for it.
    const char* name = driver_program_name;
    if (m_context.m_original_argv && m_context.m_original_argv[0])
      name = path_basename(m_context.m_original_argv[0]);
    driver->set_string("name", name && *name ? name : "kob");
  }
  // Written even when empty, which means that no controlling option was met.
  driver->set("rules", std::move(m_rules));
  tool->set("driver", std::move(driver));
  if (info) {
    // Plugins are known only through the client's version information, so there are no extensions
    // without it. An empty list is left out.
    auto extensions = std::make_unique<json::array>();
    info->for_each_plugin(add_plugin_component, extensions.get());
    if (extensions->size() > 0)
      tool->set("extensions", std::move(extensions));
  }
  return tool;
}

// Puts the pieces in their final place and empties the builder. Several lists are written only if
// something was entered in them during the run: taxonomies, base directories, logical locations
// and graphs.
std::unique_ptr<json::object>
sarif_builder::make_run_object(std::unique_ptr<sarif_invocation> invocation,
                               std::unique_ptr<json::array> results) {
  auto run = new_object();
  run->set("tool", make_tool_object());
  if (!m_cwe_ids.empty()) {
    auto taxonomy = new_object();
    taxonomy->set_string("name", "CWE");
    taxonomy->set_string("version", "4.7");
    taxonomy->set_string("organization", "MITRE");
    auto description = new_object();
    description->set_string("text", "The MITRE Common Weakness Enumeration");
    taxonomy->set("shortDescription", std::move(description));
    auto taxa = std::make_unique<json::array>();
    // Describes each weakness used by some result, in order of first use. The address string comes
    // from the heap and is freed after it has been set.
    for (int32_t id : m_cwe_ids) {
      auto desc = new_object();
      desc->set_string("id", std::to_string(id).c_str());
      char* url = make_cwe_url(id);
      desc->set_string("helpUri", url);
      std::free(url);
      taxa->append(std::move(desc));
    }
    taxonomy->set("taxa", std::move(taxa));
    auto taxonomies = std::make_unique<json::array>();
    taxonomies->append(std::move(taxonomy));
    run->set("taxonomies", std::move(taxonomies));
  }
  auto invocations = std::make_unique<json::array>();
  invocations->append(std::move(invocation));
  run->set("invocations", std::move(invocations));
  // Completing the artifacts may not add relative names any more, but the PWD flag must
  // be known before "originalUriBaseIds" is written, so complete them first.
  auto artifacts = std::make_unique<json::array>();
  for (auto& artifact : m_artifacts) {
    artifact->populate_contents(*this);
    artifact->populate_roles();
    artifacts->append(std::move(artifact));
  }
  // The vector now holds only empty pointers and the index points at objects owned by the JSON
  // tree, so both are cleared.
  m_artifacts.clear();
  m_artifact_index.clear();
  // A relative "uri" names "PWD" as its base, and that name has to be defined in the run. Without
  // relative names the entry would have no use.
  if (m_seen_any_relative_paths) {
    auto bases = new_object();
    bases->set("PWD", make_artifact_location_object_for_pwd());
    run->set("originalUriBaseIds", std::move(bases));
  }
  run->set("artifacts", std::move(artifacts));
  run->set("results", std::move(results));
  if (m_logical_locations->size() > 0) {
    // Done last, because the elements can no longer be compared by contents once they carry their
    // index. References made earlier already use these same positions.
    m_logical_locations->set_index_keys();
    run->set("logicalLocations", std::move(m_logical_locations));
  }
  if (m_graphs->size() > 0)
    run->set("graphs", std::move(m_graphs));
  return run;
}

std::unique_ptr<json::object> sarif_builder::flush_to_object() {
  log_scope scope(m_context.m_logger, "diagnostics::sarif_builder::flush_to_object");
  // Must run before the invocation is moved into the run, as it adds the end time and the outcome.
  m_invocation->prepare_to_flush(*this);
  auto run = make_run_object(std::move(m_invocation), std::move(m_results));
  auto log = new_object();
  log->set_string("$schema", sarif_version_to_url(m_options.m_version));
  log->set_string("version", sarif_version_to_property(m_options.m_version));
  auto runs = std::make_unique<json::array>();
  runs->append(std::move(run));
  log->set("runs", std::move(runs));
  return log;
}

void sarif_builder::flush_to_file(FILE* stream) {
  log_scope scope(m_context.m_logger, "diagnostics::sarif_builder::flush_to_file");
  std::unique_ptr<json::object> log = flush_to_object();
  m_format->write_to_file(stream, *log);
}

// The picture becomes a related location that has a message but no place in a file. It is added
// straight away and not through the worklist.
void sarif_builder::emit_diagram(const diagram& d) {
  if (!m_cur_group_result)
    internal_check_failed(__FILE__, __LINE__, "emit_diagram");
  auto loc = std::make_unique<sarif_location>();
  loc->set("message", make_message_object_for_diagram(d));
  m_cur_group_result->add_related_location(std::move(loc), *this);
}

// Gives the diagram twice: as its alternative text for plain readers and as a picture in Markdown.
// Braces are doubled in both.
std::unique_ptr<json::object> sarif_builder::make_message_object_for_diagram(const diagram& d) {
  auto message = new_object();
  message->set_string("text", double_braces(d.get_alt_text()).c_str());
  // Four leading spaces make Markdown show the picture as a code block.
  char* saved_prefix = pp_release_prefix(m_printer);
  text_art::canvas_print(&d.get_canvas(), m_printer, "    ");
  // The prefix was taken off so that it would not appear in front of each line of the picture. It
  // is put back before the printer is used for anything else.
  pp_replace_prefix(m_printer, saved_prefix);
  message->set_string("markdown", double_braces(pp_get_formatted_text(m_printer)).c_str());
  // Without this the picture would still be in the printer and become part of the next message.
  pp_discard_output(m_printer);
  return message;
}

void sarif_builder::report_global_digraph(const digraph& graph) {
  // There is no result to manage the locations, so node places are written without ids or related
  // locations.
  m_graphs->append(make_sarif_graph(graph, nullptr));
}

void sarif_builder::report_digraph_for_logical_location(const digraph& graph,
                                                        const logical_location* loc) {
  auto obj = make_sarif_graph(graph, nullptr);
  // The cast holds because make_sarif_graph always creates a sarif_object and only returns it
  // under its base type.
  static_cast<sarif_object&>(*obj).get_or_create_properties().set(
      "logicalLocation", make_minimal_sarif_logical_location(loc));
  m_graphs->append(std::move(obj));
}

// ---- Graphs ----

namespace {

// Adds copies of the graph object's own properties to the bag of its SARIF form, so the two trees
// share nothing. With no bag on the source side, none is created on the other.
void copy_graph_properties(sarif_object& out, const digraphs::object& from) {
  const json::object* bag = from.get_property_bag();
  if (!bag)
    return;
  json::object& properties = out.get_or_create_properties();
  std::unique_ptr<json::value> copy = bag->clone();
  json::object* copied = copy->as_object();
  for (size_t i = 0; copied && i < copied->get_num_keys(); ++i) {
    const char* key = copied->get_key(i);
    properties.set(key, copied->get(key)->clone());
  }
}

} // namespace

// Writes nodes and edges as separate arrays; edges name their ends by node id. The result may be
// null, and then nothing can be queued for locations in the graph.
std::unique_ptr<json::object> sarif_builder::make_sarif_graph(const digraph& graph,
                                                              sarif_result* result) {
  auto obj = std::make_unique<sarif_object>();
  if (const std::string* description = graph.get_description())
    obj->set("description", make_message_object(description->c_str()));
  copy_graph_properties(*obj, graph);
  // Nodes nest, so they are written with an explicit stack rather than by recursion.
  struct frame {
    // The node still to be written and the array that is to receive it. That array already belongs
    // to the tree, or is the local one for top-level nodes.
    const digraphs::node* node;
    json::array* into;
  };
  auto nodes = std::make_unique<json::array>();
  std::vector<frame> pending;
  // Pushed from last to first because the stack gives back the latest entry first. Nodes 0, 1, 2
  // are pushed as 2, 1, 0 and so written as 0, 1, 2.
  for (size_t i = graph.get_num_nodes(); i-- > 0;)
    pending.push_back({&graph.get_node(i), nodes.get()});
  while (!pending.empty()) {
    frame f = pending.back();
    pending.pop_back();
    const digraphs::node& n = *f.node;
    auto node_obj = std::make_unique<sarif_object>();
    node_obj->set_string("id", n.get_id().c_str());
    copy_graph_properties(*node_obj, n);
    if (const std::string* label = n.get_label())
      node_obj->set("label", make_message_object(label->c_str()));
    // One kind of place is enough. A node with only a logical location still gets a location
    // object, then without a physical part.
    if (n.get_logical_location() || n.get_physical_location() != UNKNOWN_LOCATION) {
      ranged_location rl;
      // A temporary location with a single range, needed just for this call. It has to be released
      // after the location object has been made.
      ranged_location_init(&rl, m_line_table, n.get_physical_location());
      node_obj->set("location",
                    make_location_object(result, rl, n.get_logical_location(), role_scanned_file));
      ranged_location_release(&rl);
    }
    json::array* children = nullptr;
    if (n.get_num_children() > 0) {
      auto arr = std::make_unique<json::array>();
      // The raw pointer stays good after the moves below, since the array keeps its address inside
      // the node's object.
      children = arr.get();
      node_obj->set("children", std::move(arr));
    }
    f.into->append(std::move(node_obj));
    // The same reversal as for the top level. The children are written right after their parent
    // and before its next sibling, but into the parent's own array.
    for (size_t i = n.get_num_children(); i-- > 0;)
      pending.push_back({&n.get_child(i), children});
  }
  obj->set("nodes", std::move(nodes));
  auto edges = std::make_unique<json::array>();
  for (size_t i = 0; i < graph.get_num_edges(); ++i) {
    const digraphs::edge& e = graph.get_edge(i);
    auto edge_obj = std::make_unique<sarif_object>();
    edge_obj->set_string("id", e.get_id().c_str());
    copy_graph_properties(*edge_obj, e);
    if (const std::string* label = e.get_label())
      edge_obj->set("label", make_message_object(label->c_str()));
    // Only the ids are written, so nodes need distinct ids for an edge to be clear.
    edge_obj->set_string("sourceNodeId", e.get_src_node().get_id().c_str());
    edge_obj->set_string("targetNodeId", e.get_dst_node().get_id().c_str());
    edges->append(std::move(edge_obj));
  }
  obj->set("edges", std::move(edges));
  return obj;
}

// ---- Logical locations ----

namespace {

// The code is an index into the table: 1 gives "function" and 19 gives "value". Code 0 has no
// SARIF name, and the null result makes the caller leave "kind" out.
const char* maybe_get_sarif_kind(int32_t code) {
  static const char* const kinds[] = {nullptr,      "function",
                                      "member",     "module",
                                      "namespace",  "type",
                                      "returnType", "parameter",
                                      "variable",   "element",
                                      "attribute",  "text",
                                      "comment",    "processingInstruction",
                                      "dtd",        "declaration",
                                      "object",     "array",
                                      "property",   "value"};
  if (code < 0 || code > 19)
    internal_check_failed(__FILE__, __LINE__, "maybe_get_sarif_kind");
  return kinds[code];
}

// Takes over the label text and releases it in either case, so callers can pass a fresh result
// directly. A null text leaves the key out.
void set_label_text(json::object& obj, const char* key, label_text text) {
  if (text.text)
    obj.set_string(key, text.text);
  text.release();
}

} // namespace

size_t sarif_array_of_unique::append_uniquely(std::unique_ptr<json::object> obj) {
  if (m_indexed)
    internal_check_failed(__FILE__, __LINE__, "append_uniquely");
  auto found = m_index.find(obj.get());
  // The new object is not needed and is destroyed on return; the caller gets the position of the
  // equal one.
  if (found != m_index.end())
    return found->second;
  const size_t index = size();
  // The object is entered before the array takes it, while obj still holds it. The key remains
  // valid because the object does not move in memory.
  m_index.emplace(obj.get(), index);
  append(std::move(obj));
  return index;
}

void sarif_array_of_unique::set_index_keys() {
  // The map must go first: adding "index" changes the contents by which its keys are ordered.
  m_index.clear();
  m_indexed = true;
  for (size_t i = 0; i < size(); ++i)
    if (json::object* obj = (*this)[i]->as_object())
      obj->set_integer("index", static_cast<int64_t>(i));
}

// Enters the location and its parents, and returns the position of the location itself, or -1 for
// a null location. The strings are made anew on each call, and equal entries are recognised by
// their contents.
int32_t sarif_builder::ensure_sarif_logical_location_for(const logical_location* loc) {
  const logical_location_manager* manager = m_context.get_logical_location_manager();
  if (!manager)
    internal_check_failed(__FILE__, __LINE__, "ensure_sarif_logical_location_for");
  // Parents are entered before their children; the chain is walked without recursion.
  std::vector<const logical_location*> chain;
  for (const logical_location* p = loc; p; p = manager->get_parent(p)) {
    // A limit that ends the walk even if the parent links run in a circle.
    if (chain.size() > 10000)
      break;
    chain.push_back(p);
  }
  int32_t parent_index = -1;
  // Goes from the outermost parent inwards. For a function f in a namespace n, n is entered first
  // at, say, position 0, and f then gets "parentIndex" 0 and position 1.
  for (size_t i = chain.size(); i-- > 0;) {
    const logical_location* key = chain[i];
    auto obj = std::make_unique<sarif_object>();
    set_label_text(*obj, "name", manager->get_short_name(key));
    set_label_text(*obj, "fullyQualifiedName", manager->get_name_with_scope(key));
    set_label_text(*obj, "decoratedName", manager->get_internal_name(key));
    if (const char* kind = maybe_get_sarif_kind(manager->get_kind(key)))
      obj->set_string("kind", kind);
    // The parent's position is part of the contents being compared, so two members with the same
    // names but different parents remain two entries.
    if (parent_index >= 0)
      obj->set_integer("parentIndex", parent_index);
    parent_index = static_cast<int32_t>(m_logical_locations->append_uniquely(std::move(obj)));
  }
  return parent_index;
}

// A reference into the run's table: the index is what readers follow, and the qualified name is
// repeated to be readable on its own.
std::unique_ptr<json::object>
sarif_builder::make_minimal_sarif_logical_location(const logical_location* loc) {
  const logical_location_manager* manager = m_context.get_logical_location_manager();
  if (!manager)
    internal_check_failed(__FILE__, __LINE__, "make_minimal_sarif_logical_location");
  auto obj = std::make_unique<sarif_object>();
  obj->set_integer("index", ensure_sarif_logical_location_for(loc));
  set_label_text(*obj, "fullyQualifiedName", manager->get_name_with_scope(loc));
  return obj;
}

// A null location leaves the object untouched. Otherwise the array has a single entry, and a
// logical location manager must be present in the context.
void sarif_builder::set_any_logical_locs_arr(json::object& location, const logical_location* loc) {
  if (!loc)
    return;
  if (!m_context.get_logical_location_manager())
    internal_check_failed(__FILE__, __LINE__, "set_any_logical_locs_arr");
  auto arr = std::make_unique<json::array>();
  arr->append(make_minimal_sarif_logical_location(loc));
  location.set("logicalLocations", std::move(arr));
}

void sarif_builder::dump(FILE* stream, int indent) const {
  unsigned w = static_cast<unsigned>(indent);
  dump_heading(stream, w, "sarif_builder");
  dump_heading(stream, w + 2, "serialization format");
  m_format->dump(stream, indent + 4);
  dump_heading(stream, w + 2, "SARIF generation options");
  m_options.dump(stream, indent + 4);
}

// ---- Fixes ----

std::unique_ptr<json::object> sarif_builder::make_fix_object(const ranged_location& rl) {
  auto fix = new_object();
  auto change = new_object();
  // All replacements are listed under the file of the primary location; the hints are not asked
  // for files of their own.
  const char* file = location_expand(ranged_location_get_loc(&rl, 0)).file;
  change->set("artifactLocation", make_artifact_location_object(file ? file : ""));
  auto replacements = std::make_unique<json::array>();
  for (int i = 0; i < rl.num_fixits; ++i) {
    const fix_hint* hint = ranged_location_get_fixit(&rl, i);
    auto replacement = new_object();
    replacement->set("deletedRegion", make_region_object_for_hint(*hint));
    auto inserted = new_object();
    // The length is passed along with the text. For a pure deletion it is 0, and the inserted
    // content is an empty string.
    inserted->set("text", std::make_unique<json::string>(hint->text, hint->length));
    replacement->set("insertedContent", std::move(inserted));
    replacements->append(std::move(replacement));
  }
  change->set("replacements", std::move(replacements));
  auto changes = std::make_unique<json::array>();
  changes->append(std::move(change));
  fix->set("artifactChanges", std::move(changes));
  // A description is written only for a single hint, where one short sentence can say what
  // changes.
  if (rl.num_fixits == 1) {
    const fix_hint* hint = ranged_location_get_fixit(&rl, 0);
    if (!hint)
      internal_check_failed(__FILE__, __LINE__, "make_fix_object");
    pretty_printer pp;
    bool described = false;
    // An empty range removes nothing, so the hint is an insertion.
    if (hint->start == hint->next_loc) {
      pp_print_formatted(&pp, "Insert %qs", hint->text);
      described = true;
    } else {
      expanded_location start = location_expand(hint->start);
      expanded_location next = location_expand(hint->next_loc);
      // The old text can be quoted only if the range lies within one line, has real columns and is
      // not empty. Otherwise the fix is written without a description.
      if (start.file && start.file == next.file && start.line == next.line && start.column > 0 &&
          next.column > 0 && start.column < next.column) {
        text_span line =
            read_line_num(&m_context.get_file_cache(), start.file, static_cast<size_t>(start.line));
        // Columns count from 1 and the line's bytes from 0, and next_loc is just past the range.
        // Columns 5 and 8 give from 4 and to 7, which are the three bytes in columns 5 to 7.
        size_t from = static_cast<size_t>(start.column - 1);
        size_t to = static_cast<size_t>(next.column - 1);
        // The file may have changed or be unreadable by now, so the range is checked against the
        // line before it is copied.
        if (line.data && to <= line.length) {
          std::string old(line.data + from, to - from);
          if (hint->length > 0)
            pp_print_formatted(&pp, "Replace %qs with %qs", old.c_str(), hint->text);
          else
            pp_print_formatted(&pp, "Delete %qs", old.c_str());
          described = true;
        }
      }
    }
    if (described)
      fix->set("description", make_message_object(pp_get_formatted_text(&pp)));
  }
  return fix;
}

// ---- Messages ----

std::unique_ptr<json::object> sarif_builder::make_message_object(const char* text) const {
  auto message = new_object();
  message->set_string("text", double_braces(text).c_str());
  return message;
}

// The text is copied into the message before the printer is emptied.
std::unique_ptr<json::object> sarif_builder::make_message_object_from_printer() {
  auto message = make_message_object(pp_get_formatted_text(m_printer));
  pp_discard_output(m_printer);
  return message;
}

// Writes the tokens in order. The state it carries is the address of the link that is open,
// because Markdown puts the address after the link text, while the token with the address comes
// before it.
void sarif_token_printer::print_tokens(pretty_printer* pp, const pp_token_list& tokens) {
  const char* pending_url = nullptr;
  bool pending_owned = false;
  // Forgets the open link, and frees its address only if this function has taken ownership of it.
  auto drop_pending = [&]() {
    if (pending_owned)
      std::free(const_cast<char*>(pending_url));
    pending_url = nullptr;
    pending_owned = false;
  };
  for (pp_token* tok = tokens.m_first; tok; tok = tok->m_next) {
    switch (tok->m_kind) {
    case pp_token_kind::text: {
      const char* text = static_cast<pp_token_text*>(tok)->m_value;
      if (!pending_url) {
        pp_append_string(pp, text);
      } else {
        // Inside a link text, Markdown's brackets and backslash must not end the link.
        for (const char* p = text; *p; ++p) {
          // For example, the link text "a[1]" is written as "a\[1\]", so that its brackets are not
          // read as the end of the link.
          if (*p == '[' || *p == '\\' || *p == ']')
            pp_append_char(pp, '\\');
          pp_append_char(pp, *p);
        }
      }
      break;
    }
    // Colors mean nothing in a SARIF message, so these tokens leave no trace.
    case pp_token_kind::begin_color:
    case pp_token_kind::end_color:
      break;
    case pp_token_kind::begin_quote:
      pp_begin_quote(pp, pp->m_show_color);
      break;
    case pp_token_kind::end_quote:
      pp_end_quote(pp, pp->m_show_color);
      break;
    case pp_token_kind::begin_url: {
      auto* url = static_cast<pp_token_begin_url*>(tok);
      pp_append_char(pp, '[');
      drop_pending();
      // The address is held back until the end of the link. Ownership moves here with it, and
      // clearing m_owned keeps it from being freed twice.
      pending_url = url->m_value;
      pending_owned = url->m_owned;
      // The token gives up its text: it is freed here, not with the token.
      url->m_owned = false;
      break;
    }
    case pp_token_kind::end_url:
      // The end of a link without its beginning has no address to write, and fails the check.
      if (!pending_url)
        internal_check_failed(__FILE__, __LINE__, "print_tokens");
      pp_append_string(pp, "](");
      pp_append_string(pp, pending_url);
      pp_append_char(pp, ')');
      drop_pending();
      break;
    case pp_token_kind::event_id: {
      int32_t id = static_cast<pp_token_event_id*>(tok)->m_event_id;
      if (id < 0)
        internal_check_failed(__FILE__, __LINE__, "print_tokens");
      char buf[32];
      // Events are shown counted from 1, so id 0 prints as "(1)". Within a code flow this becomes
      // a link of the form "[(1)](sarif:/...)".
      std::snprintf(buf, sizeof buf, "(%i)", id + 1);
      std::string url = m_builder.make_sarif_url_for_event(id);
      if (url.empty()) {
        pp_append_string(pp, buf);
      } else {
        pp_append_char(pp, '[');
        pp_append_string(pp, buf);
        pp_append_string(pp, "](");
        pp_append_string(pp, url.c_str());
        pp_append_char(pp, ')');
      }
      break;
    }
    default:
      internal_check_failed(__FILE__, __LINE__, "print_tokens");
    }
  }
  // Frees the address of a link that was opened but not closed by the end of the list.
  drop_pending();
}

// ---- Locations ----

std::unique_ptr<sarif_location> sarif_builder::make_location_object(sarif_location_manager* manager,
                                                                    const ranged_location& rl,
                                                                    const logical_location* logical,
                                                                    diagnostic_artifact_role role) {
  // Range 0 supplies the physical location. Ranges with a label become annotations in the same
  // object, and the other ranges are queued to become related locations. With no manager, those
  // other ranges are left out.
  auto loc = std::make_unique<sarif_location>();
  location_t primary = ranged_location_get_loc(&rl, 0);
  if (auto phys = make_physical_location_object(primary, role, rl.column_override,
                                                rl.escape_on_output ? &rl : nullptr))
    loc->set("physicalLocation", std::move(phys));
  set_any_logical_locs_arr(*loc, logical);
  std::unique_ptr<json::array> annotations;
  for (int i = 0; i < rl.num_ranges; ++i) {
    const location_range_entry* range = ranged_location_get_range(&rl, i);
    bool annotated = false;
    if (range->label) {
      label_text text = range->label->get_text(static_cast<unsigned>(i));
      if (text.text) {
        // A label needs a region to be attached to. If none can be made, the range counts as not
        // annotated and may be queued below.
        if (auto region = make_region_object(range->loc, rl.column_override)) {
          region->set("message", make_message_object(text.text));
          if (!annotations)
            annotations = std::make_unique<json::array>();
          annotations->append(std::move(region));
          annotated = true;
        }
      }
      // Released whether or not the text was used.
      text.release();
    }
    // Range 0 is not queued because it is already the physical location. With ranges 0 and 1
    // labelled and range 2 not, there are two annotations and one queued item.
    if (manager && i > 0 && !annotated)
      manager->queue(*loc,
                     sarif_location_manager::worklist_item_kind::unlabelled_secondary_location,
                     range->loc);
  }
  if (annotations)
    loc->set("annotations", std::move(annotations));
  if (manager)
    manager->add_included_from_item(*loc, primary, *this);
  if (rl.escape_on_output)
    loc->get_or_create_properties().set_bool("kob/escapeNonAscii", true);
  return loc;
}

std::unique_ptr<json::array> sarif_builder::make_locations_arr(sarif_location_manager& manager,
                                                               const diagnostic_info& info,
                                                               diagnostic_artifact_role role) {
  auto arr = std::make_unique<json::array>();
  const logical_location* logical = nullptr;
  if (const client_data_hooks* hooks = m_context.m_client_data_hooks)
    logical = hooks->get_current_logical_location();
  auto loc = make_location_object(&manager, *info.richloc, logical, role);
  // A location without a single key says nothing and is left out, so an unknown place gives an
  // empty array.
  if (loc->get_num_keys() > 0) {
    arr->append(std::move(loc));
  } else {
    // Queued work must not touch the location that is dropped.
    manager.forget(loc.get());
  }
  return arr;
}

std::unique_ptr<sarif_location>
sarif_builder::make_location_object_for_worklist(sarif_location_manager& manager, location_t where,
                                                 diagnostic_artifact_role role) {
  // A bare location: no labels, message or logical location. Asking for its includer in turn is
  // what makes the include chain grow.
  auto loc = std::make_unique<sarif_location>();
  if (auto phys = make_physical_location_object(where, role, 0))
    loc->set("physicalLocation", std::move(phys));
  manager.add_included_from_item(*loc, where, *this);
  return loc;
}

std::unique_ptr<json::object>
sarif_builder::make_physical_location_object(location_t loc, diagnostic_artifact_role role,
                                             int column_override,
                                             const ranged_location* escaped_from) {
  // Returns null for places that are in no file. Otherwise it writes the file and, where possible,
  // the region, and enters the file in the run's artifacts.
  if (loc == UNKNOWN_LOCATION || loc == BUILTINS_LOCATION)
    return nullptr;
  expanded_location exloc = location_expand(loc);
  if (!exloc.file)
    return nullptr;
  auto phys = new_object();
  phys->set("artifactLocation", make_artifact_location_object(exloc.file));
  // Asks for the file's text to be embedded. For a scanned file, add_role ignores this.
  get_or_create_artifact(exloc.file, role, true);
  if (auto region = make_region_object(loc, column_override))
    phys->set("region", std::move(region));
  // A reader requires the context region to be larger than the region: a region without
  // columns already covers its whole lines, which is all a context region could.
  const json::value* region = phys->get("region");
  const json::object* written = region ? region->as_object() : nullptr;
  if (written && (written->get("startColumn") || written->get("endColumn")))
    if (auto context_region = make_context_region_object(loc, escaped_from))
      phys->set("contextRegion", std::move(context_region));
  return phys;
}

std::string file_name_to_uri(const char* name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = name[0] == '/' ? "file://" : "";
  for (const char* p = name; *p; ++p) {
    // Made unsigned first: a byte above 127 could otherwise be negative and give a wrong index
    // into the hex digits.
    auto c = static_cast<unsigned char>(*p);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      uri += static_cast<char>(c);
    } else {
      // The upper and lower four bits select the two digits. A space is 0x20, so they are 2 and 0.
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

std::unique_ptr<json::object> sarif_builder::make_artifact_location_object(const char* filename) {
  auto loc = new_object();
  loc->set_string("uri", file_name_to_uri(filename).c_str());
  // A name without a leading slash is read against "PWD". The flag makes the run define that base
  // later, so this must happen before the run is assembled.
  if (filename[0] != '/') {
    loc->set_string("uriBaseId", "PWD");
    m_seen_any_relative_paths = true;
  }
  return loc;
}

// An object without a "uri" is returned when the working directory is unknown, so "PWD" stays
// defined as a name.
std::unique_ptr<json::object> sarif_builder::make_artifact_location_object_for_pwd() const {
  auto loc = new_object();
  const char* pwd = get_working_directory();
  if (!pwd)
    return loc;
  // The working directory is absolute, so this is a "file://" URI.
  std::string uri = file_name_to_uri(pwd);
  if (uri.back() != '/')
    uri += '/';
  loc->set_string("uri", uri.c_str());
  return loc;
}

int sarif_builder::get_sarif_column(const expanded_location& exloc) const {
  // Without a file, line and column there is nothing to convert, so the column is returned as it
  // is. Column 0 stays 0, meaning no column.
  if (!exloc.file || !exloc.file[0] || exloc.line == 0 || exloc.column == 0)
    return exloc.column;
  return convert_column_unit(&m_context.get_file_cache(), column_unit_display, m_tabstop, exloc);
}

// The caret, start and finish of a region, all in one file and on a real line; false
// when the location makes no region.
bool sarif_builder::expand_region_extent(location_t loc, expanded_location* caret,
                                         expanded_location* start,
                                         expanded_location* finish) const {
  // For a place inside a macro, the caret is where the macro is used, since that is the code a
  // reader sees.
  location_t caret_loc = resolve_to_expansion_point(loc);
  if (caret_loc == UNKNOWN_LOCATION || caret_loc == BUILTINS_LOCATION)
    return false;
  *caret = location_expand(caret_loc);
  source_extent extent = location_source_range(m_line_table, loc);
  *start = location_expand(extent.start);
  *finish = location_expand(extent.finish);
  // File names are compared as pointers, which relies on equal names being the same string. A
  // range whose ends fall in another file than the caret is refused.
  return start->file == caret->file && finish->file == caret->file && start->line > 0;
}

std::unique_ptr<json::object> sarif_builder::make_region_object(location_t loc,
                                                                int column_override) const {
  expanded_location caret, start, finish;
  if (!expand_region_extent(loc, &caret, &start, &finish))
    return nullptr;
  auto region = new_object();
  region->set_integer("startLine", static_cast<uint32_t>(start.line));
  // The override stands in for a missing start column only, and it may be 0 itself. In that case
  // the region has no "startColumn" and covers whole lines.
  if (start.column == 0)
    start.column = column_override;
  if (start.column > 0)
    region->set_integer("startColumn", get_sarif_column(start));
  // Left out for a region within one line, where readers take the start line.
  if (finish.line != start.line && finish.line > 0)
    region->set_integer("endLine", static_cast<uint32_t>(finish.line));
  // The finish is the last character inside the range, while "endColumn" is the one after it. A
  // range whose finish converts to column 7 is written with "endColumn" 8.
  if (finish.column > 0)
    region->set_integer("endColumn", get_sarif_column(finish) + 1);
  return region;
}

std::unique_ptr<json::object>
sarif_builder::make_region_object_for_hint(const fix_hint& hint) const {
  // Unlike the finish of a range, next_loc already lies just past the text, so nothing is added to
  // its column. An insertion therefore has equal start and end columns, which is an empty region.
  expanded_location start = location_expand(hint.start);
  expanded_location next = location_expand(hint.next_loc);
  auto region = new_object();
  region->set_integer("startLine", static_cast<uint32_t>(start.line));
  region->set_integer("startColumn", get_sarif_column(start));
  if (next.line != start.line)
    region->set_integer("endLine", static_cast<uint32_t>(next.line));
  region->set_integer("endColumn", get_sarif_column(next));
  return region;
}

// The same lines as the region but without columns, so it covers them in full. The snippet is
// added if the lines can be read.
std::unique_ptr<json::object>
sarif_builder::make_context_region_object(location_t loc,
                                          const ranged_location* escaped_from) const {
  expanded_location caret, start, finish;
  if (!expand_region_extent(loc, &caret, &start, &finish))
    return nullptr;
  auto region = new_object();
  region->set_integer("startLine", static_cast<uint32_t>(start.line));
  // The last line to quote. It remains the start line unless the range ends on another real line.
  int last = start.line;
  if (finish.line != start.line && finish.line > 0) {
    region->set_integer("endLine", static_cast<uint32_t>(finish.line));
    last = finish.line;
  }
  if (auto snippet = make_artifact_content_object(caret.file, start.line, last, escaped_from))
    region->set("snippet", std::move(snippet));
  return region;
}

namespace {

// The quote of the ranged location as the text sink prints it for an error, with
// non-ASCII characters escaped the way the reporting context asks; empty when nothing
// prints.
std::string render_escaped_snippet(context& reporting, const ranged_location& from) {
  // A separate context with default settings, so that the options of the reporting one do not
  // shape the quote. Only the escape format is carried over.
  context temporary;
  temporary.initialize(0);
  temporary.m_escape_format = reporting.m_escape_format;
  // A copy is needed because escape_on_output is switched on for it and the original is const.
  // Range 0 is given to the initializer, so the loop adds ranges from 1 on.
  ranged_location copy;
  const location_range_entry* first = ranged_location_get_range(&from, 0);
  ranged_location_init(&copy, from.set, first->loc, first->label, first->highlight_color);
  ranged_location_get_range(&copy, 0)->display_kind = first->display_kind;
  for (int i = 1; i < from.num_ranges; ++i) {
    const location_range_entry* range = ranged_location_get_range(&from, i);
    ranged_location_add_range(&copy, range->loc, range->display_kind, range->label,
                              range->highlight_color);
  }
  ranged_location_copy_fixits(&copy, &from);
  copy.column_override = from.column_override;
  copy.escape_on_output = true;
  pretty_printer pp(0);
  source_print_policy policy = source_print_policy_init(temporary);
  // The lines come from the reporting context's cache, which already holds the file.
  policy.cache = &reporting.get_file_cache();
  print_source_lines_as_text(policy, &pp, &copy, kind_error);
  // Copied into a string of its own, as the printer's buffer goes away with the printer.
  std::string text = pp_get_formatted_text(&pp);
  ranged_location_release(&copy);
  temporary.finish();
  return text;
}

} // namespace

std::unique_ptr<json::object>
sarif_builder::make_artifact_content_object(const char* filename, int first, int last,
                                            const ranged_location* escaped_from) const {
  // Joins the lines first to last, both included. One unreadable line gives up the whole snippet,
  // so a quote is not shown with a gap.
  std::string text;
  for (int line = first; line <= last; ++line) {
    text_span span =
        read_line_num(&m_context.get_file_cache(), filename, static_cast<size_t>(line));
    if (!span.data)
      return nullptr;
    text.append(span.data, span.length);
    // The lines come without their line ends, so one is added after each, the last included.
    text += '\n';
  }
  // As with whole files, text that is not valid UTF-8 cannot be put into JSON, and the snippet is
  // left out.
  if (!valid_utf8_buffer(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
    return nullptr;
  auto content = new_object();
  content->set("text", std::make_unique<json::string>(text.data(), text.size()));
  // The plain text above remains unescaped. The escaped form is an addition for readers that can
  // show it.
  if (escaped_from) {
    std::string rendered = render_escaped_snippet(m_context, *escaped_from);
    if (!rendered.empty()) {
      auto message = new_object();
      message->set_string("text", double_braces(rendered.c_str()).c_str());
      content->set("rendered", std::move(message));
    }
  }
  return content;
}

// ---- Buffers ----

void sarif_sink_buffer::dump(FILE* stream, int indent) const {
  dump_heading(stream, static_cast<unsigned>(indent), "sarif_sink_buffer");
  int i = 0;
  for (const auto& result : m_results) {
    dump_indent(stream, static_cast<unsigned>(indent + 2));
    std::fprintf(stream, "result[%i]:\n", i++);
    result->dump(stream, true);
    std::fputc('\n', stream);
  }
}

// Appends after the results already waiting in the destination, keeping the order. The destination
// must be a different buffer, because its vector grows during the loop.
void sarif_sink_buffer::move_to(per_sink_buffer& destination) {
  auto& other = static_cast<sarif_sink_buffer&>(destination);
  for (auto& result : m_results)
    other.m_results.push_back(std::move(result));
  m_results.clear();
}

// Hands the results to the run in the order they were reported. Their worklists are processed at
// this point, so a buffer that is cleared instead adds no results to the run.
void sarif_sink_buffer::flush() {
  for (auto& result : m_results)
    m_builder.append_result(std::move(result));
  m_results.clear();
}

} // namespace diagnostics
