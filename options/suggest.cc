// Candidate spellings of options, the closest-spelling search and shell completion.
#include "options/suggest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "libutil/check.h"
#include "libutil/containers/spelling.h"
#include "libutil/memory.h"
#include "options/decode.h"
#include "options/option_table.h"

// The names of the sanitizer table, in its order; "all" is last.
const char* const suggestion_sanitizer_names[] = {"address",
                                                  "hwaddress",
                                                  "kernel-address",
                                                  "kernel-hwaddress",
                                                  "pointer-compare",
                                                  "pointer-subtract",
                                                  "thread",
                                                  "leak",
                                                  "shift",
                                                  "shift-base",
                                                  "shift-exponent",
                                                  "integer-divide-by-zero",
                                                  "undefined",
                                                  "unreachable",
                                                  "vla-bound",
                                                  "return",
                                                  "null",
                                                  "signed-integer-overflow",
                                                  "bool",
                                                  "enum",
                                                  "float-divide-by-zero",
                                                  "float-cast-overflow",
                                                  "bounds",
                                                  "bounds-strict",
                                                  "alignment",
                                                  "nonnull-attribute",
                                                  "returns-nonnull-attribute",
                                                  "object-size",
                                                  "vptr",
                                                  "pointer-overflow",
                                                  "builtin",
                                                  "shadow-call-stack",
                                                  "memtag-stack",
                                                  "all",
                                                  nullptr};

// The list holds bare char pointers, so the texts are freed one by one before the vector. A
// spelling returned by suggest_option belongs to this list and must not be used after this point.
option_suggester::~option_suggester() {
  if (!candidates_)
    return;
  for (char* text : *candidates_)
    std::free(text);
  delete candidates_;
}

// The vector itself stays with the caller; emptying it keeps freed pointers from being reached
// through it again.
void free_completions(auto_vec<char*>* results) {
  for (char* text : *results)
    std::free(text);
  results->release();
}

// Adds one spelling and its variants under the other option prefixes. A row that rejects a
// negative form (or is treated so) gets no negative variants.
void option_suggester::add(const char* option_text, bool reject_negative, size_t index) {
  // The row is copied because the reject flag may be added for this one spelling; option_table
  // itself must stay as it is for the other spellings of the same row.
  option_descriptor row = option_table[index];
  if (reject_negative)
    row.properties |= prop_reject_negative;
  add_misspelling_candidates(candidates_, &row, option_text);
}

// Walks the option table once and picks one of four treatments for each row: sanitizer names,
// enumeration values, values from the target's lister, or the plain text alone. The tests are made
// in that order, so a target option that is also an enumeration takes its values from the
// enumeration table and the lister is not asked.
void option_suggester::build_option_suggestions(const char* prefix) {
  // A second build would lose the first list and the texts it owns, so callers test candidates_
  // first.
  KOB_CHECK(candidates_ == nullptr);
  candidates_ = new auto_vec<char*>;
  for (size_t i = 0; i < option_count; i++) {
    const option_descriptor& row = option_table[i];
    const char* text = row.option_text;
    bool reject_negative = row.properties & prop_reject_negative;
    if (i == opt_fsanitize_eq_ || i == opt_fsanitize_recover_eq_) {
      add(text, reject_negative, i);
      for (const char* const* name = suggestion_sanitizer_names; *name; name++) {
        // A positive "-fsanitize=all" is refused, so only its negative form is offered.
        bool all = i == opt_fsanitize_eq_ && std::strcmp(*name, "all") == 0;
        // For "all" under -fsanitize= the negative spelling is written out as "-fno-sanitize=all"
        // and added with negatives rejected, since it is already the negative form. Under
        // -fsanitize-recover= the name is simply appended to the row's text.
        std::string spelling = all ? "-fno-sanitize=" : text;
        spelling += *name;
        add(spelling.c_str(), all || reject_negative, i);
      }
    } else if (row.variable_kind == option_kind_enumeration) {
      // The value table ends at a null option_text. Each value is joined to the row's text, so
      // "-fdiagnostics-color=" and "always" give "-fdiagnostics-color=always".
      for (const option_enum_value* v = option_enum_table[row.enum_index].values; v->option_text;
           v++) {
        std::string spelling = std::string(text) + v->option_text;
        add(spelling.c_str(), reject_negative, i);
      }
      add(text, reject_negative, i);
    } else if (row.class_flags & class_target) {
      auto_vec<char*> values;
      if (lister_)
        lister_(i, prefix, &values);
      // With no lister, or one that lists nothing for this option, the plain text is offered.
      // Listed values replace it: "power9" for "-maltivec" adds "-maltivecpower9" and this row
      // adds no bare "-maltivec".
      if (values.is_empty()) {
        add(text, reject_negative, i);
      } else {
        for (const char* value : values) {
          std::string spelling = std::string(text) + value;
          add(spelling.c_str(), reject_negative, i);
        }
      }
      // The lister hands over heap texts, which are no longer needed once joined into spellings;
      // an empty list passes through here without effect.
      free_completions(&values);
    } else {
      add(text, reject_negative, i);
    }
  }
}

// The list is built on the first request and then kept, so a lister has to be set before that
// request to have any effect.
const char* option_suggester::suggest_option(const char* bad_option) {
  if (!candidates_)
    build_option_suggestions(nullptr);
  KOB_CHECK(candidates_ != nullptr);
  // The list holds char* and the matcher reads const char*: the same layout.
  return find_closest_string(bad_option,
                             reinterpret_cast<const vec<const char*>*>(candidates_->get()));
}

void option_suggester::get_completions(const char* prefix, auto_vec<char*>* results) {
  if (!prefix || !*prefix)
    return;
  // Candidates are stored without their first dash.
  if (*prefix == '-')
    prefix++;
  // A list that already exists is reused whatever the prefix, so the lister sees only the prefix
  // of the request that caused the build. The filter below still applies the current prefix.
  if (!candidates_)
    build_option_suggestions(prefix);
  KOB_CHECK(candidates_ != nullptr);
  // One dash is gone by now: "--hel" has become "-hel", which matches the candidate "-help" and
  // comes back as "--help".
  size_t length = std::strlen(prefix);
  // Two rows can yield the same spelling (a row's text and another row's prefix variant, as
  // "--help" from "-fhelp"); a completion is offered once, where it first appears.
  std::unordered_set<std::string_view> offered;
  for (const char* candidate : *candidates_) {
    // The prefix test comes first, so only matching candidates enter the set. The set holds views
    // into the candidate texts, which stay alive as long as the suggester does.
    if (std::strncmp(candidate, prefix, length) != 0 || !offered.insert(candidate).second)
      continue;
    // Two extra bytes hold the dash and the final null. "fsanitize=address" has 17 characters, so
    // 19 bytes are allocated and 18 are copied after the dash, the null among them.
    size_t size = std::strlen(candidate) + 2;
    char* completion = static_cast<char*>(malloc_or_exit(size));
    completion[0] = '-';
    std::memcpy(completion + 1, candidate, size - 1);
    results->push(completion);
  }
}

// Collects the completions into a list of its own and frees them after printing; a null or empty
// prefix prints nothing.
void option_suggester::print_completions(const char* prefix) {
  auto_vec<char*> results;
  get_completions(prefix, &results);
  for (const char* completion : results)
    std::puts(completion);
  free_completions(&results);
}
