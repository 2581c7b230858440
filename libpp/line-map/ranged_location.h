// The location a diagnostic is reported at: a primary location plus further highlighted
// ranges (display kind, label, colour) and the fix-it hints proposed for it. Hints are all
// or nothing: once one is refused, the location drops every hint and accepts no more.
#pragma once

#include "libpp/line-map/line_map.h"

#include <cstddef>
#include <cstdint>

// A label's text for one range; the text is freed on release only when owned.
struct label_text {
  char* text;
  bool owned;
  void release();
};

// Answers whether an incoming or outgoing edge is drawn at a labelled range.
class label_effects {
public:
  virtual ~label_effects() = default;
  virtual bool has_in_edge(unsigned range_index) const = 0;
  virtual bool has_out_edge(unsigned range_index) const = 0;
};

// Client label objects that ranges point at (not owned by the ranged location).
class range_label {
public:
  virtual ~range_label() = default;
  virtual label_text get_text(unsigned range_index) const = 0;
  virtual const label_effects* get_effects(unsigned range_index) const = 0;
};

enum range_display_kind : int32_t {
  show_range_with_caret = 0,
  show_range_without_caret = 1,
  show_lines_without_range = 2,
};

struct location_range_entry {
  location_t loc;
  range_display_kind display_kind;
  const range_label* label;
  const char* highlight_color;
};

// One proposed edit: replace the half-open extent [start, next_loc) with text.
struct fix_hint {
  location_t start;
  location_t next_loc;
  char* text; // owned, NUL-terminated
  size_t length;
};

void fix_hint_init(fix_hint* hint, location_t start, location_t next_loc, const char* text);
void fix_hint_copy(fix_hint* hint, const fix_hint* source);
bool fix_hint_try_append(fix_hint* hint, location_t start, location_t next_loc, const char* text);
bool fix_hint_ends_with_newline(const fix_hint* hint);
bool fix_hint_affects_line(const fix_hint* hint, line_table_record* set, const char* file,
                           int line);

class event_path;

inline constexpr int RANGED_LOCATION_INLINE_RANGES = 3;
inline constexpr int RANGED_LOCATION_INLINE_FIXITS = 2;

struct ranged_location {
  line_table_record* set;
  int32_t num_ranges;
  location_range_entry ranges[RANGED_LOCATION_INLINE_RANGES];
  int32_t ranges_heap_capacity;
  location_range_entry* ranges_heap;
  int32_t column_override;
  bool have_expanded_location;
  bool seen_impossible_fixit;
  bool fixits_cannot_be_auto_applied;
  bool escape_on_output;
  expanded_location expanded;
  int32_t num_fixits;
  fix_hint* fixits[RANGED_LOCATION_INLINE_FIXITS];
  int32_t fixits_heap_capacity;
  fix_hint** fixits_heap;
  const event_path* path;
};

void ranged_location_init(ranged_location* rl, line_table_record* set, location_t loc,
                          const range_label* label = nullptr,
                          const char* highlight_color = nullptr);
void ranged_location_release(ranged_location* rl);
void ranged_location_copy_fixits(ranged_location* dest, const ranged_location* source);
location_t ranged_location_get_loc(const ranged_location* rl, int index = 0);
location_range_entry* ranged_location_get_range(ranged_location* rl, int index);
const location_range_entry* ranged_location_get_range(const ranged_location* rl, int index);
void ranged_location_add_range(ranged_location* rl, location_t loc, range_display_kind kind,
                               const range_label* label = nullptr,
                               const char* highlight_color = nullptr);
void ranged_location_set_range(ranged_location* rl, int index, location_t loc,
                               range_display_kind kind, const char* highlight_color = nullptr);
void ranged_location_set_highlight_color(ranged_location* rl, const char* highlight_color);
void ranged_location_override_column(ranged_location* rl, int column);
expanded_location ranged_location_get_expanded_location(ranged_location* rl, int index = 0);

void ranged_location_add_fixit_insert_before(ranged_location* rl, const char* text);
void ranged_location_add_fixit_insert_before(ranged_location* rl, location_t where,
                                             const char* text);
void ranged_location_add_fixit_insert_after(ranged_location* rl, const char* text);
void ranged_location_add_fixit_insert_after(ranged_location* rl, location_t where,
                                            const char* text);
void ranged_location_add_fixit_replace(ranged_location* rl, const char* text);
void ranged_location_add_fixit_replace(ranged_location* rl, location_t where, const char* text);
void ranged_location_add_fixit_replace(ranged_location* rl, source_extent range, const char* text);
void ranged_location_add_fixit_remove(ranged_location* rl);
void ranged_location_add_fixit_remove(ranged_location* rl, location_t where);
void ranged_location_add_fixit_remove(ranged_location* rl, source_extent range);
void ranged_location_add_fixit(ranged_location* rl, location_t start, location_t next_loc,
                               const char* text);
void ranged_location_drop_fixits(ranged_location* rl);
bool ranged_location_reject_fixit_location(ranged_location* rl, location_t where);
fix_hint* ranged_location_get_fixit(const ranged_location* rl, int index);
fix_hint* ranged_location_last_fixit(const ranged_location* rl);
