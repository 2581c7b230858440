// Ranged locations: range storage (three inline, then a doubling heap), the cached
// expansion of the primary location, and the acceptance and merging rules of fix-it hints.
#include "libpp/line-map/ranged_location.h"

#include "libutil/check.h"
#include "libutil/memory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Grows a heap part of a ranged location (first 16 elements, then doubling).
template <typename T> void reserve_heap(T*& heap, int32_t& capacity, int32_t needed) {
  if (needed <= capacity)
    return;
  // Takes one step whatever needed says, which is enough for the push functions because they ask
  // for one slot beyond those in use: 0 becomes 16, then 32, then 64. The array may move, so
  // element pointers taken before a push are stale after it.
  int32_t fresh = capacity ? capacity * 2 : 16;
  heap = static_cast<T*>(realloc_or_exit(heap, sizeof(T) * static_cast<size_t>(fresh)));
  capacity = fresh;
}

// Maps a hint index to its storage: 0 and 1 are inline, and 2 is fixits_heap[0]. The index is not
// checked here, so callers must keep it below num_fixits.
fix_hint** fixit_slot(ranged_location* rl, int index) {
  if (index < RANGED_LOCATION_INLINE_FIXITS)
    return &rl->fixits[index];
  return &rl->fixits_heap[index - RANGED_LOCATION_INLINE_FIXITS];
}

// The location takes ownership of hint, which has to be a malloc block with malloc'd text because
// delete_fixit hands both to free.
void push_fixit(ranged_location* rl, fix_hint* hint) {
  int index = rl->num_fixits;
  if (index >= RANGED_LOCATION_INLINE_FIXITS)
    reserve_heap(rl->fixits_heap, rl->fixits_heap_capacity,
                 index - RANGED_LOCATION_INLINE_FIXITS + 1);
  rl->num_fixits++;
  *fixit_slot(rl, index) = hint;
}

void push_range(ranged_location* rl, const location_range_entry& entry) {
  int index = rl->num_ranges;
  if (index >= RANGED_LOCATION_INLINE_RANGES)
    reserve_heap(rl->ranges_heap, rl->ranges_heap_capacity,
                 index - RANGED_LOCATION_INLINE_RANGES + 1);
  // The count goes up before the store because ranged_location_get_range checks the index against
  // num_ranges and would reject the new slot otherwise.
  rl->num_ranges++;
  *ranged_location_get_range(rl, index) = entry;
}

void delete_fixit(fix_hint* hint) {
  // The text goes first, since its pointer is stored in the block freed next.
  free(hint->text);
  free(hint);
}

} // namespace

void label_text::release() {
  if (owned)
    free(text);
  // With owned cleared as well, a second release frees nothing.
  text = nullptr;
  owned = false;
}

// ---- fix_hint ----

void fix_hint_init(fix_hint* hint, location_t start, location_t next_loc, const char* text) {
  hint->start = start;
  hint->next_loc = next_loc;
  // The hint keeps its own copy, so the caller's text may go away after the call.
  hint->text = strdup_or_exit(text);
  hint->length = strlen(text);
}

// Gives hint a separate copy of the text, so either one can be freed without touching the other.
// Text that hint held before is not freed, so pass an unused hint.
void fix_hint_copy(fix_hint* hint, const fix_hint* source) {
  fix_hint_init(hint, source->start, source->next_loc, source->text);
}

// Extends a hint by an edit that starts exactly where it ends; on any other start the hint is left
// untouched. For example [5, 8) "x" followed by an insertion of "y" at 8 becomes [5, 8) "xy".
bool fix_hint_try_append(fix_hint* hint, location_t start, location_t next_loc, const char* text) {
  if (start != hint->next_loc)
    return false;
  size_t extra = strlen(text);
  hint->text = static_cast<char*>(realloc_or_exit(hint->text, hint->length + extra + 1));
  // Copying extra + 1 bytes brings the terminator along, which keeps text NUL-terminated.
  memcpy(hint->text + hint->length, text, extra + 1);
  hint->length += extra;
  hint->next_loc = next_loc;
  return true;
}

