// The fifteen per-kind diagnostic counters of the context and of each diagnostic buffer.
#pragma once

#include "diagnostics/kinds.h"

#include <cstdint>
#include <cstdio>

namespace diagnostics {

struct diagnostic_counters {
  int32_t m_count_for_kind[num_counted_kinds] = {};

  int32_t get_count(diagnostic_kind kind) const { return m_count_for_kind[kind]; }
  void clear_counters();
  // Adds each count into the other set, then clears this one.
  void add_counters(diagnostic_counters& into);
  // One "%s%i" line (untranslated prefix text, count) per kind counted at least once.
  void dump(FILE* stream, int indent) const;
  void debug() const;
};

} // namespace diagnostics
