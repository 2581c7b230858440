// The demangler's parser and entry points: reads a mangled name into a node tree held in
// arrays owned by the call, then hands the tree to the printer. Every production returns
// null on failure and every caller treats a null child as its own failure.
#include <cstdlib>
#include <cstring>

#include "libutil/demangle/tree.h"

namespace demangle {

namespace {

// Inputs within the default length limit parse in automatic storage of this size.
constexpr int max_default_length = 1024;
// Deepest nesting of productions; unreachable within the default length limit (every level
// consumes input), it keeps long inputs allowed by opt_no_recurse_limit off the stack's end.
constexpr int max_recursion = 8192;
// Productions entered in one parse. The tentative template arguments of conversion
// operators are read twice, so nested ones could make the work grow exponentially with the
// input; names from real programs enter a few productions per character.
constexpr long max_parse_steps = 1L << 16;

// Plain range tests on ASCII, so the result does not change with the process locale as the ctype
// functions' results can.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}
bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}

// Recursive-descent reader over one parse_state. The productions share more than the cursor:
// last_name carries the class name a later constructor or destructor needs, is_expression and
// is_conversion change how "cv" and "T_I...E" are read, and unresolved_name_state picks one of two
// readings of "sr". A production that changes one of these for its children has to put the old
// value back.
class parser {
public:
  // Keeps a reference, so the state must outlive the parser. Its owner may move the cursor between
  // calls, as demangle_with_callback does for the "_GLOBAL_" forms.
  explicit parser(parse_state* state) : s_(*state) {}

  demangle_node* mangled_name(bool top_level);
  demangle_node* type();
  demangle_node* encoding(bool top_level);
  demangle_node* make_name(const char* text, int length);
  demangle_node* make_comp(node_kind kind, demangle_node* l, demangle_node* r);
  bool at_end() const { return s_.cursor >= s_.end; }
  parse_state& state() { return s_; }

private:
  // Counts one level of production nesting for the life of the object.
  struct nesting {
    // Declared as a local at the top of a production, so that each way out of it, early returns
    // included, undoes the depth count.
    explicit nesting(parse_state& s) : s_(s) {
      ++s_.recursion;
      ++s_.steps;
    }
    // Only the depth goes down again. steps keeps growing through the whole parse, which is what
    // makes it a bound on total work rather than on nesting.
    ~nesting() { --s_.recursion; }
    bool too_deep() const {
      // The work allowance grows with the input: a name of 1024 characters may enter 65536 + 16 *
      // 1024 = 81920 productions before the parse gives up.
      return s_.recursion > max_recursion || s_.steps > max_parse_steps + 16 * (s_.end - s_.start);
    }
    parse_state& s_;
  };

  // Yields '\0' at the end of input, so callers can test characters without a bounds check of
  // their own. No production starts with '\0', so truncated input ends in a failed match.
  char peek() const { return s_.cursor < s_.end ? *s_.cursor : '\0'; }
  char peek_next() const { return s_.cursor + 1 < s_.end ? s_.cursor[1] : '\0'; }
  // Clamps at the end instead of running past it. Code that takes text of a given length must
  // therefore ask has_chars first, or the text would be shorter than the length it records.
  void advance(int n) { s_.cursor = (s_.end - s_.cursor >= n) ? s_.cursor + n : s_.end; }
  // Consumes the character only on a match. A failed check leaves the cursor alone, so it serves
  // for optional markers as well as for required ones.
  bool check(char c) {
    if (peek() != c)
      return false;
    advance(1);
    return true;
  }
  bool has_chars(long n) const { return s_.end - s_.cursor >= n; }

  demangle_node* new_node(node_kind kind);
  demangle_node* make_builtin(const builtin_type_info* info);
  demangle_node* make_operator(const operator_info* info);
  demangle_node* make_numbered(node_kind kind, demangle_node* child, long number);
  demangle_node* make_integer(node_kind kind, long value);
  bool add_substitution(demangle_node* node);

  long read_number();
  long compact_number();
  demangle_node* source_name();
  demangle_node* identifier(int length);
  demangle_node* name(bool substable);
  demangle_node* nested_name();
  demangle_node* prefix(bool substable);
  demangle_node* unqualified_name(demangle_node* scope, demangle_node* module);
  demangle_node* abi_tags(demangle_node* node);
  bool discriminator();
  demangle_node* ctor_dtor_name();
  demangle_node* lambda_name();
  demangle_node* parse_local_name();
  demangle_node* substitution(bool prefix);
  demangle_node** cv_qualifiers(demangle_node** chain, bool member_fn);
  demangle_node* parse_function_type();
  demangle_node* bare_function_type(bool has_return);
  demangle_node* parameter_list();
  demangle_node* parse_array_type();
  demangle_node* parse_vector_type();
  demangle_node* parse_template_param();
  demangle_node* template_args();
  demangle_node* template_args_body();
  demangle_node* template_arg();
  bool parse_template_head(demangle_node** head);
  demangle_node* template_param_decl();
  demangle_node* expression();
  demangle_node* expression_inner();
  demangle_node* expr_primary();
  demangle_node* expression_list(char close);
  demangle_node* parse_operator_name();
  demangle_node* operator_expression();
  demangle_node* unresolved_name();
  demangle_node* special_name();
  bool call_offset(char kind);
  demangle_node* java_resource_name();
  demangle_node* module_chain(demangle_node* module);
  demangle_node* parse_clone_suffix(demangle_node* encoding);

