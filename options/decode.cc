// Option decoding: lookup by text (binary search, back chains, "--" abbreviations), the
// prefix rewrites ("-Wno-", "--machine", ...), arguments, aliases, language checks, integer
// and enumerated arguments, canonical spellings, and the pruning of cancelled options.
#include "options/decode.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>

#include "libutil/check.h"
#include "libutil/memory.h"

// Decoding consults these rows when the text as typed names no option. An element starting with
// first (and, where second is set, a next element starting with second) has that part replaced,
// and the result is looked up again; negated rows give the value 0, so "-Wno-foo" becomes "-Wfoo"
// with value 0. Rows are tried from the top until a rewrite names a known option, which lets
// "--machine-no-foo" fail as "-mno-foo" and then succeed as "-mfoo". The general "--" rows stand
// last so that the specific ones go first. Prefix remapping and the misspelling candidates read
// the same rows, so a change here affects them too.
const option_prefix_row option_prefix_map[18] = {
    {"-Wno-", nullptr, "-W", false, true},
    {"-fno-", nullptr, "-f", false, true},
    {"-gno-", nullptr, "-g", false, true},
    {"-mno-", nullptr, "-m", false, true},
    {"--debug=", nullptr, "-g", false, false},
    {"--machine-", nullptr, "-m", true, false},
    {"--machine-no-", nullptr, "-m", false, true},
    {"--machine=", nullptr, "-m", false, false},
    {"--machine=no-", nullptr, "-m", false, true},
    {"--machine", "", "-m", false, false},
    {"--machine", "no-", "-m", false, true},
    {"--optimize=", nullptr, "-O", false, false},
    {"--std=", nullptr, "-std=", false, false},
    {"--std", "", "-std=", false, false},
    {"--warn-", nullptr, "-W", true, false},
    {"--warn-no-", nullptr, "-W", false, true},
    {"--", nullptr, "-f", true, false},
    {"--no-", nullptr, "-f", false, true},
};

// Holds the texts that decoding builds: rewritten spellings, joined originals and lower-cased
// arguments. Decoded records point straight into it, so it has to outlive them.
obstack option_obstack;

static void free_chunk(void* p) {
  free(p);
}

void option_obstack_init() {
  // Chunks are 64 KiB and alignment 0 asks for the obstack default.
  _obstack_begin(&option_obstack, 65536, 0, malloc_or_exit, free_chunk);
}

// Decoding may be reached before start-up code began the arena (tests, hooks); begin it
// then rather than write through a null chunk.
static void ensure_obstack() {
  // Static storage starts zeroed, so a null chunk means that the arena was never begun.
  if (!option_obstack.chunk)
    option_obstack_init();
}

// The copy is writable and ends in a null even when text does not at that length; callers rely on
// this to alter characters of the caller's const elements.
static char* obstack_copy_text(const char* text, size_t length) {
  ensure_obstack();
  obstack_grow(&option_obstack, text, length);
  obstack_1grow(&option_obstack, 0);
  return static_cast<char*>(obstack_finish(&option_obstack));
}

// The argument list must end with a null pointer, since the loop has no other way to stop. The
// pieces grow one arena object, so nothing else may grow on the arena before obstack_finish closes
// it.
char* options_concat(const char* text, ...) {
  ensure_obstack();
  va_list ap;
  va_start(ap, text);
  for (const char* t = text; t; t = va_arg(ap, const char*))
    obstack_grow(&option_obstack, t, strlen(t));
  va_end(ap);
  obstack_1grow(&option_obstack, 0);
  return static_cast<char*>(obstack_finish(&option_obstack));
}

// Recognizes rows that belong to no language, driver, target or common class. They take part in
// matching without being options a user can give: lookup answers "unknown" on reaching one, and
// they yield no misspelling candidates.
static bool is_placeholder(const option_descriptor& d) {
  return (d.class_flags & class_joined) && (d.class_flags & class_undocumented) &&
         !(d.class_flags & (class_language_mask | class_driver | class_target | class_common));
}

