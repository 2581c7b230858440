// The implied options of each language: when a trigger such as -Wall or -Wextra is handled,
// the options it implies are applied as generated options, each only while the explicit-set
// twin shows that the user did not give it. The tables are constant data; nothing is built
// at run time.
#include "options/implied_options.h"

#include <iterator>

#include "libutil/check.h"

namespace {

enum implied_value_rule {
  rule_same,    // the trigger's value
  rule_bool,    // the trigger's value made 0 or 1
  rule_twice,   // twice that
  rule_thrice,  // three times that
  rule_format1, // 0 for a zero trigger, else whether -Wformat= is at least 1
  rule_format2, // likewise at least 2
  rule_unused,  // whether both -Wunused and -Wextra are on
};

struct implied_option {
  size_t index;
  implied_value_rule rule;
};

struct implication {
  size_t trigger;
  const implied_option* implied;
  size_t count;
};

// Implied options of every language: for each trigger, the options it turns on while they
// were not given explicitly, in order, with the rule that makes their value.
constexpr implied_option common_implied_0[] = {
    {opt_Wabsolute_value, rule_same},
    {opt_Wcast_function_type, rule_same},
    {opt_Wclobbered, rule_same},
    {opt_Wempty_body, rule_same},
    {opt_Wexpansion_to_defined, rule_same},
    {opt_Wignored_qualifiers, rule_same},
    {opt_Wmaybe_musttail_local_addr, rule_same},
    {opt_Wmissing_field_initializers, rule_same},
    {opt_Wmissing_parameter_type, rule_same},
    {opt_Wmultiple_parameter_fwd_decl_lists, rule_same},
    {opt_Wold_style_declaration, rule_same},
    {opt_Woverride_init, rule_same},
    {opt_Wsign_compare, rule_same},
    {opt_Wsized_deallocation, rule_same},
    {opt_Wtemplate_names_tu_local, rule_same},
    {opt_Wtype_limits, rule_same},
    {opt_Wuninitialized, rule_same},
    {opt_Wunused_but_set_parameter_eq_, rule_unused},
    {opt_Wunused_parameter, rule_unused},
};
constexpr implied_option common_implied_1[] = {
    {opt_Wexpansion_to_defined, rule_same},
};
constexpr implied_option common_implied_2[] = {
    {opt_Wshadow_ivar, rule_same},
    {opt_Wshadow_eq_local, rule_same},
};
constexpr implied_option common_implied_3[] = {
    {opt_Wshadow_eq_compatible_local, rule_same},
};
constexpr implied_option common_implied_4[] = {
    {opt_Wmaybe_uninitialized, rule_same},
};
constexpr implied_option common_implied_5[] = {
    {opt_Wunused_but_set_parameter_eq_, rule_unused},
    {opt_Wunused_but_set_variable_eq_, rule_same},
    {opt_Wunused_function, rule_same},
    {opt_Wunused_label, rule_same},
    {opt_Wunused_local_typedefs, rule_same},
    {opt_Wunused_parameter, rule_unused},
    {opt_Wunused_value, rule_same},
    {opt_Wunused_variable, rule_same},
};
constexpr implied_option common_implied_6[] = {
    {opt_ftest_coverage, rule_same},
};
constexpr implied_option common_implied_7[] = {
    {opt_fexceptions, rule_same},
};
constexpr implied_option common_implied_8[] = {
    {opt_ftree_loop_vectorize, rule_same},
    {opt_ftree_slp_vectorize, rule_same},
};
constexpr implied_option common_implied_9[] = {
    {opt_funroll_loops, rule_same},
};
constexpr implied_option common_implied_10[] = {
    {opt_frename_registers, rule_same},
    {opt_fweb, rule_same},
};
constexpr implied_option common_implied_11[] = {
    {opt_fvar_tracking, rule_same},
};
constexpr implication common_implications[] = {
    {opt_Wextra, common_implied_0, std::size(common_implied_0)},
    {opt_Wpedantic, common_implied_1, std::size(common_implied_1)},
    {opt_Wshadow, common_implied_2, std::size(common_implied_2)},
    {opt_Wshadow_eq_local, common_implied_3, std::size(common_implied_3)},
    {opt_Wuninitialized, common_implied_4, std::size(common_implied_4)},
    {opt_Wunused, common_implied_5, std::size(common_implied_5)},
    {opt_fcondition_coverage, common_implied_6, std::size(common_implied_6)},
    {opt_fpath_coverage, common_implied_6, std::size(common_implied_6)},
    {opt_fnon_call_exceptions, common_implied_7, std::size(common_implied_7)},
    {opt_ftree_vectorize, common_implied_8, std::size(common_implied_8)},
    {opt_funroll_all_loops, common_implied_9, std::size(common_implied_9)},
    {opt_funroll_loops, common_implied_10, std::size(common_implied_10)},
    {opt_fvar_tracking_uninit, common_implied_11, std::size(common_implied_11)},
};

constexpr implied_option c_implied_0[] = {
    {opt_Wpsabi, rule_same},
};
constexpr implied_option c_implied_1[] = {
    {opt_Waddress, rule_same},
    {opt_Warray_bounds_eq_, rule_bool},
    {opt_Warray_compare, rule_same},
    {opt_Warray_parameter_eq_, rule_twice},
    {opt_Wbool_compare, rule_same},
    {opt_Wbool_operation, rule_same},
    {opt_Wchar_subscripts, rule_same},
    {opt_Wcomment, rule_same},
    {opt_Wdangling_pointer_eq_, rule_twice},
    {opt_Wduplicate_decl_specifier, rule_same},
    {opt_Wenum_compare, rule_same},
    {opt_Wenum_int_mismatch, rule_same},
    {opt_Wformat_eq_, rule_bool},
    {opt_Wframe_address, rule_same},
    {opt_Wheader_guard, rule_same},
    {opt_Wimplicit, rule_same},
    {opt_Winfinite_recursion, rule_same},
    {opt_Wint_in_bool_context, rule_same},
    {opt_Wlogical_not_parentheses, rule_same},
    {opt_Wmain, rule_twice},
    {opt_Wmaybe_uninitialized, rule_same},
    {opt_Wmemset_elt_size, rule_same},
    {opt_Wmemset_transposed_args, rule_same},
    {opt_Wmisleading_indentation, rule_same},
    {opt_Wmismatched_dealloc, rule_same},
    {opt_Wmismatched_new_delete, rule_same},
    {opt_Wmissing_attributes, rule_same},
    {opt_Wmissing_braces, rule_same},
    {opt_Wmultistatement_macros, rule_same},
    {opt_Wnonnull, rule_same},
    {opt_Wnonnull_compare, rule_same},
    {opt_Wopenmp_simd, rule_same},
    {opt_Wpacked_not_aligned, rule_same},
    {opt_Wparentheses, rule_same},
    {opt_Wpointer_sign, rule_same},
    {opt_Wrestrict, rule_same},
    {opt_Wreturn_type, rule_same},
    {opt_Wsequence_point, rule_same},
    {opt_Wsizeof_array_div, rule_same},
    {opt_Wsizeof_pointer_div, rule_same},
    {opt_Wsizeof_pointer_memaccess, rule_same},
    {opt_Wstrict_aliasing_eq_, rule_thrice},
    {opt_Wstrict_overflow_eq_, rule_bool},
    {opt_Wstringop_overflow_eq_, rule_twice},
    {opt_Wstringop_overread, rule_same},
    {opt_Wstringop_truncation, rule_same},
    {opt_Wswitch, rule_same},
    {opt_Wtautological_compare, rule_same},
    {opt_Wtrigraphs, rule_same},
    {opt_Wuninitialized, rule_same},
    {opt_Wunknown_pragmas, rule_bool},
    {opt_Wunused, rule_same},
    {opt_Wuse_after_free_eq_, rule_twice},
    {opt_Wvla_parameter, rule_same},
    {opt_Wvolatile_register_var, rule_same},
    {opt_Wzero_length_bounds, rule_same},
};
constexpr implied_option c_implied_2[] = {
    {opt_Wenum_compare, rule_same},
    {opt_Wenum_int_mismatch, rule_same},
    {opt_Wjump_misses_init, rule_same},
};
constexpr implied_option c_implied_3[] = {
    {opt_Wlong_long, rule_same},
};
constexpr implied_option c_implied_4[] = {
    {opt_Wfloat_conversion, rule_same},
    {opt_Wsign_conversion, rule_same},
};
constexpr implied_option c_implied_5[] = {
    {opt_Walloc_size, rule_same},      {opt_Wcalloc_transposed_args, rule_same},
    {opt_Wenum_conversion, rule_same}, {opt_Wimplicit_fallthrough_eq_, rule_thrice},
    {opt_Wstring_compare, rule_same},  {opt_Wunterminated_string_initialization, rule_same},
};
constexpr implied_option c_implied_6[] = {
    {opt_Wformat_contains_nul, rule_format1},   {opt_Wformat_diag, rule_format1},
    {opt_Wformat_extra_args, rule_format1},     {opt_Wformat_nonliteral, rule_format2},
    {opt_Wformat_overflow_eq_, rule_format1},   {opt_Wformat_security, rule_format2},
    {opt_Wformat_truncation_eq_, rule_format1}, {opt_Wformat_y2k, rule_format2},
    {opt_Wformat_zero_length, rule_format1},    {opt_Wnonnull, rule_format1},
};
constexpr implied_option c_implied_7[] = {
    {opt_Wimplicit_function_declaration, rule_same},
    {opt_Wimplicit_int, rule_same},
};
constexpr implied_option c_implied_8[] = {
    {opt_Wdangling_else, rule_same},
};
constexpr implied_option c_implied_9[] = {
    {opt_Wendif_labels, rule_same},       {opt_Wmain, rule_twice},
    {opt_Woverlength_strings, rule_same}, {opt_Wpointer_arith, rule_same},
    {opt_Wpointer_sign, rule_same},       {opt_Wvariadic_macros, rule_same},
};
constexpr implied_option c_implied_10[] = {
    {opt_Wvariadic_macros, rule_same},
};
constexpr implied_option c_implied_11[] = {
    {opt_Wunused_variable, rule_same},
};
constexpr implied_option c_implied_12[] = {
    {opt_Wunused_const_variable_eq_, rule_bool},
};
constexpr implication c_implications[] = {
    {opt_Wabi, c_implied_0, std::size(c_implied_0)},
    {opt_Wall, c_implied_1, std::size(c_implied_1)},
    {opt_Wcxx_compat, c_implied_2, std::size(c_implied_2)},
    {opt_Wc90_c99_compat, c_implied_3, std::size(c_implied_3)},
    {opt_Wconversion, c_implied_4, std::size(c_implied_4)},
    {opt_Wextra, c_implied_5, std::size(c_implied_5)},
    {opt_Wformat_eq_, c_implied_6, std::size(c_implied_6)},
    {opt_Wimplicit, c_implied_7, std::size(c_implied_7)},
    {opt_Wparentheses, c_implied_8, std::size(c_implied_8)},
    {opt_Wpedantic, c_implied_9, std::size(c_implied_9)},
    {opt_Wtraditional, c_implied_10, std::size(c_implied_10)},
    {opt_Wunused, c_implied_11, std::size(c_implied_11)},
    {opt_Wunused_variable, c_implied_12, std::size(c_implied_12)},
};

constexpr implied_option cxx_implied_0[] = {
    {opt_Wnoexcept_type, rule_same},
    {opt_Wpsabi, rule_same},
};
constexpr implied_option cxx_implied_1[] = {
    {opt_Waddress, rule_same},
    {opt_Waligned_new_eq_, rule_bool},
    {opt_Warray_bounds_eq_, rule_bool},
    {opt_Warray_compare, rule_same},
    {opt_Warray_parameter_eq_, rule_twice},
    {opt_Wbool_compare, rule_same},
    {opt_Wbool_operation, rule_same},
    {opt_Wcxx11_compat, rule_same},
    {opt_Wcxx14_compat, rule_same},
    {opt_Wcxx17_compat, rule_same},
    {opt_Wcxx20_compat, rule_same},
    {opt_Wcxx26_compat, rule_same},
    {opt_Wcatch_value_eq_, rule_bool},
    {opt_Wchar_subscripts, rule_same},
    {opt_Wclass_memaccess, rule_same},
    {opt_Wcomment, rule_same},
    {opt_Wdangling_pointer_eq_, rule_twice},
    {opt_Wdelete_non_virtual_dtor, rule_same},
    {opt_Wformat_eq_, rule_bool},
    {opt_Wframe_address, rule_same},
    {opt_Wheader_guard, rule_same},
    {opt_Winfinite_recursion, rule_same},
    {opt_Winit_self, rule_same},
    {opt_Wint_in_bool_context, rule_same},
    {opt_Wlogical_not_parentheses, rule_same},
    {opt_Wmaybe_uninitialized, rule_same},
    {opt_Wmemset_elt_size, rule_same},
    {opt_Wmemset_transposed_args, rule_same},
    {opt_Wmisleading_indentation, rule_same},
    {opt_Wmismatched_dealloc, rule_same},
    {opt_Wmismatched_new_delete, rule_same},
    {opt_Wmissing_attributes, rule_same},
    {opt_Wmultistatement_macros, rule_same},
    {opt_Wnarrowing, rule_same},
    {opt_Wnonnull, rule_same},
    {opt_Wnonnull_compare, rule_same},
    {opt_Wopenmp_simd, rule_same},
    {opt_Woverloaded_virtual_eq_, rule_bool},
    {opt_Wpacked_not_aligned, rule_same},
    {opt_Wparentheses, rule_same},
    {opt_Wpessimizing_move, rule_same},
    {opt_Wrange_loop_construct, rule_same},
    {opt_Wreorder, rule_same},
    {opt_Wrestrict, rule_same},
    {opt_Wreturn_type, rule_same},
    {opt_Wself_move, rule_same},
    {opt_Wsequence_point, rule_same},
    {opt_Wsign_compare, rule_same},
    {opt_Wsizeof_array_div, rule_same},
    {opt_Wsizeof_pointer_div, rule_same},
    {opt_Wsizeof_pointer_memaccess, rule_same},
    {opt_Wstrict_aliasing_eq_, rule_thrice},
    {opt_Wstrict_overflow_eq_, rule_bool},
    {opt_Wstringop_overflow_eq_, rule_twice},
    {opt_Wstringop_overread, rule_same},
    {opt_Wstringop_truncation, rule_same},
    {opt_Wswitch, rule_same},
    {opt_Wtautological_compare, rule_same},
    {opt_Wtrigraphs, rule_same},
    {opt_Wuninitialized, rule_same},
    {opt_Wunknown_pragmas, rule_bool},
    {opt_Wunused, rule_same},
    {opt_Wuse_after_free_eq_, rule_twice},
    {opt_Wvla_parameter, rule_same},
    {opt_Wvolatile_register_var, rule_same},
    {opt_Wzero_length_bounds, rule_same},
};
constexpr implied_option cxx_implied_2[] = {
    {opt_Wnarrowing, rule_same},
};
constexpr implied_option cxx_implied_3[] = {
    {opt_Wnoexcept_type, rule_same},
};
constexpr implied_option cxx_implied_4[] = {
    {opt_Wfloat_conversion, rule_same},
};
constexpr implied_option cxx_implied_5[] = {
    {opt_Wdelete_non_virtual_dtor, rule_same},
    {opt_Wnon_virtual_dtor, rule_same},
};
constexpr implied_option cxx_implied_6[] = {
    {opt_Walloc_size, rule_same},
    {opt_Wcalloc_transposed_args, rule_same},
    {opt_Wdangling_reference, rule_same},
    {opt_Wdeprecated_copy, rule_same},
    {opt_Wimplicit_fallthrough_eq_, rule_thrice},
    {opt_Wredundant_move, rule_same},
    {opt_Wstring_compare, rule_same},
};
constexpr implied_option cxx_implied_7[] = {
    {opt_Wformat_contains_nul, rule_format1},   {opt_Wformat_diag, rule_format1},
    {opt_Wformat_extra_args, rule_format1},     {opt_Wformat_nonliteral, rule_format2},
    {opt_Wformat_overflow_eq_, rule_format1},   {opt_Wformat_security, rule_format2},
    {opt_Wformat_truncation_eq_, rule_format1}, {opt_Wformat_y2k, rule_format2},
    {opt_Wformat_zero_length, rule_format1},    {opt_Wnonnull, rule_format1},
};
constexpr implied_option cxx_implied_8[] = {
    {opt_Wdangling_else, rule_same},
};
constexpr implied_option cxx_implied_9[] = {
    {opt_Wendif_labels, rule_same},       {opt_Wmain, rule_twice},
    {opt_Woverlength_strings, rule_same}, {opt_Wpointer_arith, rule_same},
    {opt_Wvariadic_macros, rule_same},
};
constexpr implied_option cxx_implied_10[] = {
    {opt_Wvariadic_macros, rule_same},
};
constexpr implied_option cxx_implied_11[] = {
    {opt_Wunused_variable, rule_same},
};
constexpr implication cxx_implications[] = {
    {opt_Wabi, cxx_implied_0, std::size(cxx_implied_0)},
    {opt_Wall, cxx_implied_1, std::size(cxx_implied_1)},
    {opt_Wcxx11_compat, cxx_implied_2, std::size(cxx_implied_2)},
    {opt_Wcxx17_compat, cxx_implied_3, std::size(cxx_implied_3)},
    {opt_Wconversion, cxx_implied_4, std::size(cxx_implied_4)},
    {opt_Weffcxx, cxx_implied_5, std::size(cxx_implied_5)},
    {opt_Wextra, cxx_implied_6, std::size(cxx_implied_6)},
    {opt_Wformat_eq_, cxx_implied_7, std::size(cxx_implied_7)},
    {opt_Wparentheses, cxx_implied_8, std::size(cxx_implied_8)},
    {opt_Wpedantic, cxx_implied_9, std::size(cxx_implied_9)},
    {opt_Wtraditional, cxx_implied_10, std::size(cxx_implied_10)},
    {opt_Wunused, cxx_implied_11, std::size(cxx_implied_11)},
};

constexpr implied_option d_implied_0[] = {
    {opt_Waddress, rule_same},
    {opt_Wcast_result, rule_same},
    {opt_Wmismatched_special_enum, rule_same},
    {opt_Wunknown_pragmas, rule_same},
};
constexpr implication d_implications[] = {
    {opt_Wextra, d_implied_0, std::size(d_implied_0)},
};

constexpr implied_option fortran_implied_0[] = {
    {opt_Waliasing, rule_same},
    {opt_Wampersand, rule_same},
    {opt_Wc_binding_type, rule_same},
    {opt_Wcharacter_truncation, rule_same},
    {opt_Wconversion, rule_same},
    {opt_Wexternal_argument_mismatch, rule_same},
    {opt_Winteger_division, rule_same},
    {opt_Wintrinsic_shadow, rule_same},
    {opt_Wintrinsics_std, rule_same},
    {opt_Wline_truncation, rule_same},
    {opt_Wmaybe_uninitialized, rule_same},
    {opt_Wreal_q_constant, rule_same},
    {opt_Wreturn_type, rule_same},
    {opt_Wsurprising, rule_same},
    {opt_Wtabs, rule_same},
    {opt_Wtarget_lifetime, rule_same},
    {opt_Wundefined_do_loop, rule_same},
    {opt_Wuninitialized, rule_same},
    {opt_Wunused, rule_same},
    {opt_Wunused_dummy_argument, rule_same},
    {opt_Wzerotrip, rule_same},
};
constexpr implied_option fortran_implied_1[] = {
    {opt_Wampersand, rule_same},
    {opt_Wtabs, rule_same},
};
constexpr implied_option fortran_implied_2[] = {
    {opt_Wcompare_reals, rule_same},
    {opt_Wdo_subscript, rule_same},
    {opt_Wfunction_elimination, rule_same},
};
constexpr implied_option fortran_implied_3[] = {
    {opt_Wexternal_argument_mismatch, rule_same},
};
constexpr implied_option fortran_implied_4[] = {
    {opt_Wrealloc_lhs, rule_same},
};
constexpr implied_option fortran_implied_5[] = {
    {opt_fallow_argument_mismatch, rule_same},
};
constexpr implication fortran_implications[] = {
    {opt_Wall, fortran_implied_0, std::size(fortran_implied_0)},
    {opt_Wpedantic, fortran_implied_1, std::size(fortran_implied_1)},
    {opt_Wextra, fortran_implied_2, std::size(fortran_implied_2)},
    {opt_fc_prototypes_external, fortran_implied_3, std::size(fortran_implied_3)},
    {opt_Wrealloc_lhs_all, fortran_implied_4, std::size(fortran_implied_4)},
    {opt_std_eq_legacy, fortran_implied_5, std::size(fortran_implied_5)},
};

constexpr implied_option lto_implied_0[] = {
    {opt_Warray_bounds_eq_, rule_bool},       {opt_Winfinite_recursion, rule_same},
    {opt_Wmaybe_uninitialized, rule_same},    {opt_Wnonnull, rule_same},
    {opt_Wstringop_overflow_eq_, rule_twice}, {opt_Wstringop_overread, rule_same},
    {opt_Wstringop_truncation, rule_same},    {opt_Wuninitialized, rule_same},
    {opt_Wuse_after_free_eq_, rule_twice},
};
constexpr implied_option lto_implied_1[] = {
    {opt_Wformat_overflow_eq_, rule_format1},
    {opt_Wformat_truncation_eq_, rule_format1},
    {opt_Wnonnull, rule_format1},
};
constexpr implication lto_implications[] = {
    {opt_Wall, lto_implied_0, std::size(lto_implied_0)},
    {opt_Wformat_eq_, lto_implied_1, std::size(lto_implied_1)},
};

constexpr implied_option rust_implied_0[] = {
    {opt_Wunused_const_variable_eq_, rule_bool},
};
constexpr implication rust_implications[] = {
    {opt_Wunused_variable, rust_implied_0, std::size(rust_implied_0)},
};

constexpr implied_option algol68_implied_0[] = {
    {opt_Whidden_declarations_eq_, rule_same},
};
constexpr implied_option algol68_implied_1[] = {
    {opt_Wextensions, rule_same},
    {opt_Wvoiding, rule_same},
};
constexpr implication algol68_implications[] = {
    {opt_Wall, algol68_implied_0, std::size(algol68_implied_0)},
    {opt_Wextra, algol68_implied_1, std::size(algol68_implied_1)},
};

int64_t implied_value(implied_value_rule rule, int64_t trigger_value, const option_values* values) {
  const int64_t as_bool = trigger_value != 0;
  switch (rule) {
  case rule_same:
    return trigger_value;
  case rule_bool:
    return as_bool;
  case rule_twice:
    return 2 * as_bool;
  case rule_thrice:
    return 3 * as_bool;
  case rule_format1:
    return trigger_value ? values->warn_format >= 1 : 0;
  case rule_format2:
    return trigger_value ? values->warn_format >= 2 : 0;
  case rule_unused:
    return values->warn_unused && values->warn_extra;
  }
  KOB_UNREACHABLE();
}

// Whether the option's variable in the twin shows it was given explicitly.
bool given_explicitly(size_t index, const option_values* explicit_set) {
  const void* address = option_variable_address(index, explicit_set);
  if (!address)
    return false;
  if (option_table[index].properties & prop_wide_integer)
    return *static_cast<const int64_t*>(address) != 0;
  return *static_cast<const int*>(address) != 0;
}

template <size_t N>
bool apply_implications(const implication (&table)[N], option_values* values,
                        option_values* explicit_set, const decoded_option* decoded,
                        unsigned language_mask, int kind, location_t location,
                        const option_handler_set* handlers, diagnostics::context* context) {
  for (const implication& entry : table) {
    if (entry.trigger != decoded->option_index)
      continue;
    for (size_t i = 0; i < entry.count; i++) {
      const implied_option& implied = entry.implied[i];
      if (given_explicitly(implied.index, explicit_set))
        continue;
      apply_generated_option(values, explicit_set, implied.index, nullptr,
                             implied_value(implied.rule, decoded->value, values), language_mask,
                             kind, location, handlers, true, context);
    }
  }
  return true;
}

} // namespace

