// The demangler's constant tables and the operations that fill single nodes.
#include "libutil/demangle/tree.h"

namespace demangle {

// Expands to two initializers, a pointer and its length without the terminating null, so one use
// fills two neighbouring fields: TEXT("bool") gives the pointer and 5 - 1 = 4. The argument must
// be a string literal. With a pointer, sizeof would measure the pointer itself and the length
// would be wrong.
#define TEXT(s) s, static_cast<int32_t>(sizeof(s) - 1)

// Lower-case codes index the first 26 rows; rows of codes without a builtin are unused.
const builtin_type_info builtin_types[] = {
    /* a */ {TEXT("signed char"), TEXT("signed char"), print_default},
    /* b */ {TEXT("bool"), TEXT("boolean"), print_bool},
    /* c */ {TEXT("char"), TEXT("byte"), print_default},
    /* d */ {TEXT("double"), TEXT("double"), print_float},
    /* e */ {TEXT("long double"), TEXT("long double"), print_float},
    /* f */ {TEXT("float"), TEXT("float"), print_float},
    /* g */ {TEXT("__float128"), TEXT("__float128"), print_float},
    /* h */ {TEXT("unsigned char"), TEXT("unsigned char"), print_default},
    /* i */ {TEXT("int"), TEXT("int"), print_int},
    /* j */ {TEXT("unsigned int"), TEXT("unsigned"), print_unsigned},
    /* k */ {nullptr, 0, nullptr, 0, print_default},
    /* l */ {TEXT("long"), TEXT("long"), print_long},
    /* m */ {TEXT("unsigned long"), TEXT("unsigned long"), print_unsigned_long},
    /* n */ {TEXT("__int128"), TEXT("__int128"), print_default},
    /* o */ {TEXT("unsigned __int128"), TEXT("unsigned __int128"), print_default},
    /* p */ {nullptr, 0, nullptr, 0, print_default},
    /* q */ {nullptr, 0, nullptr, 0, print_default},
    /* r */ {nullptr, 0, nullptr, 0, print_default},
    /* s */ {TEXT("short"), TEXT("short"), print_default},
    /* t */ {TEXT("unsigned short"), TEXT("unsigned short"), print_default},
    /* u */ {nullptr, 0, nullptr, 0, print_default},
    /* v */ {TEXT("void"), TEXT("void"), print_void},
    /* w */ {TEXT("wchar_t"), TEXT("char"), print_default},
    /* x */ {TEXT("long long"), TEXT("long"), print_long_long},
    /* y */ {TEXT("unsigned long long"), TEXT("unsigned long long"), print_unsigned_long_long},
    /* z */ {TEXT("..."), TEXT("..."), print_default},
    /* Df */ {TEXT("decimal32"), TEXT("decimal32"), print_default},
    /* Dd */ {TEXT("decimal64"), TEXT("decimal64"), print_default},
    /* De */ {TEXT("decimal128"), TEXT("decimal128"), print_default},
    /* Dh */ {TEXT("half"), TEXT("half"), print_float},
    /* Du */ {TEXT("char8_t"), TEXT("char8_t"), print_default},
    /* Ds */ {TEXT("char16_t"), TEXT("char16_t"), print_default},
    /* Di */ {TEXT("char32_t"), TEXT("char32_t"), print_default},
    /* Dn */ {TEXT("decltype(nullptr)"), TEXT("decltype(nullptr)"), print_default},
    /* DF */ {TEXT("_Float"), TEXT("_Float"), print_float},
    /* DF16b */ {TEXT("std::bfloat16_t"), TEXT("std::bfloat16_t"), print_float},
};

// The two range tests run first, so the subtraction can't index outside the table. 'c' gives row
// 2, which has a name, so the result is true; 'k' gives row 10, whose name is null, so it is
// false. This depends on the single-letter rows staying in alphabetical order with a placeholder
// for each gap. The two-letter D rows start at index 26 and can't be reached from here.
bool has_builtin_row(char code) {
  return code >= 'a' && code <= 'z' && builtin_types[code - 'a'].name != nullptr;
}

// Sorted by code in byte order: the parser looks codes up by binary search.
const operator_info operators[] = {
    {"aN", TEXT("&="), 2},
    {"aS", TEXT("="), 2},
    {"aa", TEXT("&&"), 2},
    {"ad", TEXT("&"), 1},
    {"an", TEXT("&"), 2},
    {"at", TEXT("alignof "), 1},
    {"aw", TEXT("co_await "), 1},
    {"az", TEXT("alignof "), 1},
    {"cc", TEXT("const_cast"), 2},
    {"cl", TEXT("()"), 2},
    {"cm", TEXT(","), 2},
    {"co", TEXT("~"), 1},
    {"dV", TEXT("/="), 2},
    {"dX", TEXT("[...]="), 3},
    {"da", TEXT("delete[] "), 1},
    {"dc", TEXT("dynamic_cast"), 2},
    {"de", TEXT("*"), 1},
    {"di", TEXT("="), 2},
    {"dl", TEXT("delete "), 1},
    {"ds", TEXT(".*"), 2},
    {"dt", TEXT("."), 2},
    {"dv", TEXT("/"), 2},
    {"dx", TEXT("]="), 2},
    {"eO", TEXT("^="), 2},
    {"eo", TEXT("^"), 2},
    {"eq", TEXT("=="), 2},
    {"fL", TEXT("..."), 3},
    {"fR", TEXT("..."), 3},
    {"fl", TEXT("..."), 2},
    {"fr", TEXT("..."), 2},
    {"ge", TEXT(">="), 2},
    {"gs", TEXT("::"), 1},
    {"gt", TEXT(">"), 2},
    {"ix", TEXT("[]"), 2},
    {"lS", TEXT("<<="), 2},
    {"le", TEXT("<="), 2},
    {"li", TEXT("operator\"\" "), 1},
    {"ls", TEXT("<<"), 2},
    {"lt", TEXT("<"), 2},
    {"mI", TEXT("-="), 2},
    {"mL", TEXT("*="), 2},
    {"mi", TEXT("-"), 2},
    {"ml", TEXT("*"), 2},
    {"mm", TEXT("--"), 1},
    {"na", TEXT("new[]"), 3},
    {"ne", TEXT("!="), 2},
    {"ng", TEXT("-"), 1},
    {"nt", TEXT("!"), 1},
    {"nw", TEXT("new"), 3},
    {"nx", TEXT("noexcept"), 1},
    {"oR", TEXT("|="), 2},
    {"oo", TEXT("||"), 2},
    {"or", TEXT("|"), 2},
    {"pL", TEXT("+="), 2},
    {"pl", TEXT("+"), 2},
    {"pm", TEXT("->*"), 2},
    {"pp", TEXT("++"), 1},
    {"ps", TEXT("+"), 1},
    {"pt", TEXT("->"), 2},
    {"qu", TEXT("?"), 3},
    {"rM", TEXT("%="), 2},
    {"rS", TEXT(">>="), 2},
    {"rc", TEXT("reinterpret_cast"), 2},
    {"rm", TEXT("%"), 2},
    {"rs", TEXT(">>"), 2},
    {"sP", TEXT("sizeof..."), 1},
    {"sZ", TEXT("sizeof..."), 1},
    {"sc", TEXT("static_cast"), 2},
    {"ss", TEXT("<=>"), 2},
    {"st", TEXT("sizeof "), 1},
    {"sz", TEXT("sizeof "), 1},
    {"tr", TEXT("throw"), 0},
    {"tw", TEXT("throw "), 1},
};
// Taken from the array, so adding or removing a row keeps the search bound right. A new row must
// still go in its byte-order place, where capitals come before lower case: "aN" precedes "aa"
// because 'N' is 78 and 'a' is 97.
const int operator_count = sizeof(operators) / sizeof(operators[0]);

// Each row holds a code letter, a short spelling, a fully expanded spelling and the bare name of
// the class template. For 's' the last is "basic_string", not "string", because std::string is
// only a typedef of that template. 't' stands for a namespace and has no such name, so it spells
// out nullptr and 0 for the two fields TEXT would fill. Rows are not in code order, so a lookup
// can't use binary search.
const standard_sub_info standard_subs[] = {
    {'t', TEXT("std"), TEXT("std"), nullptr, 0},
    {'a', TEXT("std::allocator"), TEXT("std::allocator"), TEXT("allocator")},
    {'b', TEXT("std::basic_string"), TEXT("std::basic_string"), TEXT("basic_string")},
    {'s', TEXT("std::string"),
     TEXT("std::basic_string<char, std::char_traits<char>, std::allocator<char> >"),
     TEXT("basic_string")},
    {'i', TEXT("std::istream"), TEXT("std::basic_istream<char, std::char_traits<char> >"),
     TEXT("basic_istream")},
    {'o', TEXT("std::ostream"), TEXT("std::basic_ostream<char, std::char_traits<char> >"),
     TEXT("basic_ostream")},
    {'d', TEXT("std::iostream"), TEXT("std::basic_iostream<char, std::char_traits<char> >"),
     TEXT("basic_iostream")},
};
const int standard_sub_count = sizeof(standard_subs) / sizeof(standard_subs[0]);

#undef TEXT

// Resets the two counters that the fill functions don't otherwise touch, so a node whose storage
// held old values doesn't start with stale counts.
static void clear_counts(demangle_node* node) {
  node->printing = 0;
  node->counting = 0;
}

// Stores the pointer without copying the characters, so the text must outlive the node. The length
// is kept beside it, so the name may be a slice of a longer string with no null at its end.
// Returns 1 on success and 0 on rejected input.
int fill_name_node(demangle_node* node, const char* text, int length) {
  // Checked before any write, so a rejected call leaves the node as it was. An empty name counts
  // as a failure.
  if (node == nullptr || text == nullptr || length <= 0)
    return 0;
  clear_counts(node);
  // The kind must match the part of u written below, since it records which part holds this node's
  // data.
  node->kind = name_text;
  node->u.name.text = text;
  node->u.name.length = length;
  return 1;
}

int fill_extended_operator_node(demangle_node* node, int args, demangle_node* name) {
  // Zero arguments are accepted and only negative counts are refused. The name node is required.
  if (node == nullptr || name == nullptr || args < 0)
    return 0;
  clear_counts(node);
  node->kind = extended_operator;
  node->u.extended_operator.args = args;
  node->u.extended_operator.name = name;
  return 1;
}

// Links to the name node by pointer, so that node must stay alive as long as this one.
int fill_constructor_node(demangle_node* node, int variant, demangle_node* name) {
  // Variants 1 to 5 pass; 0 and 6 both return 0 with the node unchanged.
  if (node == nullptr || name == nullptr || variant < 1 || variant > 5)
    return 0;
  clear_counts(node);
  node->kind = constructor;
  node->u.ctor_dtor.variant = variant;
  node->u.ctor_dtor.name = name;
  return 1;
}

// Uses the same ctor_dtor fields and the same 1 to 5 range as fill_constructor_node, so the kind
// is all that tells the two nodes apart.
int fill_destructor_node(demangle_node* node, int variant, demangle_node* name) {
  if (node == nullptr || name == nullptr || variant < 1 || variant > 5)
    return 0;
  clear_counts(node);
  node->kind = destructor;
  node->u.ctor_dtor.variant = variant;
  node->u.ctor_dtor.name = name;
  return 1;
}

// Tells qualifiers that belong to a function as a whole from other nodes. It looks only at the
// node's own kind, not at its children, and a null node gives false.
bool is_function_qualifier(const demangle_node* node) {
  if (node == nullptr)
    return false;
  switch (node->kind) {
  case restrict_this:
  case volatile_this:
  case const_this:
  case reference_this:
  case rvalue_reference_this:
  case explicit_object_member:
  case transaction_safe:
  case noexcept_spec:
  case throw_spec:
    return true;
  // A kind not listed above counts as no qualifier, so a new function qualifier has to be added to
  // the cases or it will silently give false.
  default:
    return false;
  }
}

} // namespace demangle
