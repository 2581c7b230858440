// Parsers and setters for the structured arguments of the debug, sanitizer, alignment and
// instrumentation options. Messages go through the diagnostics entry points, so a bad
// argument counts as an error and option processing goes on.
#include "options/debug_sanitize.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/diagnostic.h"
#include "libutil/check.h"
#include "libutil/containers/spelling.h"
#include "libutil/memory.h"
#include "options/decode.h"
#include "options/target_rs6000.h"

// The position of a name must match the bit index that debug_set_to_format returns and the order
// of the masks in debug_set_names, so an entry added or moved here has to be matched there.
const char* const debug_type_names[6] = {"none", "dwarf-2", "vms", "ctf", "btf", "codeview"};

// The length comes from sizeof, which works only because each name is a string literal; a pointer
// passed here would give the size of the pointer.
#define SANITIZER(name, flag, recover, trap)                                                       \
  { name, flag, sizeof(name) - 1, recover, trap }
// A row may cover several bits, as "shift" at 0x60 covers "shift-base" at 0x20 and
// "shift-exponent" at 0x40. Row order matters to sanitizer_name_for_bits, which returns the first
// match, so group names placed before their members win there.
const sanitizer_option sanitizer_opts[sanitizer_option_count] = {
    SANITIZER("address", 0x3, true, false),
    SANITIZER("hwaddress", 0x30000000, true, false),
    SANITIZER("kernel-address", 0x5, true, false),
    SANITIZER("kernel-hwaddress", 0x50000000, true, false),
    SANITIZER("pointer-compare", 0x4000000, true, false),
    SANITIZER("pointer-subtract", 0x8000000, true, false),
    SANITIZER("thread", 0x8, false, false),
    SANITIZER("leak", 0x10, false, false),
    SANITIZER("shift", 0x60, true, true),
    SANITIZER("shift-base", 0x20, true, true),
    SANITIZER("shift-exponent", 0x40, true, true),
    SANITIZER("integer-divide-by-zero", 0x80, true, true),
    SANITIZER("undefined", 0x37e7fe0, true, true),
    SANITIZER("unreachable", 0x100, false, true),
    SANITIZER("vla-bound", 0x200, true, true),
    SANITIZER("return", 0x800, false, true),
    SANITIZER("null", 0x400, true, true),
    SANITIZER("signed-integer-overflow", 0x1000, true, true),
    SANITIZER("bool", 0x2000, true, true),
    SANITIZER("enum", 0x4000, true, true),
    SANITIZER("float-divide-by-zero", 0x8000, true, true),
    SANITIZER("float-cast-overflow", 0x10000, true, true),
    SANITIZER("bounds", 0x20000, true, true),
    SANITIZER("bounds-strict", 0x820000, true, true),
    SANITIZER("alignment", 0x40000, true, true),
    SANITIZER("nonnull-attribute", 0x80000, true, true),
    SANITIZER("returns-nonnull-attribute", 0x100000, true, true),
    SANITIZER("object-size", 0x200000, true, true),
    SANITIZER("vptr", 0x400000, true, false),
    SANITIZER("pointer-overflow", 0x1000000, true, true),
    SANITIZER("builtin", 0x2000000, true, true),
    SANITIZER("shadow-call-stack", 0x80000000, false, false),
    SANITIZER("memtag-stack", 0x100000000, false, false),
    SANITIZER("all", ~uint64_t{0}, true, true),
};
#undef SANITIZER

// The flags are built from shared bits: "-gpr" adds 0x4 and "-arg" adds 0x8 to the base mode, so
// "used" at 0x12 becomes 0x1e for "used-gpr-arg". No row has the value 0, which
// parse_zero_regs_mode returns for an unknown name.
const zero_call_used_regs_option zero_call_used_regs_opts[zero_call_used_regs_option_count] = {
    {"skip", 0x1},   {"used-gpr-arg", 0x1e},  {"used-gpr", 0x16},  {"used-arg", 0x1a},
    {"used", 0x12},  {"all-gpr-arg", 0x1c},   {"all-gpr", 0x14},   {"all-arg", 0x18},
    {"all", 0x10},   {"leafy-gpr-arg", 0x3c}, {"leafy-gpr", 0x34}, {"leafy-arg", 0x38},
    {"leafy", 0x30},
};