#define KOB_IMPLIED_FUNCTION(name, table)                                                          \
  bool name(option_values* values, option_values* explicit_set, const decoded_option* decoded,     \
            unsigned language_mask, int kind, location_t location,                                 \
            const option_handler_set* handlers, diagnostics::context* context, void (*)()) {       \
    return apply_implications(table, values, explicit_set, decoded, language_mask, kind, location, \
                              handlers, context);                                                  \
  }

bool common_handle_option_auto(option_values* values, option_values* explicit_set,
                               const decoded_option* decoded, unsigned language_mask, int kind,
                               location_t location, const option_handler_set* handlers,
                               diagnostics::context* context, void (*)()) {
  KOB_CHECK(decoded->canonical_count <= 2);
  return apply_implications(common_implications, values, explicit_set, decoded, language_mask, kind,
                            location, handlers, context);
}

KOB_IMPLIED_FUNCTION(c_handle_option_auto, c_implications)
KOB_IMPLIED_FUNCTION(cxx_handle_option_auto, cxx_implications)
KOB_IMPLIED_FUNCTION(d_handle_option_auto, d_implications)
KOB_IMPLIED_FUNCTION(fortran_handle_option_auto, fortran_implications)
KOB_IMPLIED_FUNCTION(lto_handle_option_auto, lto_implications)
KOB_IMPLIED_FUNCTION(rust_handle_option_auto, rust_implications)
KOB_IMPLIED_FUNCTION(algol68_handle_option_auto, algol68_implications)

#define KOB_NO_IMPLIED_OPTIONS(name)                                                               \
  bool name(option_values*, option_values*, const decoded_option*, unsigned, int, location_t,      \
            const option_handler_set*, diagnostics::context*, void (*)()) {                        \
    return true;                                                                                   \
  }

KOB_NO_IMPLIED_OPTIONS(ada_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(adascil_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(adawhy_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(cobol_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(go_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(ltodump_handle_option_auto)
KOB_NO_IMPLIED_OPTIONS(m2_handle_option_auto)
