// Which diagnostic kind the user asked for per warning option: one kind per option from
// the command line (-Werror=foo, -Wno-error=foo), and a history of changes tied to source
// locations from diagnostic pragmas, with push and pop.
#pragma once

#include "diagnostics/kinds.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace diagnostics {

class context;

struct classification_change {
  location_t m_location;
  int32_t m_option; // for kind_pop: the history length to go back to
  diagnostic_kind m_kind;
};

class option_classifier {
public:
  void option_classifier_init(int number_of_options);
  void option_classifier_release();

  // Returns the previous kind; kinds above 14 and options outside the table change
  // nothing and answer kind_unspecified. Location 0 is the command line.
  diagnostic_kind set_option_kind(const context& ctx, int option, diagnostic_kind new_kind,
                                  location_t where);
  void push_classification();
  void pop_classification(location_t where);
  // The kind a pragma in force at one of the diagnostic's inlining locations gives, stored
  // into the diagnostic; kind_unspecified when none applies.
  diagnostic_kind kind_from_pragmas(diagnostic_info& info) const;
  diagnostic_kind get_current_override(int option) const;

  // The history and push list in host byte order; 0, or -1 on a short write or read.
  int save_classification(FILE* stream) const;
  int restore_classification(FILE* stream);

  int number_of_options() const { return m_n_opts; }
  const std::vector<classification_change>& history() const { return m_history; }
  const std::vector<int32_t>& push_list() const { return m_push_list; }

private:
  int32_t m_n_opts = 0;
  diagnostic_kind* m_classify_diagnostic = nullptr; // owned array of m_n_opts
  std::vector<classification_change> m_history;
  std::vector<int32_t> m_push_list;
};

} // namespace diagnostics
