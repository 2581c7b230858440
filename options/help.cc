// The help printers: selection of option rows by class bits, the one-line layout with a
// wrapped help column, and the lists of enumerated and valid values that follow.
#include "options/help.h"

#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/diagnostic.h"
#include "libutil/check.h"

namespace {

// Pairs a word accepted in a --help= list with the class bit that print_help sets for it.
struct class_word {
  const char* name;
  unsigned flag;
};
// print_help takes the first entry that has the typed item as a case-insensitive prefix. The
// initials here all differ, so one letter is enough to pick an entry; a new word sharing an
// initial with an earlier one would be found only by a spelling long enough to tell them apart.
const class_word class_words[] = {
    {"optimizers", class_optimization},   {"target", class_target}, {"warnings", class_warning},
    {"undocumented", class_undocumented}, {"params", class_params}, {"joined", class_joined},
    {"separate", class_separate},         {"common", class_common},
};

// Composed help texts are limited as the fixed buffer they were built in always was.
const size_t help_buffer_size = 256;
std::string limited(std::string text) {
  // Keeps at most 255 characters, the last byte of the 256 being the one a C string needs for its
  // terminator. The cut ignores word boundaries.
  if (text.size() > help_buffer_size - 1)
    text.resize(help_buffer_size - 1);
  return text;
}

// Returns 0 when no width can be found; print_specific_help then falls back to 80.
int terminal_width() {
  if (const char* env = getenv("COLUMNS")) {
    char* end;
    long n = strtol(env, &end, 10);
    // COLUMNS counts only if the whole text is a number from 1 to 99999. "120" is taken, while "",
    // "80x" and "0" fall through to the terminal query.
    if (end != env && *end == '\0' && n > 0 && n < 100000)
      return static_cast<int>(n);
  }
  // The query is about standard output even when help_state::out points elsewhere. It fails if
  // standard output is not a terminal, and a terminal may also report zero columns, hence the
  // second test.
  winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return 0;
}

void print_hardened(FILE* out) {
  fputs("The following options are enabled by -fhardened:\n", out);
  static const char* const items[] = {"-D_FORTIFY_SOURCE=3 (or =2 for olmlibc < 2.35)",
                                      "-D_OLMLIBCXX_ASSERTIONS",
                                      "-ftrivial-auto-var-init=zero",
                                      "-fPIE  -pie",
                                      "-Wl,-z,now",
                                      "-Wl,-z,relro",
                                      "-fstack-protector-strong",
                                      "-fstack-clash-protection",
                                      "-fcf-protection=full"};
  for (const char* item : items)
    fprintf(out, "  %s\n", item);
  fputc('\n', out);
}

// Writes the item and its help, the help wrapped into the room the columns leave.
void wrap_help(FILE* out, const char* help, const char* item, size_t item_width, int columns) {
  // Length of the help still to print at the start of a pass. The loop tests it at the end, so an
  // item with empty help still gets its one line.
  size_t remaining;
  do {
    // The item is printed on the first line only, so later lines have the full room.
    int room = columns - 3 - std::max(help_left_column, static_cast<int>(item_width));
    // The 3 covers the two blanks of indent and the blank between the columns. At 80 columns a
    // short item leaves 80 - 3 - 27 = 50 characters, an item of 35 leaves 42. A negative room
    // would turn into a huge size_t in the comparisons below, so it is raised to 0.
    if (room < 0)
      room = 0;
    remaining = strlen(help);
    size_t length = remaining;
    if (remaining > static_cast<size_t>(room)) {
      // From here length is the best break point so far, 0 meaning none. The scan goes past the
      // room only while there is none, so an overlong word is printed whole rather than split;
      // with a room of 0 each line gets one word or breakable part.
      length = 0;
      size_t i = 0;
      for (; help[i]; i++) {
        if (i >= static_cast<size_t>(room) && length != 0)
          break;
        // A blank ends the line before itself. A '-' or '/' stays on the line, and only after a
        // letter and not before a blank: "front-end" may break after the hyphen, but the dash of
        // "-Wall" is not parted from its name.
        unsigned char ch = static_cast<unsigned char>(help[i]);
        if (ch == ' ')
          length = i;
        else if ((ch == '-' || ch == '/') && help[i + 1] != ' ' && i > 0 &&
                 isalpha(static_cast<unsigned char>(help[i - 1])))
          length = i + 1;
      }
      // No break point in the rest of the text: take all of it. This also guarantees progress,
      // since a length of 0 would repeat the same line forever.
      if (length == 0)
        length = i;
    }
    // The left column is padded to 27 but never cuts the item, whose precision is its full width.
    // A longer item pushes its help to the right, which the room above has allowed for.
    fprintf(out, "  %-*.*s %.*s\n", help_left_column, static_cast<int>(item_width), item,
            static_cast<int>(length), help);
    // With a width of 0 the precision prints nothing of the item, so the following lines start
    // with blanks up to the help column.
    item_width = 0;
    help += length;
    while (*help == ' ')
      help++;
  } while (remaining > 0 && *help);
}

// The current value of a joined option's variable as the state column shows it.
std::string joined_value(size_t index, const void* var, unsigned language_mask) {
  // The row's kind decides the type behind var, so var must be the address that belongs to this
  // very row.
  const option_descriptor& d = option_table[index];
  char buffer[64];
  switch (d.variable_kind) {
  case option_kind_string: {
    const char* text = *static_cast<const char* const*>(var);
    return text ? text : "";
  }
  case option_kind_enumeration: {
    const option_enum& e = option_enum_table[d.enum_index];
    const char* text = nullptr;
    // The stored number is turned back into the argument text valid for the language. A value with
    // no such text, for instance an unset marker, shows as "[default]".
    if (enum_value_to_arg(e.values, &text, e.getter(var), language_mask) && text)
      return text;
    return "[default]";
  }
  case option_kind_bit_clear:
  case option_kind_bit_set:
  case option_kind_size: {
    // These kinds are read as 64-bit variables. Sizes print unsigned, so a stored -1 appears as
    // 18446744073709551615 bytes; a value without the wide property is narrowed to int.
    int64_t v = *static_cast<const int64_t*>(var);
    if (d.variable_kind == option_kind_size || (d.properties & prop_wide_integer))
      snprintf(buffer, sizeof buffer, "%llu bytes", static_cast<unsigned long long>(v));
    else
      snprintf(buffer, sizeof buffer, "%i", static_cast<int>(v));
    return buffer;
  }
  default:
    // The wide property also tells how much to read: with it the variable is an int64_t, without
    // it an int.
    if (d.properties & prop_wide_integer)
      snprintf(buffer, sizeof buffer, "%llu bytes",
               static_cast<unsigned long long>(*static_cast<const int64_t*>(var)));
    else
      snprintf(buffer, sizeof buffer, "%i", *static_cast<const int*>(var));
    return buffer;
  }
}

std::string option_state_text(size_t index, unsigned language_mask, const option_values* values) {
  const option_descriptor& d = option_table[index];
  // For an alias the column names what it stands for, target text plus fixed argument, instead of
  // a state. Alias targets at or above option_count are markers, not rows, so this range check
  // must come before the table is indexed.
  if (d.alias_target < option_count) {
    const char* argument = d.alias_argument ? d.alias_argument : "";
    return std::string(option_table[d.alias_target].option_text) + argument;
  }
  if (d.alias_target == option_ignored)
    return "[ignored]";
  // Any result other than 1 or 0 means there is no on/off state to show, and the column stays
  // empty.
  switch (option_enabled(index, language_mask, values)) {
  case 1:
    return "[enabled]";
  case 0:
    return "[disabled]";
  default:
    return "";
  }
}

bool quiet(const option_values* values) {
  // A missing variable counts as not quiet, so states are shown.
  const void* var = option_variable_address(opt_quiet, values);
  return var && *static_cast<const int*>(var) != 0;
}

} // namespace