  // Borrowed, not owned. The nodes and substitutions built through it live in the arrays that
  // parse_storage attached to it.
  parse_state& s_;
};

// Hands out the next slot of a fixed array. Slots are not freed one by one and the array does not
// move during a parse, so pointers to nodes and to their child fields stay valid while the tree is
// being linked. Both children start null, because list builders treat a null right child as the
// end of the list. A full array gives null, which fails the parse.
demangle_node* parser::new_node(node_kind kind) {
  if (s_.used_nodes >= s_.node_capacity)
    return nullptr;
  demangle_node* node = &s_.nodes[s_.used_nodes++];
  node->kind = kind;
  node->printing = 0;
  node->counting = 0;
  node->u.binary.left = nullptr;
  node->u.binary.right = nullptr;
  return node;
}

// Builds a node with two children, refusing when a child the kind needs is missing.
demangle_node* parser::make_comp(node_kind kind, demangle_node* l, demangle_node* r) {
  // The three groups require both children, the left one, or the right one. This lets callers pass
  // the result of a production straight in: a failed child turns into a failed parent without a
  // test at the call. A new kind has to be put in the group that matches the children it may lack.
  switch (kind) {
  case qualified_name:
  case local_name:
  case typed_name:
  case template_instance:
  case construction_vtable:
  case vendor_type_qualifier:
  case pointer_to_member:
  case vector_type:
  case unary_expression:
  case binary_expression:
  case binary_operands:
  case ternary_expression:
  case ternary_first:
  case literal:
  case negative_literal:
  case vendor_expression:
  case compound_name:
  case unnamed_enum:
  case abi_tagged_name:
  case clone_suffix:
  case module_entity:
  case constraints:
    if (l == nullptr || r == nullptr)
      return nullptr;
    break;
  case vtable:
  case vtt:
  case typeinfo:
  case typeinfo_name:
  case typeinfo_fn:
  case thunk:
  case virtual_thunk:
  case covariant_thunk:
  case java_class:
  case guard_variable:
  case tls_init:
  case tls_wrapper:
  case reference_temporary:
  case hidden_alias:
  case pointer:
  case reference:
  case rvalue_reference:
  case complex:
  case imaginary:
  case vendor_type:
  case template_parameter_object:
  case cast:
  case conversion:
  case nullary_expression:
  case ternary_rest:
  case java_resource:
  case decltype_type:
  case global_constructors:
  case global_destructors:
  case transaction_clone:
  case non_transaction_clone:
  case pack_expansion:
  case friend_name:
  case structured_binding:
  case module_initializer:
  case template_head:
  case template_non_type_parm:
  case template_template_parm:
  case template_pack_parm:
    if (l == nullptr)
      return nullptr;
    break;
  case array_type:
  case initializer_list:
  case module_name:
  case module_partition:
    // The left child is optional here: an array without a bound, a braced list without a type, a
    // module name without a parent.
    if (r == nullptr)
      return nullptr;
    break;
  // The remaining kinds accept null children because null has a meaning for them, such as an empty
  // argument_list or a function_type without a return type. Callers that need a child of such a
  // kind must test it themselves.
  default:
    break;
  }
  demangle_node* node = new_node(kind);
  if (node != nullptr) {
    node->u.binary.left = l;
    node->u.binary.right = r;
  }
  return node;
}

demangle_node* parser::make_name(const char* text, int length) {
  demangle_node* node = new_node(name_text);
  if (!fill_name_node(node, text, length))
    return nullptr;
  return node;
}

demangle_node* parser::make_builtin(const builtin_type_info* info) {
  demangle_node* node = new_node(builtin_type);
  if (node != nullptr)
    node->u.builtin = info;
  return node;
}

demangle_node* parser::make_operator(const operator_info* info) {
  demangle_node* node = new_node(operator_name);
  if (node != nullptr)
    node->u.op = info;
  return node;
}

// Does not test the child, since an unnamed type has none. Callers with a required child check it
// before the call.
demangle_node* parser::make_numbered(node_kind kind, demangle_node* child, long number) {
  demangle_node* node = new_node(kind);
  if (node != nullptr) {
    node->u.numbered.child = child;
    node->u.numbered.number = number;
  }
  return node;
}

demangle_node* parser::make_integer(node_kind kind, long value) {
  demangle_node* node = new_node(kind);
  if (node != nullptr)
    node->u.number = value;
  return node;
}

// The position in subs is the number by which later "S<id>_" sequences refer to the node, so
// candidates must be added exactly once and in the order the mangling counts them: inner
// components before the types built from them. Adding one too many or too few shifts all later
// references. Null is refused, so a caller can pass a fresh result without testing it first.
bool parser::add_substitution(demangle_node* node) {
  if (node == nullptr || s_.used_subs >= s_.sub_capacity)
    return false;
  s_.subs[s_.used_subs++] = node;
  return true;
}

// An optional "n" and decimal digits; -1 when the value would pass 2^31 - 1 (the digit
// that would take it there is left unread).
long parser::read_number() {
  // With no digits at all the result is 0, so callers that need a number must rule out 0
  // themselves, as source_name does. A negative number such as "n1" yields -1 as well, the same
  // value as the overflow result.
  bool negative = check('n');
  long value = 0;
  while (is_digit(peek())) {
    int digit = peek() - '0';
    // Tests before multiplying, so the value cannot overflow. With value 214748364 the digit 7
    // passes, since (2147483647 - 7) / 10 is 214748364, while the digit 8 gives 214748363 and is
    // refused.
    if (value > (2147483647L - digit) / 10)
      return -1;
    value = value * 10 + digit;
    advance(1);
  }
  return negative ? -value : value;
}

// "_" is 0, a number followed by "_" is number + 1; -1 on failure.
long parser::compact_number() {
  if (check('_'))
    return 0;
  // Rejected up front because "n0_" would otherwise read as zero and pass the test for negative
  // values below.
  if (peek() == 'n')
    return -1;
  long value = read_number();
  if (value < 0 || !check('_'))
    return -1;
  // The shift by one keeps "_" and "0_" apart: "_" is 0, "0_" is 1 and "5_" is 6.
  return value + 1;
}

// Length-prefixed text: "3foo" yields foo. A length of zero or one that is too large yields null.
demangle_node* parser::source_name() {
  long length = read_number();
  demangle_node* node = nullptr;
  if (length > 0)
    node = identifier(static_cast<int>(length));
  // Remembered for a constructor or destructor that may follow, whose mangling does not repeat the
  // class name. It is stored on failure too, as null, so no stale name survives. Productions that
  // read names which are not the enclosing class save and restore it.
  s_.last_name = node;
  return node;
}

demangle_node* parser::identifier(int length) {
  // Must come before advance, which would silently stop at the end and leave a name that claims
  // more characters than the input holds.
  if (!has_chars(length))
    return nullptr;
  const char* text = s_.cursor;
  advance(length);
  if ((s_.options & opt_java) && peek() == '$')
    advance(1);
  // The length test keeps text[8] and text[9] inside the identifier. For "12_GLOBAL__N_1" the
  // length is 12, text[8] is '_' and text[9] is 'N', so the 21 characters of the fixed text take
  // the place of the name.
  if (length >= 10 && std::memcmp(text, "_GLOBAL_", 8) == 0 &&
      (text[8] == '.' || text[8] == '_' || text[8] == '$') && text[9] == 'N') {
    static const char anonymous[] = "(anonymous namespace)";
    return make_name(anonymous, sizeof(anonymous) - 1);
  }
  return make_name(text, length);
}

// Reads a possibly scoped, possibly templated name. substable says whether the finished name
// becomes a substitution candidate: type() asks for it, while the name of the function or object
// being encoded is not one. Partial names inside it, such as a template before its arguments, are
// recorded either way.
demangle_node* parser::name(bool substable) {
  nesting guard(s_);
  if (guard.too_deep())
    return nullptr;
  char c = peek();
  demangle_node* node = nullptr;
  bool from_substitution = false;
  switch (c) {
  case 'N':
  case 'Z':
  case 'U':
    node = c == 'N'   ? nested_name()
           : c == 'Z' ? parse_local_name()
                      : unqualified_name(nullptr, nullptr);
    // nested_name and parse_local_name record their inner parts themselves, so just the complete
    // name is left to record here, and these cases return without the template step below.
    if (node != nullptr && substable && !add_substitution(node))
      return nullptr;
    return node;
  case 'S': {
    demangle_node* scope = nullptr;
    // "St" is a std scope to be completed by a name. If another 'S' follows, it has to be a module
    // reference placed between the scope and the name; any other substitution after "St" is an
    // error.
    if (peek_next() == 't') {
      advance(2);
      static const char std_text[] = "std";
      scope = make_name(std_text, 3);
      if (scope == nullptr)
        return nullptr;
      if (peek() != 'S') {
        node = unqualified_name(scope, nullptr);
        break;
      }
    }
    demangle_node* sub = substitution(false);
    if (sub == nullptr)
      return nullptr;
    if (sub->kind == module_name || sub->kind == module_partition) {
      node = unqualified_name(scope, sub);
    } else if (scope != nullptr) {
      return nullptr;
    } else {
      node = sub;
      // The node already has a number. Recording it a second time would shift the numbers of all
      // later candidates.
      from_substitution = true;
    }
    break;
  }
  default:
    node = unqualified_name(nullptr, nullptr);
    break;
  }
  if (node == nullptr)
    return nullptr;
  // The template and its instance are two candidates. In "_Z1fSt6vectorIiE" std::vector is
  // recorded first as S_ and std::vector<int> next as S0_. Clearing from_substitution afterwards
  // matters because the instance is new even when the template came from a substitution.
  if (peek() == 'I') {
    if (!from_substitution && !add_substitution(node))
      return nullptr;
    node = make_comp(template_instance, node, template_args());
    from_substitution = false;
  }
  if (substable && !from_substitution && !add_substitution(node))
    return nullptr;
  return node;
}

demangle_node* parser::nested_name() {
  if (!check('N'))
    return nullptr;
  demangle_node* outer = nullptr;
  // slot is the place where the finished name will be hung. It starts at outer and moves to the
  // innermost wrapper, so the qualifiers read before the name end up around it.
  demangle_node** slot = &outer;
  if (peek() == 'H') {
    advance(1);
    outer = make_comp(explicit_object_member, nullptr, nullptr);
    if (outer == nullptr)
      return nullptr;
    slot = &outer->u.binary.left;
  } else {
    demangle_node* ref = nullptr;
    demangle_node* chain = nullptr;
    // Qualifiers come first in the input but enclose the whole name in the tree, hence the chain
    // whose innermost left child stays open until the name is known.
    demangle_node** inner = cv_qualifiers(&chain, true);
    if (inner == nullptr)
      return nullptr;
    if (peek() == 'R' || peek() == 'O') {
      ref = make_comp(peek() == 'R' ? reference_this : rvalue_reference_this, nullptr, nullptr);
      advance(1);
      if (ref == nullptr)
        return nullptr;
    }
    // The ref-qualifier goes outside the other qualifiers. For "NKR1A1fE" the result is
    // reference_this over const_this over A::f, with slot at the left child of const_this; without
    // the "K", slot is the left child of reference_this.
    if (ref != nullptr) {
      ref->u.binary.left = chain;
      outer = ref;
      slot = chain != nullptr ? inner : &ref->u.binary.left;
    } else {
      outer = chain;
      slot = chain != nullptr ? inner : &outer;
    }
  }
  // prefix stops in front of the 'E' without consuming it, so the check here is what closes the
  // nested name.
  demangle_node* body = prefix(true);
  if (body == nullptr || !check('E'))
    return nullptr;
  *slot = body;
  return outer;
}

// Builds the components of a nested name from left to right, with ret holding everything read so
// far. Each round extends ret or fails. It returns at 'E', leaving that for the caller, and gives
// null there if nothing came before it. Running out of input is a failure.
demangle_node* parser::prefix(bool substable) {
  nesting guard(s_);
  if (guard.too_deep())
    return nullptr;
  demangle_node* ret = nullptr;
  for (;;) {
    char c = peek();
    if (c == '\0')
      return nullptr;
    if (c == 'E')
      return ret;
    bool bare_sub = false;
    // The marker adds no node of its own, but it has to follow a component.
    if (c == 'M') {
      advance(1);
      if (ret == nullptr)
        return nullptr;
      continue;
    }
    // A decltype, a template parameter or a plain substitution stands for a whole scope, so it can
    // only open the prefix. Having something in ret already is an error.
    if (c == 'D' && (peek_next() == 'T' || peek_next() == 't')) {
      if (ret != nullptr)
        return nullptr;
      ret = type();
    } else if (c == 'T') {
      if (ret != nullptr)
        return nullptr;
      ret = parse_template_param();
    } else if (c == 'I') {
      if (ret == nullptr)
        return nullptr;
      ret = make_comp(template_instance, ret, template_args());
    } else if (c == 'S') {
      // Passing true makes the standard abbreviations spell out their full name when a constructor
      // or destructor comes next.
      demangle_node* sub = substitution(true);
      if (sub == nullptr)
        return nullptr;
      if (sub->kind == module_name || sub->kind == module_partition) {
        ret = unqualified_name(ret, sub);
      } else {
        if (ret != nullptr)
          return nullptr;
        ret = sub;
        bare_sub = true;
      }
    } else {
      ret = unqualified_name(ret, nullptr);
    }
    if (ret == nullptr)
      return nullptr;
    // Each partial prefix is a candidate, but the complete name is left to name(), which knows
    // whether it counts. In "N1a1b1cE" a and a::b are recorded here and a::b::c is not. A plain
    // substitution has its number already, and unresolved_name turns recording off through
    // substable.
    if (peek() != 'E' && substable && !bare_sub && !add_substitution(ret))
      return nullptr;
  }
}

// Each step wraps the chain so far as the left child of the next module_name or module_partition
// and records it, so longer module names can refer back to shorter ones. With no 'W' present the
// argument comes back unchanged, null included.
demangle_node* parser::module_chain(demangle_node* module) {
  while (peek() == 'W') {
    advance(1);
    node_kind kind = module_name;
    if (check('P'))
      kind = module_partition;
    module = make_comp(kind, module, source_name());
    if (!add_substitution(module))
      return nullptr;
  }
  return module;
}

// Reads one name component and wraps it from the inside out: module, ABI tags, friend mark, then
// the scope it belongs to. The markers for module and friend come before the name in the input, so
// they are remembered until the name exists.
demangle_node* parser::unqualified_name(demangle_node* scope, demangle_node* module) {
  nesting guard(s_);
  if (guard.too_deep())
    return nullptr;
  if (peek() == 'W') {
    module = module_chain(module);
    if (module == nullptr)
      return nullptr;
  }
  bool friend_of = check('F');
  char c = peek();
  demangle_node* ret = nullptr;
  if (is_digit(c)) {
    ret = source_name();
  } else if (is_lower(c)) {
    int was_expression = s_.is_expression;
    // "on" introduces an operator used as a name inside an expression. With is_expression off, a
    // following "cv" is read as a conversion operator and not as a cast. The old value returns
    // right after the operator.
    if (c == 'o' && peek_next() == 'n') {
      advance(2);
      s_.is_expression = 0;
    }
    ret = parse_operator_name();
    s_.is_expression = was_expression;
    // The name that follows a literal operator is its suffix. It is stored as the operand of the
    // operator node.
    if (ret != nullptr && ret->kind == operator_name && std::strcmp(ret->u.op->code, "li") == 0)
      ret = make_comp(unary_expression, ret, source_name());
  } else if (c == 'D' && peek_next() == 'C') {
    // Has to be tested before the destructor case below, which would otherwise take the 'D'. At
    // least one name is needed, and the names are linked through their right children up to the
    // 'E'.
    advance(2);
    demangle_node* head = nullptr;
    demangle_node** tail = &head;
    do {
      demangle_node* element = make_comp(structured_binding, source_name(), nullptr);
      if (element == nullptr)
        return nullptr;
      *tail = element;
      tail = &element->u.binary.right;
    } while (!check('E'));
    ret = head;
  } else if (c == 'C' || c == 'D') {
    ret = ctor_dtor_name();
  } else if (c == 'L') {
    advance(1);
    ret = source_name();
    // The discriminator of an internal name is read and dropped; only a malformed one matters.
    if (ret != nullptr && !discriminator())
      return nullptr;
  } else if (c == 'U') {
    char next = peek_next();
    if (next == 'e') {
      advance(2);
      // Read into a local first: C++ leaves the order in which function arguments are evaluated
      // unspecified, and both calls move the cursor.
      demangle_node* underlying = type();
      ret = make_comp(unnamed_enum, underlying, source_name());
      if (!add_substitution(ret))
        return nullptr;
    } else if (next == 'l') {
      ret = lambda_name();
    } else if (next == 't') {
      advance(2);
      long number = compact_number();
      if (number < 0)
        return nullptr;
      ret = make_numbered(unnamed_type, nullptr, number);
      if (!add_substitution(ret))
        return nullptr;
    } else {
      return nullptr;
    }
  } else {
    return nullptr;
  }
  if (ret == nullptr)
    return nullptr;
  if (module != nullptr)
    ret = make_comp(module_entity, ret, module);
  if (peek() == 'B')
    ret = abi_tags(ret);
  if (friend_of)
    ret = make_comp(friend_name, ret, nullptr);
  if (scope != nullptr)
    ret = make_comp(qualified_name, scope, ret);
  return ret;
}

// Tags are read with source_name, which overwrites last_name. Restoring it keeps a constructor
// after a tagged class named after the class: in "N1AB3tagC1E" it is A and not tag.
demangle_node* parser::abi_tags(demangle_node* node) {
  demangle_node* hold = s_.last_name;
  while (node != nullptr && check('B'))
    node = make_comp(abi_tagged_name, node, source_name());
  s_.last_name = hold;
  return node;
}

// Optional: "_" digits, or "__" digits with a closing "_" when they are 10 or more.
bool parser::discriminator() {
  if (!check('_'))
    return true;
  // "_5" and "__5" are both complete, while "__12" needs a closing "_", without which the digits
  // could run into what follows. The value has no use beyond this test.
  bool two = check('_');
  long number = read_number();
  if (number < 0)
    return false;
  if (two && number >= 10 && !check('_'))
    return false;
  return true;
}

// Fails when no class name has been read yet, as there would be nothing to call the constructor or
// destructor.
demangle_node* parser::ctor_dtor_name() {
  if (s_.last_name == nullptr)
    return nullptr;
  if (check('C')) {
    bool inheriting = check('I');
    char v = peek();
    if (v < '1' || v > '5')
      return nullptr;
    advance(1);
    demangle_node* node = new_node(constructor);
    // The node takes last_name before the inherited base type is read below, because reading that
    // type can replace last_name. The base type itself is parsed to move past it and then
    // discarded.
    if (!fill_constructor_node(node, v - '0', s_.last_name))
      return nullptr;
    if (inheriting && type() == nullptr)
      return nullptr;
    return node;
  }
  if (check('D')) {
    int variant;
    // Destructor digits start at 0 but variants start at 1, leaving 0 free to mean "not a
    // destructor" in ctor_dtor_kind. "D0" gives 1, "D1" gives 2 and "D2" gives 3, while "D4" and
    // "D5" keep their digit.
    switch (peek()) {
    case '0':
      variant = 1;
      break;
    case '1':
      variant = 2;
      break;
    case '2':
      variant = 3;
      break;
    case '4':
      variant = 4;
      break;
    case '5':
      variant = 5;
      break;
    default:
      return nullptr;
    }
    advance(1);
    demangle_node* node = new_node(destructor);
    if (!fill_destructor_node(node, variant, s_.last_name))
      return nullptr;
    return node;
  }
  return nullptr;
}

// Expects the caller to have seen "Ul". The parameters come before the 'E' and the number after
// it, so "UlvE_" is number 0 and "UlvE0_" is number 1.
demangle_node* parser::lambda_name() {
  advance(2); // "Ul"
  demangle_node* head = nullptr;
  if (!parse_template_head(&head))
    return nullptr;
  demangle_node* params = parameter_list();
  if (params == nullptr || !check('E'))
    return nullptr;
  long number = compact_number();
  if (number < 0)
    return nullptr;
  demangle_node* child = params;
  // The right child of a template_head is left null by parse_template_head, which makes room for
  // the parameters. The lambda node thus needs a single child whether or not there is a head.
  if (head != nullptr) {
    head->u.binary.right = params;
    child = head;
  }
  return make_numbered(lambda, child, number);
}

// Shape: 'Z', the enclosing function, 'E', then the local entity. The function is parsed as a
// nested encoding, so its parameter list stops at that 'E'.
demangle_node* parser::parse_local_name() {
  if (!check('Z'))
    return nullptr;
  demangle_node* function = encoding(false);
  if (function == nullptr || !check('E'))
    return nullptr;
  demangle_node* entity;
  if (check('s')) {
    static const char text[] = "string literal";
    entity = make_name(text, sizeof(text) - 1);
    if (entity == nullptr || !discriminator())
      return nullptr;
  } else {
    // -1 means that the entity is not inside a default argument. "d_" gives 0 and "d0_" gives 1,
    // so zero has to stay a usable number.
    long number = -1;
    if (check('d')) {
      number = compact_number();
      if (number < 0)
        return nullptr;
    }
    entity = name(false);
    if (entity == nullptr)
      return nullptr;
    // Lambdas and unnamed types carry their own number, so no discriminator is looked for after
    // them.
    if (entity->kind != lambda && entity->kind != unnamed_type && !discriminator())
      return nullptr;
    if (number >= 0) {
      entity = make_numbered(default_argument, entity, number);
      if (entity == nullptr)
        return nullptr;
    }
  }
  // The enclosing function prints without its return type.
  if (function->kind == typed_name && right(function) != nullptr &&
      right(function)->kind == function_type)
    right(function)->u.binary.left = nullptr;
  return make_comp(local_name, function, entity);
}

demangle_node* parser::substitution(bool prefix) {
  if (!check('S'))
    return nullptr;
  char c = peek();
  if (c == '_' || is_digit(c) || is_upper(c)) {
    unsigned long id = 0;
    if (c != '_') {
      // Base 36, digits before upper-case letters, shifted by one so that "S_" can be the first
      // entry. "S0_" is index 1, "SA_" is 11 and "S10_" is 1 * 36 + 0 + 1 = 37.
      do {
        unsigned long digit = is_digit(c) ? c - '0' : c - 'A' + 10;
        // Refuses a digit that would overflow id, since a wrapped value could land on an existing
        // entry.
        if (id > (~0UL - digit) / 36)
          return nullptr;
        unsigned long next = id * 36 + digit;
        if (next < id)
          return nullptr;
        id = next;
        advance(1);
        c = peek();
      } while (is_digit(c) || is_upper(c));
      ++id;
    }
    if (!check('_'))
      return nullptr;
    // Only entries recorded so far may be used, so a type cannot refer to itself or to something
    // that comes later.
    if (id >= static_cast<unsigned long>(s_.used_subs))
      return nullptr;
    return s_.subs[id];
  }
  const standard_sub_info* row = nullptr;
  for (int i = 0; i < standard_sub_count; ++i)
    if (standard_subs[i].code == c)
      row = &standard_subs[i];
  if (row == nullptr)
    return nullptr;
  advance(1);
  bool verbose = (s_.options & opt_verbose) != 0;
  // A constructor or destructor after the abbreviation belongs to the full template name, so the
  // long text is used even when the caller did not ask for verbose output.
  if (!verbose && prefix && (peek() == 'C' || peek() == 'D'))
    verbose = true;
  demangle_node* node = new_node(standard_substitution);
  if (node == nullptr)
    return nullptr;
  node->u.name.text = verbose ? row->full : row->simple;
  node->u.name.length = verbose ? row->full_length : row->simple_length;
  // The abbreviation never went through source_name, so the name for a following constructor or
  // destructor has to be set by hand from the table row.
  if (row->ctor_name != nullptr) {
    demangle_node* ctor = new_node(standard_substitution);
    if (ctor == nullptr)
      return nullptr;
    ctor->u.name.text = row->ctor_name;
    ctor->u.name.length = row->ctor_name_length;
    s_.last_name = ctor;
  }
  // Standard abbreviations are not candidates, but one with ABI tags is a new entity and gets a
  // number.
  if (peek() == 'B') {
    node = abi_tags(node);
    if (!add_substitution(node))
      return nullptr;
  }
  return node;
}

// Reads a chain of qualifiers into *chain, outermost first; returns the slot of the
// innermost one's L (chain itself when there are none), or null on failure.
demangle_node** parser::cv_qualifiers(demangle_node** chain, bool member_fn) {
  // Each qualifier is written to the open slot, and its own left child becomes the next slot, so
  // the first qualifier read ends up outermost. member_fn selects the kinds that describe the
  // object of a member function instead of a type.
  demangle_node** slot = chain;
  for (;;) {
    char c = peek();
    char n = peek_next();
    node_kind kind;
    demangle_node* r = nullptr;
    if (c == 'r') {
      kind = member_fn ? restrict_this : restrict_type;
      advance(1);
    } else if (c == 'V') {
      kind = member_fn ? volatile_this : volatile_type;
      advance(1);
    } else if (c == 'K') {
      kind = member_fn ? const_this : const_type;
      advance(1);
    } else if (c == 'D' && n == 'x') {
      kind = transaction_safe;
      advance(2);
    } else if (c == 'D' && (n == 'O' || n == 'o')) {
      kind = noexcept_spec;
      advance(2);
      // The capital form carries an expression closed by 'E'; the lower-case form stands alone.
      // The expression goes in the right child, leaving the left one for the chain.
      if (n == 'O') {
        r = expression();
        if (r == nullptr || !check('E'))
          return nullptr;
      }
    } else if (c == 'D' && n == 'w') {
      kind = throw_spec;
      advance(2);
      demangle_node** tail = &r;
      while (!check('E')) {
        demangle_node* element = make_comp(argument_list, type(), nullptr);
        if (element == nullptr || left(element) == nullptr)
          return nullptr;
        *tail = element;
        tail = &element->u.binary.right;
      }
    } else {
      return slot;
    }
    demangle_node* node = make_comp(kind, nullptr, r);
    if (node == nullptr)
      return nullptr;
    *slot = node;
    slot = &node->u.binary.left;
  }
}

// Records each compound type it builds as a substitution candidate once its parts are recorded:
// "PPc" makes char* S_ and char** S0_. Builtin types and the two auto forms return early because
// they have no number, and name(true) does its own recording. Any new case must choose between the
// early return and the common end.
demangle_node* parser::type() {
  nesting guard(s_);
  if (guard.too_deep())
    return nullptr;
  char c = peek();
  char n = peek_next();
  if (c == 'r' || c == 'V' || c == 'K' ||
      (c == 'D' && (n == 'x' || n == 'O' || n == 'o' || n == 'w'))) {
    demangle_node* chain = nullptr;
    demangle_node** inner = cv_qualifiers(&chain, false);
    if (inner == nullptr || chain == nullptr)
      return nullptr;
    demangle_node* target;
    if (peek() == 'F') {
      // Qualifiers directly before a function type qualify the function itself.
      for (demangle_node* q = chain; q != nullptr; q = left(q)) {
        if (q->kind == restrict_type)
          q->kind = restrict_this;
        else if (q->kind == volatile_type)
          q->kind = volatile_this;
        else if (q->kind == const_type)
          q->kind = const_this;
      }
      // Called directly and not through type(), so the unqualified function type does not become a
      // candidate by itself.
      target = parse_function_type();
    } else {
      target = type();
    }
    if (target == nullptr)
      return nullptr;
    *inner = target;
    if (target->kind == reference_this || target->kind == rvalue_reference_this) {
      // The ref-qualifier of a function type goes outside the whole chain.
      *inner = left(target);
      // For "KFvvRE" the target arrives as reference_this over the function. The two lines move
      // the function under const_this and const_this under reference_this, the same nesting
      // nested_name builds. A printer then sees one layout for both.
      target->u.binary.left = chain;
      chain = target;
    }
    // All qualifiers together with their target count as one candidate: "VKi" adds a single entry,
    // not one for each qualifier.
    if (!add_substitution(chain))
      return nullptr;
    return chain;
  }
  demangle_node* ret = nullptr;
  switch (c) {
  case 'A':
    ret = parse_array_type();
    break;
  case 'C':
  case 'G':
  case 'O':
  case 'P':
  case 'R': {
    advance(1);
    node_kind kind = c == 'C'   ? complex
                     : c == 'G' ? imaginary
                     : c == 'O' ? rvalue_reference
                     : c == 'P' ? pointer
                                : reference;
    ret = make_comp(kind, type(), nullptr);
    break;
  }
  case 'M': {
    advance(1);
    demangle_node* cls = type();
    // The member type is read only after the class was read, so a failure does not go on from a
    // cursor in the middle of a bad type.
    ret = make_comp(pointer_to_member, cls, cls != nullptr ? type() : nullptr);
    break;
  }
  case 'F':
    ret = parse_function_type();
    break;
  case 'T': {
    ret = parse_template_param();
    // The parameter is a candidate by itself, before any arguments. When arguments follow, the
    // instance is added as a second one at the end of the function.
    if (ret == nullptr || !add_substitution(ret))
      return nullptr;
    if (peek() != 'I')
      return ret;
    if (s_.is_conversion) {
      // Inside a conversion operator's type, arguments that are not followed by another
      // argument list belong to the operator, not to the parameter.
      const char* cursor = s_.cursor;
      // Together with the cursor, these counts undo the tentative read: nodes and candidates past
      // them are abandoned and their slots reused. The step count is left as it is, so repeated
      // attempts still use up the work allowance.
      int used_nodes = s_.used_nodes;
      int used_subs = s_.used_subs;
      demangle_node* args = template_args();
      if (peek() != 'I') {
        s_.cursor = cursor;
        s_.used_nodes = used_nodes;
        s_.used_subs = used_subs;
        return ret;
      }
      ret = make_comp(template_instance, ret, args);
    } else {
      ret = make_comp(template_instance, ret, template_args());
    }
    break;
  }
  case 'U':
    // A digit after 'U' means a vendor qualifier with a name, optional template arguments and then
    // the type it applies to. Otherwise the letter starts an unnamed type, which unqualified_name
    // reads.
    if (is_digit(n)) {
      advance(1);
      demangle_node* qualifier = source_name();
      if (qualifier != nullptr && peek() == 'I')
        qualifier = make_comp(template_instance, qualifier, template_args());
      if (qualifier == nullptr)
        return nullptr;
      ret = make_comp(vendor_type_qualifier, type(), qualifier);
    } else {
      ret = unqualified_name(nullptr, nullptr);
    }
    break;
  case 'u':
    advance(1);
    ret = make_comp(vendor_type, source_name(), nullptr);
    break;
  case 'D':
    switch (n) {
    case 'T':
    case 't': {
      advance(2);
      demangle_node* expr = expression();
      if (expr == nullptr || !check('E'))
        return nullptr;
      ret = make_comp(decltype_type, expr, nullptr);
      break;
    }
    case 'p':
      advance(2);
      ret = make_comp(pack_expansion, type(), nullptr);
      break;
    case 'a': {
      advance(2);
      static const char text[] = "auto";
      return make_name(text, 4);
    }
    case 'c': {
      advance(2);
      static const char text[] = "decltype(auto)";
      return make_name(text, sizeof(text) - 1);
    }
    case 'f':
      advance(2);
      return make_builtin(&builtin_types[builtin_decimal32]);
    case 'd':
      advance(2);
      return make_builtin(&builtin_types[builtin_decimal64]);
    case 'e':
      advance(2);
      return make_builtin(&builtin_types[builtin_decimal128]);
    case 'h':
      advance(2);
      return make_builtin(&builtin_types[builtin_half]);
    case 'u':
      advance(2);
      return make_builtin(&builtin_types[builtin_char8]);
    case 's':
      advance(2);
      return make_builtin(&builtin_types[builtin_char16]);
    case 'i':
      advance(2);
      return make_builtin(&builtin_types[builtin_char32]);
    case 'n':
      advance(2);
      return make_builtin(&builtin_types[builtin_nullptr]);
    case 'F': {
      advance(2);
      long bits = read_number();
      // The letter after the width decides the type. "DF16b" is the only width accepted with 'b',
      // "DF32x" keeps its 'x' as suffix, and "DF16_" has none.
      if (check('b')) {
        if (bits != 16)
          return nullptr;
        return make_builtin(&builtin_types[builtin_bfloat16]);
      }
      char suffix;
      if (check('x'))
        suffix = 'x';
      else if (check('_'))
        suffix = '\0';
      else
        return nullptr;
      // The node stores the width in 16 bits, so larger values are refused before the cast. The
      // lower bound also catches the -1 that read_number gives on overflow.
      if (bits < 0 || bits > 32767)
        return nullptr;
      demangle_node* node = new_node(extended_float_type);
      if (node == nullptr)
        return nullptr;
      node->u.extended_float.type = &builtin_types[builtin_float_n];
      node->u.extended_float.bits = static_cast<int16_t>(bits);
      node->u.extended_float.suffix = suffix;
      return node;
    }
    case 'v':
      ret = parse_vector_type();
      break;
    default:
      return nullptr;
    }
    break;
  default:
    if (is_lower(c) && has_builtin_row(c)) {
      advance(1);
      // The first rows of the table are indexed by letter, so 'i' is row 8. has_builtin_row
      // filters the letters that name no type; those go on to name() instead.
      return make_builtin(&builtin_types[c - 'a']);
    }
    return name(true);
  }
  // Shared end of the compound cases. A null from any of them fails here too, because
  // add_substitution refuses null.
  if (!add_substitution(ret))
    return nullptr;
  return ret;
}

demangle_node* parser::parse_array_type() {
  if (!check('A'))
    return nullptr;
  demangle_node* dimension = nullptr;
  if (peek() != '_') {
    if (is_digit(peek())) {
      // The digits are kept as text, so a bound of any size is reproduced as written and needs no
      // overflow check. "A_" has no bound at all, which make_comp accepts for array_type.
      const char* digits = s_.cursor;
      while (is_digit(peek()))
        advance(1);
      dimension = make_name(digits, static_cast<int>(s_.cursor - digits));
    } else {
      dimension = expression();
    }
    if (dimension == nullptr)
      return nullptr;
  }
  if (!check('_'))
    return nullptr;
  return make_comp(array_type, dimension, type());
}

demangle_node* parser::parse_vector_type() {
  // The dimension is a number, as in "Dv4_f", or an expression introduced by an extra "_". Both
  // are closed by "_" before the element type.
  advance(2); // "Dv"
  demangle_node* dimension;
  if (check('_'))
    dimension = expression();
  else
    dimension = make_integer(number, read_number());
  if (dimension == nullptr || !check('_'))
    return nullptr;
  return make_comp(vector_type, dimension, type());
}

demangle_node* parser::parse_function_type() {
  if (!check('F'))
    return nullptr;
  // The marker for C language linkage is accepted and leaves no trace in the tree.
  check('Y');
  if (!(s_.options & opt_no_recurse_limit) && s_.function_nesting >= 2049)
    return nullptr;
  ++s_.function_nesting;
  // The counter goes down before the result is tested, so a failed parse leaves it balanced as
  // well.
  demangle_node* ret = bare_function_type(true);
  --s_.function_nesting;
  if (ret == nullptr)
    return nullptr;
  // Reached because parameter_list stops at 'R' or 'O' when 'E' comes next. The qualifier wraps
  // the function node, and type() moves it outward if there are other qualifiers.
  if (peek() == 'R' || peek() == 'O') {
    node_kind kind = peek() == 'R' ? reference_this : rvalue_reference_this;
    advance(1);
    ret = make_comp(kind, ret, nullptr);
  }
  if (ret == nullptr || !check('E'))
    return nullptr;
  return ret;
}

demangle_node* parser::bare_function_type(bool has_return) {
  // An explicit marker that a return type is present, overriding what the caller worked out from
  // the name.
  if (check('J'))
    has_return = true;
  demangle_node* return_type = nullptr;
  if (has_return) {
    return_type = type();
    if (return_type == nullptr)
      return nullptr;
  }
  demangle_node* params = parameter_list();
  if (params == nullptr)
    return nullptr;
  return make_comp(function_type, return_type, params);
}

// Links argument_list nodes through their right children. It stops without consuming the
// terminator: end of input, 'E', a clone suffix or a constraint. An empty sequence is an error,
// since a function without parameters is mangled with 'v'.
demangle_node* parser::parameter_list() {
  demangle_node* head = nullptr;
  demangle_node** tail = &head;
  for (;;) {
    char c = peek();
    if (c == '\0' || c == 'E' || c == '.' || c == 'Q')
      break;
    // 'R' and 'O' also start reference types. Only directly before the closing 'E' are they the
    // ref-qualifier of the function, because a reference needs a type after it.
    if ((c == 'R' || c == 'O') && peek_next() == 'E')
      break;
    demangle_node* element = make_comp(argument_list, type(), nullptr);
    // make_comp allows an argument_list with a null left child, as that is the empty list, so a
    // failed type has to be caught here.
    if (element == nullptr || left(element) == nullptr)
      return nullptr;
    *tail = element;
    tail = &element->u.binary.right;
  }
  if (head == nullptr)
    return nullptr;
  // "(void)" is an empty list.
  if (right(head) == nullptr && left(head)->kind == builtin_type &&
      left(head)->u.builtin == &builtin_types['v' - 'a'])
    head->u.binary.left = nullptr;
  return head;
}

demangle_node* parser::parse_template_param() {
  if (!check('T'))
    return nullptr;
  // "T_" is index 0 and "T0_" is index 1. The index is stored as it is and not resolved to an
  // argument here.
  long index = compact_number();
  if (index < 0)
    return nullptr;
  return make_integer(template_param, index);
}

demangle_node* parser::template_args() {
  // Names inside the arguments overwrite last_name. Putting it back makes the constructor in
  // "N1AI1BEC1E" belong to A and not to B.
  demangle_node* hold = s_.last_name;
  if (peek() != 'I' && peek() != 'J')
    return nullptr;
  advance(1);
  if (check('E')) {
    s_.last_name = hold;
    // An empty list is a node with no children, so that callers can tell it from the null of a
    // failure.
    return make_comp(template_argument_list, nullptr, nullptr);
  }
  demangle_node* head = nullptr;
  demangle_node** tail = &head;
  while (peek() != 'E' && peek() != 'Q') {
    demangle_node* element = make_comp(template_argument_list, template_arg(), nullptr);
    if (element == nullptr || left(element) == nullptr)
      return nullptr;
    *tail = element;
    tail = &element->u.binary.right;
  }
  // A constraint closes the list and wraps it. With no argument before the 'Q' head is null,
  // make_comp refuses, and the list fails.
  if (check('Q'))
    head = make_comp(constraints, head, expression());
  if (head == nullptr || !check('E'))
    return nullptr;
  s_.last_name = hold;
  return head;
}

// Template arguments up to "E" without a leading "I" ("sP", vendor expressions).
demangle_node* parser::template_args_body() {
  demangle_node* head = nullptr;
  demangle_node** tail = &head;
  while (!check('E')) {
    demangle_node* element = make_comp(template_argument_list, template_arg(), nullptr);
    if (element == nullptr || left(element) == nullptr)
      return nullptr;
    *tail = element;
    tail = &element->u.binary.right;
  }
  if (head == nullptr)
    head = make_comp(template_argument_list, nullptr, nullptr);
  return head;
}

// Chooses by the first letter: 'X' wraps an expression up to its own 'E', 'L' is a literal or an
// external name, 'I' or 'J' is a nested argument pack, and the rest is read as a type.
demangle_node* parser::template_arg() {
  nesting guard(s_);
  if (guard.too_deep())
    return nullptr;
  switch (peek()) {
  case 'X': {
    advance(1);
    int was_expression = s_.is_expression;
    s_.is_expression = 1;
    demangle_node* expr = expression();
    s_.is_expression = was_expression;
    if (expr == nullptr || !check('E'))
      return nullptr;
    return expr;
  }
  case 'L':
    return expr_primary();
  case 'I':
  case 'J':
    return template_args();
  default:
    return type();
  }
}

// A run of template parameter declarations; false on an error inside one.
bool parser::parse_template_head(demangle_node** head) {
  demangle_node* first = nullptr;
  demangle_node** tail = &first;
  // The second letter separates declarations such as "Ty" from uses such as "T_" or "T0_". A use
  // ends the run without an error, and *head stays null if there was no declaration.
  while (peek() == 'T' &&
         (peek_next() == 'y' || peek_next() == 'n' || peek_next() == 't' || peek_next() == 'p')) {
    demangle_node* decl = template_param_decl();
    if (decl == nullptr)
      return false;
    *tail = decl;
    // The right child of a declaration is the link to the next one. template_param_decl therefore
    // has to leave it null and keep its operand on the left.
    tail = &decl->u.binary.right;
  }
  *head = nullptr;
  if (first != nullptr) {
    *head = make_comp(template_head, first, nullptr);
    if (*head == nullptr)
      return false;
  }
  return true;
}

demangle_node* parser::template_param_decl() {
  nesting guard(s_);
  if (guard.too_deep())
    return nullptr;
  char kind = peek_next();
  advance(2);
  switch (kind) {
  case 'y':
    return make_comp(template_type_parm, nullptr, nullptr);
  case 'n':
    return make_comp(template_non_type_parm, type(), nullptr);
  case 't': {
    demangle_node* head = nullptr;
    if (!parse_template_head(&head) || !check('E'))
      return nullptr;
    return make_comp(template_template_parm, head, nullptr);
  }
  case 'p':
    if (peek() != 'T')
      return nullptr;
    return make_comp(template_pack_parm, template_param_decl(), nullptr);
  default:
    return nullptr;
  }
}

// Turns is_expression on for everything below it, which makes parse_operator_name read "cv" as a
// cast. The previous value comes back afterwards because expressions also occur inside types and
// names.
demangle_node* parser::expression() {
  nesting guard(s_);
  if (guard.too_deep())
    return nullptr;
  int was_expression = s_.is_expression;
  s_.is_expression = 1;
  demangle_node* ret = expression_inner();
  s_.is_expression = was_expression;
  return ret;
}

// The forms with a syntax of their own are tried first. What remains goes to operator_expression,
// which looks the two letters up in the operator table.
demangle_node* parser::expression_inner() {
  char c = peek();
  char n = peek_next();
  if (c == 'L')
    return expr_primary();
  if (c == 'T')
    return parse_template_param();
  if (c == 's' && n == 'r')
    return unresolved_name();
  if (c == 's' && n == 'p') {
    advance(2);
    return make_comp(pack_expansion, expression(), nullptr);
  }
  if (c == 'f' && n == 'p') {
    advance(2);
    // Index 0 is reserved for "fpT", so the numbered parameters start at 1: "fp_" is 1 and "fp0_"
    // is 2.
    if (check('T'))
      return make_integer(function_param, 0);
    long index = compact_number();
    if (index < 0)
      return nullptr;
    return make_integer(function_param, index + 1);
  }
  if (c == 'i' && n == 'l') {
    advance(2);
    return make_comp(initializer_list, nullptr, expression_list('E'));
  }
  if (c == 't' && n == 'l') {
    advance(2);
    demangle_node* t = type();
    if (t == nullptr || !has_chars(2))
      return nullptr;
    return make_comp(initializer_list, t, expression_list('E'));
  }
  if (is_digit(c) || (c == 'o' && n == 'n')) {
    demangle_node* node = unqualified_name(nullptr, nullptr);
    if (node != nullptr && peek() == 'I')
      node = make_comp(template_instance, node, template_args());
    return node;
  }
  if (c == 'u') {
    advance(1);
    demangle_node* vendor = source_name();
    if (vendor == nullptr)
      return nullptr;
    return make_comp(vendor_expression, vendor, template_args_body());
  }
  return operator_expression();
}

demangle_node* parser::unresolved_name() {
  advance(2); // "sr"
  demangle_node* scope;
  char c = peek();
  // The first attempt reads every "sr" of the name as a prefix, not only the first one
  // ("decltype(std::begin(std::declval<T&>()))" has two); the retry reads them all as types.
  if (s_.unresolved_name_state != 0 &&
      (is_digit(c) || c == 'C' || c == 'L' || c == 'U' || is_lower(c))) {
    s_.unresolved_name_state = -1;
    // Recording is off for this prefix, so its components do not take up substitution numbers.
    scope = prefix(false);
    check('E');
  } else {
    scope = type();
  }
  if (scope == nullptr)
    return nullptr;
  demangle_node* node = unqualified_name(scope, nullptr);
  if (node != nullptr && peek() == 'I')
    node = make_comp(template_instance, node, template_args());
  return node;
}

// Three forms: an external name, "LDnE" for the null pointer, and a type followed by the text of
// its value. "Li5E" becomes a literal with the text 5, and "Lin5E" a negative_literal with the
// same text, the sign being carried by the kind.
demangle_node* parser::expr_primary() {
  if (!check('L'))
    return nullptr;
  if (peek() == 'Z' || (peek() == '_' && peek_next() == 'Z')) {
    demangle_node* ret = mangled_name(false);
    if (ret == nullptr || !check('E'))
      return nullptr;
    return ret;
  }
  demangle_node* t = type();
  if (t == nullptr)
    return nullptr;
  if (t->kind == builtin_type && t->u.builtin == &builtin_types[builtin_nullptr] && check('E'))
    return t;
  node_kind kind = check('n') ? negative_literal : literal;
  const char* value = s_.cursor;
  while (peek() != 'E') {
    // Without this test an unterminated literal would loop forever, because advance stays at the
    // end and peek keeps returning '\0'.
    if (at_end())
      return nullptr;
    advance(1);
  }
  int length = static_cast<int>(s_.cursor - value);
  advance(1);
  return make_comp(kind, t, make_name(value, length));
}

// close is 'E', or '_' for the placement arguments of a new expression. An empty list gives a node
// with no children, so that null still means failure.
demangle_node* parser::expression_list(char close) {
  if (check(close))
    return make_comp(argument_list, nullptr, nullptr);
  demangle_node* head = nullptr;
  demangle_node** tail = &head;
  do {
    demangle_node* element = make_comp(argument_list, expression(), nullptr);
    if (element == nullptr || left(element) == nullptr)
      return nullptr;
    *tail = element;
    tail = &element->u.binary.right;
  } while (!check(close));
  return head;
}

// Always takes two characters, even when the lookup then fails. The result is an operator_name, an
// extended_operator, or a node of kind conversion or cast that holds the target type.
demangle_node* parser::parse_operator_name() {
  if (!has_chars(2))
    return nullptr;
  char c1 = peek();
  char c2 = peek_next();
  advance(2);
  if (c1 == 'v' && is_digit(c2)) {
    // The digit after 'v' is the operand count and the vendor's name follows: "v13foo" is foo with
    // one operand.
    demangle_node* node = new_node(extended_operator);
    if (!fill_extended_operator_node(node, c2 - '0', source_name()))
      return nullptr;
    return node;
  }
  if (c1 == 'c' && c2 == 'v') {
    int was_conversion = s_.is_conversion;
    // The same two letters name a conversion function outside an expression and a cast inside one.
    // While the target type is read, is_conversion tells type() that trailing template arguments
    // may belong to the operator.
    int conversion_now = !s_.is_expression;
    s_.is_conversion = conversion_now;
    demangle_node* t = type();
    s_.is_conversion = was_conversion;
    return make_comp(conversion_now ? conversion : cast, t, nullptr);
  }
  // Binary search on both letters of the code, so the operators table must be sorted by the first
  // character and then the second. A row out of order would not be found reliably.
  int low = 0;
  int high = operator_count;
  while (low < high) {
    int middle = low + (high - low) / 2;
    const operator_info* op = &operators[middle];
    if (c1 == op->code[0] && c2 == op->code[1])
      return make_operator(op);
    if (c1 < op->code[0] || (c1 == op->code[0] && c2 < op->code[1]))
      high = middle;
    else
      low = middle + 1;
  }
  return nullptr;
}

// Tests the kind first because u is a union and u.op is meaningful only in an operator_name node.
static bool code_is(const demangle_node* op, const char* code) {
  return op->kind == operator_name && std::strcmp(op->u.op->code, code) == 0;
}

// Reads the operator first and then as many operands as its table row says. What an operand looks
// like depends on the code: some operators take a type, a name or another operator in place of an
// expression.
demangle_node* parser::operator_expression() {
  demangle_node* op = parse_operator_name();
  if (op == nullptr)
    return nullptr;
  if (code_is(op, "st"))
    return make_comp(unary_expression, op, type());
  int args;
  if (op->kind == operator_name) {
    args = op->u.op->args;
  } else if (op->kind == extended_operator) {
    args = op->u.extended_operator.args;
    if (args == 2 || args == 3)
      return nullptr;
  } else if (op->kind == cast) {
    // A cast of several values puts them between "_" and 'E'; a single operand follows without any
    // marker.
    demangle_node* operand = check('_') ? expression_list('E') : expression();
    return make_comp(unary_expression, op, operand);
  } else {
    return nullptr;
  }
  switch (args) {
  case 0:
    return make_comp(nullary_expression, op, nullptr);
  case 1: {
    if (code_is(op, "sP"))
      return make_comp(unary_expression, op, template_args_body());
    if (code_is(op, "pp") || code_is(op, "mm")) {
      // A "_" marks the prefix form. The postfix form is stored as a pair whose two sides are the
      // same node, so the result is not strictly a tree: a walk that visits both children meets
      // the operand twice.
      if (check('_'))
        return make_comp(unary_expression, op, expression());
      demangle_node* operand = expression();
      return make_comp(unary_expression, op, make_comp(binary_operands, operand, operand));
    }
    return make_comp(unary_expression, op, expression());
  }
  case 2: {
    demangle_node* first;
    if (code_is(op, "cc") || code_is(op, "dc") || code_is(op, "rc") || code_is(op, "sc"))
      first = type();
    else if (code_is(op, "fl") || code_is(op, "fr"))
      first = parse_operator_name();
    else if (code_is(op, "di"))
      first = unqualified_name(nullptr, nullptr);
    else
      first = expression();
    if (first == nullptr)
      return nullptr;
    demangle_node* second;
    // The first operand is the callee, already read as an expression, and the list holds the
    // arguments up to 'E', possibly none.
    if (code_is(op, "cl")) {
      second = expression_list('E');
    } else if (code_is(op, "dt") || code_is(op, "pt")) {
      // A member named by its mangled name ("L_Z...E") is an expression primary as well;
      // an unqualified name can never start that way, so nothing else changes.
      bool external = peek() == 'L' && (peek_next() == 'Z' || peek_next() == '_');
      if ((peek() == 'g' && peek_next() == 's') || (peek() == 's' && peek_next() == 'r') ||
          external) {
        second = expression();
      } else {
        // After a member access the right side is normally a plain name, which expression() would
        // try to read as something else for operator names. Template arguments are picked up here
        // because unqualified_name leaves them unread.
        second = unqualified_name(nullptr, nullptr);
        if (second != nullptr && peek() == 'I')
          second = make_comp(template_instance, second, template_args());
      }
    } else {
      second = expression();
    }
    return make_comp(binary_expression, op, make_comp(binary_operands, first, second));
  }
  case 3: {
    demangle_node* first;
    demangle_node* second;
    demangle_node* third = nullptr;
    if (code_is(op, "qu") || code_is(op, "dX")) {
      first = expression();
      second = first != nullptr ? expression() : nullptr;
      third = second != nullptr ? expression() : nullptr;
      if (third == nullptr)
        return nullptr;
    } else if (code_is(op, "fL") || code_is(op, "fR")) {
      first = parse_operator_name();
      second = first != nullptr ? expression() : nullptr;
      third = second != nullptr ? expression() : nullptr;
      if (third == nullptr)
        return nullptr;
    } else if (code_is(op, "nw") || code_is(op, "na")) {
      // Placement arguments up to "_", then the type, then one of three endings: 'E' for no
      // initializer, "pi" with a parenthesized list, or "il" with a braced one.
      first = expression_list('_');
      second = first != nullptr ? type() : nullptr;
      if (second == nullptr)
        return nullptr;
      if (check('E')) {
        third = nullptr;
      } else if (peek() == 'p' && peek_next() == 'i') {
        advance(2);
        third = expression_list('E');
        if (third == nullptr)
          return nullptr;
      } else if (peek() == 'i' && peek_next() == 'l') {
        third = expression();
        if (third == nullptr)
          return nullptr;
      } else {
        return nullptr;
      }
    } else {
      return nullptr;
    }
    // Nodes have two children, so three operands are nested: ternary_first holds the first and
    // ternary_rest the other two. Only the third may be missing, which happens for a new
    // expression without an initializer.
    return make_comp(ternary_expression, op,
                     make_comp(ternary_first, first, make_comp(ternary_rest, second, third)));
  }
  default:
    return nullptr;
  }
}

// A null kind means that the letter is still in the input; the thunk cases that have already
// consumed it pass it in. 'h' has one number and 'v' has two, each closed by "_". The values are
// read to move past them and then dropped.
bool parser::call_offset(char kind) {
  if (kind == '\0') {
    kind = peek();
    if (kind == '\0')
      return false;
    advance(1);
  }
  if (kind == 'h') {
    read_number();
  } else if (kind == 'v') {
    read_number();
    if (!check('_'))
      return false;
    read_number();
  } else {
    return false;
  }
  return check('_');
}

demangle_node* parser::java_resource_name() {
  long count = read_number();
  // The count includes the "_" after it, so 1 would mean an empty name and is refused. In
  // "6_a$Sbc" five characters remain after the "_".
  if (count <= 1 || !check('_'))
    return nullptr;
  --count;
  if (!has_chars(count))
    return nullptr;
  const char* text = s_.cursor;
  const char* end = text + count;
  advance(static_cast<int>(count));
  demangle_node* result = nullptr;
  while (text < end) {
    demangle_node* piece;
    // "$S" stands for '/', "$_" for '.' and "$$" for '$' itself. "a$Sbc" is thus split into a, '/'
    // and bc, joined from the left by compound_name nodes. A '$' as the last character or before
    // another letter is an error.
    if (*text == '$') {
      if (text + 1 >= end)
        return nullptr;
      char c;
      switch (text[1]) {
      case 'S':
        c = '/';
        break;
      case '_':
        c = '.';
        break;
      case '$':
        c = '$';
        break;
      default:
        return nullptr;
      }
      piece = new_node(character);
      if (piece == nullptr)
        return nullptr;
      piece->u.character = static_cast<unsigned char>(c);
      text += 2;
    } else {
      const char* run = text;
      while (text < end && *text != '$')
        ++text;
      piece = make_name(run, static_cast<int>(text - run));
    }
    result = result == nullptr ? piece : make_comp(compound_name, result, piece);
    if (result == nullptr)
      return nullptr;
  }
  return make_comp(java_resource, result, nullptr);
}

// encoding calls this on 'T' or 'G'. The second letter selects the entity, and what follows is a
// type, a name or a complete encoding, depending on whether the entity belongs to a class, a
// variable or a function.
demangle_node* parser::special_name() {
  char first = peek();
  advance(1);
  char c = peek();
  if (c == '\0')
    return nullptr;
  advance(1);
  if (first == 'T') {
    switch (c) {
    case 'V':
      return make_comp(vtable, type(), nullptr);
    case 'T':
      return make_comp(vtt, type(), nullptr);
    case 'I':
      return make_comp(typeinfo, type(), nullptr);
    case 'S':
      return make_comp(typeinfo_name, type(), nullptr);
    case 'F':
      return make_comp(typeinfo_fn, type(), nullptr);
    case 'J':
      return make_comp(java_class, type(), nullptr);
    case 'h':
      if (!call_offset('h'))
        return nullptr;
      return make_comp(thunk, encoding(false), nullptr);
    case 'v':
      if (!call_offset('v'))
        return nullptr;
      return make_comp(virtual_thunk, encoding(false), nullptr);
    case 'c':
      // A covariant thunk has two offsets, one for this and one for the result, and each starts
      // with its own letter.
      if (!call_offset('\0') || !call_offset('\0'))
        return nullptr;
      return make_comp(covariant_thunk, encoding(false), nullptr);
    case 'C': {
      // The input gives the derived type, the offset and then the base, while the node holds the
      // base on the left. The locals keep the reading order independent of the argument order.
      demangle_node* derived = type();
      long offset = read_number();
      if (derived == nullptr || offset < 0 || !check('_'))
        return nullptr;
      demangle_node* base = type();
      return make_comp(construction_vtable, base, derived);
    }
    case 'H':
      return make_comp(tls_init, name(false), nullptr);
    case 'W':
      return make_comp(tls_wrapper, name(false), nullptr);
    case 'A':
      return make_comp(template_parameter_object, template_arg(), nullptr);
    default:
      return nullptr;
    }
  }
  switch (c) {
  case 'V':
    return make_comp(guard_variable, name(false), nullptr);
  case 'R': {
    demangle_node* entity = name(false);
    if (entity == nullptr)
      return nullptr;
    return make_comp(reference_temporary, entity, make_integer(number, read_number()));
  }
  case 'A':
    return make_comp(hidden_alias, encoding(false), nullptr);
  case 'T': {
    char kind = peek();
    if (kind == '\0')
      return nullptr;
    advance(1);
    return make_comp(kind == 'n' ? non_transaction_clone : transaction_clone, encoding(false),
                     nullptr);
  }
  case 'r':
    return java_resource_name();
  case 'I': {
    if (peek() != 'W')
      return nullptr;
    return make_comp(module_initializer, module_chain(nullptr), nullptr);
  }
  default:
    return nullptr;
  }
}

// Whether the function named by node has its return type mangled: template functions other
// than constructors, destructors and conversion operators.
static bool has_return_type(const demangle_node* node) {
  while (is_function_qualifier(node))
    node = left(node);
  if (node != nullptr && node->kind == local_name) {
    node = right(node);
    while (is_function_qualifier(node))
      node = left(node);
  }
  if (node == nullptr || node->kind != template_instance)
    return false;
  const demangle_node* tmpl = left(node);
  // Scopes are on the left, so following the right children leads to the last component. For
  // "N1AC1IiEE" that is a constructor, and no return type is expected despite the template
  // arguments.
  while (tmpl != nullptr && (tmpl->kind == qualified_name || tmpl->kind == local_name))
    tmpl = right(tmpl);
  return tmpl == nullptr ||
         !(tmpl->kind == constructor || tmpl->kind == destructor || tmpl->kind == conversion);
}

// Reads an entity together with its parameter types if it is a function. In "_Z1fIiEvT_" the name
// is a template instance, so 'v' is taken as the return type and "T_" as the parameter; in "_Z1fi"
// the 'i' is already the first parameter.
demangle_node* parser::encoding(bool top_level) {
  nesting guard(s_);
  if (guard.too_deep())
    return nullptr;
  char c = peek();
  if (c == 'G' || c == 'T')
    return special_name();
  demangle_node* entity = name(false);
  if (entity == nullptr)
    return nullptr;
  // Without parameters requested, just the name is wanted. The qualifiers are stripped and the
  // rest of the input stays unread, which is why demangle_with_callback requires the end of input
  // only when opt_params is set.
  if (top_level && !(s_.options & opt_params)) {
    while (is_function_qualifier(entity))
      entity = left(entity);
    if (entity != nullptr && entity->kind == local_name) {
      // The local entity has qualifiers of its own, so it is stripped separately and put back into
      // the node.
      demangle_node* r = right(entity);
      while (is_function_qualifier(r))
        r = left(r);
      if (r == nullptr)
        return nullptr;
      entity->u.binary.right = r;
    }
    return entity;
  }
  c = peek();
  // A data object ends at the input end or "E"; a clone suffix may follow one as well (a
  // parameter list cannot start with "."), as in "_ZN12_GLOBAL__N_11xE.0".
  if (c == '\0' || c == 'E' || (c == '.' && top_level))
    return entity;
  demangle_node* ft = bare_function_type(has_return_type(entity));
  if (ft == nullptr)
    return nullptr;
  if (!top_level && entity->kind == local_name)
    ft->u.binary.left = nullptr;
  if (check('Q'))
    ft = make_comp(constraints, ft, expression());
  return make_comp(typed_name, entity, ft);
}

// Takes one suffix with the numbers attached to it. For ".part.3.constprop.1" the first call stops
// after ".part.3" and the loop in mangled_name calls again for the remainder, wrapping the
// previous result.
demangle_node* parser::parse_clone_suffix(demangle_node* encoding) {
  const char* start = s_.cursor;
  advance(1); // "."
  while (is_lower(peek()) || is_digit(peek()) || peek() == '_')
    advance(1);
  while (peek() == '.' && is_digit(peek_next())) {
    advance(1);
    while (is_digit(peek()))
      advance(1);
  }
  return make_comp(clone_suffix, encoding, make_name(start, static_cast<int>(s_.cursor - start)));
}

demangle_node* parser::mangled_name(bool top_level) {
  // The leading "_" is required at top level and optional inside a literal, where both "L_Z" and
  // "LZ" occur.
  if (!check('_') && top_level)
    return nullptr;
  if (!check('Z'))
    return nullptr;
  demangle_node* ret = encoding(top_level);
  // Clone suffixes are read only when parameters are. A '.' followed by another kind of character
  // stays unread and makes the caller's end-of-input test fail.
  if (top_level && (s_.options & opt_params)) {
    while (ret != nullptr && peek() == '.' &&
           (is_lower(peek_next()) || is_digit(peek_next()) || peek_next() == '_'))
      ret = parse_clone_suffix(ret);
  }
  return ret;
}

enum input_class { input_mangled, input_global_ctor, input_global_dtor, input_type };

// Storage of one parse: automatic for inputs within the default limit, else one heap block.
struct parse_storage {
  // Matches the capacities of init_demangle_state, two nodes and one substitution for each input
  // character, at the default limit of 1024 characters.
  demangle_node inline_nodes[2 * max_default_length];
  demangle_node* inline_subs[max_default_length];
  demangle_node* heap_nodes = nullptr;
  demangle_node** heap_subs = nullptr;

