// Per-option kinds and the pragma history. The history is searched from the newest entry
// back; a pop marker jumps over everything pushed since its matching push.
#include "diagnostics/option_classifier.h"

#include "diagnostics/context.h"
#include "libutil/check.h"
#include "libutil/memory.h"

#include <cstdlib>
#include <cstring>

namespace diagnostics {

namespace {

// Negative when the entry lies after the location. Without a line table (tools that report
// only at locations 0 and 1) the values themselves are ordered.
int32_t compare_locations(location_t entry, location_t loc) {
  if (line_table)
    return linemap_compare_locations(line_table, entry, loc);
  // With entry 5 and location 3 this gives -1: the change comes later and does not apply.
  return entry > loc ? -1 : (entry < loc ? 1 : 0);
}

} // namespace

void option_classifier::option_classifier_init(int number_of_options) {
  KOB_CHECK(number_of_options >= 0);
  m_n_opts = number_of_options;
  // One slot more than there are options, so the allocation is never of size zero.
  m_classify_diagnostic =
      new_zeroed_array_or_exit<diagnostic_kind>(static_cast<size_t>(number_of_options) + 1);
  for (int i = 0; i < number_of_options; ++i)
    m_classify_diagnostic[i] = kind_unspecified;
  m_history.clear();
  m_push_list.clear();
}

void option_classifier::option_classifier_release() {
  std::free(m_classify_diagnostic);
  m_classify_diagnostic = nullptr;
  m_n_opts = 0;
  // Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
  std::vector<classification_change>().swap(m_history);
  std::vector<int32_t>().swap(m_push_list);
}

diagnostic_kind option_classifier::set_option_kind(const context& ctx, int option,
                                                   diagnostic_kind new_kind, location_t where) {
  // The upper bound keeps callers from passing the end marker, kind_pop or kind_any. The answer
  // for a refusal looks the same as a previous kind of kind_unspecified.
  if (option < 0 || option >= m_n_opts || new_kind < 0 || new_kind > kind_ice_nobt)
    return kind_unspecified;
  diagnostic_kind old_kind = m_classify_diagnostic[option];
  // A command-line setting overwrites the table slot and adds no history entry, so
  // kind_from_pragmas does not see it.
  if (where == UNKNOWN_LOCATION) {
    m_classify_diagnostic[option] = new_kind;
    return old_kind;
  }
  // The first pragma for an option records the command-line state to fall back to.
  if (old_kind == kind_unspecified) {
    const option_state_provider* provider = ctx.m_option_state;
    old_kind = (provider && provider->option_enabled_state(option) == 0) ? kind_ignored : kind_any;
    m_classify_diagnostic[option] = old_kind;
  }
  for (size_t i = m_history.size(); i-- > 0;)
    if (m_history[i].m_option == option) {
      old_kind = m_history[i].m_kind;
      break;
    }
  m_history.push_back({where, option, new_kind});
  return old_kind;
}

void option_classifier::push_classification() {
  // The stored length is the index the next change will get, so everything below it predates the
  // push.
  m_push_list.push_back(static_cast<int32_t>(m_history.size()));
}

void option_classifier::pop_classification(location_t where) {
  int32_t length = 0;
  if (!m_push_list.empty()) {
    length = m_push_list.back();
    m_push_list.pop_back();
  }
  m_history.push_back({where, length, kind_pop});
}

// The newest applicable entry decides for a location, and the first inlining location with such an
// entry ends the whole search. With no inlining locations recorded, nothing is looked up.
diagnostic_kind option_classifier::kind_from_pragmas(diagnostic_info& info) const {
  if (m_history.empty())
    return kind_unspecified;
  for (int n = 0; n < info.inlining.length(); ++n) {
    location_t loc = info.inlining.at(n);
    // Each step moves strictly towards older entries, so the walk ends.
    for (ptrdiff_t i = static_cast<ptrdiff_t>(m_history.size()) - 1; i >= 0;) {
      const classification_change& entry = m_history[static_cast<size_t>(i)];
      if (compare_locations(entry.m_location, loc) < 0) {
        --i;
      } else if (entry.m_kind == kind_pop) {
        // Tested before the option comparison because m_option is a length here. Example: a push
        // at length 3, changes at indexes 3 and 4, and a pop at index 5 holding 3. From i = 5 the
        // target is 2, the newest entry before the push. A length that would not lead backwards
        // gives i - 1.
        ptrdiff_t target = static_cast<ptrdiff_t>(entry.m_option) - 1;
        i = target < i ? target : i - 1;
      } else if (entry.m_option != 0 && entry.m_option != info.option_id) {
        --i;
      } else {
        // An entry of kind_unspecified also ends the search, but leaves info.kind as it was.
        if (entry.m_kind != kind_unspecified)
          info.kind = entry.m_kind;
        return entry.m_kind;
      }
    }
  }
  return kind_unspecified;
}

diagnostic_kind option_classifier::get_current_override(int option) const {
  if (option < 0 || option >= m_n_opts)
    internal_check_failed(__FILE__, __LINE__, "get_current_override");
  return m_classify_diagnostic[option];
}

namespace {

bool write_all(FILE* stream, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, stream) == size;
}
bool read_all(FILE* stream, void* data, size_t size) {
  return size == 0 || std::fread(data, 1, size, stream) == size;
}

// 16 bytes per history entry: location, option, kind.
constexpr size_t history_entry_size = 16;

} // namespace

int option_classifier::save_classification(FILE* stream) const {
  uint32_t counts[2] = {static_cast<uint32_t>(m_history.size()),
                        static_cast<uint32_t>(m_push_list.size())};
  if (!write_all(stream, counts, sizeof counts))
    return -1;
  for (const classification_change& entry : m_history) {
    unsigned char bytes[history_entry_size];
    int32_t kind = entry.m_kind;
    // Copying field by field fixes the layout at 8 + 4 + 4 bytes, whatever padding the struct has.
    std::memcpy(bytes, &entry.m_location, 8);
    std::memcpy(bytes + 8, &entry.m_option, 4);
    std::memcpy(bytes + 12, &kind, 4);
    if (!write_all(stream, bytes, sizeof bytes))
      return -1;
  }
  for (int32_t length : m_push_list)
    if (!write_all(stream, &length, 4))
      return -1;
  return 0;
}

int option_classifier::restore_classification(FILE* stream) {
  uint32_t counts[2];
  // Failing here leaves the old history in place; a later short read leaves just what was read so
  // far. The per-option kinds are not in the stream.
  if (!read_all(stream, counts, sizeof counts))
    return -1;
  // Read entry by entry so that a corrupt count cannot make us reserve huge vectors.
  m_history.clear();
  m_push_list.clear();
  for (uint32_t i = 0; i < counts[0]; ++i) {
    unsigned char bytes[history_entry_size];
    if (!read_all(stream, bytes, sizeof bytes))
      return -1;
    classification_change entry;
    int32_t kind;
    std::memcpy(&entry.m_location, bytes, 8);
    std::memcpy(&entry.m_option, bytes + 8, 4);
    std::memcpy(&kind, bytes + 12, 4);
    entry.m_kind = static_cast<diagnostic_kind>(kind);
    m_history.push_back(entry);
  }
  for (uint32_t i = 0; i < counts[1]; ++i) {
    int32_t length;
    if (!read_all(stream, &length, 4))
      return -1;
    m_push_list.push_back(length);
  }
  return 0;
}

} // namespace diagnostics