// Takes the text without its leading dash. The binary search needs a sorted table and compares
// over each row's own length, so a row that is a prefix of the text counts as equal and moves low
// upward. Rows further along the back chain then get their chance when the row found does not fit.
size_t lookup_option_by_text(const char* text, unsigned language_mask) {
  size_t low = 0, high = option_count;
  while (high - low > 1) {
    size_t middle = (low + high) / 2;
    const option_descriptor& d = option_table[middle];
    if (strncmp(text, d.option_text + 1, d.text_length) < 0)
      high = middle;
    else
      low = middle;
  }

  size_t wrong_language = option_unknown;
  // The search can stop on a row that does not match at all, row 0 included, so the chain walk
  // compares again before trusting it. A back_chain of option_count ends the walk.
  for (size_t i = low; i != option_count; i = option_table[i].back_chain) {
    const option_descriptor& d = option_table[i];
    size_t len = d.text_length;
    if (strncmp(text, d.option_text + 1, len) != 0)
      continue;
    // Text left over after the option's name is an argument, which a row that is not joined cannot
    // take.
    if (text[len] != '\0' && !(d.class_flags & class_joined))
      continue;
    if (d.class_flags & language_mask)
      return i;
    // Stopping here keeps a row further along the chain from claiming the text with its tail as an
    // argument.
    if (is_placeholder(d))
      return option_unknown;
    // The first match of another language is remembered but the walk goes on, since a later row
    // may fit the mask. Returning it at the end lets the caller report a wrong language instead of
    // an unknown option.
    if (wrong_language == option_unknown)
      wrong_language = i;
  }
  if (wrong_language != option_unknown)
    return wrong_language;

  // "--" options may be abbreviated to any unambiguous prefix; "--help" followed by
  // "--help=" counts as one option.
  if (text[0] == '-') {
    // Text such as "-hel" compares less than "-help", so the rows it abbreviates start directly
    // after low and the loop can stop at the first one that does not begin with it.
    size_t text_len = strlen(text);
    size_t accepted = option_unknown;
    for (size_t i = low + 1, k = 1; i < option_count; i++, k++) {
      const option_descriptor& d = option_table[i];
      if (strncmp(d.option_text + 1, text, text_len) != 0)
        break;
      bool joined = d.class_flags & class_joined;
      if (k == 1) {
        // A joined option would need its argument in the same element, and an abbreviation leaves
        // no way to tell where the name ends.
        if (joined)
          return option_unknown;
        accepted = i;
      } else if (k == 2 && joined && d.text_length == option_table[accepted].text_length + 1 &&
                 strncmp(d.option_text, option_table[accepted].option_text,
                         option_table[accepted].text_length + 1) == 0) {
        // The comparison takes in the leading dash, so the second row is the first plus one
        // character. The loop goes on because a third match still makes the text ambiguous.
        continue;
      } else {
        return option_unknown;
      }
    }
    return accepted;
  }
  return option_unknown;
}

// Says whether a row may be used under the mask. A target row that also names languages or the
// driver has to match on one of those: sharing just the target or common bit is not enough, or a
// target option limited to one language would pass for all of them.
bool option_valid_for_mask(size_t index, unsigned language_mask) {
  const option_descriptor& d = option_table[index];
  if (!(d.class_flags & language_mask))
    return false;
  if ((d.class_flags & class_target) && (d.class_flags & (class_language_mask | class_driver)) &&
      !(d.class_flags & language_mask & ~(class_common | class_target)))
    return false;
  return true;
}

// Builds the negative spelling where the option has one: "-ffoo" with value 0 becomes "-fno-foo",
// the + 2 skipping the dash and the letter. Any other case returns the table's own text without a
// copy.
static const char* canonical_option_text(const option_descriptor& d, int64_t value) {
  char letter = d.option_text[1];
  if (value == 0 && !(d.properties & prop_reject_negative) &&
      (letter == 'W' || letter == 'f' || letter == 'g' || letter == 'm')) {
    char head[3] = {'-', letter, 0};
    return options_concat(head, "no-", d.option_text + 2, nullptr);
  }
  return d.option_text;
}

// Produces the spelling to pass on. An option that allows a separate argument gets two elements
// even if the user typed them joined, unless separateness merely selects its alias; otherwise the
// argument is glued on. The test is for null, so an empty argument still counts as one.
static void generate_canonical_option(size_t index, const char* argument, int64_t value,
                                      decoded_option* out) {
  const option_descriptor& d = option_table[index];
  const char* text = canonical_option_text(d, value);
  for (auto& c : out->canonical)
    c = nullptr;
  if (argument) {
    if ((d.class_flags & class_separate) && !(d.properties & prop_separate_alias)) {
      out->canonical[0] = text;
      out->canonical[1] = argument;
      out->canonical_count = 2;
    } else {
      KOB_CHECK(d.class_flags & class_joined);
      out->canonical[0] = options_concat(text, argument, nullptr);
      out->canonical_count = 1;
    }
  } else {
    out->canonical[0] = text;
    out->canonical_count = 1;
  }
}