bool fix_hint_ends_with_newline(const fix_hint* hint) {
  return hint->length > 0 && hint->text[hint->length - 1] == '\n';
}

bool fix_hint_affects_line(const fix_hint* hint, line_table_record* set, const char* file,
                           int line) {
  expanded_location start = expand_location_client(set, hint->start, aspect_start);
  if (file != start.file)
    return false;
  if (line < start.line)
    return false;
  expanded_location next = expand_location_client(set, hint->next_loc, aspect_start);
  if (file != next.file)
    return false;
  return line <= next.line;
}

// ---- ranges ----

void ranged_location_init(ranged_location* rl, line_table_record* set, location_t loc,
                          const range_label* label, const char* highlight_color) {
  // Zeroing has to come before push_range, which relies on a zero count, null heap pointers and
  // zero capacities. It also clears the refusal flag and the cached expansion.
  memset(static_cast<void*>(rl), 0, sizeof *rl);
  rl->set = set;
  push_range(rl, {loc, show_range_with_caret, label, highlight_color});
}

void ranged_location_release(ranged_location* rl) {
  // Hints are freed before the arrays, because fixit_slot reads the heap array to find them. The
  // range labels are left alone, as they belong to the client.
  for (int i = 0; i < rl->num_fixits; i++)
    delete_fixit(*fixit_slot(rl, i));
  free(rl->fixits_heap);
  free(rl->ranges_heap);
  rl->fixits_heap = nullptr;
  rl->ranges_heap = nullptr;
  rl->num_fixits = 0;
  rl->num_ranges = 0;
  rl->fixits_heap_capacity = 0;
  rl->ranges_heap_capacity = 0;
}

// Builds dest from scratch, so dest must not own any heap storage when this is called. Range
// entries are copied by value and go on pointing at the same labels and colours, while each hint
// is duplicated with its text, so the two locations can be released in either order.
void ranged_location_copy_fixits(ranged_location* dest, const ranged_location* source) {
  memset(static_cast<void*>(dest), 0, sizeof *dest);
  dest->set = source->set;
  if (source->ranges_heap_capacity)
    reserve_heap(dest->ranges_heap, dest->ranges_heap_capacity, source->ranges_heap_capacity);
  for (int i = 0; i < source->num_ranges; i++)
    push_range(dest, *ranged_location_get_range(source, i));
  dest->column_override = source->column_override;
  // The flag and the expansion travel together, so a cached result, including an overridden
  // column, stays valid in the copy.
  dest->have_expanded_location = source->have_expanded_location;
  dest->seen_impossible_fixit = source->seen_impossible_fixit;
  dest->fixits_cannot_be_auto_applied = source->fixits_cannot_be_auto_applied;
  dest->escape_on_output = source->escape_on_output;
  dest->expanded = source->expanded;
  dest->path = source->path;
  for (int i = 0; i < source->num_fixits; i++) {
    auto* hint = static_cast<fix_hint*>(malloc_or_exit(sizeof(fix_hint)));
    fix_hint_copy(hint, ranged_location_get_fixit(source, i));
    push_fixit(dest, hint);
  }
}

const location_range_entry* ranged_location_get_range(const ranged_location* rl, int index) {
  // The index must name an existing range. With three inline slots, index 3 is ranges_heap[0].
  KOB_CHECK(index >= 0 && index < rl->num_ranges);
  if (index < RANGED_LOCATION_INLINE_RANGES)
    return &rl->ranges[index];
  return &rl->ranges_heap[index - RANGED_LOCATION_INLINE_RANGES];
}

location_range_entry* ranged_location_get_range(ranged_location* rl, int index) {
  return const_cast<location_range_entry*>(
      ranged_location_get_range(static_cast<const ranged_location*>(rl), index));
}

location_t ranged_location_get_loc(const ranged_location* rl, int index) {
  return ranged_location_get_range(rl, index)->loc;
}