  parse_storage() = default;
  // Copying would free the heap blocks twice, and a parse_state attached to one object would go on
  // pointing into its inline arrays.
  parse_storage(const parse_storage&) = delete;
  parse_storage& operator=(const parse_storage&) = delete;
  ~parse_storage() {
    std::free(heap_nodes);
    std::free(heap_subs);
  }
  // Points the state at arrays of its capacities; false when they cannot be had.
  bool attach(parse_state* state) {
    size_t nodes = static_cast<size_t>(state->node_capacity);
    size_t subs = static_cast<size_t>(state->sub_capacity);
    if (nodes <= 2 * max_default_length && subs <= max_default_length) {
      state->nodes = inline_nodes;
      state->subs = inline_subs;
      return true;
    }
    // Allocates on the first call only. The second attempt of demangle_with_callback has the same
    // capacities and reuses the blocks, and the destructor frees them after the tree has been
    // printed.
    if (heap_nodes == nullptr) {
      heap_nodes = static_cast<demangle_node*>(std::malloc((nodes + 1) * sizeof(demangle_node)));
      heap_subs = static_cast<demangle_node**>(std::malloc((subs + 1) * sizeof(demangle_node*)));
    }
    state->nodes = heap_nodes;
    state->subs = heap_subs;
    return heap_nodes != nullptr && heap_subs != nullptr;
  }
};

// Walks a parsed top-level name to its constructor or destructor.
static int ctor_dtor_kind(const char* mangled, bool want_constructor) {
  size_t length = std::strlen(mangled);
  if (length > static_cast<size_t>(1) << 29)
    return 0;
  parse_state state;
  init_demangle_state(mangled, opt_v3, length, &state);
  parse_storage storage;
  if (!storage.attach(&state))
    return 0;
  parser p(&state);
  const demangle_node* node = p.mangled_name(true);
  while (node != nullptr) {
    switch (node->kind) {
    case qualified_name:
    case local_name:
      node = right(node);
      break;
    case typed_name:
    case template_instance:
      node = left(node);
      break;
    case constructor:
      return want_constructor ? node->u.ctor_dtor.variant : 0;
    case destructor:
      return want_constructor ? 0 : node->u.ctor_dtor.variant;
    default:
      return 0;
    }
  }
  return 0;
}

} // namespace

