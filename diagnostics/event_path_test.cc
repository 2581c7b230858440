// Event paths: meaning names, the path-wide operations over a small fixture path, and the
// interfaces' defaults.
#include "diagnostics/client_hooks.h"
#include "diagnostics/event_path.h"
#include "libpp/pretty-print/format.h"
#include "libpp/pretty-print/intl.h"
#include "libpp/pretty-print/pretty_print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace diagnostics;

namespace {

// Keys are the addresses of these; "kind" 1 is a function, 0 is not.
struct fake_location {
  int32_t kind;
};

class fake_manager : public logical_location_manager {
public:
  // Keys are opaque to the interface, so they are cast back to the type they were made from. A
  // null key would be dereferenced here; callers have to test for null first.
  int32_t get_kind(const logical_location* key) const override {
    return reinterpret_cast<const fake_location*>(key)->kind;
  }
  // A null text stands for a location without a name, and the false flag means there is nothing to
  // release.
  label_text get_name_for_path_output(const logical_location*) const override {
    return {nullptr, false};
  }
  void dump(FILE*, int) const override {}
};

class fake_event : public path_event {
public:
  // Only the key and the depth vary between events. The location is fixed at 0, so these events
  // suit operations that ignore source positions.
  fake_event(const fake_location* where, int32_t depth) : m_where(where), m_depth(depth) {}
  location_t get_location() const override { return 0; }
  int32_t get_stack_depth() const override { return m_depth; }
  void print_desc(pretty_printer& pp) const override { pp_append_string(&pp, "desc"); }
  const logical_location* get_logical_location() const override {
    return reinterpret_cast<const logical_location*>(m_where);
  }

private:
  const fake_location* m_where;
  int32_t m_depth;
};

class fake_path : public event_path {
public:
  explicit fake_path(const fake_manager& manager) : event_path(manager) {}
  uint32_t num_events() const override { return static_cast<uint32_t>(m_events.size()); }
  const path_event& get_event(int index) const override { return m_events[index]; }
  uint32_t num_threads() const override { return 1; }
  // Aborting makes a test fail loudly if one of the path-wide operations asks for a thread.
  const path_thread& get_thread(int32_t) const override { std::abort(); }
  // Functions are told apart by key address, so function_f and function_g differ although both
  // have kind 1, and two null keys count as the same.
  bool same_function_p(int a, int b) const override {
    return m_events[a].get_logical_location() == m_events[b].get_logical_location();
  }
  std::vector<fake_event> m_events;
};

// Shared by the fake paths, which are constructed from a reference to it.
fake_manager manager;
fake_location function_f{1}, function_g{1}, global_scope{0};

// Value 0 means that a part is not given and yields null instead of a name. The values 13, 6 and 2
// are the last valid ones of their tables.
TEST(EventPath, MeaningNames) {
  EXPECT_EQ(maybe_get_verb_str(0), nullptr);
  EXPECT_STREQ(maybe_get_verb_str(1), "acquire");
  EXPECT_STREQ(maybe_get_verb_str(13), "longjmp");
  EXPECT_STREQ(maybe_get_noun_str(6), "resource");
  EXPECT_STREQ(maybe_get_property_str(2), "false");
  EXPECT_EQ(maybe_get_property_str(0), nullptr);
}

// Each argument is one past the last valid value, and the pattern expects the failing function's
// name in the message.
TEST(EventPathDeathTest, NameBeyondTableFailsCheck) {
  EXPECT_DEATH(maybe_get_verb_str(14), "maybe_get_verb_str");
  EXPECT_DEATH(maybe_get_noun_str(7), "maybe_get_noun_str");
  EXPECT_DEATH(maybe_get_property_str(3), "maybe_get_property_str");
}

TEST(EventPath, MeaningDumpSkipsUnnamedParts) {
  // Has to run before the table below, because the expected strings copy open_quote and
  // close_quote when they are built.
  init_locale_and_quotes();
  struct {
    event_meaning meaning;
    std::string expected;
  } cases[] = {
      {{5, 0, 2},
       std::string("{verb: ") + open_quote + "call" + close_quote + ", property: " + open_quote +
           "false" + close_quote + "}"},
      {{0, 4, 0}, std::string("{noun: ") + open_quote + "lock" + close_quote + "}"},
      {{0, 0, 0}, "{}"},
  };
  for (const auto& c : cases) {
    pretty_printer pp;
    dump_event_meaning(c.meaning, &pp);
    EXPECT_EQ(pp_get_formatted_text(&pp), c.expected);
  }
}

// Ids are stored from zero and shown from one, so 0 prints as (1) and 9 as (10). The format takes
// the address of the id.
TEST(EventPath, EventIdPrintsOneBased) {
  pretty_printer pp;
  event_id first = 0, tenth = 9;
  pp_print_formatted(&pp, "%@ then %@", &first, &tenth);
  EXPECT_STREQ(pp_get_formatted_text(&pp), "(1) then (10)");
}

TEST(EventPath, Defaults) {
  fake_event event(&function_f, 1);
  event_meaning meaning = event.get_meaning();
  EXPECT_EQ(meaning.m_verb, 0u);
  EXPECT_EQ(meaning.m_noun, 0u);
  EXPECT_EQ(meaning.m_property, 0u);
  EXPECT_FALSE(event.connect_to_next_event_p());
  EXPECT_EQ(event.get_thread_id(), 0);
  EXPECT_EQ(event.maybe_make_diagnostic_state_graph(true), nullptr);
}

// The reference printer has colour on and must still have it afterwards, so the text has to be
// produced without changing that printer. The result is owned, hence the release at the end.
TEST(EventPath, DescriptionIsAnOwnedUncolouredCopy) {
  pretty_printer reference;
  reference.m_show_color = true;
  fake_event event(&function_f, 1);
  label_text text = get_event_desc(event, reference);
  EXPECT_TRUE(text.owned);
  EXPECT_STREQ(text.text, "desc");
  EXPECT_TRUE(reference.m_show_color);
  text.release();
}

// Two things make a path interprocedural: a change of function, or a change of depth within one
// function, as in recursion. The last two cases show one each. In the fourth case the global scope
// at depth 3 comes before the first function event at index 2, so its depth does not count.
TEST(EventPath, FirstEventInAFunctionAndInterprocedural) {
  struct {
    std::vector<fake_event> events;
    bool has_function;
    unsigned first;
    bool interprocedural;
  } cases[] = {
      {{}, false, 0, false},
      {{{nullptr, 0}, {&global_scope, 0}}, false, 0, false},
      // All in one function at one depth.
      {{{&function_f, 1}, {&function_f, 1}, {&function_f, 1}}, true, 0, false},
      // Events before the first one in a function are not compared.
      {{{nullptr, 0}, {&global_scope, 3}, {&function_f, 1}, {&function_f, 1}}, true, 2, false},
      {{{&function_f, 1}, {&function_g, 1}}, true, 0, true},
      {{{&function_f, 1}, {&function_f, 2}}, true, 0, true},
  };
  for (auto& c : cases) {
    fake_path path(manager);
    path.m_events = c.events;
    // Starts at a value no case expects, so a call that reports success without storing an index
    // is noticed.
    unsigned index = 99;
    EXPECT_EQ(get_first_event_in_a_function(path, &index), c.has_function);
    if (c.has_function)
      EXPECT_EQ(index, c.first);
    EXPECT_EQ(interprocedural_p(path), c.interprocedural);
  }
}

} // namespace