// Converts a number for option arguments; any failure returns -1. The code goes to *error when the
// caller passes one and to errno otherwise. The result is signed, so numbers above the int64_t
// maximum come back negative.
int64_t integral_argument(const char* text, int* error, bool byte_size) {
  int local_error = 0;
  int* err = error ? error : &local_error;
  auto done = [&](int e, int64_t result) {
    *err = e;
    if (!error && e)
      errno = e;
    return result;
  };
  // strtoull would accept leading blanks and a sign, so "-1" has to be turned away before it.
  if (!(text[0] >= '0' && text[0] <= '9'))
    return done(EINVAL, -1);
  *err = 0;
  errno = 0;
  char* end;
  unsigned long long number = strtoull(text, &end, 10);
  // Decimal is tried first, which makes "010" ten and not octal eight.
  if (*end == '\0')
    return done(0, static_cast<int64_t>(number));

  if (!byte_size) {
    // Base 0 serves the hexadecimal forms: "0x10" stops the decimal pass at the x and gives 16
    // here. Byte sizes never reach this, so there "0x10" leaves the unit "x10" and ends as EINVAL.
    errno = 0;
    number = strtoull(text, &end, 0);
    if (*end == '\0')
      return done(0, static_cast<int64_t>(number));
    return done(errno ? errno : EINVAL, -1);
  }

  const char* unit = end;
  unsigned long long scale;
  // Case matters for the small units: "4kB" is 4000, "4KB" and "4KiB" are 4096, and "4kb" is an
  // error. From GB upward both the decimal and the binary names are accepted in any case.
  if (strcmp(unit, "kB") == 0)
    scale = 1000;
  else if (strcasecmp(unit, "KiB") == 0 || strcmp(unit, "KB") == 0)
    scale = 1024;
  else if (strcmp(unit, "MB") == 0)
    scale = 1000000;
  else if (strcasecmp(unit, "MiB") == 0)
    scale = 1ull << 20;
  else if (strcasecmp(unit, "GB") == 0)
    scale = 1000000000ull;
  else if (strcasecmp(unit, "GiB") == 0)
    scale = 1ull << 30;
  else if (strcasecmp(unit, "TB") == 0)
    scale = 1000000000000ull;
  else if (strcasecmp(unit, "TiB") == 0)
    scale = 1ull << 40;
  else if (strcasecmp(unit, "PB") == 0)
    scale = 1000000000000000ull;
  else if (strcasecmp(unit, "PiB") == 0)
    scale = 1ull << 50;
  else if (strcasecmp(unit, "EB") == 0)
    scale = 1000000000000000000ull;
  else if (strcasecmp(unit, "EiB") == 0)
    scale = 1ull << 60;
  else
    return done(EINVAL, -1);

  // A product that does not fit saturates to all ones: "no limit" for the size warnings.
  // Comparing the wrapped product with the number would miss overflows such as 19EB.
  unsigned long long product;
  if (__builtin_mul_overflow(number, scale, &product))
    return done(0, -1);
  return done(0, static_cast<int64_t>(product));
}

// Joins the used elements by blanks, writing an empty element as "".
static const char* join_elements(const char* const* elements, size_t count) {
  ensure_obstack();
  for (size_t i = 0; i < count; i++) {
    if (i)
      obstack_1grow(&option_obstack, ' ');
    if (elements[i][0] == '\0')
      obstack_grow(&option_obstack, "\"\"", 2);
    else
      obstack_grow(&option_obstack, elements[i], strlen(elements[i]));
  }
  obstack_1grow(&option_obstack, 0);
  return static_cast<char*>(obstack_finish(&option_obstack));
}

// Records the element as typed under option_unknown, with the whole text as its argument. Nothing
// is copied, so the element must outlive the record. Callers return 1 afterwards, which leaves the
// next element to be decoded by itself.
static void set_unknown(const char* const* elements, int64_t value, int errors,
                        decoded_option* out) {
  out->option_index = option_unknown;
  out->warning_message = nullptr;
  out->argument = elements[0];
  out->original_text = elements[0];
  for (auto& c : out->canonical)
    c = nullptr;
  out->canonical[0] = elements[0];
  out->canonical_count = 1;
  out->value = value;
  out->mask = 0;
  out->error_bits = errors;
}