namespace {

// This has to equal the flag of the "all" row, because parse_sanitizer_list recognises that row by
// its flag and not by its name.
constexpr uint64_t sanitize_all = ~uint64_t{0};
// "all" for -fsanitize-recover= leaves out the checks that can never recover.
constexpr uint64_t recover_all = 0xfffffffe7ffff6e7ull;
// "undefined" for -fsanitize-recover= leaves out "unreachable" and "return".
constexpr uint64_t recover_undefined = 0x37e76e0;
constexpr uint64_t sanitize_vptr = 0x400000;
// What "undefined" in an attribute adds so that it covers every undefined-behaviour check.
constexpr uint64_t attribute_undefined_extra = 0x818000;

// Without a global record the set reads as empty, so the debug_format_has_ predicates below all
// answer false instead of reading through a null pointer.
uint32_t global_debug_formats() {
  return global_values_record ? static_cast<uint32_t>(global_values_record->debug_format_set) : 0;
}

} // namespace

// Turns a set holding at most one format into its bit index, for example 0x4 into 2. An empty set
// gives 0, handled first because __builtin_ctz is undefined for 0.
unsigned debug_set_to_format(uint32_t set) {
  if (set == 0)
    return 0;
  // Clearing the lowest bit must leave nothing. A set such as 0x6 leaves 0x4 and fails the check,
  // since two formats have no single index.
  KOB_CHECK((set & (set - 1)) == 0);
  unsigned index = static_cast<unsigned>(__builtin_ctz(set));
  KOB_CHECK(index <= 6);
  return index;
}

unsigned debug_format_count(uint32_t set) {
  unsigned count = 0;
  // Each round clears the lowest set bit, so 0x6 goes to 0x4 and then to 0, for a count of 2.
  for (; set; set &= set - 1)
    count++;
  return count;
}

// The result lives in one static buffer that the next call overwrites, so a caller that needs two
// lists at once must copy the first.
const char* debug_set_names(uint32_t set) {
  // Room for every name with a blank after each but the last, and the terminator.
  static char buffer[34];
  std::memset(buffer, 0, sizeof buffer);
  if (set == 0) {
    std::strcpy(buffer, "none");
    return buffer;
  }
  // The masks run parallel to debug_type_names. They also need to be in ascending order, because
  // the blank after a name is added only when the set has a bit above the current mask: for a mask
  // of 4, bits 0 to 2 are ignored and a higher bit asks for the blank.
  static const uint32_t masks[6] = {debug_format_none, debug_format_dwarf, debug_format_vms,
                                    debug_format_ctf,  debug_format_btf,   debug_format_codeview};
  size_t used = 0;
  for (size_t i = 0; i < 6; i++) {
    if (!(masks[i] & set))
      continue;
    size_t len = std::strlen(debug_type_names[i]);
    KOB_CHECK(used + len + 1 < sizeof buffer);
    std::memcpy(buffer + used, debug_type_names[i], len);
    used += len;
    // The last bit of the set ends the list.
    if (set & ~(masks[i] | (masks[i] - 1)))
      buffer[used++] = ' ';
  }
  return buffer;
}

bool debug_format_has_ctf_btf_codeview() {
  return (global_debug_formats() & (debug_format_ctf | debug_format_btf | debug_format_codeview)) !=
         0;
}
bool debug_format_has_ctf() {
  return (global_debug_formats() & debug_format_ctf) != 0;
}
bool debug_format_has_btf() {
  return (global_debug_formats() & debug_format_btf) != 0;
}
bool debug_format_has_codeview() {
  return (global_debug_formats() & debug_format_codeview) != 0;
}
bool debug_format_has_bit_64() {
  return (global_debug_formats() & 64) != 0;
}

