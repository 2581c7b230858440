// Event paths: an ordered sequence of events attached to a diagnostic that explains how a
// problem comes about (steps through functions and threads). The programs that report such
// diagnostics implement these interfaces; the diagnostics core only reads them. An event's
// identifier is its 0-based index in the path, printed by "%@" (given an int32_t*) as the
// index plus one in parentheses.
#pragma once

#include "libpp/line-map/line_map.h"
#include "libpp/line-map/ranged_location.h"

#include <cstdint>

class pretty_printer;

namespace json {
class object;
}

namespace diagnostics {
class logical_location;
class logical_location_manager;
class sarif_builder;
namespace digraphs {
class digraph;
}
} // namespace diagnostics

// 0-based index of an event within its path; -1 is "no event".
using event_id = int32_t;

// What an event means, for the machine-readable outputs. 0 in a field means "not given".
struct event_meaning {
  enum verb : uint32_t {
    verb_unknown,
    verb_acquire,
    verb_release,
    verb_enter,
    verb_exit,
    verb_call,
    verb_return,
    verb_branch,
    verb_danger,
    verb_throw,
    verb_catch,
    verb_unwind,
    verb_setjmp,
    verb_longjmp,
  };
  enum noun : uint32_t {
    noun_unknown,
    noun_taint,
    noun_sensitive,
    noun_function,
    noun_lock,
    noun_memory,
    noun_resource,
  };
  enum property : uint32_t {
    property_unknown,
    property_true,
    property_false,
  };
  uint32_t m_verb = verb_unknown;
  uint32_t m_noun = noun_unknown;
  uint32_t m_property = property_unknown;
};

class path_event {
public:
  virtual ~path_event() = default;
  virtual location_t get_location() const = 0;
  virtual int32_t get_stack_depth() const = 0;
  virtual void print_desc(pretty_printer& pp) const = 0;
  virtual const diagnostics::logical_location* get_logical_location() const = 0;
  virtual event_meaning get_meaning() const { return {}; }
  virtual bool connect_to_next_event_p() const { return false; }
  // -1 and -2 are reserved for the empty and deleted slots of thread tables.
  virtual int32_t get_thread_id() const { return 0; }
  // Lets the event add properties of its own to the SARIF thread-flow location.
  virtual void maybe_add_sarif_properties(diagnostics::sarif_builder&, json::object&) const {}
  // The event's program-state graph (owned by the caller), or null.
  virtual diagnostics::digraphs::digraph* maybe_make_diagnostic_state_graph(bool debug) const {
    (void)debug;
    return nullptr;
  }
};

class path_thread {
public:
  virtual ~path_thread() = default;
  virtual label_text get_name(bool can_colorize) const = 0;
};

class event_path {
public:
  explicit event_path(const diagnostics::logical_location_manager& manager)
      : m_logical_loc_mgr(manager) {}
  virtual ~event_path() = default;
  virtual uint32_t num_events() const = 0;
  virtual const path_event& get_event(int index) const = 0;
  virtual uint32_t num_threads() const = 0;
  virtual const path_thread& get_thread(int32_t thread_id) const = 0;
  virtual bool same_function_p(int event_a, int event_b) const = 0;

  const diagnostics::logical_location_manager& get_logical_location_manager() const {
    return m_logical_loc_mgr;
  }

private:
  const diagnostics::logical_location_manager& m_logical_loc_mgr;
};

namespace diagnostics {

// The name of a meaning's part, or null for 0; a value beyond the table is a failed check.
const char* maybe_get_verb_str(uint32_t verb);
const char* maybe_get_noun_str(uint32_t noun);
const char* maybe_get_property_str(uint32_t property);

// "{verb: 'call', property: 'false'}": the parts that have names, quoted.
void dump_event_meaning(const event_meaning& meaning, pretty_printer* pp);

// The event's description as owned text, written without colour through a clone of
// reference_printer.
label_text get_event_desc(const path_event& event, const pretty_printer& reference_printer);

// The first event whose logical location is a function.
bool get_first_event_in_a_function(const event_path& path, unsigned* out_index);

// Whether the path leaves the function (or stack depth) of its first event in a function.
bool interprocedural_p(const event_path& path);

// Reports the note "debug path" at no location with the path attached.
void debug_event_path(const event_path& path);

} // namespace diagnostics
