// What the demangler's parser and printer share: the node record and its kinds, the three
// constant tables (builtin types, operators, standard substitutions), the parse state and
// the operations that fill single nodes. Not part of the public surface (see demangle.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "libutil/demangle/demangle.h"

namespace demangle {

enum node_kind : int32_t {
  name_text,
  qualified_name,
  local_name,
  typed_name,
  template_instance,
  template_param,
  function_param,
  constructor,
  destructor,
  vtable,
  vtt,
  construction_vtable,
  typeinfo,
  typeinfo_name,
  typeinfo_fn,
  thunk,
  virtual_thunk,
  covariant_thunk,
  java_class,
  guard_variable,
  tls_init,
  tls_wrapper,
  reference_temporary,
  hidden_alias,
  standard_substitution,
  restrict_type,
  volatile_type,
  const_type,
  restrict_this,
  volatile_this,
  const_this,
  reference_this,
  rvalue_reference_this,
  explicit_object_member,
  vendor_type_qualifier,
  pointer,
  reference,
  rvalue_reference,
  complex,
  imaginary,
  builtin_type,
  vendor_type,
  function_type,
  array_type,
  pointer_to_member,
  vector_type,
  argument_list,
  template_argument_list,
  template_parameter_object,
  initializer_list,
  operator_name,
  extended_operator,
  cast,
  conversion,
  nullary_expression,
  unary_expression,
  binary_expression,
  binary_operands,
  ternary_expression,
  ternary_first,
  ternary_rest,
  literal,
  negative_literal,
  vendor_expression,
  java_resource,
  compound_name,
  character,
  number,
  decltype_type,
  global_constructors,
  global_destructors,
  lambda,
  default_argument,
  unnamed_type,
  unnamed_enum,
  transaction_clone,
  non_transaction_clone,
  pack_expansion,
  abi_tagged_name,
  transaction_safe,
  clone_suffix,
  friend_name,
  noexcept_spec,
  throw_spec,
  structured_binding,
  module_name,
  module_partition,
  module_entity,
  module_initializer,
  template_head,
  template_type_parm,
  template_non_type_parm,
  template_template_parm,
  template_pack_parm,
  constraints,
  extended_float_type,
};

// How a builtin type's literals print.
enum print_class : int32_t {
  print_default,
  print_int,
  print_unsigned,
  print_long,
  print_unsigned_long,
  print_long_long,
  print_unsigned_long_long,
  print_bool,
  print_float,
  print_void,
};

struct builtin_type_info {
  const char* name;
  int32_t length;
  const char* java_name;
  int32_t java_length;
  print_class print;
};

struct operator_info {
  const char* code;
  const char* name;
  int32_t length;
  int32_t args;
};

struct standard_sub_info {
  char code;
  const char* simple;
  int32_t simple_length;
  const char* full;
  int32_t full_length;
  const char* ctor_name; // null when no constructor or destructor takes a name from it
  int32_t ctor_name_length;
};

struct demangle_node {
  node_kind kind;
  int32_t printing;
  int32_t counting;
  union {
    struct {
      demangle_node* left;
      demangle_node* right;
    } binary;
    struct {
      const char* text;
      int32_t length;
    } name;
    const builtin_type_info* builtin;
    const operator_info* op;
    struct {
      int32_t args;
      demangle_node* name;
    } extended_operator;
    struct {
      int32_t variant;
      demangle_node* name;
    } ctor_dtor;
    long number;
    int32_t character;
    struct {
      demangle_node* child;
      long number;
    } numbered;
    struct {
      const builtin_type_info* type;
      int16_t bits;
      char suffix;
    } extended_float;
  } u;
};

// Links of the kinds whose payload is two children.
inline demangle_node* left(const demangle_node* node) {
  return node->u.binary.left;
}
inline demangle_node* right(const demangle_node* node) {
  return node->u.binary.right;
}

// The tables. Builtins are indexed by code letter ('a'..'z'); the two-letter "D" codes and
// "_Float" / bfloat16 follow.
extern const builtin_type_info builtin_types[];
enum : int {
  builtin_decimal32 = 26,
  builtin_decimal64,
  builtin_decimal128,
  builtin_half,
  builtin_char8,
  builtin_char16,
  builtin_char32,
  builtin_nullptr,
  builtin_float_n,
  builtin_bfloat16,
  builtin_count,
};
extern const operator_info operators[];
extern const int operator_count;
extern const standard_sub_info standard_subs[];
extern const int standard_sub_count;

// Whether the lower-case code letter has a builtin row ("k", "p", "q", "r", "u" have none).
bool has_builtin_row(char code);

int fill_name_node(demangle_node* node, const char* text, int length);
int fill_extended_operator_node(demangle_node* node, int args, demangle_node* name);
int fill_constructor_node(demangle_node* node, int variant, demangle_node* name);
int fill_destructor_node(demangle_node* node, int variant, demangle_node* name);

// Kinds that qualify a function type or member function (peeled off names, skipped by the
// prefix walk of the printer).
bool is_function_qualifier(const demangle_node* node);

// One parse: the input, the node arena and the substitution table (owned by the caller).
struct parse_state {
  const char* start;
  const char* end;
  int options;
  const char* cursor;
  demangle_node* nodes;
  int used_nodes;
  int node_capacity;
  demangle_node** subs;
  int used_subs;
  int sub_capacity;
  demangle_node* last_name;
  int is_expression;
  int is_conversion;
  int unresolved_name_state;
  int function_nesting;
  int recursion; // nesting of productions; a guard against running out of stack
  long steps;    // productions entered; a guard against exponential work
};

void init_demangle_state(const char* mangled, int options, size_t length, parse_state* state);

// The printer (printer.cc).
int print_demangle_tree(int options, demangle_node* tree, demangle_sink sink, void* opaque);
char* print_demangle_tree_to_string(int options, demangle_node* tree, size_t estimate,
                                    size_t* allocated_size);

struct growable_string {
  char* buffer;
  size_t used;
  size_t allocated;
  int allocation_failed;
};
void growable_string_append(const char* text, size_t length, void* opaque);

} // namespace demangle
