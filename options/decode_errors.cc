// Messages for decode errors, and the small movers of option texts between programs.
#include "options/decode_errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "kob_version.h"
#include "libutil/check.h"
#include "libutil/containers/spelling.h"
#include "libutil/memory.h"

// Turns the error bits of a decoded option into one error with its notes, and converts options
// between quoted lists, pointer arrays and record strings. report_decode_errors tests the bits in
// a fixed order; for an enumeration set it walks the argument again to find the item to name, and
// an unknown value ends in a list of the valid ones. parse_collect_options and
// prepend_assembler_options share one reader of quoted lists but differ in how long they keep its
// buffer. Texts returned as plain char* are heap copies for the caller to free.
const char* const kob_version_string = KOB_RELEASE_STRING;

const char* candidates_list_and_hint(const char* argument, char** out_text,
                                     const auto_vec<const char*>& candidates) {
  // An empty list would give a length of 0, and the write to p[-1] below would land before the
  // buffer.
  KOB_CHECK(!candidates.is_empty());
  // Each candidate counts one extra byte for the blank after it; the last blank becomes the
  // terminator. "always", "auto" and "never" take 7 + 5 + 6 = 18 bytes for a text of 17
  // characters.
  size_t length = 0;
  for (const char* c : candidates)
    length += strlen(c) + 1;
  char* text = static_cast<char*>(malloc_or_exit(length));
  char* p = text;
  for (const char* c : candidates) {
    size_t n = strlen(c);
    memcpy(p, c, n);
    p += n;
    *p++ = ' ';
  }
  p[-1] = '\0';
  *out_text = text;
  return find_closest_string(argument, candidates.get());
}

// The unknown-value error and the list of valid values, as one group.
static void report_enum_argument(location_t location, const option_descriptor& d,
                                 const char* original_text, const char* argument,
                                 unsigned language_mask) {
  const option_enum& e = option_enum_table[d.enum_index];
  // The error and its note belong to one group, so no return may come between here and end_group.
  diagnostics::global_context->begin_group();
  if (e.unknown_value_message)
    error_at(location, e.unknown_value_message, argument);
  else
    error_at(location, "unrecognized argument in option %qs", original_text);
  auto_vec<const char*> candidates;
  // A null option_text ends the table. Driver-only values are listed only when the mask has
  // class_driver, and at least one value must remain, since candidates_list_and_hint checks for
  // that.
  for (const option_enum_value* v = e.values; v->option_text; v++)
    if (!(v->flags & option_enum_driver_only) || (language_mask & class_driver))
      candidates.push(v->option_text);
  char* list;
  const char* hint = candidates_list_and_hint(argument, &list, candidates);
  if (hint)
    inform(location, "valid arguments to %qs are: %s; did you mean %qs?", d.option_text, list,
           hint);
  else
    inform(location, "valid arguments to %qs are: %s", d.option_text, list);
  // The note above prints the list, so it can be freed only now.
  free(list);
  diagnostics::global_context->end_group();
}

// Finds the culprit of an enumeration-set error the way decoding walked the argument.
static bool report_enum_set_argument(location_t location, const option_descriptor& d,
                                     const char* original_text, const char* argument,
                                     unsigned language_mask) {
  const option_enum_value* values = option_enum_table[d.enum_index].values;
  // Bit n is set once an item of group n has been seen.
  uint64_t groups_seen = 0;
  for (const char* p = argument;;) {
    const char* comma = strchr(p, ',');
    // An empty item before a comma is caught here because its length of 0 would look like the
    // marker for the last item in the lookup below.
    if (*p == ',') {
      report_enum_argument(location, d, original_text, "", language_mask);
      return true;
    }
    size_t length = comma ? static_cast<size_t>(comma - p) : strlen(p);
    std::string item(p, length);
    int value;
    // The length bounds an item that a comma follows; the last item passes 0, as it runs to the
    // end of the text.
    int pos = enum_arg_to_value(values, p, comma ? length : 0, &value, language_mask);
    if (pos < 0) {
      report_enum_argument(location, d, original_text, item.c_str(), language_mask);
      return true;
    }
    if (d.variable_value == 1) {
      unsigned group = values[pos].flags >> 2;
      // The test against 64 must come first, since shifting a 64-bit value by 64 or more is
      // undefined. With "full,none", "full" sets the bit of its group and "none" then finds it
      // set.
      if (group < 64 && (groups_seen & (uint64_t{1} << group))) {
        // Second pass: the first item of that group is the earlier one.
        std::string earlier;
        // The bit was set by an item before p, so this walk from the start meets that item before
        // it reaches the current one.
        for (const char* q = argument;;) {
          const char* c2 = strchr(q, ',');
          size_t len2 = c2 ? static_cast<size_t>(c2 - q) : strlen(q);
          int v2;
          int pos2 = enum_arg_to_value(values, q, c2 ? len2 : 0, &v2, language_mask);
          if (pos2 >= 0 && (values[pos2].flags >> 2) == group) {
            earlier.assign(q, len2);
            break;
          }
          if (!c2)
            break;
          q = c2 + 1;
        }
        diagnostics::global_context->begin_group();
        error_at(location, "invalid argument in option %qs", original_text);
        // The texts are compared, not the values: "branch,branch" is a repeat, while "full,none"
        // is a pair that excludes each other.
        if (earlier == item)
          inform(location, "%qs specified multiple times in the same option", item.c_str());
        else
          inform(location, "%qs is mutually exclusive with %qs and cannot be specified together",
                 earlier.c_str(), item.c_str());
        diagnostics::global_context->end_group();
        return true;
      }
      // Marked only after the test above, so an item never conflicts with itself.
      if (group < 64)
        groups_seen |= uint64_t{1} << group;
    }
    // The last item passed too, so nothing was reported and the caller goes on to its next error
    // bit.
    if (!comma)
      return false;
    p = comma + 1;
  }
}