void print_filtered_help(help_state& state, unsigned include, unsigned exclude, unsigned any,
                         int columns, const option_values* values, unsigned language_mask) {
  FILE* out = state.out;
  // Both tables are sized on the first call and kept afterwards; that is how later calls of the
  // same run know what has been printed.
  if (state.row_printed.empty())
    state.row_printed.assign(option_count, 0);
  if (state.enum_state.empty()) {
    size_t n = 0;
    for (size_t i = 0; i < option_count; i++)
      if (option_table[i].variable_kind == option_kind_enumeration &&
          option_table[i].enum_index >= n)
        n = option_table[i].enum_index + 1u;
    // One slot per enumeration up to the highest index any row uses. At least one slot is made so
    // that the table is not empty and the scan is not repeated on the next call.
    state.enum_state.assign(n ? n : 1, 0);
  }
  bool found = false, displayed = false;
  std::vector<std::pair<size_t, auto_vec<char*>*>> valid_values;
  const bool show_state = !quiet(values);

  for (size_t i = 0; i < option_count; i++) {
    const option_descriptor& d = option_table[i];
    unsigned flags = d.class_flags;
    // A row needs all the include bits at once, or else at least one of the any bits.
    // "warnings,common" thus lists only rows that carry both classes. With include 0, only the any
    // bits can select.
    if (include == 0 || (flags & include) != include) {
      if ((flags & any) == 0)
        continue;
    }
    if (flags & exclude)
      continue;
    // The driver prints the help of its own options.
    if ((flags & class_driver) && !(flags & (class_language_mask | class_common | class_target)))
      continue;
    // Language-independent listings leave out options of only some languages.
    if ((include & class_common) && !(flags & class_driver) && (flags & class_language_mask) &&
        (flags & class_language_mask) != class_language_mask)
      continue;
    // Set before the check for printed rows, so that the end can tell "nothing matches" from
    // "everything that matches was shown earlier".
    found = true;
    if (state.row_printed[i])
      continue;
    state.row_printed[i] = 1;

    std::string help;
    if (d.help) {
      help = d.help;
    } else {
      if (exclude & class_undocumented)
        continue;
      help = "This option lacks documentation.";
    }
    // The reference is added only if the target has help to look up. Without help of its own, the
    // row gets the reference in place of the "lacks documentation" sentence.
    if (d.alias_target < option_count && option_table[d.alias_target].help) {
      const char* target = option_table[d.alias_target].option_text;
      if (!d.help) {
        if (d.alias_argument && d.negative_alias_argument)
          help = std::string("Same as ") + target + d.alias_argument + " (or, in negated form, " +
                 target + d.negative_alias_argument + ").";
        else if (d.alias_argument)
          help = std::string("Same as ") + target + d.alias_argument + ".";
        else
          help = std::string("Same as ") + target + ".";
      } else {
        help = help + "  Same as " + target + ".";
      }
      help = limited(help);
    }
    if (d.warning_message)
      help = limited(help + "  Uses of this option are diagnosed.");

    std::string item;
    bool item_from_help = false;
    // Help of the form "item<TAB>text" brings its own left column, used instead of the option
    // text. The split comes after the additions above, which were appended and so stay on the text
    // side.
    size_t tab = help.find('\t');
    if (tab != std::string::npos) {
      item = help.substr(0, tab);
      help = help.substr(tab + 1);
      item_from_help = true;
    } else {
      item = d.option_text;
    }

    // When states are shown they replace the help text entirely; only an item taken from before
    // the tab survives.
    if (show_state) {
      std::string state_help = item.size() < help_left_column + 2 ? "\t\t" : "\t";
      const void* var = option_variable_address(i, values);
      bool print_state = false;
      // A deferred option's variable holds a list of occurrences, not a printable value, so such
      // options are treated like those without a variable.
      if (var && d.variable_kind != option_kind_deferred) {
        unsigned languages = flags & class_language_mask;
        // The row belongs only to languages other than the current one, so its variable says
        // nothing useful here; the languages are named instead.
        if (languages && !(languages & language_mask)) {
          state_help += "[available in ";
          bool first = true;
          for (unsigned bit = 0; bit < 16; bit++) {
            if (!(languages & (1u << bit)))
              continue;
            if (!first)
              state_help += ", ";
            first = false;
            state_help += option_language_names[bit];
          }
          state_help += "]";
        } else if (flags & class_joined) {
          state_help += joined_value(i, var, language_mask);
        } else {
          print_state = true;
        }
      } else {
        // A joined option without a readable variable has neither a value nor an on/off state, and
        // its column stays blank.
        print_state = !(flags & class_joined);
      }
      if (print_state)
        state_help += option_state_text(i, language_mask, values);
      help = limited(state_help);
    }

    // A maximum of -1 marks a row without a range. Otherwise the item grows to something like
    // "--param=x=<0,64>", except where the help supplied its own item.
    if (d.range_max != -1 && !item_from_help)
      item += "<" + std::to_string(d.range_min) + "," + std::to_string(d.range_max) + ">";

    wrap_help(out, help.c_str(), item.c_str(), item.size(), columns);
    displayed = true;

    if (d.variable_kind == option_kind_enumeration) {
      // Only 0 moves to 1; an enumeration already listed (2) is not requested again.
      if (state.enum_state[d.enum_index] == 0)
        state.enum_state[d.enum_index] = 1;
    } else if (state.value_lister) {
      // The list is owned here: an empty one is deleted at once, the others are kept by pointer
      // until they are printed and freed at the end.
      auto* list = new auto_vec<char*>;
      state.value_lister(i, nullptr, list);
      if (list->is_empty()) {
        delete list;
      } else {
        valid_values.emplace_back(i, list);
      }
    }
  }

  if (!found) {
    // With a language among the include bits the likely cause is the combination, so the message
    // suggests asking for that language alone.
    unsigned languages = include & class_language_mask;
    if (languages == 0) {
      fputs(" No options with the desired characteristics were found\n", out);
    } else {
      for (unsigned bit = 0; bit < 16; bit++)
        if (languages & (1u << bit))
          fprintf(out,
                  " None found.  Use --help=%s to show *all* the options supported by the %s "
                  "front-end.\n",
                  option_language_names[bit], option_language_names[bit]);
    }
  } else if (!displayed) {
    fputs(" All options with the desired characteristics have already been displayed\n", out);
  }
  fputc('\n', out);

  for (size_t e = 0; e < state.enum_state.size(); e++) {
    // An enumeration without help has no heading to print and is passed over.
    if (state.enum_state[e] != 1 || !option_enum_table[e].help)
      continue;
    fprintf(out, "  %s\n    ", option_enum_table[e].help);
    // The position counts from the left edge, and 4 means that the line holds only its indent.
    // After a value of 5 characters it is 9, and a next one of 3 fits if 9 + 1 + 3 does. The first
    // value on a line is written even if it is too wide.
    size_t position = 4;
    for (const option_enum_value* v = option_enum_table[e].values; v->option_text; v++) {
      size_t length = strlen(v->option_text);
      if (position > 4 && position + 1 + length <= static_cast<size_t>(columns)) {
        fprintf(out, " %s", v->option_text);
        position += 1 + length;
      } else {
        if (position > 4) {
          fputs("\n    ", out);
          position = 4;
        }
        fputs(v->option_text, out);
        position += length;
      }
    }
    fputs("\n\n", out);
    state.enum_state[e] = 2;
  }

  for (auto& [index, list] : valid_values) {
    fprintf(out, "  Known valid arguments for %s option:\n   ", option_table[index].option_text);
    for (const char* value : *list)
      fprintf(out, " %s", value);
    fputs("\n\n", out);
    free_completions(list);
    delete list;
  }
}

