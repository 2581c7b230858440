// Multilib selection. The select text lists the variants as "DIR ARG ARG ...;" entries, DIR
// being the multilib directory, optionally followed by ":" and the OS directory and by ":"
// and the multiarch name; an ARG is an option word without its "-", "!" in front meaning
// "not given". The matches text maps command-line words to the words the select text uses,
// the defaults text names the words in force when nothing of their group was given, and the
// exclusions text lists combinations that get no variant at all.
#include "driver/multilib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/driver.h"
#include "driver/prefixes.h"
#include "libutil/memory.h"
#include "options/target_rs6000.h"

namespace driver {

bool print_multi_lib_requested = false;
bool print_multi_directory_requested = false;
bool print_multiarch_requested = false;
bool print_multi_os_directory_requested = false;

namespace {

// The build-time pieces of the texts: 64-bit code by default, -m32 for the 32-bit variant
// in the system's lib directory.
const char* const select_pieces[] = {
    ". !m64 !m32;",
    ".:../lib64:powerpc64le-linux-olm m64 !m32;",
    ".:../lib:powerpcle-linux-olm !m64 m32;",
};
const char* const matches_pieces[] = {"m64 m64;", "m32 m32;"};
const char* const default_words[] = {"m64"};

constexpr unsigned live_ignored = 4; // removed by %< or a self spec

std::vector<std::string> multilib_default_words;
bool default_words_collected = false;

// The words that count as given, filled on the first query. Copies: a specs file read later
// may replace the texts they came from.
std::vector<std::string> multilib_match_cache;
bool match_cache_built = false;

// The texts the three result globals point to; a new selection replaces them.
std::string selected_dir, selected_os_dir, selected_arch;

const char* keep_text(std::string& storage, std::string_view text) {
  storage.assign(text.data(), text.size());
  return storage.c_str();
}

const char* text_or_empty(const char* text) {
  return text ? text : "";
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Joins PIECES into STORAGE, which keeps the text for the rest of the run.
template <size_t N>
const char* join_pieces(std::string& storage, const char* const (&pieces)[N],
                        const char* separator) {
  storage.clear();
  for (size_t i = 0; i < N; ++i) {
    if (i && separator)
      storage += separator;
    storage += pieces[i];
  }
  return storage.c_str();
}

void collect_default_words() {
  multilib_default_words.clear();
  const char* p = text_or_empty(multilib_defaults_spec);
  while (*p) {
    while (is_blank(*p))
      p++;
    const char* start = p;
    while (*p && !is_blank(*p))
      p++;
    if (p > start)
      multilib_default_words.emplace_back(start, static_cast<size_t>(p - start));
  }
  default_words_collected = true;
}

bool cache_holds(std::string_view word) {
  for (const std::string& entry : multilib_match_cache)
    if (entry == word)
      return true;
  return false;
}

// One "DIR ARG ARG ...;" entry. Words point into the text.
struct select_entry {
  std::string_view dir;
  std::vector<std::string_view> args;
};

// Reads the entry at P (after any newlines between entries) and leaves P after its ";".
// False when the text ends inside the entry.
bool read_select_entry(const char*& p, select_entry& entry) {
  const char* start = p;
  while (*p && *p != ' ')
    p++;
  if (!*p)
    return false;
  entry.dir = std::string_view(start, static_cast<size_t>(p - start));
  entry.args.clear();
  for (;;) {
    while (*p == ' ')
      p++;
    if (*p == ';') {
      p++;
      return true;
    }
    if (!*p)
      return false;
    start = p;
    while (*p && *p != ' ' && *p != ';')
      p++;
    entry.args.emplace_back(start, static_cast<size_t>(p - start));
  }
}

// An exclusions entry: words up to ";". False when the text ends inside it.
bool read_exclusion_entry(const char*& p, std::vector<std::string_view>& words) {
  words.clear();
  for (;;) {
    while (*p == ' ')
      p++;
    if (*p == ';') {
      p++;
      return true;
    }
    if (!*p)
      return false;
    const char* start = p;
    while (*p && *p != ' ' && *p != ';')
      p++;
    words.emplace_back(start, static_cast<size_t>(p - start));
  }
}

void skip_newlines(const char*& p) {
  while (*p == '\n')
    p++;
}

// An ARG holds when its word counts as given, or, written with "!", when it does not.
bool arg_holds(std::string_view arg) {
  if (!arg.empty() && arg[0] == '!')
    return !multilib_switch_given(arg.data() + 1, arg.size() - 1);
  return multilib_switch_given(arg.data(), arg.size());
}

std::string_view arg_word(std::string_view arg) {
  if (!arg.empty() && arg[0] == '!')
    arg.remove_prefix(1);
  return arg;
}

bool is_default(std::string_view word) {
  return is_multilib_default(word.data(), word.size());
}

// From a DIR with a ":", the OS directory (between the first and second ":", "." when
// empty) and the multiarch name (after the second ":").
void take_os_directories(std::string_view dir) {
  size_t first = dir.find(':');
  std::string_view rest = dir.substr(first + 1);
  size_t second = rest.find(':');
  std::string_view os_dir = rest.substr(0, second);
  multilib_os_dir = keep_text(selected_os_dir, os_dir.empty() ? "." : os_dir);
  if (second != std::string_view::npos)
    multiarch_dir = keep_text(selected_arch, rest.substr(second + 1));
}

// Reads the exclusion entries in turn and answers whether HOLDS accepts the words of one.
// Selection and printing name a malformed text differently.
template <typename Predicate>
bool any_exclusion_entry(const char* exclusions, bool selecting, Predicate holds) {
  const char* p = exclusions;
  std::vector<std::string_view> words;
  for (;;) {
    skip_newlines(p);
    if (!*p)
      return false;
    if (!read_exclusion_entry(p, words)) {
      if (selecting)
        fatal_error(0, "multilib exclusions %qs is invalid", exclusions);
      fatal_error(0, "multilib exclusion %qs is invalid", exclusions);
    }
    if (holds(words))
      return true;
  }
}

// True when an exclusion entry holds for the command line: selection then stops.
bool excluded_by_command_line(const char* exclusions) {
  return any_exclusion_entry(exclusions, true, [](const std::vector<std::string_view>& words) {
    for (std::string_view word : words)
      if (!arg_holds(word))
        return false;
    return true;
  });
}

// While printing: an exclusion entry removes a table entry when each of its words is one of
// the entry's ARGs as written or a default word.
bool excluded_from_table(const select_entry& entry, const char* exclusions) {
  return any_exclusion_entry(exclusions, false,
                             [&entry](const std::vector<std::string_view>& words) {
                               for (std::string_view word : words) {
                                 bool found = is_default(word);
                                 for (std::string_view arg : entry.args)
                                   if (arg == word)
                                     found = true;
                                 if (!found)
                                   return false;
                               }
                               return true;
                             });
}

} // namespace

void assemble_multilib_strings() {
  static std::string select, matches, defaults;
  multilib_spec = join_pieces(select, select_pieces, nullptr);
  multilib_matches_spec = join_pieces(matches, matches_pieces, nullptr);
  multilib_exclusions_spec = "";
  multilib_reuse_spec = "";
  multilib_defaults_spec = join_pieces(defaults, default_words, " ");
}

int multilib_switch_given(const char* word, size_t length) {
  if (!match_cache_built) {
    match_cache_built = true;
    if (!default_words_collected)
      collect_default_words();
    multilib_match_cache.clear();
    multilib_match_cache.reserve(std::max<size_t>(switch_table.size(), 1) +
                                 multilib_default_words.size());

    // Command-line switches, through the matches text.
    const char* matches = text_or_empty(multilib_matches_spec);
    struct match_row {
      std::string_view option;
      std::string_view replacement;
    };
    std::vector<match_row> rows;
    for (const char* p = matches; *p;) {
      const char* start = p;
      while (*p && *p != ' ')
        p++;
      if (!*p)
        fatal_error(0, "multilib spec %qs is invalid", matches);
      std::string_view option(start, static_cast<size_t>(p - start));
      start = ++p;
      while (*p && *p != ';') {
        if (*p == ' ')
          fatal_error(0, "multilib spec %qs is invalid", matches);
        p++;
      }
      rows.push_back({option, std::string_view(start, static_cast<size_t>(p - start))});
      if (*p)
        p++;
    }
    for (const switch_entry& sw : switch_table) {
      if (!sw.text || (sw.live_condition & live_ignored))
        continue;
      std::string_view text(sw.text);
      for (const match_row& row : rows) {
        if (row.option == text) {
          multilib_match_cache.emplace_back(row.replacement);
          break;
        }
      }
    }

    // Defaults, unless another alternative of their group was given.
    const char* options = text_or_empty(multilib_options_spec);
    for (const std::string& def : multilib_default_words) {
      for (const char* p = options; *p;) {
        while (*p == ' ')
          p++;
        if (!*p)
          break;
        const char* group = p;
        while (*p && *p != ' ')
          p++;
        std::string_view group_text(group, static_cast<size_t>(p - group));
        std::vector<std::string_view> alternatives;
        bool contains = false;
        for (size_t from = 0;;) {
          size_t slash = group_text.find('/', from);
          std::string_view alt = group_text.substr(from, slash - from);
          alternatives.push_back(alt);
          if (alt == def)
            contains = true;
          if (slash == std::string_view::npos)
            break;
          from = slash + 1;
        }
        if (!contains)
          continue;
        bool overridden = false;
        for (std::string_view alt : alternatives)
          if (cache_holds(alt))
            overridden = true;
        if (!overridden)
          multilib_match_cache.push_back(def);
        break; // only the first group that holds the default counts
      }
    }
  }
  return cache_holds(std::string_view(word, length)) ? 1 : 0;
}

int is_multilib_default(const char* word, size_t length) {
  std::string_view w(word, length);
  for (const std::string& def : multilib_default_words)
    if (def == w)
      return 1;
  return 0;
}

void select_multilib() {
  multilib_dir = nullptr;
  multilib_os_dir = nullptr;
  multiarch_dir = nullptr;
  collect_default_words();

  if (excluded_by_command_line(text_or_empty(multilib_exclusions_spec)))
    return;

  const char* select = text_or_empty(multilib_spec);
  const char* reuse = text_or_empty(multilib_reuse_spec);
  std::string combined = std::string(select) + reuse;
  const char* p = combined.c_str();
  bool taken = false;
  select_entry entry;
  for (;;) {
    skip_newlines(p);
    if (!*p)
      break;
    if (!read_select_entry(p, entry))
      fatal_error(0, "multilib select %qs %qs is invalid", select, reuse);
    bool ok = true;
    bool all_given = true;
    for (std::string_view arg : entry.args) {
      if (!ok)
        break;
      bool holds = arg_holds(arg);
      if (!holds)
        all_given = false;
      // A default word never rules an entry out: the default may be what the user meant.
      ok = holds || is_default(arg_word(arg));
    }
    if (ok && !taken) {
      taken = true;
      if (entry.dir != ".") {
        std::string_view dir = entry.dir.substr(0, entry.dir.find(':'));
        multilib_dir = keep_text(selected_dir, dir);
      }
    }
    if (all_given && entry.dir.find(':') != std::string_view::npos) {
      take_os_directories(entry.dir);
      break;
    }
  }

  multilib_dir = targetm_common.compute_multilib(
      switch_table.data(), static_cast<int>(switch_table.size()), multilib_dir,
      multilib_defaults_spec, multilib_spec, multilib_matches_spec, multilib_exclusions_spec,
      multilib_reuse_spec);

  if (!multilib_dir && multilib_os_dir && !std::strcmp(multilib_os_dir, ".")) {
    multilib_os_dir = nullptr;
  } else if (multilib_dir && !multilib_os_dir) {
    // The OS directory of the variant's own entry, else the multilib directory itself.
    std::string_view wanted(multilib_dir);
    for (const char* q = select;;) {
      skip_newlines(q);
      if (!*q || !read_select_entry(q, entry))
        break;
      if (entry.dir == ".")
        continue;
      size_t colon = entry.dir.find(':');
      if (entry.dir.substr(0, colon) != wanted)
        continue;
      if (colon != std::string_view::npos) {
        take_os_directories(entry.dir);
        break;
      }
    }
    if (!multilib_os_dir)
      multilib_os_dir = multilib_dir;
  }
}

void print_multilib_table() {
  if (!default_words_collected)
    collect_default_words();
  const char* select = text_or_empty(multilib_spec);
  const char* exclusions = text_or_empty(multilib_exclusions_spec);
  const char* extra = text_or_empty(multilib_extra_spec);
  std::string_view last_dir;
  bool have_last = false;
  select_entry entry;
  for (const char* p = select;;) {
    skip_newlines(p);
    if (!*p)
      break;
    if (!read_select_entry(p, entry))
      fatal_error(0, "multilib select %qs is invalid", select);

    // Entries that only name OS directories are not variants of their own.
    if (entry.dir.size() >= 2 && entry.dir[0] == '.' && entry.dir[1] == ':' &&
        (entry.dir.size() < 3 || entry.dir[2] != ':'))
      continue;
    if (excluded_from_table(entry, exclusions))
      continue;
    if (have_last && entry.dir == last_dir)
      continue;
    last_dir = entry.dir;
    have_last = true;

    // The default variant's options are not worth listing again.
    bool any_default = false;
    bool all_default = true;
    bool negated_default = false;
    for (std::string_view arg : entry.args) {
      if (arg[0] == '!') {
        if (is_default(arg_word(arg)))
          negated_default = true;
      } else if (is_default(arg)) {
        any_default = true;
      } else {
        all_default = false;
      }
    }
    if (all_default && any_default && !negated_default)
      continue;

    std::string line(entry.dir.substr(0, entry.dir.find(':')));
    line += ';';
    for (std::string_view arg : entry.args) {
      if (arg[0] == '!')
        continue;
      line += '@';
      line += arg;
    }
    for (const char* q = extra; *q;) {
      while (*q == ' ')
        q++;
      const char* start = q;
      while (*q && *q != ' ')
        q++;
      if (q > start) {
        line += '@';
        line.append(start, static_cast<size_t>(q - start));
      }
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
  }
}

void reset_multilib_match_cache() {
  multilib_match_cache.clear();
  multilib_match_cache.shrink_to_fit();
  match_cache_built = false;
}

bool answer_multilib_queries() {
  if (print_multi_lib_requested) {
    print_multilib_table();
  } else if (print_multi_directory_requested) {
    std::printf("%s\n", multilib_dir ? multilib_dir : ".");
  } else if (print_multiarch_requested) {
    std::printf("%s\n", multiarch_dir ? multiarch_dir : "");
  } else if (print_multi_os_directory_requested) {
    std::printf("%s\n", multilib_os_dir ? multilib_os_dir : ".");
  } else {
    return false;
  }
  flush_standard_output();
  return true;
}

} // namespace driver
