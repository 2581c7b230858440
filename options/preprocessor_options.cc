// The thirty preprocessor warning options and the record fields they set.
#include "options/preprocessor_options.h"

namespace {

// How a value crosses: switches become 0 or 1; levels and enumerations keep their value.
enum class crossing { switch_value, level };

// Ties one option to its int variable and to one field of the reader's record. The field is
// reached through two functions and not a member pointer, so fields of different types fit in one
// table.
struct copy_row {
  option_code index;
  // A pointer to member, so a row works on whichever record of values the caller passes. It
  // requires the option's variable to be an int.
  int option_values::*variable;
  // Used only on the way into the record; the copy back takes the field as it stands.
  crossing how;
  // The field, read and written as an int.
  int (*get)(const cpp_option_set*);
  // Casts the int to the field's own type, so a level field must be able to hold each value its
  // option can have, -1 included.
  void (*set)(cpp_option_set*, int);
};

// Expands to two lambdas with a comma between them, which fill get and set in that order, so it
// must come last in a row. They capture nothing and therefore convert to plain function pointers.
#define KOB_FIELD(name)                                                                            \
  [](const cpp_option_set* r) { return static_cast<int>(r->name); },                               \
      [](cpp_option_set* r, int v) { r->name = static_cast<decltype(r->name)>(v); }

// The order of the rows does not matter, but an option needs exactly one row, as the lookup stops
// at the first match. Choose level when a value other than 0 and 1 has to survive: as a switch, -1
// would arrive as 1.
const copy_row rows[] = {
    {opt_Wbidi_chars_eq_, &option_values::warn_bidi_chars, crossing::level,
     KOB_FIELD(bidi_warning)},
    {opt_Wbuiltin_macro_redefined, &option_values::warn_builtin_macro_redefined,
     crossing::switch_value, KOB_FIELD(warn_builtin_redefined)},
    {opt_Wcxx_compat, &option_values::warn_cxx_compat, crossing::switch_value,
     KOB_FIELD(warn_cxx_compat)},
    {opt_Wcxx11_compat, &option_values::warn_cxx11_compat, crossing::switch_value,
     KOB_FIELD(cxx11_compat_warning)},
    {opt_Wcxx20_compat, &option_values::warn_cxx20_compat, crossing::switch_value,
     KOB_FIELD(warn_cxx20_compat)},
    {opt_Wc11_c23_compat, &option_values::warn_c11_c23_compat, crossing::level,
     KOB_FIELD(c11_c23_compat_warning)},
    {opt_Wc23_c2y_compat, &option_values::warn_c23_c2y_compat, crossing::level,
     KOB_FIELD(c23_c2y_compat_warning)},
    {opt_Wc90_c99_compat, &option_values::warn_c90_c99_compat, crossing::level,
     KOB_FIELD(c90_compat_warning)},
    {opt_Wcomment, &option_values::warn_comment, crossing::switch_value,
     KOB_FIELD(warn_nested_comment)},
    {opt_Wdate_time, &option_values::warn_date_time, crossing::switch_value,
     KOB_FIELD(warn_reproducibility)},
    {opt_Wdeprecated, &option_values::warn_deprecated, crossing::switch_value,
     KOB_FIELD(warn_deprecated_features)},
    {opt_Wendif_labels, &option_values::warn_endif_labels, crossing::switch_value,
     KOB_FIELD(warn_endif_labels)},
    {opt_Wexpansion_to_defined, &option_values::warn_expansion_to_defined, crossing::switch_value,
     KOB_FIELD(warn_defined_in_macros)},
    {opt_Wheader_guard, &option_values::warn_header_guard, crossing::switch_value,
     KOB_FIELD(warn_header_guard)},
    {opt_Winvalid_pch, &option_values::warn_invalid_pch, crossing::switch_value,
     KOB_FIELD(warn_invalid_pch)},
    {opt_Winvalid_utf8, &option_values::warn_invalid_utf8, crossing::level,
     KOB_FIELD(invalid_utf8_warning)},
    {opt_Wkeyword_macro, &option_values::warn_keyword_macro, crossing::switch_value,
     KOB_FIELD(warn_keyword_macro)},
    {opt_Wleading_whitespace_eq_, &option_values::warn_leading_whitespace, crossing::level,
     KOB_FIELD(leading_whitespace_style)},
    {opt_Wliteral_suffix, &option_values::warn_literal_suffix, crossing::switch_value,
     KOB_FIELD(warn_suffix_underscore)},
    {opt_Wlong_long, &option_values::warn_long_long, crossing::switch_value,
     KOB_FIELD(warn_long_long_use)},
    {opt_Wmissing_include_dirs, &option_values::warn_missing_include_dirs, crossing::switch_value,
     KOB_FIELD(warn_missing_include_dirs)},
    {opt_Wmultichar, &option_values::warn_multichar, crossing::switch_value,
     KOB_FIELD(warn_multichar)},
    {opt_Wnormalized_eq_, &option_values::warn_normalized, crossing::level,
     KOB_FIELD(normalization_level)},
    {opt_Wpedantic, &option_values::warn_pedantic, crossing::switch_value,
     KOB_FIELD(pedantic_mode)},
    {opt_Wtraditional, &option_values::warn_traditional, crossing::switch_value,
     KOB_FIELD(warn_traditional)},
    {opt_Wtrailing_whitespace_eq_, &option_values::warn_trailing_whitespace, crossing::level,
     KOB_FIELD(trailing_whitespace_style)},
    {opt_Wtrigraphs, &option_values::warn_trigraphs, crossing::level, KOB_FIELD(warn_trigraph_use)},
    {opt_Wundef, &option_values::warn_undef, crossing::switch_value,
     KOB_FIELD(warn_undefined_identifiers)},
    {opt_Wunicode, &option_values::warn_unicode, crossing::switch_value, KOB_FIELD(warn_unicode)},
    {opt_Wvariadic_macros, &option_values::warn_variadic_macros, crossing::switch_value,
     KOB_FIELD(warn_variadic_features)},
};
// A row added or dropped must be matched here and in the list of the test. This checks the number
// only; a row entered twice in place of another would still give 30.
static_assert(sizeof rows / sizeof rows[0] == 30);

#undef KOB_FIELD

} // namespace

// Searches the table for the option's row. When none matches, the loop runs out and the record is
// left as it was, so a caller may pass any option index.
void preprocessor_options_from_option(const option_values* values, size_t index,
                                      cpp_option_set* record) {
  for (const copy_row& row : rows) {
    if (row.index != index)
      continue;
    int value = values->*row.variable;
    // A switch holding 5 is stored as 1, while a level holding 6 is stored as 6.
    row.set(record, row.how == crossing::switch_value ? value != 0 : value);
    return;
  }
}

void preprocessor_options_to_values(option_values* values, const cpp_option_set* record) {
  // Writes all thirty variables, whether or not their options were ever handled, so the whole
  // record must be filled in before the call. Whatever the variables held is lost, and a switch
  // that went in as 5 comes back as 1.
  for (const copy_row& row : rows)
    values->*row.variable = row.get(record);
}