// Merges one debug option into the format set, then stores its level. The format must be
// debug_format_none or a single bit, as debug_set_to_format checks when a conflict is reported.
// Only DWARF with CTF and DWARF with BTF can be built up by naming formats; other mixtures replace
// the old choice.
void set_debug_level(uint32_t format, const char* arg, option_values* values,
                     option_values* explicit_set, location_t location) {
  // Stands in when the caller tracks no explicit settings, so the code below can write to twin
  // without testing for null. Its format set starts at zero, which also means no conflict is
  // reported in that case.
  option_values no_twin{};
  int& set = values->debug_format_set;
  int& twin = (explicit_set ? explicit_set : &no_twin)->debug_format_set;
  const int f = static_cast<int>(format);
  if (format == debug_format_none) {
    // With no format named, DWARF is only a default here and twin is left alone. A later option
    // for a format that cannot join DWARF then replaces it without a conflict error, provided
    // nothing was chosen explicitly before.
    if (set == 0)
      set = debug_format_dwarf;
    else if (set & (debug_format_ctf | debug_format_btf | debug_format_codeview)) {
      set |= debug_format_dwarf;
      twin |= debug_format_dwarf;
    }
  } else if ((f == debug_format_dwarf || f == debug_format_ctf) &&
             (set == debug_format_dwarf || set == debug_format_ctf ||
              set == (debug_format_dwarf | debug_format_ctf))) {
    set |= f;
    twin |= f;
  } else if ((f == debug_format_dwarf || f == debug_format_btf) &&
             (set == debug_format_dwarf || set == debug_format_btf ||
              set == (debug_format_dwarf | debug_format_btf))) {
    set |= f;
    twin |= f;
  } else {
    // A conflict needs an earlier explicit choice, not just a default. The error does not stop the
    // change: the newest format still wins below.
    if (twin && set && set != f)
      error_at(location, "debug format %qs conflicts with prior selection",
               debug_type_names[debug_set_to_format(format)]);
    set = f;
    twin = f;
  }

  // BTF has no levels, so any argument is an error, and the return keeps debug_level and ctf_level
  // unchanged.
  if (format == debug_format_btf) {
    if (*arg)
      error_at(location, "unrecognized btf debug output level %qs", arg);
    return;
  }
  int& level = format == debug_format_ctf ? values->ctf_level : values->debug_level;
  // A bare option means level 2. For formats other than CTF it only raises the level, so an
  // earlier level 3 survives, whereas an explicit number below replaces the level even when it is
  // lower.
  if (!*arg) {
    if (format == debug_format_ctf)
      values->ctf_level = 2;
    else if (values->debug_level < 2)
      values->debug_level = 2;
    return;
  }
  int err = 0;
  int64_t n = integral_argument(arg, &err, false);
  if (err)
    error_at(location, "unrecognized debug output level %qs", arg);
  else if (n < 0 || n > 3)
    error_at(location, "debug output level %qs is too high", arg);
  else
    level = static_cast<int>(n);
}

// Applies a comma-separated list to flags and returns the result; a nonzero value adds checks and
// zero removes them. Items are handled from left to right, and an unknown one leaves the flags as
// they are. With complain false, bad items are passed over silently.
uint64_t parse_sanitizer_list(const char* arg, location_t location, size_t code, uint64_t flags,
                              int value, bool complain) {
  const char* item = arg;
  while (*item) {
    const char* comma = std::strchr(item, ',');
    size_t len = comma ? static_cast<size_t>(comma - item) : std::strlen(item);
    const char* next = comma ? comma + 1 : item + len;
    // Empty items, as in "address,,leak" or a leading comma, are skipped without a diagnostic.
    if (len == 0) {
      item = next;
      continue;
    }
    bool found = false;
    for (const sanitizer_option& row : sanitizer_opts) {
      // Comparing lengths first makes the match exact, so "shift" is not taken for the start of
      // "shift-base". The item is not terminated at its comma, which rules out strcmp.
      if (row.len != len || std::memcmp(row.name, item, len) != 0)
        continue;
      found = true;
      if (!value) {
        // Removing "address" (0x3) from 0x7 leaves 0x4, the kernel kind, and the shared bit 0x1 is
        // then put back to give 0x5. Removing "all" clears every bit.
        flags &= ~row.flag;
        // The common address bit stays while one of the address kinds remains.
        if (flags & (sanitize_user_address | sanitize_kernel_address))
          flags |= sanitize_address;
      } else if (row.flag == sanitize_all) {
        if (code == opt_fsanitize_eq_) {
          if (complain)
            error_at(location, "%<-fsanitize=all%> option is not valid");
        } else if (code == opt_fsanitize_recover_eq_) {
          // The mask drops the bits of the six rows whose can_recover is false: thread, leak,
          // unreachable, return, shadow-call-stack and memtag-stack. A change to that column must
          // be carried over to recover_all.
          flags |= recover_all;
        } else {
          flags |= sanitize_undefined_checks;
        }
      } else if (code == opt_fsanitize_recover_eq_ && std::strcmp(row.name, "undefined") == 0) {
        // The row value 0x37e7fe0 without 0x100 and 0x800 gives 0x37e76e0. Using the row flag
        // directly would mark two checks as recoverable that cannot be.
        flags |= recover_undefined;
      } else if (code == opt_fsanitize_trap_eq_ && row.flag == sanitize_vptr) {
        if (complain)
          error_at(location, "%<-fsanitize-trap=%s%> is not supported", row.name);
      } else {
        flags |= row.flag;
      }
      break;
    }
    if (!found && complain) {
      vec<const char*>* candidates = nullptr;
      for (const sanitizer_option& row : sanitizer_opts) {
        bool offered;
        // Suggestions are limited to names that make sense for the option being parsed. When
        // removing checks any name is acceptable, "all" included.
        if (!value)
          offered = true;
        else if (code == opt_fsanitize_eq_)
          offered = row.flag != sanitize_all;
        else if (code == opt_fsanitize_recover_eq_)
          offered = row.can_recover;
        else
          offered = row.can_trap;
        if (offered)
          vec_safe_push(candidates, row.name);
      }
      // The item runs on into the rest of the list, so the spelling search needs a terminated
      // copy; the messages use a precision for the same reason.
      std::string text(item, len);
      const char* hint = find_closest_string(text.c_str(), candidates);
      const char* negative = value ? "" : "no-";
      const char* suffix = code == opt_fsanitize_recover_eq_ ? "-recover"
                           : code == opt_fsanitize_trap_eq_  ? "-trap"
                                                             : "";
      if (hint)
        error_at(location,
                 "unrecognized argument to %<-f%ssanitize%s=%> option: %q.*s; did you mean %qs?",
                 negative, suffix, static_cast<int>(len), item, hint);
      else
        error_at(location, "unrecognized argument to %<-f%ssanitize%s=%> option: %q.*s", negative,
                 suffix, static_cast<int>(len), item);
      vec_free(candidates);
    }
    item = next;
  }
  return flags;
}

