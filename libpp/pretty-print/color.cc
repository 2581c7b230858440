// Colour dictionary, KOB_COLORS and the choice of colour and URL formats; see color.h.
#include "libpp/pretty-print/color.h"

#include "libutil/check.h"
#include "libutil/memory.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Holds the process-wide table that maps colour names to escape sequences. colorize_init fills it
// from default_entries and then lets parse_kob_colors replace sequences through find_entry and
// set_sequence; color_start_code only reads it. A default sequence is a string literal, while an
// override is a heap block, and owned tells them apart so that only heap blocks are freed.
// Overrides stay in the table across later colorize_init calls until they are replaced or the
// table is dropped.
struct diagnostic_color_dict {
  struct entry {
    const char* name;
    size_t name_length;
    const char* sequence;
    bool owned; // built from KOB_COLORS; freed when replaced
  };
  std::vector<entry> entries;
};

#define SGR(params) "\033[" params "m\033[K"
const diagnostic_color_dict::entry default_entries[] = {
    {"error", 5, SGR("01;31"), false},        {"warning", 7, SGR("01;35"), false},
    {"note", 4, SGR("01;36"), false},         {"range1", 6, SGR("32"), false},
    {"range2", 6, SGR("34"), false},          {"locus", 5, SGR("01"), false},
    {"quote", 5, SGR("01"), false},           {"path", 4, SGR("01;36"), false},
    {"fnname", 6, SGR("01;32"), false},       {"targs", 5, SGR("35"), false},
    {"fixit-insert", 12, SGR("32"), false},   {"fixit-delete", 12, SGR("31"), false},
    {"diff-filename", 13, SGR("01"), false},  {"diff-hunk", 9, SGR("36"), false},
    {"diff-delete", 11, SGR("31"), false},    {"diff-insert", 11, SGR("32"), false},
    {"type-diff", 9, SGR("01;32"), false},    {"valid", 5, SGR("01;32"), false},
    {"invalid", 7, SGR("01;31"), false},      {"highlight-a", 11, SGR("01;32"), false},
    {"highlight-b", 11, SGR("01;34"), false},
};
#undef SGR

// Made on the first colorize_init and kept for the life of the process.
diagnostic_color_dict* color_dict = nullptr;

// Matches on length and bytes, so name need not end in NUL and a prefix such as "err" with length
// 3 does not find "error".
diagnostic_color_dict::entry* find_entry(const char* name, size_t length) {
  if (!color_dict)
    return nullptr;
  for (auto& e : color_dict->entries)
    if (e.name_length == length && std::memcmp(e.name, name, length) == 0)
      return &e;
  return nullptr;
}

void set_sequence(diagnostic_color_dict::entry* e, const char* params, size_t length) {
  // Seven extra bytes: 2 for the introducer, 4 for "m\033[K" and 1 for its NUL. With "01;33" the
  // block is 5 + 7 = 12 bytes.
  char* seq = static_cast<char*>(malloc_or_exit(length + 7));
  std::memcpy(seq, "\033[", 2);
  std::memcpy(seq + 2, params, length);
  std::memcpy(seq + 2 + length, "m\033[K", 5);
  // Frees the earlier override, so a pointer that color_start_code returned for this entry must
  // not be used afterwards.
  if (e->owned)
    std::free(const_cast<char*>(e->sequence));
  e->sequence = seq;
  e->owned = true;
}

// Items "name=params" separated by ':'. A malformed item stops the scan; earlier items
// stay applied. Unknown names and items without a value are ignored.
bool parse_kob_colors(const char* value) {
  if (!value)
    return true;
  // Set but empty turns colour off, unlike unset, which keeps the defaults.
  if (!*value)
    return false;
  const char* name = value;
  const char* params = nullptr;
  for (const char* p = value;; ++p) {
    // The closing NUL ends an item just as ':' does, so the last item needs no trailing separator.
    if (*p == ':' || *p == '\0') {
      // An item without '=' leaves params null and is skipped. In "error=01;33" params - 1 is the
      // '=', which gives a name length of 5 and a params length of 5. "locus=" is applied with
      // empty params.
      if (params && params - 1 > name) {
        if (auto* e = find_entry(name, static_cast<size_t>(params - 1 - name)))
          set_sequence(e, params, static_cast<size_t>(p - params));
      }
      if (!*p)
        return true;
      name = p + 1;
      params = nullptr;
    } else if (*p == '=') {
      // A missing name or a second '=' ends the scan before the current item is applied, yet
      // colour stays on.
      if (p == name || params)
        return true;
      params = p + 1;
    } else if (params && *p != ';' && !(*p >= '0' && *p <= '9')) {
      return true;
    }
  }
}

bool env_equals(const char* name, const char* text) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, text) == 0;
}

} // namespace

bool colorize_init(int mode) {
  // Runs before any return, so even color_mode_never leaves a dictionary behind.
  if (!color_dict) {
    color_dict = new diagnostic_color_dict;
    color_dict->entries.assign(std::begin(default_entries), std::end(default_entries));
  }
  KOB_CHECK(mode <= color_mode_auto);
  if (mode == color_mode_never)
    return false;
  if (mode != color_mode_always && !terminal_supports_color())
    return false;
  // An empty KOB_COLORS therefore disables colour even under color_mode_always.
  return parse_kob_colors(std::getenv("KOB_COLORS"));
}

const char* color_start_code(bool show_color, const char* name, size_t name_length) {
  if (!show_color)
    return "";
  auto* e = find_entry(name, name_length);
  return e ? e->sequence : "";
}

const char* color_start_code(bool show_color, const char* name) {
  return color_start_code(show_color, name, std::strlen(name));
}

const char* color_stop_code(bool show_color) {
  return show_color ? "\033[m\033[K" : "";
}

bool terminal_supports_color() {
  const char* term = std::getenv("TERM");
  return term && std::strcmp(term, "dumb") != 0 && isatty(STDERR_FILENO);
}

diagnostic_url_format determine_url_format(int mode) {
  if (mode == color_mode_never)
    return url_format_none;
  KOB_CHECK(mode <= color_mode_auto);
  const char* kob_urls = std::getenv("KOB_URLS");
  const char* term_urls = std::getenv("TERM_URLS");
  // Terminal checks apply to auto only; always goes straight to the variables.
  if (mode != color_mode_always) {
    if (!terminal_supports_color())
      return url_format_none;
    // These terminals get no links in auto mode, even when KOB_URLS asks for them.
    if (env_equals("COLORTERM", "xfce4-terminal") || env_equals("COLORTERM", "gnome-terminal"))
      return url_format_none;
    if (!kob_urls && !term_urls && !std::getenv("COLORTERM") &&
        (env_equals("TERM", "xterm") || env_equals("TERM", "linux")))
      return url_format_none;
  }
  // KOB_URLS wins whenever it is set, even if empty: "" gives no links although TERM_URLS may say
  // "st".
  const char* v = kob_urls ? kob_urls : term_urls;
  if (!v)
    return url_format_bel;
  if (!*v || std::strcmp(v, "no") == 0)
    return url_format_none;
  if (std::strcmp(v, "st") == 0)
    return url_format_st;
  return url_format_bel;
}

const char* default_charset_name() {
  return "UTF-8";
}

// Invalidates override sequences handed out earlier; the next colorize_init builds the table anew.
void color_testing::reset_dictionary() {
  if (!color_dict)
    return;
  for (auto& e : color_dict->entries)
    if (e.owned)
      std::free(const_cast<char*>(e.sequence));
  delete color_dict;
  color_dict = nullptr;
}