bool report_decode_errors(location_t location, size_t option_index, const char* original_text,
                          const char* argument, int errors, unsigned language_mask) {
  // Special indices have no row, and the descriptor is looked up before any bit is tested.
  KOB_CHECK(option_index < option_count);
  const option_descriptor& d = option_table[option_index];
  // Each branch that reports also returns, so the order of the tests is the priority: a disabled
  // option with a missing argument is reported only as disabled.
  if (errors & error_disabled) {
    error_at(location, "command-line option %qs is not supported by this configuration",
             original_text);
    return true;
  }
  if (errors & error_missing_argument) {
    // The table's own messages, each with one %qs for the option.
    const char* format =
        d.missing_argument_message ? d.missing_argument_message : "missing argument to %qs";
    error_at(location, format, original_text);
    return true;
  }
  // The size-unit wording is for rows with prop_byte_size, as in "-Wframe-larger-than=4kb";
  // "--param=align-threshold=x" gets the short one.
  if (errors & error_unsigned_argument) {
    const char* format =
        (d.properties & prop_byte_size)
            ? "argument to %qs should be a non-negative integer optionally followed by a size "
              "unit"
            : "argument to %qs should be a non-negative integer";
    error_at(location, format, d.option_text);
    return true;
  }
  if (errors & error_range) {
    error_at(location, "argument to %qs is not between %d and %d", d.option_text, d.range_min,
             d.range_max);
    return true;
  }
  // When the walk finds nothing to name, control falls through to the plain enumeration bit. A
  // null argument becomes "" because the walk searches it with strchr.
  if (errors & error_enum_set_argument) {
    if (report_enum_set_argument(location, d, original_text, argument ? argument : "",
                                 language_mask))
      return true;
  }
  if (errors & error_enum_argument) {
    report_enum_argument(location, d, original_text, argument ? argument : "", language_mask);
    return true;
  }
  return false;
}

// Walks a quoted option list, calling add for each unquoted option; the options live in
// the returned heap copy.
template <typename Add> static char* walk_quoted_list(const char* text, Add add) {
  // A copy of the input's size is enough: the opening quote is dropped, the closing quote makes
  // room for the terminator, and each four-character escape shrinks to one character.
  char* copy = strdup_or_exit(text);
  char* write = copy;
  const char* p = text;
  while (*p) {
    // Everything outside quotes is skipped, not only blanks, so a text without quotes yields no
    // options.
    if (*p != '\'') {
      p++;
      continue;
    }
    char* start = write;
    p++;
    while (true) {
      if (*p == '\0') {
        free(copy);
        fatal_error(UNKNOWN_LOCATION, "malformed %<COLLECT_KOB_OPTIONS%>");
      }
      // This must be tested before the lone quote, which starts the same way; otherwise 'it'\''s'
      // would end after "it".
      if (strncmp(p, "'\\''", 4) == 0) {
        *write++ = '\'';
        p += 4;
        continue;
      }
      if (*p == '\'') {
        p++;
        break;
      }
      *write++ = *p++;
    }
    *write++ = '\0';
    // Called only once the terminator is written, so add gets a complete string. It points into
    // copy, which must outlive any pointer that add keeps.
    add(start);
  }
  return copy;
}

void parse_collect_options(const char* text, obstack* pointer_obstack, int* out_count) {
  // The elements stay in use as long as the array does, which is until the process ends;
  // the copies are kept on a list so they stay reachable rather than leak.
  static auto* copies = new std::vector<char*>;
  // The lambda passes the address of element because obstack_grow copies bytes: the pointer is
  // stored, not the text.
  copies->push_back(walk_quoted_list(
      text, [&](char* element) { obstack_grow(pointer_obstack, &element, sizeof element); }));
  char* null_pointer = nullptr;
  // The null ends the array and is taken off the count again. The count comes from the size of the
  // whole growing object, so pointers the caller put there earlier are included.
  obstack_grow(pointer_obstack, &null_pointer, sizeof null_pointer);
  *out_count = static_cast<int>(obstack_object_size(pointer_obstack) / sizeof(char*)) - 1;
}