unsigned parse_zero_regs_mode(const char* arg) {
  for (const zero_call_used_regs_option& row : zero_call_used_regs_opts)
    if (std::strcmp(arg, row.name) == 0)
      return row.flag;
  error("unrecognized argument to %<-fzero-call-used-regs=%>: %qs", arg);
  return 0;
}

// Parses one to four colon-separated numbers, such as "32:7:16", and appends them to result, which
// the caller frees even on failure because values read before a bad field stay in it. The count
// covers the whole vector, so it should come in empty.
bool parse_align_values(const char* arg, const char* kind, vec<unsigned>*& result, bool report,
                        location_t location) {
  std::string copy(arg);
  size_t start = 0;
  while (true) {
    size_t colon = copy.find(':', start);
    std::string field =
        copy.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    int err = 0;
    // An empty field, from "16::8" or an empty argument, becomes -1 and is rejected like a
    // negative number.
    int64_t n = field.empty() ? -1 : integral_argument(field.c_str(), &err, false);
    if (err || n < 0) {
      if (report)
        error_at(location, "invalid arguments for %<-falign-%s%> option: %qs", kind, arg);
      return false;
    }
    // Larger values fail the range check below without overflowing the element.
    vec_safe_push(result, static_cast<unsigned>(n > 0x7fffffff ? 0x7fffffff : n));
    if (colon == std::string::npos)
      break;
    start = colon + 1;
  }
  unsigned count = vec_safe_length(result);
  if (count < 1 || count > 4) {
    if (report)
      error_at(location, "invalid number of arguments for %<-falign-%s%> option: %qs", kind, arg);
    return false;
  }
  for (unsigned v : *result) {
    if (v > 65536) {
      if (report)
        error_at(location, "%<-falign-%s%> is not between 0 and %d", kind, 65536);
      return false;
    }
  }
  return true;
}

// Only a leading zero changes the outputs: it sets the flag to 1 and drops the text. Any other
// first value leaves both untouched, and the call then serves just to report errors.
void check_align_argument(location_t location, const char* arg, const char* kind, int* flag,
                          const char** text) {
  vec<unsigned>* values = nullptr;
  parse_align_values(arg, kind, values, true, location);
  if (vec_safe_length(values) >= 1 && (*values)[0] == 0) {
    *flag = 1;
    *text = nullptr;
  }
  vec_free(values);
}

// Reads "size" or "size,start", where a missing start, or a null argument, counts as 0. The
// outputs are written even when the values are invalid, so a caller that passes report as false
// has to check the ranges itself.
void parse_patchable_entry(const char* arg, bool report, int64_t* size, int64_t* start) {
  *size = 0;
  *start = 0;
  if (!arg)
    return;
  std::string copy(arg);
  size_t comma = copy.find(',');
  auto convert = [](const std::string& text) {
    int err = 0;
    int64_t n = integral_argument(text.c_str(), &err, false);
    // Failed conversions become -1, which the range check below catches along with real negatives.
    return err ? -1 : n;
  };
  *size = convert(copy.substr(0, comma));
  if (comma != std::string::npos)
    *start = convert(copy.substr(comma + 1));
  // Start may not exceed size: "5,2" is accepted and "3,5" is an error.
  if (report && (*size < 0 || *size > 65535 || *start < 0 || *start > 65535 || *size < *start))
    error("invalid arguments for %<-fpatchable-function-entry%>");
}

