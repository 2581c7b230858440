// The diagnostic kinds and the record that carries one diagnostic from the global entry
// points through the context to every sink. The kind tables (name, prefix text, colour)
// are indexed by the kind's value, so the enumeration's values are fixed.
#pragma once

#include "libpp/line-map/ranged_location.h"
#include "libpp/pretty-print/format.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace json {
class object;
}

namespace diagnostics {

enum diagnostic_kind : int32_t {
  kind_unspecified = 0,
  kind_ignored = 1,
  kind_fatal = 2,
  kind_ice = 3,
  kind_error = 4,
  kind_sorry = 5,
  kind_warning = 6,
  kind_anachronism = 7,
  kind_note = 8,
  kind_debug = 9,
  kind_path = 10,
  kind_pedwarn = 11,
  kind_permerror = 12,
  kind_werror = 13,
  kind_ice_nobt = 14,
  // End marker: the per-kind counters have this many slots; no diagnostic carries it.
  kind_last_diagnostic_kind = 15,
  // Only inside the option classifier: a pop marker of the history, and an option that
  // was enabled without a prescribed kind.
  kind_pop = 16,
  kind_any = 17,
};

inline constexpr int num_counted_kinds = kind_last_diagnostic_kind;

// The untranslated prefix text ("error: ", ...) of a kind; kinds 0 to 15.
const char* diagnostic_kind_text(diagnostic_kind kind);
// The colour of the prefix and the suffixes, or null where the kind has none.
const char* kind_color_name(diagnostic_kind kind);
// The name used in logs and dumps ("warning", "must-not-happen", ...); "pop" and "any" for
// the classifier's values, "(invalid)" beyond.
const char* diagnostic_kind_name(diagnostic_kind kind);

// A rule that a diagnostic is about; both texts are new malloc'd texts or null, freed by
// the caller.
class diagnostic_rule {
public:
  virtual ~diagnostic_rule() = default;
  virtual char* make_description() const = 0;
  virtual char* make_url() const = 0;
};

namespace digraphs {
class digraph;
}

struct diagnostic_metadata {
  using graph_list = std::vector<std::unique_ptr<digraphs::digraph>>;

  diagnostic_metadata();
  virtual ~diagnostic_metadata();
  diagnostic_metadata(const diagnostic_metadata&) = delete;
  diagnostic_metadata& operator=(const diagnostic_metadata&) = delete;

  // Lets the client add properties of its own to the SARIF result of the diagnostic.
  virtual void maybe_add_sarif_properties(json::object& result) const { (void)result; }
  // The directed graphs the diagnostic carries, made on the first request.
  const graph_list& get_graphs() const;

  int32_t m_cwe = 0; // 0: none
  std::vector<const diagnostic_rule*> m_rules;

protected:
  // Fills the list once; the default carries no graphs.
  virtual void create_graphs(graph_list& graphs) const { (void)graphs; }

private:
  mutable std::unique_ptr<graph_list> m_graphs;
};

// Inlining information: the locations the diagnostic is reported at, innermost first, with
// eight places in the record itself.
struct inlining_info {
  static constexpr int inline_places = 8;
  location_t m_inline_locations[inline_places];
  location_t* m_heap = nullptr; // used once more than eight are pushed
  int32_t m_count = 0;
  int32_t m_capacity = inline_places;
  const void* m_abstract_origin = nullptr; // always none here
  bool m_allsyslocs = false;

  inlining_info() = default;
  inlining_info(const inlining_info&) = delete;
  inlining_info& operator=(const inlining_info&) = delete;
  ~inlining_info() { release(); }

  void push(location_t loc);
  location_t at(int index) const;
  int length() const { return m_count; }
  void clear() { m_count = 0; }
  void release();
};

struct diagnostic_info {
  format_arguments message{};
  ranged_location* richloc = nullptr; // borrowed, never null while reported
  const diagnostic_metadata* metadata = nullptr;
  void* client_data = nullptr;
  diagnostic_kind kind = kind_unspecified;
  int32_t option_id = 0; // 0: no option controls it
  inlining_info inlining;

  diagnostic_info() = default;
  diagnostic_info(const diagnostic_info&) = delete;
  diagnostic_info& operator=(const diagnostic_info&) = delete;
};

} // namespace diagnostics
