// The kind tables and the inlining vector of diagnostic_info.
#include "diagnostics/kinds.h"

#include "diagnostics/digraphs/digraphs.h"

#include "libutil/check.h"
#include "libutil/memory.h"

#include <cstdlib>
#include <cstring>

namespace diagnostics {

namespace {

// Answers lookups by kind from one constant table, grows and releases a location list that starts
// in place and moves to the heap, and builds a diagnostic's graphs on request. Text and colour
// lookups share one range check, while the name lookup handles values outside the table itself.
struct kind_entry {
  const char* name;
  const char* text;
  const char* color;
};

// An entry's position is its enum value, so index 6 must stay kind_warning. The last entry belongs
// to the end marker, 15.
constexpr kind_entry kind_table[] = {
    {"unspecified", "", nullptr},
    {"ignored", "", nullptr},
    {"fatal", "fatal error: ", "error"},
    {"ice", "internal compiler error: ", "error"},
    {"error", "error: ", "error"},
    {"sorry", "sorry, unimplemented: ", "error"},
    {"warning", "warning: ", "warning"},
    {"anachronism", "anachronism: ", "warning"},
    {"note", "note: ", "note"},
    {"debug", "debug: ", "note"},
    {"path", "path: ", "path"},
    {"pedwarn", "pedwarn: ", nullptr},
    {"permerror", "permerror: ", nullptr},
    {"werror", "error: ", nullptr},
    {"ice_nobt", "internal compiler error: ", "error"},
    {"must-not-happen", "must-not-happen", nullptr},
};

const kind_entry& entry_for(diagnostic_kind kind) {
  KOB_CHECK(kind >= 0 && kind <= kind_last_diagnostic_kind);
  return kind_table[kind];
}

} // namespace

const char* diagnostic_kind_text(diagnostic_kind kind) {
  return entry_for(kind).text;
}

const char* kind_color_name(diagnostic_kind kind) {
  return entry_for(kind).color;
}

const char* diagnostic_kind_name(diagnostic_kind kind) {
  if (kind == kind_pop)
    return "pop";
  if (kind == kind_any)
    return "any";
  if (kind < 0 || kind > kind_last_diagnostic_kind)
    return "(invalid)";
  return kind_table[kind].name;
}

void inlining_info::push(location_t loc) {
  if (m_count == m_capacity) {
    int32_t capacity = m_capacity * 2;
    location_t* grown = new_array_or_exit<location_t>(static_cast<size_t>(capacity));
    // Copy first, free afterwards: at 8 entries the old places are the inline ones and m_heap is
    // null, which free ignores; at 16 they are the heap block.
    std::memcpy(grown, m_heap ? m_heap : m_inline_locations,
                sizeof(location_t) * static_cast<size_t>(m_count));
    std::free(m_heap);
    m_heap = grown;
    m_capacity = capacity;
  }
  (m_heap ? m_heap : m_inline_locations)[m_count++] = loc;
}

location_t inlining_info::at(int index) const {
  KOB_CHECK(index >= 0 && index < m_count);
  return (m_heap ? m_heap : m_inline_locations)[index];
}

void inlining_info::release() {
  std::free(m_heap);
  m_heap = nullptr;
  m_count = 0;
  // With m_heap null the next push writes inline, so the capacity must match; clear() keeps a
  // grown block instead.
  m_capacity = inline_places;
}

diagnostic_metadata::diagnostic_metadata() = default;
diagnostic_metadata::~diagnostic_metadata() = default;

const diagnostic_metadata::graph_list& diagnostic_metadata::get_graphs() const {
  if (!m_graphs) {
    // Made even if create_graphs adds nothing, so an empty list also counts as built.
    m_graphs = std::make_unique<graph_list>();
    create_graphs(*m_graphs);
  }
  return *m_graphs;
}

} // namespace diagnostics