void print_specific_help(help_state& state, unsigned include, unsigned exclude, unsigned any,
                         const option_values* values, unsigned language_mask) {
  // The width is found once and kept in the state, so a caller that sets columns beforehand
  // bypasses the environment and the terminal.
  if (state.columns == 0) {
    state.columns = terminal_width();
    if (state.columns <= 0)
      state.columns = 80;
  }
  const char* description = nullptr;
  const char* extra = "";
  // The scan goes upwards, so with several class bits set the highest one that has a heading
  // decides the sentence.
  for (unsigned bit = 0; bit <= 21; bit++) {
    unsigned flag = 1u << bit;
    switch (flag & include) {
    case 0:
    case class_driver:
      break;
    case class_target:
      description = "The following options are target specific";
      break;
    case class_warning:
      description = "The following options control compiler warning messages";
      break;
    case class_optimization:
      description = "The following options control optimizations";
      break;
    case class_common:
      description = "The following options are language-independent";
      break;
    case class_params:
      description = "The following options control parameters";
      break;
    default:
      // Bits below 16 are languages. Higher ones that reach this point have no case above and are
      // left to the fallback headings below.
      if (bit >= 16)
        break;
      description = (exclude & class_language_mask)
                        ? "The following options are specific to just the language "
                        : "The following options are supported by the language ";
      extra = option_language_names[bit];
      break;
    }
  }
  // No class with a main heading was asked for. Each word print_help knows has a heading either
  // above or here.
  if (!description) {
    if (any == 0) {
      if (include & class_undocumented)
        description = "The following options are not documented";
      else if (include & class_separate)
        description = "The following options take separate arguments";
      else if (include & class_joined)
        description = "The following options take joined arguments";
      else
        KOB_UNREACHABLE(); // a caller passed class bits that have no heading
    } else if (any & class_language_mask) {
      description = "The following options are language-related";
    } else {
      description = "The following options are language-independent";
    }
  }
  fprintf(state.out, "%s%s:\n", description, extra);
  print_filtered_help(state, include, exclude, any, state.columns, values, language_mask);
}

