// Operations over event paths and the name tables of event meanings.
#include "diagnostics/event_path.h"

#include "diagnostics/client_hooks.h"
#include "diagnostics/diagnostic.h"
#include "libpp/pretty-print/format.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"
#include "libutil/memory.h"

#include <iterator>
#include <memory>

namespace diagnostics {

namespace {

// Indexed by event_meaning's enumerators, so the order must match the enum: 5 is verb_call and
// "call". Slot 0 is null for "not given".
constexpr const char* verb_names[] = {
    nullptr,  "acquire", "release", "enter", "exit",   "call",   "return",
    "branch", "danger",  "throw",   "catch", "unwind", "setjmp", "longjmp",
};
constexpr const char* noun_names[] = {
    nullptr, "taint", "sensitive", "function", "lock", "memory", "resource",
};
constexpr const char* property_names[] = {nullptr, "true", "false"};

// Catches an added or missing name, but not two names swapped.
static_assert(std::size(verb_names) == 14);
static_assert(std::size(noun_names) == 7);
static_assert(std::size(property_names) == 3);

} // namespace

const char* maybe_get_verb_str(uint32_t verb) {
  KOB_CHECK(verb < std::size(verb_names));
  return verb_names[verb];
}

const char* maybe_get_noun_str(uint32_t noun) {
  KOB_CHECK(noun < std::size(noun_names));
  return noun_names[noun];
}

const char* maybe_get_property_str(uint32_t property) {
  KOB_CHECK(property < std::size(property_names));
  return property_names[property];
}

void dump_event_meaning(const event_meaning& meaning, pretty_printer* pp) {
  bool need_comma = false;
  pp_append_string(pp, "{");
  // A comma is written only once an earlier part has printed, so gaps leave no stray separators: a
  // property of 2 alone gives "{property: 'false'}", and no parts give "{}".
  auto part = [&](const char* format, const char* name) {
    if (!name)
      return;
    if (need_comma)
      pp_append_string(pp, ", ");
    pp_print_formatted(pp, format, name);
    need_comma = true;
  };
  part("verb: %qs", maybe_get_verb_str(meaning.m_verb));
  part("noun: %qs", maybe_get_noun_str(meaning.m_noun));
  part("property: %qs", maybe_get_property_str(meaning.m_property));
  pp_append_string(pp, "}");
}

// Colour is switched off on the clone, leaving the reference printer as it was. The text is
// duplicated because the clone dies on return; the caller must release the label.
label_text get_event_desc(const path_event& event, const pretty_printer& reference_printer) {
  std::unique_ptr<pretty_printer> pp(reference_printer.clone());
  pp->m_show_color = false;
  event.print_desc(*pp);
  return label_text{strdup_or_exit(pp_get_formatted_text(pp.get())), true};
}

// Events with no logical location are skipped. On false, *out_index is left untouched.
bool get_first_event_in_a_function(const event_path& path, unsigned* out_index) {
  const logical_location_manager& manager = path.get_logical_location_manager();
  for (unsigned i = 0; i < path.num_events(); ++i) {
    const logical_location* key = path.get_event(static_cast<int>(i)).get_logical_location();
    if (key && function_p(manager, key)) {
      *out_index = i;
      return true;
    }
  }
  return false;
}

bool interprocedural_p(const event_path& path) {
  unsigned first = 0;
  if (!get_first_event_in_a_function(path, &first))
    return false;
  int32_t depth = path.get_event(static_cast<int>(first)).get_stack_depth();
  // Compares each later event with the first one, not with its neighbour. The depth test catches
  // recursion, where the function is the same but depths such as 1, 1, 2 differ.
  for (unsigned i = first + 1; i < path.num_events(); ++i) {
    if (!path.same_function_p(static_cast<int>(first), static_cast<int>(i)))
      return true;
    if (path.get_event(static_cast<int>(i)).get_stack_depth() != depth)
      return true;
  }
  return false;
}

void debug_event_path(const event_path& path) {
  ranged_location richloc;
  ranged_location_init(&richloc, line_table, 0, nullptr, nullptr);
  // Only borrowed, so path has to outlive the inform call.
  richloc.path = &path;
  inform(&richloc, "debug path");
  ranged_location_release(&richloc);
}

} // namespace diagnostics