// Splits a comma-separated enumeration set; returns false at the first empty, unknown or
// (for grouped sets) repeated-group item.
static bool decode_enum_set(const option_descriptor& d, const char* argument,
                            unsigned language_mask, int64_t* out_value, int64_t* out_mask) {
  const option_enum_value* values = option_enum_table[d.enum_index].values;
  uint64_t groups_seen = 0;
  int64_t value = 0, mask = 0;
  const char* p = argument;
  while (true) {
    const char* comma = strchr(p, ',');
    if (*p == ',')
      return false;
    // The last item is passed with length 0. An empty item before a comma would have the same
    // length, which is why it is refused above.
    size_t length = comma ? static_cast<size_t>(comma - p) : 0;
    int item_value;
    int pos = enum_arg_to_value(values, p, length, &item_value, language_mask);
    if (pos < 0)
      return false;
    // The bits of flags above the lowest two hold the group number.
    unsigned group = values[pos].flags >> 2;
    int64_t item_mask;
    if (d.variable_value == 1) {
      // The group number becomes a bit position in groups_seen, so it has to stay below 64.
      KOB_CHECK(group > 0 && group < 64);
      if (groups_seen & (uint64_t{1} << group))
        return false;
      groups_seen |= uint64_t{1} << group;
      // A grouped item masks its whole group: if a group holds the values 1 and 2, choosing 2
      // gives value 2 with mask 3, which tells the receiver that 1 was decided against.
      item_mask = 0;
      for (int i = 0; values[i].option_text; i++)
        if ((values[i].flags >> 2) == group)
          item_mask |= values[i].value;
    } else {
      KOB_CHECK(group == 0);
      item_mask = item_value;
    }
    // Both results are stored after each item, so a false return leaves those of the items before
    // the bad one.
    value |= item_value;
    mask |= item_mask;
    *out_value = value;
    *out_mask = mask;
    if (!comma)
      return true;
    p = comma + 1;
  }
}