// Leaves the arrays null, so parse_storage::attach has to run before any production. The caller
// must have limited the length, since the capacities are narrowed to int: at 2^29 characters the
// node capacity is 2^30, which still fits.
void init_demangle_state(const char* mangled, int options, size_t length, parse_state* state) {
  state->start = mangled;
  state->end = mangled + length;
  state->options = options;
  state->cursor = mangled;
  state->nodes = nullptr;
  state->used_nodes = 0;
  state->node_capacity = static_cast<int>(2 * length);
  state->subs = nullptr;
  state->used_subs = 0;
  state->sub_capacity = static_cast<int>(length);
  state->last_name = nullptr;
  state->is_expression = 0;
  state->is_conversion = 0;
  // Zero selects the reading of "sr" as a type. A caller that wants the prefix reading tried first
  // sets it to 1 after this call.
  state->unresolved_name_state = 0;
  state->function_nesting = 0;
  state->recursion = 0;
  state->steps = 0;
}

// Classifies the input, parses it and passes the tree to the printer while the storage is still
// alive. Returns 0 for null arguments, for input that is not a mangled name and for a failed
// parse; otherwise it returns the printer's result. The sink is not called before a parse has
// succeeded.
int demangle_with_callback(const char* mangled, int options, demangle_sink sink, void* opaque) {
  if (mangled == nullptr || sink == nullptr)
    return 0;
  input_class kind;
  if (mangled[0] == '_' && mangled[1] == 'Z') {
    kind = input_mangled;
  } else if (std::strncmp(mangled, "_GLOBAL_", 8) == 0 &&
             (mangled[8] == '.' || mangled[8] == '_' || mangled[8] == '$') &&
             (mangled[9] == 'I' || mangled[9] == 'D') && mangled[10] == '_') {
    kind = mangled[9] == 'I' ? input_global_ctor : input_global_dtor;
  } else if (options & opt_types) {
    kind = input_type;
  } else {
    return 0;
  }
  size_t length = std::strlen(mangled);
  if (!(options & opt_no_recurse_limit) && length > static_cast<size_t>(max_default_length))
    return 0;
  // Node indices are ints: an input that large cannot be parsed whatever the options.
  if (length > static_cast<size_t>(1) << 29)
    return 0;

  parse_storage storage;
  // At most two rounds: 1 tries the prefix reading of "sr", 0 the type reading. Each round starts
  // from a fresh state, as the substitutions of the failed attempt must not be seen by the next.
  int unresolved_state = 1;
  for (;;) {
    parse_state state;
    init_demangle_state(mangled, options, length, &state);
    state.unresolved_name_state = unresolved_state;
    if (!storage.attach(&state))
      return 0;
    parser p(&state);
    demangle_node* tree = nullptr;
    switch (kind) {
    case input_mangled:
      tree = p.mangled_name(true);
      break;
    case input_type:
      tree = p.type();
      break;
    case input_global_ctor:
    case input_global_dtor: {
      // 11 is the length of "_GLOBAL_", a separator, the letter and "_". What follows is either a
      // mangled name, whose "_Z" is skipped, or plain text used as it is.
      state.cursor = mangled + 11;
      demangle_node* inner;
      if (state.cursor[0] == '_' && state.cursor[1] == 'Z') {
        state.cursor += 2;
        inner = p.encoding(false);
      } else {
        inner = p.make_name(state.cursor, static_cast<int>(state.end - state.cursor));
      }
      tree = p.make_comp(kind == input_global_ctor ? global_constructors : global_destructors,
                         inner, nullptr);
      // Marks the input as consumed, so text left over after the inner name does not fail the end
      // test below.
      state.cursor = state.end;
      break;
    }
    }
    bool failed = tree == nullptr || ((options & opt_params) && !p.at_end());
    if (!failed)
      return print_demangle_tree(options, tree, sink, opaque);
    // Still 0 or 1 means that the prefix reading was not used, so a second attempt would fail the
    // same way. In the second round the value stays 0, which ends the loop.
    if (state.unresolved_name_state != -1)
      return 0;
    unresolved_state = 0;
  }
}