void ranged_location_add_range(ranged_location* rl, location_t loc, range_display_kind kind,
                               const range_label* label, const char* highlight_color) {
  push_range(rl, {loc, kind, label, highlight_color});
}

// Replaces an existing range, or appends when index equals num_ranges; a larger index fails the
// check. Replacing keeps the label the range already has, while an appended range has none.
void ranged_location_set_range(ranged_location* rl, int index, location_t loc,
                               range_display_kind kind, const char* highlight_color) {
  KOB_CHECK(index >= 0 && index <= rl->num_ranges);
  if (index == rl->num_ranges) {
    push_range(rl, {loc, kind, nullptr, highlight_color});
  } else {
    location_range_entry* range = ranged_location_get_range(rl, index);
    range->loc = loc;
    range->display_kind = kind;
    range->highlight_color = highlight_color;
  }
  // The cached expansion describes range 0 only, so changes to other ranges leave it valid.
  if (index == 0)
    rl->have_expanded_location = false;
}

void ranged_location_set_highlight_color(ranged_location* rl, const char* highlight_color) {
  // The colour plays no part in the expansion, so the cache is kept.
  ranged_location_get_range(rl, 0)->highlight_color = highlight_color;
}

void ranged_location_override_column(ranged_location* rl, int column) {
  // Zero means no override. The override is applied when the cache is filled, so the cache must be
  // cleared for a new value to show.
  rl->column_override = column;
  rl->have_expanded_location = false;
}

expanded_location ranged_location_get_expanded_location(ranged_location* rl, int index) {
  // Other ranges are expanded afresh on each call and do not get the column override.
  if (index != 0)
    return expand_location_client(rl->set, ranged_location_get_loc(rl, index), aspect_caret);
  if (!rl->have_expanded_location) {
    rl->expanded = expand_location_client(rl->set, ranged_location_get_loc(rl, 0), aspect_caret);
    // The override replaces the column alone; line and file still come from the location. It
    // outlives a change of range 0, and is applied again when the cache is refilled.
    if (rl->column_override)
      rl->expanded.column = rl->column_override;
    rl->have_expanded_location = true;
  }
  return rl->expanded;
}

// ---- fix-it hints ----

fix_hint* ranged_location_get_fixit(const ranged_location* rl, int index) {
  KOB_CHECK(index >= 0 && index < rl->num_fixits);
  return *fixit_slot(const_cast<ranged_location*>(rl), index);
}

fix_hint* ranged_location_last_fixit(const ranged_location* rl) {
  return rl->num_fixits ? ranged_location_get_fixit(rl, rl->num_fixits - 1) : nullptr;
}

// Refusal is permanent for this location: the flag stays set and later additions return at once.
// The heap array is kept until ranged_location_release.
void ranged_location_drop_fixits(ranged_location* rl) {
  rl->seen_impossible_fixit = true;
  for (int i = 0; i < rl->num_fixits; i++)
    delete_fixit(*fixit_slot(rl, i));
  rl->num_fixits = 0;
}

// Answers true when no hint may be placed at where, and as a side effect drops all hints if where
// lies beyond the last location that can carry a column. The limit itself is still accepted.
bool ranged_location_reject_fixit_location(ranged_location* rl, location_t where) {
  if (rl->seen_impossible_fixit)
    return true;
  if (where <= LINE_MAP_MAX_LOCATION_WITH_COLS)
    return false;
  ranged_location_drop_fixits(rl);
  return true;
}