// Decodes one option from a null-ended list and returns how many elements it used. The order
// matters: the option is found first, directly or through a prefix rewrite, then its argument is
// located using that row, then an alias may replace row, argument and value, and the language and
// value checks apply to the row that results. Problems are collected in error_bits for the caller
// to report.
size_t decode_cmdline_option(const char* const* elements, unsigned language_mask,
                             decoded_option* out) {
  const char* opt = elements[0];
  size_t index = lookup_option_by_text(opt + 1, language_mask);
  int64_t value = 1;
  size_t extra = 0;
  ptrdiff_t adjust = 0;
  int errors = 0;
  const char* holder = opt; // the element that holds the option text

  if (index == option_unknown) {
    for (const option_prefix_row& row : option_prefix_map) {
      // Both are set before the row is known to match; the break keeps the ones of the successful
      // row, and without one they go unused.
      extra = row.second ? 1 : 0;
      value = row.negated ? 0 : 1;
      size_t first_len = strlen(row.first);
      if (strncmp(opt, row.first, first_len) != 0)
        continue;
      const char* rest_holder = opt;
      size_t matched = first_len;
      if (row.second) {
        if (!elements[1] || strncmp(elements[1], row.second, strlen(row.second)) != 0)
          continue;
        rest_holder = elements[1];
        matched = strlen(row.second);
      }
      // Without this a bare "--" would be rewritten to "-f" with nothing after it.
      if (row.needs_more && rest_holder[matched] == '\0')
        continue;
      const char* spelling = options_concat(row.replacement, rest_holder + matched, nullptr);
      index = lookup_option_by_text(spelling + 1, language_mask);
      if (index != option_unknown) {
        // Remembers how much longer the typed prefix is than its replacement, so that a position
        // in the table's text can be turned into one in the user's: 6 - 5 = 1 for "--std=" against
        // "-std=".
        adjust = static_cast<ptrdiff_t>(matched) - static_cast<ptrdiff_t>(strlen(row.replacement));
        holder = rest_holder;
        break;
      }
    }
  }

  if (index == option_unknown) {
    set_unknown(elements, 1, 0, out);
    return 1;
  }
  const option_descriptor* d = &option_table[index];
  // A negated rewrite of an option without a negative form is reported as unknown, with
  // error_negative to tell the two cases apart.
  if (value == 0 && (d->properties & prop_reject_negative)) {
    set_unknown(elements, 0, error_negative, out);
    return 1;
  }

  if (d->variable_kind == option_kind_size)
    value = 0;
  const char* warning = d->warning_message;
  if (d->properties & prop_disabled)
    errors |= error_disabled;

  // Arguments.
  bool separate_allowed =
      (d->class_flags & class_separate) &&
      !((d->properties & prop_no_driver_argument) && (language_mask & class_driver));
  // The properties store the count less one, so zero bits there mean one argument.
  size_t separate_count =
      ((d->properties & prop_separate_count_mask) >> prop_separate_count_shift) + 1;
  size_t used = extra + 1;
  const char* argument = nullptr;
  bool separate_argument = false;
  size_t separate_taken = 0;
  if (d->class_flags & class_joined) {
    // With "--std=c99" this is 4 + 1 + 1 = 6, the "c" of the element. With "--std" "c99" the
    // holder is the second element and adjust is 0 - 5, so the offset is 0.
    argument = holder + d->text_length + 1 + adjust;
    if (*argument == '\0' && !(d->properties & prop_missing_argument_ok)) {
      // A joined option with nothing attached may still take the next element, if it also allows a
      // separate argument and the list has not ended.
      if (separate_allowed && elements[used]) {
        argument = elements[used++];
        separate_argument = true;
        separate_taken = 1;
      } else {
        argument = nullptr;
        errors |= error_missing_argument;
      }
    }
  } else if (separate_allowed) {
    argument = elements[used];
    separate_argument = true;
    if (!argument) {
      errors |= error_missing_argument;
    } else {
      used++;
      separate_taken = 1;
      // Further arguments are counted as used, while argument stays at the first. The null that
      // ends the list shows when one is missing.
      for (size_t k = 1; k < separate_count; k++) {
        if (!elements[used]) {
          errors |= error_missing_argument;
          break;
        }
        used++;
        separate_taken++;
      }
    }
  }

  // Aliases.
  if (d->alias_target != option_count &&
      (!(d->properties & prop_separate_alias) || separate_argument)) {
    size_t target = d->alias_target;
    // These targets are not table rows, so d stays on the option as typed, and the value checks
    // below are skipped for them.
    if (target == option_ignored || target == option_removed) {
      index = target;
      argument = nullptr;
    } else {
      // The sense of the option moves into the argument: both forms become the target's positive
      // form, each with its own argument text.
      if (d->negative_alias_argument) {
        argument = value ? d->alias_argument : d->negative_alias_argument;
        value = 1;
      } else if (d->alias_argument) {
        argument = d->alias_argument;
      }
      if (d->properties & prop_negative_alias)
        value = !value;
      const option_descriptor& t = option_table[target];
      // One step is followed, so an alias must name its final target directly.
      KOB_CHECK(t.alias_target == option_count);
      KOB_CHECK(value == 1 || !(t.properties & prop_reject_negative));
      KOB_CHECK(!argument || (t.class_flags & (class_joined | class_separate)));
      KOB_CHECK(!(warning && t.warning_message));
      if ((t.properties & prop_separate_count_mask) != (d->properties & prop_separate_count_mask))
        KOB_CHECK(!(d->class_flags & class_separate) || !(t.class_flags & class_separate));
      // Leaves the alias in the same state as the target typed bare, where the argument is empty
      // and not null.
      if ((t.properties & prop_missing_argument_ok) &&
          (t.class_flags & (class_joined | class_separate)) && !argument &&
          !(errors & error_missing_argument))
        argument = "";
      if (t.warning_message)
        warning = t.warning_message;
      if (t.properties & prop_disabled)
        errors |= error_disabled;
      // From here on the target's row decides the language, the ranges and the kind of value.
      index = target;
      d = &t;
    }
  }

  if (index < option_count) {
    // Language check, and for -Werror= the language of the warning it names.
    if (!option_valid_for_mask(index, language_mask)) {
      errors |= error_wrong_language;
    } else if (index == opt_Werror_eq_ && !strchr(opt + 1, ',') && strlen(opt) >= 7) {
      // In "-Werror=foo" offset 7 is the equals sign; overwriting it with W turns "=foo" into
      // "Wfoo", the name to look up without its dash. Lists with commas are left out because they
      // hold more than one name.
      char* name = obstack_copy_text(opt + 7, strlen(opt + 7));
      name[0] = 'W';
      size_t w = lookup_option_by_text(name, language_mask);
      if (w < option_count && !option_valid_for_mask(w, language_mask))
        errors |= error_wrong_language;
    }

    // Argument values.
    if (argument) {
      if (d->properties & prop_lower_case) {
        char* lower = obstack_copy_text(argument, strlen(argument));
        for (char* p = lower; *p; p++)
          if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
        argument = lower;
      }
      if (d->properties & (prop_unsigned_integer | prop_wide_integer)) {
        int err = 0;
        // An empty argument counts as 0 without an error.
        value = *argument ? integral_argument(argument, &err, d->properties & prop_byte_size) : 0;
        if (err)
          errors |= error_unsigned_argument;
        // A range_max of -1 means that the option has no range. A failed conversion left value at
        // -1, so an option whose range starts at 0 gets error_range as well.
        if (d->range_max != -1 && (value < d->range_min || value > d->range_max))
          errors |= error_range;
      }
      if (d->variable_kind == option_kind_enumeration) {
        const option_enum_value* values = option_enum_table[d->enum_index].values;
        if (d->variable_value == 0) {
          KOB_CHECK(value == 1);
          int enum_value;
          if (enum_arg_to_value(values, argument, &enum_value, language_mask) < 0) {
            errors |= error_enum_argument;
          } else {
            // The value replaces the initial 1, and the argument is swapped for the spelling that
            // enum_value_to_arg gives, so different spellings of one value end up alike.
            value = enum_value;
            const char* text;
            if (enum_value_to_arg(values, &text, enum_value, language_mask))
              argument = text;
            KOB_CHECK(text != nullptr);
          }
        } else {
          int64_t set_value = 0, set_mask = 0;
          if (!decode_enum_set(*d, argument, language_mask, &set_value, &set_mask))
            errors |= error_enum_set_argument;
          // A negative form keeps value 0, while the mask still names the bits that were listed.
          if (value == 1)
            value = set_value;
          out->mask = set_mask;
        }
      }
    }
  }

  out->option_index = index;
  out->argument = argument;
  out->value = value;
  // Only an enumeration set with an argument has written the mask; in the other cases it is
  // cleared here.
  if (!(index < option_count && d->variable_kind == option_kind_enumeration &&
        d->variable_value != 0 && argument))
    out->mask = 0;
  out->error_bits = errors;
  out->warning_message = warning;
  if (index == option_ignored || index == option_removed) {
    for (auto& c : out->canonical)
      c = nullptr;
    out->canonical_count = used;
  } else {
    generate_canonical_option(index, argument, value, out);
    if (separate_taken > 1) {
      for (size_t k = 1; k < separate_taken && k < 4; k++)
        out->canonical[k] = elements[used - separate_taken + k];
      out->canonical_count = used;
    }
  }
  KOB_CHECK(used <= 4);
  out->original_text = join_elements(elements, used);
  return used;
}

