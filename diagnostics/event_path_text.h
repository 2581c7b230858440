// Event paths as text below a diagnostic, and the grouping of a path's events into ranges
// that share one source quote (used by the HTML printer as well). Each range is a heading
// naming its events and a quote in which every event is a label; calls and returns between
// functions show as indentation with frame arrows, one swim lane per thread.
#pragma once

#include "diagnostics/event_path.h"
#include "diagnostics/source_layout.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class pretty_printer;

namespace diagnostics {

class text_sink;

namespace paths {

class event_range;
class per_thread_summary;

// The label of each event in its range's quote: "(N) description".
class path_label : public range_label {
public:
  path_label(const event_path& path, const pretty_printer& reference_printer, unsigned start_idx,
             bool colorize, bool allow_emojis);
  label_text get_text(unsigned range_idx) const override;
  const label_effects* get_effects(unsigned) const override { return &m_effects; }

private:
  class effects : public label_effects {
  public:
    explicit effects(const path_label& label) : m_label(label) {}
    bool has_in_edge(unsigned range_idx) const override;
    bool has_out_edge(unsigned range_idx) const override;

  private:
    const path_label& m_label;
  };

  const event_path& m_path;
  const pretty_printer& m_reference_printer;
  unsigned m_start_idx;
  effects m_effects;
  bool m_colorize;
  bool m_allow_emojis;
};

// Which event labels one source line of a range already holds, for the event links.
struct per_source_line_info {
  int32_t m_line = 0;
  bool m_has_in_edge = false;
  bool m_has_out_edge = false;
  int32_t m_min_label_col = INT_MAX;
  int32_t m_max_label_col = INT_MIN;

  bool can_add_label_for_event_p(bool has_in_edge, const path_event* prev_event, bool has_out_edge,
                                 int32_t col) const;
  void add_label_for_event(bool has_in_edge, bool has_out_edge, int32_t col);
};

// Consecutive events of one thread, function and depth that one quote can show.
class event_range {
public:
  event_range(const event_path& path, const pretty_printer& reference_printer, unsigned start_idx,
              const path_event& initial_event, per_thread_summary& thread, bool show_event_links,
              bool colorize, bool allow_emojis);
  ~event_range();
  event_range(const event_range&) = delete;
  event_range& operator=(const event_range&) = delete;

  bool maybe_add_event(const source_print_policy& policy, const path_event& new_event,
                       unsigned new_idx, bool check_rich_locations);
  void print_as_text(pretty_printer& pp, text_sink& sink, source_effect_info* effect_info);

  const event_path& m_path;
  const path_event& m_initial_event;
  const logical_location* m_logical_loc;
  int32_t m_stack_depth;
  unsigned m_start_idx;
  unsigned m_end_idx;
  path_label m_path_label;
  ranged_location m_richloc;
  int32_t m_thread_id;
  per_thread_summary& m_per_thread_summary;
  std::unordered_map<int32_t, per_source_line_info> m_source_line_info_map;
  bool m_show_event_links;

private:
  per_source_line_info& get_per_source_line_info(int32_t line);
};

class per_thread_summary {
public:
  per_thread_summary(const event_path& path, label_text name, unsigned swimlane_idx);
  ~per_thread_summary() { m_name.release(); }
  per_thread_summary(const per_thread_summary&) = delete;
  per_thread_summary& operator=(const per_thread_summary&) = delete;

  // Whether the thread's ranges leave the function or depth of its first range.
  bool interprocedural_p() const;
  const char* get_name() const { return m_name.text; }

  const event_path& m_path;
  const logical_location_manager& m_logical_loc_mgr;
  label_text m_name;
  unsigned m_swimlane_idx;
  std::vector<event_range*> m_event_ranges;
  const path_event* m_last_event = nullptr;
  int32_t m_min_depth = INT_MAX;
  int32_t m_max_depth = INT_MIN;
};

// The path's events grouped into ranges, with one summary per thread.
class path_summary {
public:
  path_summary(const source_print_policy& policy, const pretty_printer& reference_printer,
               const event_path& path, bool check_rich_locations, bool colorize,
               bool show_event_links);

  unsigned get_num_ranges() const { return static_cast<unsigned>(m_ranges.size()); }
  bool multithreaded_p() const { return m_per_thread_summary.size() > 1; }
  const per_thread_summary& get_events_for_thread_id(int32_t tid) const {
    return *m_thread_id_to_events.at(tid);
  }

  const logical_location_manager& m_logical_loc_mgr;
  std::vector<std::unique_ptr<event_range>> m_ranges;
  std::vector<std::unique_ptr<per_thread_summary>> m_per_thread_summary;
  std::unordered_map<int32_t, per_thread_summary*> m_thread_id_to_events;

private:
  per_thread_summary& get_or_create_events_for_thread_id(const event_path& path, int32_t tid);
};

} // namespace paths

// The text sink's path output for a diagnostic whose location carries a path, following
// the context's path format (0 nothing, 1 one note per event, 2 inline).
void print_path_as_text(text_sink& sink, const event_path& path);

} // namespace diagnostics
