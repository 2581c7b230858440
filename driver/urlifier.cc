// Quoted option names link to the option's entry in the manual; a short, fixed list of
// pragma names links to the pages that describe them. Options are tried first, so a
// spelling that is both goes to the option.
#include "driver/urlifier.h"

#include <cstdlib>
#include <cstring>

#include "libutil/check.h"
#include "libutil/memory.h"
#include "libutil/strings.h"
#include "options/decode.h"
#include "options/doc_urls.h"

namespace driver {

namespace {

// Turns a slice of quoted diagnostic text into a manual address by one of two lookups, each of
// which can come up empty. A slice starting with a dash is copied, rewritten to the option's own
// spelling when a prefix remaps, and looked up in the option table. If that gives nothing, or
// there is no dash, the slice is bisected against the fixed rows below. Either way the suffix
// found is joined to the documentation root in newly allocated text, which the caller frees.
struct directive_url {
  const char* quoted_text;
  const char* url_suffix;
};

// Sorted by quoted text in byte order: the lookup bisects.
constexpr directive_url directive_urls[] = {
    {"#pragma KOB diagnostic", "kob/Diagnostic-Pragmas.html"},
    {"#pragma KOB diagnostic ignored_attributes", "kob/Diagnostic-Pragmas.html"},
    {"#pragma KOB ivdep", "kob/Loop-Specific-Pragmas.html#index-pragma-KOB-ivdep"},
    {"#pragma KOB novector", "kob/Loop-Specific-Pragmas.html#index-pragma-KOB-novector"},
    {"#pragma KOB optimize", "kob/Function-Specific-Option-Pragmas.html#index-pragma-KOB-optimize"},
    {"#pragma KOB pop_options", "kob/Push_002fPop-Macro-Pragmas.html"},
    {"#pragma KOB push_options", "kob/Push_002fPop-Macro-Pragmas.html"},
    {"#pragma KOB reset_options",
     "kob/Function-Specific-Option-Pragmas.html#index-pragma-KOB-reset_005foptions"},
    {"#pragma KOB target", "kob/Function-Specific-Option-Pragmas.html#index-pragma-KOB-target"},
    {"#pragma KOB unroll", "kob/Loop-Specific-Pragmas.html#index-pragma-KOB-unroll-n"},
    {"#pragma KOB visibility", "kob/Visibility-Pragmas.html"},
    {"#pragma KOB visibility pop", "kob/Visibility-Pragmas.html"},
    {"#pragma message", "kob/Diagnostic-Pragmas.html"},
    {"#pragma pack", "kob/Structure-Layout-Pragmas.html"},
    {"#pragma redefine_extname", "kob/Symbol-Renaming-Pragmas.html"},
    {"#pragma scalar_storage_order", "kob/Structure-Layout-Pragmas.html"},
    {"#pragma weak", "kob/Weak-Pragmas.html"},
};
constexpr int directive_url_count = sizeof directive_urls / sizeof directive_urls[0];
// Adding or dropping a row stops the build until this number follows; the order of the rows is not
// checked here.
static_assert(directive_url_count == 17);

// The URL for an option spelling, or null. A negative or alternative spelling ("-Wno-error")
// is looked up under the option's own spelling ("-Werror").
char* get_url_suffix_for_option(const char* p, size_t n, unsigned language_mask) {
  char* text;
  const char* replacement = nullptr;
  // If the matched prefix is "-Wno-" and its replacement "-W", the 10 bytes of "-Wno-error" become
  // 2 + 5 bytes, "-Werror", plus the terminator.
  if (const char* matched = remap_option_prefix(p, n, &replacement)) {
    const size_t matched_length = std::strlen(matched);
    KOB_CHECK(matched[0] == '-' && replacement[0] == '-');
    KOB_CHECK(matched_length <= n);
    const size_t replacement_length = std::strlen(replacement);
    const size_t rest = n - matched_length;
    text = new_array_or_exit<char>(replacement_length + rest + 1);
    std::memcpy(text, replacement, replacement_length);
    std::memcpy(text + replacement_length, p + matched_length, rest);
    text[replacement_length + rest] = '\0';
  } else {
    // The slice has no terminator of its own, and the lookup below takes no length, so it needs a
    // copy.
    text = strndup_or_exit(p, n);
  }
  // The lookup takes the spelling without its dash.
  const size_t index = lookup_option_by_text(text + 1, language_mask);
  std::free(text);
  if (index >= option_count)
    return nullptr;
  const option_url_suffix suffix = option_url_fallback(index, language_mask);
  if (!suffix.text)
    return nullptr;
  char* url = concat_strings(option_documentation_root, suffix.text, nullptr);
  // The joined address holds its own copy of the suffix, so an owned suffix can go now.
  if (suffix.owned)
    std::free(const_cast<char*>(suffix.text));
  return url;
}

const char* get_url_suffix_for_quoted_text(const char* p, size_t n) {
  int low = 0, high = directive_url_count - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    KOB_CHECK(middle >= 0 && middle < directive_url_count);
    const char* row = directive_urls[middle].quoted_text;
    // Only the first n bytes are compared, so 0 also comes back for a longer row that merely
    // begins with the text.
    const int order = std::strncmp(p, row, n);
    if (order == 0 && row[n] == '\0')
      return directive_urls[middle].url_suffix;
    if (order <= 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return nullptr;
}

} // namespace

char* kob_urlifier::url_for_quoted_text(const char* p, size_t n) const {
  // An empty slice has no first byte to test below.
  if (n == 0)
    return nullptr;
  if (p[0] == '-')
    if (char* url = get_url_suffix_for_option(p, n, language_mask_))
      return url;
  const char* suffix = get_url_suffix_for_quoted_text(p, n);
  return suffix ? concat_strings(option_documentation_root, suffix, nullptr) : nullptr;
}

kob_urlifier* make_kob_urlifier(unsigned language_mask) {
  return new kob_urlifier(language_mask);
}

char* documentation_url(const char* suffix) {
  return suffix ? concat_strings(option_documentation_root, suffix, nullptr) : nullptr;
}

} // namespace driver
