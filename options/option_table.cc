// Read-only queries on the option table and the option variables: where a variable lives,
// whether an option is on, its state as bytes, and the enumerated-argument lookups.
#include "options/option_table.h"

#include <cstring>

#include "libutil/check.h"

// Queries take an index into option_table, used without a range check, and read the descriptor
// there. Its offset, added to the base of an option_values, gives the variable, and its kind tells
// how to read the bytes; option_enabled and get_option_state both work this way. The
// enumerated-argument lookups walk value lists that end at a null option_text. The dump functions
// turn descriptors into text through name arrays indexed by bit or kind number, so the order of
// those arrays matters: here "C++" at position 5 names class flag 1u << 5.
const char* const option_language_names[16] = {
    "Ada",     "AdaSCIL", "AdaWhy", "Algol68", "C",        "C++",  "Cobol",  "D",
    "Fortran", "Go",      "LTO",    "LTODump", "Modula-2", "ObjC", "ObjC++", "Rust"};

// The result is untyped: the caller must cast it according to the row's variable_kind and width. A
// row without a variable gives null, so test before reading.
void* option_variable_address(size_t index, option_values* values) {
  const option_descriptor& d = option_table[index];
  if (d.variable_offset == option_no_variable)
    return nullptr;
  return reinterpret_cast<char*>(values) + d.variable_offset;
}

// Casting const away is harmless here because the other overload only computes an address and
// writes nothing.
const void* option_variable_address(size_t index, const option_values* values) {
  return option_variable_address(index, const_cast<option_values*>(values));
}

// Gives 1 for on and 0 for off. A result of -1 has two sources: an integer variable holding a
// negative value, or an option with no on/off reading (no variable, or a string, enumeration or
// deferred kind). Testing the result as a plain boolean would count -1 as on.
int option_enabled(size_t index, unsigned language_mask, const option_values* values) {
  const option_descriptor& d = option_table[index];
  // An option of other languages only is off for this front end, whatever its variable.
  if ((d.class_flags & (language_mask | class_common)) == 0 &&
      (d.class_flags & class_language_mask) != 0)
    return 0;
  const void* var = option_variable_address(index, values);
  if (!var)
    return -1;
  switch (d.variable_kind) {
  case option_kind_integer:
    // The property decides whether 8 or 4 bytes are read, so it must agree with the variable's
    // real type.
    if (d.properties & prop_wide_integer) {
      int64_t v = *static_cast<const int64_t*>(var);
      return v > 0 ? 1 : (v < 0 ? -1 : 0);
    } else {
      int v = *static_cast<const int*>(var);
      return v > 0 ? 1 : (v < 0 ? -1 : 0);
    }
  // Options can share one variable, each being on only while it holds that option's own value.
  case option_kind_equal:
    return *static_cast<const int*>(var) == d.variable_value;
  // With variable_value 4, a variable of 5 has the bit set, so a bit-clear option is off and a
  // bit-set one on.
  case option_kind_bit_clear:
    return (*static_cast<const int64_t*>(var) & d.variable_value) == 0;
  case option_kind_bit_set:
    return (*static_cast<const int64_t*>(var) & d.variable_value) != 0;
  // Here -1 alone means off; a size of 0 counts as on.
  case option_kind_size:
    return *static_cast<const int64_t*>(var) != -1;
  default:
    return -1;
  }
}

// On success, out->data borrows memory from values, from the string a variable points to, or from
// out itself, so it is valid only as long as that memory. On false, out is left unwritten.
bool get_option_state(const option_values* values, size_t index, option_state* out) {
  const option_descriptor& d = option_table[index];
  const void* var = option_variable_address(index, values);
  if (!var || d.variable_kind == option_kind_deferred)
    return false;
  switch (d.variable_kind) {
  case option_kind_bit_clear:
  case option_kind_bit_set:
    // The variable may hold other options' bits too, so just this option's state is stored. The
    // all-ones mask keeps the language test from forcing 0. Since data points into out, a copied
    // struct would still refer to the original.
    out->computed_flag = static_cast<char>(option_enabled(index, ~0u, values));
    out->data = &out->computed_flag;
    out->size = 1;
    break;
  case option_kind_string: {
    // Null is replaced before strlen, which cannot take it. The size includes the terminator, so
    // "abc" gives 4.
    const char* text = *static_cast<const char* const*>(var);
    if (!text)
      text = "";
    out->data = text;
    out->size = strlen(text) + 1;
    break;
  }
  case option_kind_enumeration:
    out->data = var;
    out->size = static_cast<size_t>(option_enum_table[d.enum_index].variable_size);
    break;
  default:
    out->data = var;
    out->size = (d.properties & prop_wide_integer) ? 8 : 4;
    break;
  }
  return true;
}

static bool enum_value_allowed(const option_enum_value& v, unsigned language_mask) {
  return !(v.flags & option_enum_driver_only) || (language_mask & class_driver);
}

// Matches the first length characters of text, which need not end there. A length of 0 means text
// is NUL-terminated and the whole of it is compared.
int enum_arg_to_value(const option_enum_value* values, const char* text, size_t length,
                      int* out_value, unsigned language_mask) {
  if (length == 0)
    return enum_arg_to_value(values, text, out_value, language_mask);
  for (int i = 0; values[i].option_text; i++) {
    const char* entry = values[i].option_text;
    // The terminator test rejects mere prefixes: "fa" with length 2 does not match an entry
    // "fast".
    if (strncmp(entry, text, length) == 0 && entry[length] == '\0' &&
        enum_value_allowed(values[i], language_mask)) {
      *out_value = values[i].value;
      return i;
    }
  }
  return -1;
}