// Builds a record without parsing text: the argument and value are taken as given, with no
// conversion or range check. The index must be a real table row, because the language check reads
// the table with it.
void make_decoded_option(size_t index, const char* argument, int64_t value, unsigned language_mask,
                         decoded_option* out) {
  out->option_index = index;
  out->warning_message = nullptr;
  out->argument = argument;
  out->value = value;
  out->mask = 0;
  out->error_bits = option_valid_for_mask(index, language_mask) ? 0 : error_wrong_language;
  generate_canonical_option(index, argument, value, out);
  if (out->canonical_count == 1)
    out->original_text = out->canonical[0];
  else
    out->original_text = options_concat(out->canonical[0], " ", out->canonical[1], nullptr);
}

// Argument, original text and canonical text all share name, so it must live as long as the
// record.
void make_input_file_option(const char* name, decoded_option* out) {
  out->option_index = option_input_file;
  out->warning_message = nullptr;
  out->argument = name;
  out->original_text = name;
  for (auto& c : out->canonical)
    c = nullptr;
  out->canonical[0] = name;
  out->canonical_count = 1;
  out->value = 1;
  out->mask = 0;
  out->error_bits = 0;
}

// Indices from option_count upward are markers without a row, so this has to be asked before the
// table is read with one.
static bool is_special_index(size_t index) {
  return index >= option_count;
}