// The single gate for new hints, reached by each insert, replace and remove function. An edit must
// stay within one file and one line, with known columns that do not run backwards; breaking a rule
// discards the earlier hints too.
void ranged_location_add_fixit(ranged_location* rl, location_t start, location_t next_loc,
                               const char* text) {
  if (rl->seen_impossible_fixit)
    return;
  if (start > LINE_MAP_MAX_LOCATION_WITH_COLS || next_loc > LINE_MAP_MAX_LOCATION_WITH_COLS) {
    ranged_location_drop_fixits(rl);
    return;
  }
  expanded_location s = expand_location_client(rl->set, start, aspect_start);
  expanded_location n = expand_location_client(rl->set, next_loc, aspect_start);
  if (s.file != n.file || s.line != n.line || n.column < s.column || s.column == 0 ||
      n.column == 0) {
    ranged_location_drop_fixits(rl);
    return;
  }
  const char* newline = strchr(text, '\n');
  // strchr finds the first newline, so requiring the terminator right after it allows exactly one,
  // at the end. Such text must also be a pure insertion at column 1, meaning a whole new line.
  if (newline && !(start == next_loc && s.column == 1 && newline[1] == '\0')) {
    ranged_location_drop_fixits(rl);
    return;
  }
  fix_hint* last = ranged_location_last_fixit(rl);
  // Only the latest hint is tried for merging, so the order of additions matters. One that ends in
  // a newline is left alone, which keeps whole-line insertions separate.
  if (last && !fix_hint_ends_with_newline(last) && fix_hint_try_append(last, start, next_loc, text))
    return;
  auto* hint = static_cast<fix_hint*>(malloc_or_exit(sizeof(fix_hint)));
  fix_hint_init(hint, start, next_loc, text);
  push_fixit(rl, hint);
}

void ranged_location_add_fixit_insert_before(ranged_location* rl, location_t where,
                                             const char* text) {
  // Inserting uses an empty extent, start to start, at the beginning of the range that where
  // stands for.
  location_t start = location_source_range(rl->set, where).start;
  ranged_location_add_fixit(rl, start, start, text);
}

void ranged_location_add_fixit_insert_before(ranged_location* rl, const char* text) {
  ranged_location_add_fixit_insert_before(rl, ranged_location_get_loc(rl, 0), text);
}

void ranged_location_add_fixit_insert_after(ranged_location* rl, location_t where,
                                            const char* text) {
  location_t finish = location_source_range(rl->set, where).finish;
  location_t next = linemap_location_plus_columns(rl->set, finish, 1);
  // An unchanged location means there is no column after finish to insert at, so the hints are
  // dropped instead of putting text before the last character.
  if (next == finish) {
    ranged_location_drop_fixits(rl);
    return;
  }
  ranged_location_add_fixit(rl, next, next, text);
}

void ranged_location_add_fixit_insert_after(ranged_location* rl, const char* text) {
  ranged_location_add_fixit_insert_after(rl, ranged_location_get_loc(rl, 0), text);
}

void ranged_location_add_fixit_replace(ranged_location* rl, source_extent range, const char* text) {
  location_t start = location_without_range(rl->set, range.start);
  location_t finish = location_without_range(rl->set, range.finish);
  // The range includes its finish column while a hint excludes next_loc, hence the extra column:
  // replacing columns 5 to 7 gives [5, 8).
  location_t next = linemap_location_plus_columns(rl->set, finish, 1);
  if (next == finish) {
    ranged_location_drop_fixits(rl);
    return;
  }
  ranged_location_add_fixit(rl, start, next, text);
}

void ranged_location_add_fixit_replace(ranged_location* rl, location_t where, const char* text) {
  ranged_location_add_fixit_replace(rl, location_source_range(rl->set, where), text);
}

void ranged_location_add_fixit_replace(ranged_location* rl, const char* text) {
  ranged_location_add_fixit_replace(rl, ranged_location_get_loc(rl, 0), text);
}

// Removal is a replacement, so it follows the same acceptance and merging rules.
void ranged_location_add_fixit_remove(ranged_location* rl, source_extent range) {
  ranged_location_add_fixit_replace(rl, range, "");
}

void ranged_location_add_fixit_remove(ranged_location* rl, location_t where) {
  ranged_location_add_fixit_replace(rl, where, "");
}

void ranged_location_add_fixit_remove(ranged_location* rl) {
  ranged_location_add_fixit_replace(rl, "");
}