// Returns the entry's position, not its value, or -1 with out_value untouched when nothing
// matches.
int enum_arg_to_value(const option_enum_value* values, const char* text, int* out_value,
                      unsigned language_mask) {
  for (int i = 0; values[i].option_text; i++) {
    if (strcmp(values[i].option_text, text) == 0 && enum_value_allowed(values[i], language_mask)) {
      *out_value = values[i].value;
      return i;
    }
  }
  return -1;
}

// True means a canonical spelling was found. False still may deliver a usable text, so check
// out_text for null to detect an unknown value.
bool enum_value_to_arg(const option_enum_value* values, const char** out_text, int value,
                       unsigned language_mask) {
  for (int i = 0; values[i].option_text; i++) {
    if (values[i].value == value && (values[i].flags & option_enum_canonical) &&
        enum_value_allowed(values[i], language_mask)) {
      *out_text = values[i].option_text;
      return true;
    }
  }
  // Runs only after no allowed canonical entry was found; the first allowed spelling of the value
  // is taken.
  for (int i = 0; values[i].option_text; i++) {
    if (values[i].value == value && enum_value_allowed(values[i], language_mask)) {
      *out_text = values[i].option_text;
      return false;
    }
  }
  *out_text = nullptr;
  return false;
}

bool opt_enum_arg_to_value(size_t index, const char* text, int* out_value, unsigned language_mask) {
  const option_descriptor& d = option_table[index];
  KOB_CHECK(d.variable_kind == option_kind_enumeration);
  int value;
  // Position 0 is a match, hence the test for below zero. The local value keeps out_value
  // unchanged on failure.
  if (enum_arg_to_value(option_enum_table[d.enum_index].values, text, &value, language_mask) < 0)
    return false;
  *out_value = value;
  return true;
}

char* option_state_provider::warning_option_name(size_t) const {
  return nullptr;
}
char* option_state_provider::option_documentation_url(size_t) const {
  return nullptr;
}

// Indexed directly by variable_kind, so the order must follow that enumeration.
static const char* const kind_names[] = {"integer", "equal",  "bit-clear",   "bit-set",
                                         "size",    "string", "enumeration", "deferred"};
// The first name belongs to class flag bit 16, the last to bit 25.
static const char* const class_names[] = {"params",       "warning",  "optimization", "driver",
                                          "target",       "common",   "joined",       "separate",
                                          "undocumented", "no-record"};
// Positions are property bit numbers; entries 1 and 2 only hold places, because those bits are
// printed as a count.
static const char* const prop_names[] = {"disabled",
                                         "separate-count",
                                         "",
                                         "separate-alias",
                                         "negative-alias",
                                         "no-driver-argument",
                                         "reject-driver",
                                         "reject-negative",
                                         "missing-argument-ok",
                                         "unsigned",
                                         "wide",
                                         "lower-case",
                                         "byte-size"};

std::string dump_option_row(size_t index) {
  const option_descriptor& d = option_table[index];
  std::string s = std::to_string(index) + " " + d.option_text + " class=";
  bool first = true;
  // Shares first with the code around it, which resets it before the properties so that their list
  // starts without a comma.
  auto add = [&](const char* name) {
    if (!first)
      s += ",";
    s += name;
    first = false;
  };
  for (int b = 0; b < 16; b++)
    if (d.class_flags & (1u << b))
      add(option_language_names[b]);
  for (int b = 16; b < 26; b++)
    if (d.class_flags & (1u << b))
      add(class_names[b - 16]);
  if (first)
    s += "-";
  if (d.properties) {
    s += " props=";
    first = true;
    for (int b = 0; b < 13; b++) {
      if (b == 1 || b == 2)
        continue;
      if (d.properties & (1u << b))
        add(prop_names[b]);
    }
    unsigned sc = (d.properties & prop_separate_count_mask) >> prop_separate_count_shift;
    if (sc) {
      if (!first)
        s += ",";
      // The field stores one less than the printed count: a stored 1 prints separate-count=2, and
      // 0 prints nothing.
      s += "separate-count=" + std::to_string(sc + 1);
      first = false;
    }
  }
  s += std::string(" kind=") + kind_names[d.variable_kind];
  if (d.variable_offset != option_no_variable)
    s += " var@" + std::to_string(d.variable_offset);
  if (d.variable_value)
    s += " value=" + std::to_string(d.variable_value);
  if (d.variable_kind == option_kind_enumeration)
    s += " enum=" + std::to_string(d.enum_index);
  if (d.range_min != -1 || d.range_max != -1)
    s += " range=" + std::to_string(d.range_min) + ".." + std::to_string(d.range_max);
  // option_count stands for no alias. The ignored and removed markers are tested before
  // alias_target is used as an index.
  if (d.alias_target != option_count) {
    s += " alias=";
    if (d.alias_target == option_ignored)
      s += "(ignored)";
    else if (d.alias_target == option_removed)
      s += "(removed)";
    else
      s += option_table[d.alias_target].option_text;
    if (d.alias_argument)
      s += std::string(" alias-arg=") + d.alias_argument;
    if (d.negative_alias_argument)
      s += std::string(" alias-negarg=") + d.negative_alias_argument;
  }
  // The cast matches the signed negative_index, where a value below zero means there is nothing to
  // print.
  if (d.negative_index == static_cast<int32_t>(index))
    s += " neg=self";
  else if (d.negative_index >= 0)
    s += std::string(" neg=") + option_table[d.negative_index].option_text;
  if (d.back_chain != option_count)
    s += std::string(" chain=") + option_table[d.back_chain].option_text;
  return s;
}

void dump_option_table(FILE* out) {
  for (size_t i = 0; i < option_count; i++)
    fprintf(out, "%s\n", dump_option_row(i).c_str());
}