// Each item is an optional use prefix, an optional "ord:" or "gen:", and a keyword, in that order.
// A missing prefix means all uses or both kinds of struct: "dir:ord:sys" sets only
// struct_debug_ordinary[1], while "any" sets all six entries.
void parse_struct_debug_detailed(option_values* values, location_t location, const char* arg) {
  const char* p = arg;
  while (true) {
    // Use prefix: a mask of the three uses it applies to.
    unsigned uses = 7;
    if (std::strncmp(p, "dfn:", 4) == 0) {
      uses = 1;
      p += 4;
    } else if (std::strncmp(p, "dir:", 4) == 0) {
      uses = 2;
      p += 4;
    } else if (std::strncmp(p, "ind:", 4) == 0) {
      uses = 4;
      p += 4;
    }
    bool ordinary = true, generic = true;
    if (std::strncmp(p, "ord:", 4) == 0) {
      generic = false;
      p += 4;
    } else if (std::strncmp(p, "gen:", 4) == 0) {
      ordinary = false;
      p += 4;
    }
    // The numbers rise with how much is allowed, from none (0) through base (1) and sys (2) to any
    // (3); the comparison at the end relies on this order.
    int kind;
    if (std::strncmp(p, "none", 4) == 0) {
      kind = 0;
      p += 4;
    } else if (std::strncmp(p, "any", 3) == 0) {
      kind = 3;
      p += 3;
    } else if (std::strncmp(p, "sys", 3) == 0) {
      kind = 2;
      p += 3;
    } else if (std::strncmp(p, "base", 4) == 0) {
      kind = 1;
      p += 4;
    } else {
      // The widest setting is stored after the error. The position does not advance, so unless a
      // comma follows, the loop ends below.
      error_at(location, "argument %qs to %<-femit-struct-debug-detailed%> not recognized", p);
      kind = 3;
    }
    for (int use = 0; use < 3; use++) {
      if (!(uses & (1u << use)))
        continue;
      if (ordinary)
        values->struct_debug_ordinary[use] = kind;
      if (generic)
        values->struct_debug_generic[use] = kind;
    }
    if (*p == ',') {
      p++;
      continue;
    }
    if (*p)
      error_at(location, "argument %qs to %<-femit-struct-debug-detailed%> unknown", p);
    break;
  }
  // Checked once after the whole list, so "ind:" may come before "dir:". Entries this list did not
  // set take part with the values they already had.
  if (values->struct_debug_ordinary[1] < values->struct_debug_ordinary[2] ||
      values->struct_debug_generic[1] < values->struct_debug_generic[2])
    error_at(location, "%<-femit-struct-debug-detailed=dir:...%> must allow at least as much as "
                       "%<-femit-struct-debug-detailed=ind:...%>");
}

// Finds the first table row that is fully enabled and covers all the requested bits. For bits 0x20
// the answer is "shift" when 0x60 is enabled, but "shift-base" when only 0x20 is. The result is
// null if no row fits.
const char* sanitizer_name_for_bits(const option_values* values, uint64_t bits) {
  for (const sanitizer_option& row : sanitizer_opts)
    if ((row.flag & values->sanitize_set) == row.flag && (row.flag & bits) == bits)
      return row.name;
  return nullptr;
}

// Splits the text in place, so the caller must pass a writable buffer that it no longer needs
// whole. Empty items vanish in strtok_r, and unknown names draw a warning, not an error.
uint64_t parse_sanitizer_attribute_list(char* text) {
  uint64_t flags = 0;
  char* save = nullptr;
  for (char* item = strtok_r(text, ",", &save); item; item = strtok_r(nullptr, ",", &save)) {
    bool found = false;
    for (const sanitizer_option& row : sanitizer_opts) {
      if (std::strcmp(row.name, item) != 0)
        continue;
      found = true;
      flags |= row.flag;
      // The row leaves out the two floating-point checks and the extra bit of "bounds-strict".
      // Adding 0x818000 to 0x37e7fe0 gives 0x3ffffe0, with every bit from 5 to 25 set.
      if (std::strcmp(row.name, "undefined") == 0)
        flags |= attribute_undefined_extra;
      break;
    }
    if (!found)
      warning(opt_Wattributes, "%qs attribute directive ignored", item);
  }
  return flags;
}