int demangle_symbol_callback(const char* mangled, int options, demangle_sink sink, void* opaque) {
  return demangle_with_callback(mangled, options, sink, opaque);
}

// Collects the printed pieces in a growing heap buffer that passes to the caller, who releases it
// with free. On failure the partial text is freed here and null is returned.
char* demangle_to_string(const char* mangled, int options, size_t* allocated_size) {
  growable_string text{nullptr, 0, 0, 0};
  int status = demangle_with_callback(mangled, options, growable_string_append, &text);
  if (status == 0) {
    std::free(text.buffer);
    if (allocated_size != nullptr)
      *allocated_size = 0;
    return nullptr;
  }
  if (allocated_size != nullptr)
    *allocated_size = text.allocation_failed ? 1 : text.allocated;
  return text.buffer;
}

char* demangle_symbol(const char* mangled, int options) {
  return demangle_to_string(mangled, options, nullptr);
}

char* demangle_java_symbol(const char* mangled) {
  // opt_java also changes the parse, not just the output: identifier() skips a '$' that follows a
  // name.
  return demangle_to_string(mangled, opt_params | opt_java | opt_ret_postfix, nullptr);
}

int demangle_java_symbol_callback(const char* mangled, demangle_sink sink, void* opaque) {
  return demangle_with_callback(mangled, opt_params | opt_java | opt_ret_postfix, sink, opaque);
}

// Returns the variant digit of the constructor, 1 to 5, and 0 for a null argument or any other
// name, so the result can be used as a truth value.
int mangled_constructor_kind(const char* mangled) {
  return mangled == nullptr ? 0 : ctor_dtor_kind(mangled, true);
}

int mangled_destructor_kind(const char* mangled) {
  // The numbers are those assigned in ctor_dtor_name, one higher than the mangled digit for the
  // first three: a name ending in "D1Ev" gives 2.
  return mangled == nullptr ? 0 : ctor_dtor_kind(mangled, false);
}

} // namespace demangle
