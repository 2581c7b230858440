// Did-you-mean suggestions for misspelt options and shell completion of option spellings.
// Both search one list of every spelling the option table accepts (values of enumerated
// options and sanitizer names included), built lazily on the first request because the
// driver needs it only when something went wrong or a shell asked.
#pragma once

#include <cstddef>

#include "libutil/containers/vec.h"

// The target's lister of the valid values of one of its options: appends new heap texts
// (the caller frees them) for option index with the given prefix. This target lists none.
using target_option_value_lister = void (*)(size_t index, const char* prefix, auto_vec<char*>* out);

class option_suggester {
public:
  option_suggester() = default;
  ~option_suggester();
  option_suggester(const option_suggester&) = delete;
  option_suggester& operator=(const option_suggester&) = delete;

  // The closest spelling to a misspelt option given without its first dash (owned by the
  // suggester), or null when none is close enough or it is itself a spelling.
  const char* suggest_option(const char* bad_option);
  // Appends "-" and every candidate that begins with prefix (one leading dash of the
  // prefix dropped) as new heap texts the caller owns. A null or empty prefix adds nothing.
  void get_completions(const char* prefix, auto_vec<char*>* results);
  // Prints the completions of prefix to standard output, one a line.
  void print_completions(const char* prefix);

  // Builds the candidate list; it must not exist yet. The prefix is passed on to the
  // target's value lister (may be null).
  void build_option_suggestions(const char* prefix);

  // Null until the list is built.
  const auto_vec<char*>* candidates() const { return candidates_; }
  // A lister for target options; null (the default) lists no values.
  void set_target_value_lister(target_option_value_lister lister) { lister_ = lister; }

private:
  void add(const char* option_text, bool reject_negative, size_t index);

  auto_vec<char*>* candidates_ = nullptr;
  target_option_value_lister lister_ = nullptr;
};

// Frees every text of a completion result and empties it.
void free_completions(auto_vec<char*>* results);

// The sanitizer names offered after -fsanitize= and -fsanitize-recover=, in table order,
// ending with a null.
extern const char* const suggestion_sanitizer_names[];