void print_help(help_state& state, const option_values* values, unsigned language_mask,
                const char* argument) {
  // An exact comparison: a mask that has further bits beside class_driver still prints.
  if (language_mask == class_driver)
    return;
  unsigned include = 0, exclude = 0;
  const char* a = argument;
  while (*a) {
    unsigned* flags = &include;
    if (*a == '^') {
      a++;
      if (*a == '\0') {
        error_at(UNKNOWN_LOCATION, "missing argument to %qs", "--help=^");
        // Only the parsing stops; what was collected before still counts, so "warnings,^" reports
        // the error and then lists the warnings.
        break;
      }
      flags = &exclude;
    }
    const char* comma = strchr(a, ',');
    size_t length = comma ? static_cast<size_t>(comma - a) : strlen(a);
    // An empty item, as in ",,target,", is skipped. Here comma cannot be null, because a non-empty
    // rest without a comma has a length above 0.
    if (length == 0) {
      a = comma + 1;
      continue;
    }
    unsigned class_flag = 0, language_flag = 0;
    // Comparing only the item's length makes any abbreviation match, in any case: "WARN" finds
    // "warnings". An item longer than the name does not match.
    for (const class_word& word : class_words)
      if (strncasecmp(a, word.name, length) == 0) {
        class_flag = word.flag;
        break;
      }
    // Shorter names come first ("C" before "C++"), so "c" finds the language C.
    for (unsigned bit = 0; bit < 16; bit++)
      if (strncasecmp(a, option_language_names[bit], length) == 0) {
        language_flag = 1u << bit;
        break;
      }
    const int item_length = static_cast<int>(length);
    // An item may abbreviate both a class and a language. Only plain "c", which also begins
    // "common", is settled in favour of the language; "o" is reported as ambiguous and sets
    // nothing.
    if (class_flag) {
      if (!language_flag)
        *flags |= class_flag;
      else if (strncasecmp(a, "c", length) == 0)
        *flags |= language_flag;
      else
        warning_at(UNKNOWN_LOCATION, 0,
                   "%<--help%> argument %q.*s is ambiguous, please be more specific", item_length,
                   a);
    } else if (language_flag) {
      *flags |= language_flag;
    } else if (strncasecmp(a, "hardened", length) == 0) {
      // Printed at once, ahead of any listing the same argument asks for, and without setting a
      // class bit.
      print_hardened(state.out);
    } else {
      warning_at(UNKNOWN_LOCATION, 0, "unrecognized argument to %<--help=%> option: %q.*s",
                 item_length, a);
    }
    if (!comma)
      break;
    a = comma + 1;
  }
  // Parameters and warnings of the optimization class are not optimizers.
  if (include & class_optimization)
    exclude |= class_warning;
  // Parameters appear only when asked for, whatever other classes a parameter row carries.
  if (!(include & class_params))
    exclude |= class_params;
  // An argument of exclusions alone selects nothing, and print_specific_help has no heading for
  // zero bits.
  if (include)
    print_specific_help(state, include, exclude, 0, values, language_mask);
}