// Whether pruning looks at the row at all.
static bool prunable(size_t index) {
  const option_descriptor& d = option_table[index];
  if (d.negative_index == -1)
    return false;
  // Joined options are normally all kept, since two uses may carry different arguments that both
  // matter. The exception is one without a negative form whose negative_index names itself: there
  // the last use replaces the earlier ones.
  if ((d.class_flags & class_joined) &&
      !((d.properties & prop_reject_negative) && d.negative_index == static_cast<int32_t>(index)))
    return false;
  return true;
}

// Whether a later use of option later cancels an earlier use of option earlier.
static bool cancels(size_t later, size_t earlier) {
  // The links form a ring. With a to b to c and back to a, a later a cancels an earlier a, b or c.
  // Testing for earlier before later is what lets an option cancel its own previous use.
  size_t k = static_cast<size_t>(option_table[later].negative_index);
  for (size_t steps = 0;; steps++) {
    // No ring is longer than the table, so more steps mean that the links loop without coming back
    // to later.
    KOB_CHECK(steps <= option_count);
    if (k == earlier)
      return true;
    if (k == later)
      return false;
    k = static_cast<size_t>(option_table[k].negative_index);
  }
}

// Replaces the array by one without the cancelled options and frees the old block. The order of
// the rest is kept, apart from three options that move to the front.
static void prune_options(decoded_option** array, size_t* count) {
  decoded_option* old = *array;
  size_t n = *count;
  decoded_option* kept = new_array_or_exit<decoded_option>(n ? n : 1);
  size_t kept_count = 0;
  // These three point into old and are overwritten on each use, so the last use wins.
  const decoded_option* complain_wrong_lang = nullptr;
  const decoded_option* color = nullptr;
  const decoded_option* urls = nullptr;
  // A wrong-language record still takes part in pruning, both as the one cancelled and as the one
  // that cancels; a record with any other error does neither and is kept for its report.
  constexpr int other_errors = ~error_wrong_language;

  for (size_t i = 0; i < n; i++) {
    const decoded_option& rec = old[i];
    size_t index = rec.option_index;
    if ((rec.error_bits & other_errors) || is_special_index(index)) {
      KOB_CHECK(index < option_count || index == option_unknown || index == option_ignored ||
                index == option_removed || index == option_program_name ||
                index == option_input_file);
      kept[kept_count++] = rec;
      continue;
    }
    if (index == opt_Wcomplain_wrong_lang) {
      complain_wrong_lang = &rec;
      continue;
    }
    if (index == opt_fdiagnostics_color_eq_) {
      color = &rec;
      continue;
    }
    if (index == opt_fdiagnostics_urls_eq_) {
      urls = &rec;
      continue;
    }
    bool dropped = false;
    if (prunable(index)) {
      // A single later option is enough to drop this one, even if that one is cancelled in turn by
      // a third.
      for (size_t j = i + 1; j < n && !dropped; j++) {
        const decoded_option& later = old[j];
        if ((later.error_bits & other_errors) || is_special_index(later.option_index) ||
            !prunable(later.option_index))
          continue;
        dropped = cancels(later.option_index, index);
      }
    }
    if (!dropped)
      kept[kept_count++] = rec;
  }

  // The program name stays first; the set-aside options follow it so that they take effect
  // before anything they influence is reported.
  decoded_option* result = new_array_or_exit<decoded_option>(kept_count + 3);
  size_t out = 0;
  size_t from = 0;
  if (kept_count && kept[0].option_index == option_program_name)
    result[out++] = kept[from++];
  for (const decoded_option* special : {complain_wrong_lang, color, urls})
    if (special)
      result[out++] = *special;
  while (from < kept_count)
    result[out++] = kept[from++];
  // The set-aside records have been copied by now, so the block they point into can go. The final
  // realloc keeps room for one element, because a size of zero need not return a block.
  free(kept);
  free(old);
  *array = static_cast<decoded_option*>(
      realloc_or_exit(result, (out ? out : 1) * sizeof(decoded_option)));
  *count = out;
}

// The eight options that a plain-output element expands to; decode_command_line makes room for
// them by count, so the two have to change together.
static const char* const plain_output_options[8] = {
    "-fno-diagnostics-show-caret",
    "-fno-diagnostics-show-line-numbers",
    "-fdiagnostics-color=never",
    "-fdiagnostics-urls=never",
    "-fdiagnostics-path-format=separate-events",
    "-fdiagnostics-text-art-charset=none",
    "-fno-diagnostics-show-event-links",
    "-fno-diagnostics-show-nesting",
};

