// A small event path for tests of the path printers: events at given locations, depths,
// functions and threads, with function names from a fake logical-location manager.
#pragma once

#include "diagnostics/client_hooks.h"
#include "diagnostics/event_path.h"
#include "libpp/pretty-print/pretty_print.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace path_test {

// A logical location is the address of one of these; kind 1 is a function.
struct function_key {
  const char* name;
  // Defaults to a function, so a test can write just the name, as in {"a"}.
  int32_t kind = 1;
};

class manager : public diagnostics::logical_location_manager {
public:
  int32_t get_kind(const diagnostics::logical_location* key) const override {
    return reinterpret_cast<const function_key*>(key)->kind;
  }
  // The cast only satisfies the label's pointer type. The text still belongs to the key and is
  // marked as not owned, so releasing the label leaves it alone.
  label_text get_name_for_path_output(const diagnostics::logical_location* key) const override {
    return {const_cast<char*>(reinterpret_cast<const function_key*>(key)->name), false};
  }
  void dump(FILE*, int) const override {}
};

struct event : path_event {
  // Locations, depths and links are taken as given and not checked against each other, so a test
  // can build jumps in depth or links between any neighbours.
  event(location_t loc, int32_t depth, const function_key* fn, std::string desc, int32_t thread = 0,
        bool link = false)
      : m_loc(loc), m_depth(depth), m_fn(fn), m_desc(std::move(desc)), m_thread(thread),
        m_link(link) {}
  location_t get_location() const override { return m_loc; }
  int32_t get_stack_depth() const override { return m_depth; }
  void print_desc(pretty_printer& pp) const override { pp_append_string(&pp, m_desc.c_str()); }
  // A null function is passed on as a null key, which makes an event outside any logical location.
  const diagnostics::logical_location* get_logical_location() const override {
    return reinterpret_cast<const diagnostics::logical_location*>(m_fn);
  }
  bool connect_to_next_event_p() const override { return m_link; }
  int32_t get_thread_id() const override { return m_thread; }

  location_t m_loc;
  int32_t m_depth;
  const function_key* m_fn;
  std::string m_desc;
  int32_t m_thread;
  bool m_link;
};

struct thread : path_thread {
  explicit thread(const char* name) : m_name(name) {}
  label_text get_name(bool) const override { return {const_cast<char*>(m_name), false}; }
  const char* m_name;
};

class path : public event_path {
public:
  explicit path(const manager& m) : event_path(m) {}
  uint32_t num_events() const override { return static_cast<uint32_t>(m_events.size()); }
  const path_event& get_event(int index) const override { return m_events[index]; }
  uint32_t num_threads() const override { return static_cast<uint32_t>(m_threads.size()); }
  // A test that lists no threads gets one shared thread called main for whatever id it asks for.
  // Once threads are listed the id is used as an index without a range check, so each id used by
  // an event needs an entry.
  const path_thread& get_thread(int32_t id) const override {
    static thread main_thread("main");
    return m_threads.empty() ? main_thread : m_threads[static_cast<size_t>(id)];
  }
  // Compares key addresses and not names, so two keys with equal names are two functions.
  bool same_function_p(int a, int b) const override { return m_events[a].m_fn == m_events[b].m_fn; }
  // Events are held by value and get_event hands out references into this vector, so it must not
  // grow while a printer or summary is using the path.
  std::vector<event> m_events;
  std::vector<thread> m_threads;
};

} // namespace path_test