void prepend_assembler_options(const char* text, obstack* chars) {
  std::string collected;
  // The buffer can be freed at once, since collected holds its own characters.
  free(walk_quoted_list(text, [&](char* element) {
    collected += " '-Xassembler' '";
    collected += element;
    collected += '\'';
  }));
  // No terminator is added; the caller may append more and must end the object itself.
  obstack_grow(chars, collected.data(), collected.size());
}

// Matches exact indices, so an option and its "=" form need an entry each, as with opt_fchecking
// and opt_fchecking_eq_.
static bool not_recorded(size_t index) {
  static const size_t skipped[] = {
      opt_hashhashhash,
      opt__output_pch,
      opt__sysroot_eq_,
      opt_I,
      opt_L,
      opt_d,
      opt_dumpbase,
      opt_dumpbase_ext,
      opt_dumpdir,
      opt_fcanon_prefix_map,
      opt_fchecking,
      opt_fchecking_eq_,
      opt_fcompare_debug,
      opt_fdebug_prefix_map_eq_,
      opt_fdiagnostics_color_eq_,
      opt_fdiagnostics_format_eq_,
      opt_fdiagnostics_show_caret,
      opt_fdiagnostics_show_event_links,
      opt_fdiagnostics_show_highlight_colors,
      opt_fdiagnostics_show_labels,
      opt_fdiagnostics_show_line_numbers,
      opt_fdiagnostics_show_location_eq_,
      opt_fdiagnostics_show_nesting,
      opt_fdiagnostics_show_nesting_levels,
      opt_fdiagnostics_show_nesting_locations,
      opt_fdiagnostics_show_option,
      opt_ffile_prefix_map_eq_,
      opt_fltrans_output_list_eq_,
      opt_fmacro_prefix_map_eq_,
      opt_fpreprocessed,
      opt_fprofile_prefix_map_eq_,
      opt_frecord_kob_switches,
      opt_fresolution_eq_,
      opt_fverbose_asm,
      opt_grecord_kob_switches,
      opt_nostdinc,
      opt_nostdincxx,
      opt_o,
      opt_quiet,
      opt_v,
      opt_version,
      opt_w,
  };
  for (size_t s : skipped)
    if (s == index)
      return true;
  return false;
}

char* command_line_record_string(const decoded_option* records, size_t count) {
  std::string out;
  auto record = [&](const char* text) {
    if (!out.empty())
      out += ' ';
    out += text;
  };
  for (size_t i = 0; i < count; i++) {
    const decoded_option& rec = records[i];
    size_t index = rec.option_index;
    // The range test comes first because the index is used to read option_table below.
    if (index >= option_count || not_recorded(index))
      continue;
    // Among macro options only _FORTIFY_SOURCE is recorded: -D with or without a value, -U with
    // the bare name only. The 16 is the length of "_FORTIFY_SOURCE=".
    if (index == opt_D || index == opt_U) {
      const char* a = rec.argument ? rec.argument : "";
      if (strcmp(a, "_FORTIFY_SOURCE") == 0 ||
          (index == opt_D && strncmp(a, "_FORTIFY_SOURCE=", 16) == 0))
        record(rec.original_text);
      continue;
    }
    // The argument is dropped, so "-flto=auto" is recorded as "-flto".
    if (index == opt_flto_eq_) {
      record("-flto");
      continue;
    }
    if (option_table[index].class_flags & class_no_record)
      continue;
    const char* c0 = rec.canonical[0];
    // The canonical spelling decides here, by the character after the '-': "-MD", "-Wall" and
    // "-iquote" are left out, as is whatever starts with "-fdump". The text recorded below is
    // still the one the user wrote.
    if (c0 && (c0[1] == 'M' || c0[1] == 'W' || c0[1] == 'i' || strncmp(c0, "-fdump", 6) == 0))
      continue;
    record(rec.original_text);
  }
  return strdup_or_exit(out.c_str());
}

char* producer_text(const char* language, const decoded_option* records, size_t count) {
  char* recorded = command_line_record_string(records, count);
  // The blank before the record stays even when the record is empty.
  std::string out = std::string(language) + " " + kob_version_string + " " + recorded;
  free(recorded);
  return strdup_or_exit(out.c_str());
}

size_t file_base_and_stem_length(const char* path, const char** start) {
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  *start = base;
  // Searching from base keeps a period in a directory name from counting. "dir/sub/hello.tar.gz"
  // gives 9, the length of "hello.tar"; a path ending in '/' gives 0.
  const char* dot = strrchr(base, '.');
  return dot ? static_cast<size_t>(dot - base) : strlen(base);
}

void strip_short_suffix(char* name, size_t length) {
  // back counts from the end and includes the period. For "hello.cc", length 8, position 6 holds
  // 'c' and position 5 the period, which leaves "hello".
  for (size_t back = 2; back <= 4; back++) {
    // Keeps pos at 1 or more, so the subtraction cannot wrap and a name such as ".c" is not cut to
    // nothing.
    if (length < back + 1)
      break; // positions below 1 are never looked at
    size_t pos = length - back;
    if (name[pos] == '.') {
      name[pos] = '\0';
      return;
    }
  }
}