// Decodes the whole line, vector[0] being the program name. The caller receives the array; the
// records' texts stay in the vector's strings, in static tables or in the arena, so they are not
// to be freed one by one. The vector itself may be altered by the "--param" merge.
void decode_command_line(size_t count, const char** vector, unsigned language_mask,
                         decoded_option** out_array, size_t* out_count) {
  size_t allocated = count ? count : 1;
  decoded_option* array = new_array_or_exit<decoded_option>(allocated);
  // Options look at the elements after them up to a null; the caller's vector need not have
  // one after its count, so decode from a copy that does.
  const char** elements = new_array_or_exit<const char*>(count + 1);
  for (size_t k = 0; k < count; k++)
    elements[k] = vector[k];
  elements[count] = nullptr;
  size_t n = 0;
  if (count) {
    decoded_option& prog = array[n++];
    make_input_file_option(vector[0], &prog);
    prog.option_index = option_program_name;
  }
  for (size_t i = 1; i < count;) {
    const char* element = elements[i];
    // A lone "-" is treated as an input file, not as an option.
    if (element[0] != '-' || element[1] == '\0') {
      make_input_file_option(element, &array[n++]);
      i++;
      continue;
    }
    // "--param" "x=1" becomes one element: the second turns into "--param=x=1" and the next pass
    // decodes it, so no record is made for the bare word. As the last element, "--param" goes
    // through normal decoding instead.
    if (strcmp(element, "--param") == 0 && i + 1 < count) {
      vector[i + 1] = elements[i + 1] = options_concat("--param=", vector[i + 1], nullptr);
      i++;
      continue;
    }
    if (strcmp(element, "-fdiagnostics-plain-output") == 0 ||
        strcmp(element, "--diagnostics-plain-output") == 0) {
      // One element yields eight records; its own slot is already counted, so seven more are
      // needed.
      allocated += 7;
      array =
          static_cast<decoded_option*>(realloc_or_exit(array, allocated * sizeof(decoded_option)));
      for (const char* text : plain_output_options) {
        // Each text needs its own null, since decoding looks at the element after it.
        const char* one[2] = {text, nullptr};
        decode_cmdline_option(one, language_mask, &array[n++]);
      }
      i++;
      continue;
    }
    // One record is written for at least one element used, so the array cannot overflow.
    size_t used = decode_cmdline_option(elements + i, language_mask, &array[n++]);
    i += used;
  }
  free(elements);
  prune_options(&array, &n);
  *out_array = array;
  *out_count = n;
}

// Returns the first row whose prefix fits within length, so "--warn-no-foo" gives "--warn-" and
// not "--warn-no-". The row's second part is not considered. On a null return *replacement is left
// unset.
const char* remap_option_prefix(const char* text, size_t length, const char** replacement) {
  for (const option_prefix_row& row : option_prefix_map) {
    size_t len = strlen(row.first);
    if (len <= length && strncmp(text, row.first, len) == 0) {
      *replacement = row.replacement;
      return row.first;
    }
  }
  return nullptr;
}

// Adds the spellings a user might have meant, without the leading dash and as separate heap copies
// for the list's owner to free. For "-Wfoo" these are "Wfoo", then "Wno-foo", "-warn-foo" and
// "-warn-no-foo" from the table; negated forms are left out where the option has none.
void add_misspelling_candidates(auto_vec<char*>* list, const option_descriptor* descriptor,
                                const char* text) {
  KOB_CHECK(list && descriptor && text);
  if (is_placeholder(*descriptor))
    return;
  list->push(strdup_or_exit(text + 1));
  bool reject_negative = descriptor->properties & prop_reject_negative;
  for (const option_prefix_row& row : option_prefix_map) {
    if (row.negated && reject_negative)
      continue;
    size_t rlen = strlen(row.replacement);
    if (strncmp(text, row.replacement, rlen) != 0)
      continue;
    std::string s = row.first + 1;
    if (row.second) {
      // Two-element forms are offered as one text with a blank, such as "-machine no-foo".
      s += ' ';
      s += row.second;
    }
    s += text + rlen;
    list->push(strdup_or_exit(s.c_str()));
  }
  if (strncmp(text, "--param=", 8) == 0) {
    char* copy = strdup_or_exit(text + 1);
    // Index 6 of "-param=" is the equals sign, so the copy offers the two-word form as well.
    copy[6] = ' ';
    list->push(copy);
  }
}
