// The demangler's printer: streams a node tree as C++ text to a sink through a fixed
// 256-byte buffer. Declarator parts (pointers, references, function and array suffixes,
// qualifiers) wait on a modifier stack until the name they surround has been printed,
// template parameters resolve against a stack of the templates being printed, and argument
// packs expand element by element.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libutil/demangle/tree.h"

namespace demangle {

namespace {

// Bounds the recursion of count, print and find_pack, which all use the call stack. Too deep a
// tree fails in print, while count and find_pack just stop descending.
constexpr int max_print_depth = 1024;
// The last byte is kept for the terminating NUL, so the sink gets at most 255 characters per call.
constexpr int buffer_size = 256;
// Substitutions let a small tree share subtrees, so its text can grow exponentially with
// the input. This budget of node prints (and pack searches), plus 16 per node the counting
// pre-pass visits, ends such a print with failure instead of running for ever; names from
// real programs stay far below it.
constexpr long max_print_steps = 1L << 16;

// One entry of the stack of templates whose arguments are in force, innermost first. Entries live
// in the frames of the functions that push them, except the copies that save_scope takes from the
// pool.
struct print_template {
  print_template* next;
  const demangle_node* template_node;
};

// A declarator part waiting for its place in the text. Whoever prints it sets printed, which tells
// the function that pushed it not to print it again. The templates field keeps the template stack
// from the moment of the push, because the part may be printed much later, under a different
// stack.
struct print_modifier {
  print_modifier* next;
  demangle_node* mod;
  int printed;
  print_template* templates;
};

// Links the nodes now being printed, from the current one up to the root. print_reference walks
// the chain to learn whether it is nested inside an earlier print of the same node.
struct component_entry {
  const demangle_node* node;
  component_entry* parent;
};

// The template stack as it stood when a reference to a template parameter was first printed, keyed
// by the address of that parameter node.
struct saved_scope {
  saved_scope* next;
  const demangle_node* container;
  print_template* templates;
};

// Storage for saved scopes and their template copies: a block in automatic storage, and
// heap blocks only for trees that need more than it holds. Records never move.
class record_pool {
public:
  record_pool() = default;
  // A copy would free the same chunks a second time, and pointers into inline_ would still refer
  // to the source object.
  record_pool(const record_pool&) = delete;
  record_pool& operator=(const record_pool&) = delete;
  ~record_pool() {
    while (chunks_ != nullptr) {
      chunk* next = chunks_->next;
      std::free(chunks_);
      chunks_ = next;
    }
  }
  // Returns uninitialized storage that lives as long as the pool, or null when malloc fails. A
  // request must not exceed chunk_bytes, since it is never split across chunks.
  void* allocate(size_t size) {
    // Rounds up to a multiple of the strictest alignment, which keeps the next record aligned too.
    // With an alignment of 16, a size of 24 becomes (24 + 15) & ~15 = 32.
    size = (size + alignof(max_align_t) - 1) & ~(alignof(max_align_t) - 1);
    if (used_ + size <= sizeof(inline_)) {
      void* p = inline_ + used_;
      used_ += size;
      return p;
    }
    // Just the newest chunk is tried. Space left at the end of older chunks stays unused, which is
    // the price of never moving a record.
    if (chunks_ == nullptr || chunks_->used + size > chunk_bytes) {
      chunk* c = static_cast<chunk*>(std::malloc(sizeof(chunk)));
      if (c == nullptr)
        return nullptr;
      c->next = chunks_;
      c->used = 0;
      chunks_ = c;
    }
    void* p = chunks_->bytes + chunks_->used;
    chunks_->used += size;
    return p;
  }

private:
  static constexpr size_t chunk_bytes = 16384;
  struct chunk {
    chunk* next;
    size_t used;
    alignas(max_align_t) unsigned char bytes[chunk_bytes];
  };
  alignas(max_align_t) unsigned char inline_[4096];
  size_t used_ = 0;
  chunk* chunks_ = nullptr;
};

// Tells the qualifiers of a type from the "this" qualifiers of a member function, which are
// separate kinds and are not accepted here.
bool is_plain_cv(const demangle_node* node) {
  return node->kind == restrict_type || node->kind == volatile_type || node->kind == const_type;
}

// Holds the state of one print. The calls must come in this order: count, then setting the two
// limits from its totals, then print, then finish, and last failed to learn whether the text is
// usable.
class printer {
public:
  printer(demangle_sink sink, void* opaque) : sink_(sink), opaque_(opaque) {}

  void count(const demangle_node* node, int depth);
  void print(int options, demangle_node* node);
  // Hands over what is left in the buffer, even when that is nothing, so the sink is called at
  // least once. It runs after a failed print as well, so the sink may have received partial text.
  void finish() {
    buffer_[length_] = '\0';
    sink_(buffer_, length_, opaque_);
    ++flush_count_;
  }
  bool failed() const { return error_; }

  // Both limits are set between count and print; save_scope refuses to go beyond them.
  long scope_limit = 0;
  long copy_limit = 0;

private:
  // Text enters the buffer one character at a time through here, so last_char_ stays right even
  // when a flush has just emptied the buffer. The flush comes before the store, which keeps the
  // index at 254 or below and leaves room for the NUL.
  void append(char c) {
    if (length_ == buffer_size - 1)
      flush();
    buffer_[length_++] = c;
    last_char_ = c;
  }
  void append(const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i)
      append(text[i]);
  }
  void append(const char* text) { append(text, std::strlen(text)); }
  void append_number(long value) {
    // A 64-bit long needs at most 20 characters with its sign, plus the NUL, so 32 is enough.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%ld", value);
    append(digits);
  }
  void flush() {
    buffer_[length_] = '\0';
    sink_(buffer_, length_, opaque_);
    length_ = 0;
    // print_list compares this count to find out whether its separator is still in the buffer and
    // can be taken back.
    ++flush_count_;
  }
  // The error is sticky. There are no exceptions: print returns at once from then on, loops test
  // error_, and the callers unwind normally, restoring their state on the way.
  void fail() { error_ = true; }

  void print_kind(int options, demangle_node* node);
  void print_name_text(int options, const demangle_node* node);
  void print_scope_separator(int options) {
    if (options & opt_java)
      append('.');
    else
      append("::");
  }
  void print_modifier_over(int options, demangle_node* mod, demangle_node* inner);
  void print_cv(int options, demangle_node* node);
  void print_mod(int options, demangle_node* mod);
  void print_mod_list(int options, print_modifier* mods, bool suffix);
  void print_typed_name(int options, demangle_node* node);
  void print_template_instance(int options, demangle_node* node);
  void print_template_param(int options, const demangle_node* node);
  void print_lambda_parm_name(const demangle_node* decl, long index);
  void print_reference(int options, demangle_node* node);
  void print_function_type(int options, demangle_node* node);
  void print_function_part(int options, demangle_node* node, print_modifier* mods);
  void print_array_type(int options, demangle_node* node);
  void print_array_part(int options, demangle_node* node, print_modifier* mods);
  void print_list(int options, demangle_node* node);
  void print_subexpr(int options, demangle_node* node);
  void print_expr_op(int options, demangle_node* op);
  void print_unary(int options, demangle_node* node);
  void print_binary(int options, demangle_node* node);
  void print_ternary(int options, demangle_node* node);
  bool print_fold(int options, const demangle_node* op, demangle_node* operands);
  bool print_designated(int options, const demangle_node* op, demangle_node* operands);
  void print_literal(int options, demangle_node* node);
  void print_lambda(int options, demangle_node* node);
  void print_pack_expansion(int options, demangle_node* node);
  demangle_node* lookup_argument(const demangle_node* param, bool whole_pack);
  demangle_node* find_pack(demangle_node* node, int depth);
  static long pack_length(const demangle_node* pack);
  saved_scope* find_scope(const demangle_node* container);
  bool save_scope(const demangle_node* container);
  // Charges one unit of work to the budget shared by print and find_pack. With 100 visited nodes
  // the limit is 65536 + 1600 = 67136 steps; the next one fails the print.
  bool step() {
    if (++steps_ > max_print_steps + 16 * visited_) {
      fail();
      return false;
    }
    return true;
  }

  demangle_sink sink_;
  void* opaque_;
  char buffer_[buffer_size];
  size_t length_ = 0;
  // Survives flushes, unlike the buffer. It decides where a space is needed, as between two
  // closing angle brackets.
  char last_char_ = '\0';
  print_template* templates_ = nullptr;
  // Innermost pending part first. Functions that print something self-contained, such as template
  // arguments or parameter lists, set it to null for the duration so that outer parts do not end
  // up inside.
  print_modifier* modifiers_ = nullptr;
  bool error_ = false;
  int depth_ = 0;
  // Zero outside a lambda signature. Inside one it is 1 plus the number of explicit template
  // parameters, which lets print_template_param tell those from "auto" parameters.
  long lambda_count_ = 0;
  // The element of the argument pack now being expanded, or -1 when none is selected and a pack
  // stands for all its elements.
  long pack_index_ = -1;
  long flush_count_ = 0;
  component_entry* components_ = nullptr;
  saved_scope* scopes_ = nullptr;
  long scopes_used_ = 0;
  long copies_used_ = 0;
  // The template instance whose name or arguments are being printed; a conversion operator inside
  // it resolves its target type against this.
  const demangle_node* current_template_ = nullptr;
  long steps_ = 0;
  long visited_ = 0; // nodes the counting pre-pass visited
  record_pool pool_;

public:
  long scope_count = 0;
  long template_count = 0;
};

// Counts what the print may need: saved scopes (references to template parameters) and
// template copies (templates x scopes). Each node is walked at most twice.
void printer::count(const demangle_node* node, int depth) {
  if (node == nullptr || depth > max_print_depth)
    return;
  // The visit mark is kept in the node itself, so the tree is written to although the parameter is
  // const.
  demangle_node* n = const_cast<demangle_node*>(node);
  // Allowing two visits instead of one lets a shared subtree count twice while still ending the
  // walk on shared or cyclic trees. The marks are not cleared afterwards.
  if (n->counting > 1)
    return;
  ++n->counting;
  ++visited_;
  switch (n->kind) {
  case template_instance:
    ++template_count;
    break;
  case reference:
  case rvalue_reference:
    // This is the one shape for which print_reference saves a scope, so it is the one that counts
    // towards the scope limit.
    if (left(n) != nullptr && left(n)->kind == template_param)
      ++scope_count;
    break;
  // These kinds keep their child in a member of u of their own, so it is followed by name here
  // instead of through left and right.
  case constructor:
  case destructor:
    count(n->u.ctor_dtor.name, depth + 1);
    return;
  case extended_operator:
    count(n->u.extended_operator.name, depth + 1);
    return;
  case global_constructors:
  case global_destructors:
  case friend_name:
  case module_entity:
    count(left(n), depth + 1);
    return;
  case lambda:
  case default_argument:
    count(n->u.numbered.child, depth + 1);
    return;
  // The walk ends at these kinds. Anything reachable only through them adds nothing to the totals
  // or to the step budget.
  case name_text:
  case template_param:
  case function_param:
  case standard_substitution:
  case builtin_type:
  case operator_name:
  case character:
  case number:
  case unnamed_type:
  case unnamed_enum:
  case structured_binding:
  case module_name:
  case module_partition:
  case module_initializer:
  case template_head:
  case template_type_parm:
  case template_non_type_parm:
  case template_template_parm:
  case template_pack_parm:
  case extended_float_type:
    return;
  default:
    break;
  }
  count(left(n), depth + 1);
  count(right(n), depth + 1);
}

// Every recursive step of the printer passes through here, which makes it the place for the
// limits. A null node is a failure, so callers must test optional children before they call.
void printer::print(int options, demangle_node* node) {
  if (error_)
    return;
  // The printing mark counts nested activations, not visits in total. A node may be active twice
  // at once, since a template argument can lead back to it, but a third nested entry is taken for
  // a cycle and fails. Printing a shared node many times in a row is fine.
  if (node == nullptr || node->printing > 1 || depth_ > max_print_depth || !step()) {
    fail();
    return;
  }
  ++node->printing;
  ++depth_;
  // The entry lives in this frame, so it must be unlinked before returning. Errors are flags, so
  // the three restoring steps below also run after a failure.
  component_entry entry{node, components_};
  components_ = &entry;
  print_kind(options, node);
  components_ = entry.parent;
  --depth_;
  --node->printing;
}

void printer::print_name_text(int options, const demangle_node* node) {
  const char* text = node->u.name.text;
  int length = node->u.name.length;
  if (!(options & opt_java)) {
    append(text, static_cast<size_t>(length));
    return;
  }
  // Java names escape characters as "__U" hex digits "_".
  for (int i = 0; i < length; ++i) {
    // The shortest escape has five characters: the prefix, one digit and the closing underscore.
    // In "__U24_" the digits give 2 * 16 + 4 = 36, which is '$'.
    if (length - i > 4 && text[i] == '_' && text[i + 1] == '_' && text[i + 2] == 'U') {
      unsigned long value = 0;
      int j = i + 3;
      for (; j < length; ++j) {
        char c = text[j];
        int digit;
        if (c >= '0' && c <= '9')
          digit = c - '0';
        else if (c >= 'A' && c <= 'F')
          digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
          digit = c - 'a' + 10;
        else
          break;
        value = value * 16 + static_cast<unsigned long>(digit);
        // Stopping here keeps value from overflowing on a long run of digits. The escape is then
        // rejected below and its characters are printed as they stand.
        if (value > 255)
          break;
      }
      if (j > i + 3 && j < length && text[j] == '_' && value <= 255) {
        append(static_cast<char>(value));
        // Moves to the closing underscore; the loop increment then steps past it.
        i = j;
        continue;
      }
    }
    append(text[i]);
  }
}

void printer::print_kind(int options, demangle_node* node) {
  switch (node->kind) {
  case name_text:
    print_name_text(options, node);
    return;
  case qualified_name:
  case local_name: {
    print(options, left(node));
    print_scope_separator(options);
    demangle_node* member = right(node);
    // The default argument node sits between the function and the entity declared in it. Its
    // number counts from zero, so 0 prints as "{default arg#1}::".
    if (member != nullptr && member->kind == default_argument) {
      append("{default arg#");
      append_number(member->u.numbered.number + 1);
      append("}::");
      member = member->u.numbered.child;
    }
    print(options, member);
    return;
  }
  case typed_name:
    print_typed_name(options, node);
    return;
  case template_instance:
    print_template_instance(options, node);
    return;
  case template_param:
    print_template_param(options, node);
    return;
  case function_param:
    // Number 0 stands for the object itself; other numbers print unchanged, so 1 gives "{parm#1}".
    if (node->u.number == 0) {
      append("this");
    } else {
      append("{parm#");
      append_number(node->u.number);
      append('}');
    }
    return;
  case constructor:
    print(options, node->u.ctor_dtor.name);
    return;
  case destructor:
    append('~');
    print(options, node->u.ctor_dtor.name);
    return;
  case vtable:
    append("vtable for ");
    print(options, left(node));
    return;
  case vtt:
    append("VTT for ");
    print(options, left(node));
    return;
  case construction_vtable:
    append("construction vtable for ");
    print(options, left(node));
    append("-in-");
    print(options, right(node));
    return;
  case typeinfo:
    append("typeinfo for ");
    print(options, left(node));
    return;
  case typeinfo_name:
    append("typeinfo name for ");
    print(options, left(node));
    return;
  case typeinfo_fn:
    append("typeinfo fn for ");
    print(options, left(node));
    return;
  case thunk:
    append("non-virtual thunk to ");
    print(options, left(node));
    return;
  case virtual_thunk:
    append("virtual thunk to ");
    print(options, left(node));
    return;
  case covariant_thunk:
    append("covariant return thunk to ");
    print(options, left(node));
    return;
  case java_class:
    append("java Class for ");
    print(options, left(node));
    return;
  case guard_variable:
    append("guard variable for ");
    print(options, left(node));
    return;
  case tls_init:
    append("TLS init function for ");
    print(options, left(node));
    return;
  case tls_wrapper:
    append("TLS wrapper function for ");
    print(options, left(node));
    return;
  case reference_temporary:
    append("reference temporary #");
    print(options, right(node));
    append(" for ");
    print(options, left(node));
    return;
  case hidden_alias:
    append("hidden alias for ");
    print(options, left(node));
    return;
  case template_parameter_object:
    append("template parameter object for ");
    print(options, left(node));
    return;
  case java_resource:
    append("java resource ");
    print(options, left(node));
    return;
  case global_constructors:
    append("global constructors keyed to ");
    print(options, left(node));
    return;
  case global_destructors:
    append("global destructors keyed to ");
    print(options, left(node));
    return;
  case transaction_clone:
    append("transaction clone for ");
    print(options, left(node));
    return;
  case non_transaction_clone:
    append("non-transaction clone for ");
    print(options, left(node));
    return;
  case module_initializer:
    append("initializer for module ");
    print(options, left(node));
    return;
  case standard_substitution:
    append(node->u.name.text, static_cast<size_t>(node->u.name.length));
    return;
  case restrict_type:
  case volatile_type:
  case const_type:
    print_cv(options, node);
    return;
  case restrict_this:
  case volatile_this:
  case const_this:
  case reference_this:
  case rvalue_reference_this:
  case explicit_object_member:
  case vendor_type_qualifier:
  case pointer:
  case complex:
  case imaginary:
  case transaction_safe:
  case noexcept_spec:
  case throw_spec:
    print_modifier_over(options, node, left(node));
    return;
  case reference:
  case rvalue_reference:
    print_reference(options, node);
    return;
  // In these two kinds the modified type is the right child. The left child holds the class or the
  // vector size, which print_mod writes when the modifier's turn comes.
  case pointer_to_member:
  case vector_type:
    print_modifier_over(options, node, right(node));
    return;
  case builtin_type:
    if (options & opt_java)
      append(node->u.builtin->java_name, static_cast<size_t>(node->u.builtin->java_length));
    else
      append(node->u.builtin->name, static_cast<size_t>(node->u.builtin->length));
    return;
  case extended_float_type:
    append("_Float");
    append_number(node->u.extended_float.bits);
    if (node->u.extended_float.suffix != '\0')
      append(node->u.extended_float.suffix);
    return;
  case vendor_type:
  case template_non_type_parm:
    print(options, left(node));
    return;
  case function_type:
    print_function_type(options, node);
    return;
  case array_type:
    print_array_type(options, node);
    return;
  case argument_list:
  case template_argument_list:
    print_list(options, node);
    return;
  case initializer_list:
    if (left(node) != nullptr)
      print(options, left(node));
    append('{');
    print(options, right(node));
    append('}');
    return;
  case operator_name: {
    const operator_info* op = node->u.op;
    append("operator");
    int length = op->length;
    // A name made of letters needs a space to stay apart from the keyword: "operator new", but
    // "operator+".
    if (op->name[0] >= 'a' && op->name[0] <= 'z')
      append(' ');
    // Some names may carry a trailing space for use inside expressions; it is dropped here, while
    // print_expr_op prints the name with it.
    if (length > 0 && op->name[length - 1] == ' ')
      --length;
    append(op->name, static_cast<size_t>(length));
    return;
  }
  case extended_operator:
    append("operator ");
    print(options, node->u.extended_operator.name);
    return;
  case conversion:
    append("operator ");
    // The target type may mention parameters of the template instance being printed, which is not
    // on the template stack yet at this point. It is pushed just for the type, so those parameters
    // find their arguments.
    if (current_template_ != nullptr) {
      print_template record{templates_, current_template_};
      templates_ = &record;
      print(options, left(node));
      templates_ = record.next;
    } else {
      print(options, left(node));
    }
    return;
  case nullary_expression:
    print_expr_op(options, left(node));
    return;
  case unary_expression:
    print_unary(options, node);
    return;
  case binary_expression:
    print_binary(options, node);
    return;
  case ternary_expression:
    print_ternary(options, node);
    return;
  case literal:
  case negative_literal:
    print_literal(options, node);
    return;
  case vendor_expression:
    print(options, left(node));
    append('(');
    print(options, right(node));
    append(')');
    return;
  case compound_name:
    print(options, left(node));
    print(options, right(node));
    return;
  case character:
    append(static_cast<char>(node->u.character));
    return;
  case number:
    append_number(node->u.number);
    return;
  case decltype_type:
    append("decltype (");
    print(options, left(node));
    append(')');
    return;
  case lambda:
    print_lambda(options, node);
    return;
  case unnamed_type:
    append("{unnamed type#");
    append_number(node->u.numbered.number + 1);
    append('}');
    return;
  case unnamed_enum:
    append("{enum:");
    print(options, left(node));
    append('{');
    print(options, right(node));
    append("}}");
    return;
  case pack_expansion:
    print_pack_expansion(options, node);
    return;
  case abi_tagged_name:
    print(options, left(node));
    append("[abi:");
    print(options, right(node));
    append(']');
    return;
  case clone_suffix:
    print(options, left(node));
    append(" [clone ");
    print(options, right(node));
    append(']');
    return;
  case friend_name:
    print(options, left(node));
    append("[friend]");
    return;
  case structured_binding:
    append('[');
    // The node itself is the first element and the rest hang off its right links. Looping over
    // them keeps a long binding list from using up print depth.
    for (demangle_node* element = node; element != nullptr && !error_; element = right(element)) {
      if (element != node)
        append(", ");
      print(options, left(element));
    }
    append(']');
    return;
  case module_name:
    if (left(node) != nullptr) {
      print(options, left(node));
      append('.');
    }
    print(options, right(node));
    return;
  case module_partition:
    if (left(node) != nullptr)
      print(options, left(node));
    append(':');
    print(options, right(node));
    return;
  case module_entity:
    print(options, left(node));
    append('@');
    print(options, right(node));
    return;
  case template_head:
    append('<');
    for (demangle_node* decl = left(node); decl != nullptr && !error_; decl = right(decl)) {
      if (decl != left(node))
        append(", ");
      print(options, decl);
    }
    append('>');
    return;
  case template_type_parm:
    append("typename");
    return;
  case template_template_parm:
    append("template");
    print(options, left(node));
    append(" class");
    return;
  case template_pack_parm:
    print(options, left(node));
    append("...");
    return;
  case constraints:
    print(options, left(node));
    append(" requires ");
    print(options, right(node));
    return;
  // These kinds have meaning just as parts of another node, whose printing function reads them in
  // place. Reaching one by itself means the tree is malformed.
  case cast:
  case binary_operands:
  case ternary_first:
  case ternary_rest:
  case default_argument:
    fail();
    return;
  }
  fail();
}

// Pushes mod, prints what it applies to, and appends mod afterwards unless something inside has
// placed it already. For a pointer to int the text is "int" and then "*". For a pointer to a
// function, print_function_part puts the star in "int (*)(char)" and marks the record, so nothing
// is appended here.
void printer::print_modifier_over(int options, demangle_node* mod, demangle_node* inner) {
  print_modifier record{modifiers_, mod, 0, templates_};
  modifiers_ = &record;
  print(options, inner);
  if (!record.printed)
    print_mod(options, mod);
  modifiers_ = record.next;
}

// A qualifier that is already pending on the modifier stack prints once.
void printer::print_cv(int options, demangle_node* node) {
  // Only the unbroken run of cv-qualifiers nearest the top counts. The search stops at a pointer,
  // so a const pointer to const int keeps both qualifiers and prints "int const* const", while
  // const applied twice to int prints "int const".
  for (print_modifier* p = modifiers_; p != nullptr; p = p->next) {
    if (p->printed)
      continue;
    if (!is_plain_cv(p->mod))
      break;
    if (p->mod->kind == node->kind) {
      print(options, left(node));
      return;
    }
  }
  print_modifier_over(options, node, left(node));
}

// Writes the text of one modifier without looking at the stack. Qualifiers bring their own leading
// space because they follow what they qualify.
void printer::print_mod(int options, demangle_node* mod) {
  switch (mod->kind) {
  case restrict_type:
  case restrict_this:
    append(" restrict");
    return;
  case volatile_type:
  case volatile_this:
    append(" volatile");
    return;
  case const_type:
  case const_this:
    append(" const");
    return;
  case transaction_safe:
    append(" transaction_safe");
    return;
  case noexcept_spec:
    append(" noexcept");
    if (right(mod) != nullptr) {
      append('(');
      print(options, right(mod));
      append(')');
    }
    return;
  case throw_spec:
    append(" throw");
    if (right(mod) != nullptr) {
      append('(');
      print(options, right(mod));
      append(')');
    }
    return;
  case vendor_type_qualifier:
    append(' ');
    print(options, right(mod));
    return;
  case pointer:
    if (!(options & opt_java))
      append('*');
    return;
  case reference:
    append('&');
    return;
  case reference_this:
    append(" &");
    return;
  case rvalue_reference:
    append("&&");
    return;
  case rvalue_reference_this:
    append(" &&");
    return;
  // Has no text in this position; print_function_part writes "this " at the start of the parameter
  // list instead.
  case explicit_object_member:
    return;
  case complex:
    append(" _Complex");
    return;
  case imaginary:
    append(" _Imaginary");
    return;
  case pointer_to_member:
    // Right after an opening parenthesis no space is wanted: "int (C::*)(char)".
    if (last_char_ != '(')
      append(' ');
    print(options, left(mod));
    append("::*");
    return;
  case vector_type:
    append(" __vector(");
    print(options, left(mod));
    append(')');
    return;
  case typed_name:
    print(options, left(mod));
    return;
  // Names get here too, because print_typed_name puts them on the modifier stack.
  default:
    print(options, mod);
    return;
  }
}

// Prints the pending parts from the innermost outwards. With suffix false, the qualifiers of a
// member function are left unprinted, so that a second pass with suffix true can write them after
// the parameter list.
void printer::print_mod_list(int options, print_modifier* mods, bool suffix) {
  for (; mods != nullptr && !error_; mods = mods->next) {
    if (mods->printed || (!suffix && is_function_qualifier(mods->mod)))
      continue;
    // Marked before printing, so that nothing reached from this modifier prints it a second time.
    mods->printed = 1;
    print_template* hold_templates = templates_;
    // Template parameters in the modifier must resolve as they did where it was pushed, not where
    // it is printed.
    templates_ = mods->templates;
    demangle_node* mod = mods->mod;
    // A function type wraps around everything still pending, so print_function_part takes over the
    // rest of the list and this loop ends. The array case below works the same way.
    if (mod->kind == function_type) {
      print_function_part(options, mod, mods->next);
      templates_ = hold_templates;
      return;
    }
    if (mod->kind == array_type) {
      print_array_part(options, mod, mods->next);
      templates_ = hold_templates;
      return;
    }
    if (mod->kind == local_name) {
      // The enclosing function has a declarator of its own, which must not pick up the parts
      // pending for the local entity.
      print_modifier* hold_modifiers = modifiers_;
      modifiers_ = nullptr;
      print(options, left(mod));
      modifiers_ = hold_modifiers;
      print_scope_separator(options);
      demangle_node* entity = right(mod);
      if (entity != nullptr && entity->kind == default_argument) {
        append("{default arg#");
        append_number(entity->u.numbered.number + 1);
        append("}::");
        entity = entity->u.numbered.child;
      }
      // print_typed_name has pushed these qualifiers as separate records, so they are skipped here
      // and printed after the parameters.
      while (is_function_qualifier(entity))
        entity = left(entity);
      print(options, entity);
      templates_ = hold_templates;
      return;
    }
    print_mod(options, mod);
    templates_ = hold_templates;
  }
}

// Puts the name and its qualifiers on the modifier stack and prints the type, which places them.
// For a const member f taking char, the qualifier is pushed first and f on top. The function type
// then prints f in its first pass, "(char)" next and " const" in its second pass, giving "f(char)
// const".
void printer::print_typed_name(int options, demangle_node* node) {
  print_modifier* hold_modifiers = modifiers_;
  modifiers_ = nullptr;
  // Room for the name and three qualifiers. The records live in this frame, so every way out has
  // to restore modifiers_ first.
  print_modifier records[4];
  int count = 0;
  demangle_node* name = left(node);
  while (name != nullptr) {
    if (count >= 4) {
      fail();
      modifiers_ = hold_modifiers;
      return;
    }
    records[count] = {modifiers_, name, 0, templates_};
    modifiers_ = &records[count];
    ++count;
    if (!is_function_qualifier(name))
      break;
    name = left(name);
  }
  // The chain of qualifiers ended without a name beneath it.
  if (name == nullptr) {
    fail();
    modifiers_ = hold_modifiers;
    return;
  }
  // For an entity local to a function, the qualifiers sit on the entity inside the local name, so
  // they have to be collected from there as well.
  if (name->kind == local_name) {
    demangle_node* entity = right(name);
    if (entity != nullptr && entity->kind == default_argument)
      entity = entity->u.numbered.child;
    while (is_function_qualifier(entity)) {
      if (count >= 4) {
        fail();
        modifiers_ = hold_modifiers;
        return;
      }
      // Below the top record, so that the name prints before its qualifiers.
      records[count] = {records[count - 1].next, entity, 0, templates_};
      records[count - 1].next = &records[count];
      ++count;
      entity = left(entity);
    }
    if (entity == nullptr) {
      fail();
      modifiers_ = hold_modifiers;
      return;
    }
  }
  // When the name is a template instance, parameters in the signature refer to its arguments, so
  // it stays on the template stack while the type prints.
  print_template template_record{templates_, nullptr};
  bool pushed = false;
  if (name->kind == template_instance) {
    template_record.template_node = name;
    templates_ = &template_record;
    pushed = true;
    demangle_node* args = right(name);
    // The three stores rearrange the tree: the instance gets its plain argument list back, the
    // constraints node takes the function type as its left child, and this node takes the
    // constraints as its type. Printing the type then ends with the requires clause. The
    // rearranged node prints the same way again, because its argument slot no longer holds
    // constraints.
    if (args != nullptr && args->kind == constraints) {
      // The requires-clause follows the whole function.
      name->u.binary.right = left(args);
      args->u.binary.left = right(node);
      node->u.binary.right = args;
    }
  }
  print(options, right(node));
  if (pushed)
    templates_ = template_record.next;
  // A type that is neither a function nor an array places nothing, so the name is still pending
  // and follows after a space, as in "int x". Counting down prints the record pushed last first.
  while (--count >= 0) {
    if (!records[count].printed) {
      append(' ');
      print_mod(options, records[count].mod);
    }
  }
  modifiers_ = hold_modifiers;
}

void printer::print_template_instance(int options, demangle_node* node) {
  print_modifier* hold_modifiers = modifiers_;
  const demangle_node* hold_current = current_template_;
  // Pending parts belong to the whole name and must not be taken up by a function or array type
  // among the arguments.
  modifiers_ = nullptr;
  current_template_ = node;
  demangle_node* tmpl = left(node);
  if ((options & opt_java) && tmpl != nullptr && tmpl->kind == name_text &&
      tmpl->u.name.length == 6 && std::memcmp(tmpl->u.name.text, "JArray", 6) == 0) {
    print(options, right(node));
    append("[]");
  } else {
    print(options, tmpl);
    // Keeps a name that ends in '<', such as "operator<", from running into the bracket and
    // reading as a shift.
    if (last_char_ == '<')
      append(' ');
    append('<');
    print(options, right(node));
    // Writes nested lists as "A<B<int> >", without a shift token at the end.
    if (last_char_ == '>')
      append(' ');
    append('>');
  }
  modifiers_ = hold_modifiers;
  current_template_ = hold_current;
}

// The argument the template parameter stands for in the innermost template; with
// whole_pack the pack itself, else the element the current pack index selects.
demangle_node* printer::lookup_argument(const demangle_node* param, bool whole_pack) {
  if (templates_ == nullptr || templates_->template_node == nullptr ||
      templates_->template_node->kind != template_instance)
    return nullptr;
  demangle_node* list = right(templates_->template_node);
  // Walks the chain until the parameter's number is used up. Take the arguments int and a pack of
  // char and long, with parameter number 1 and pack index 1: the walk stops at the pack, the loop
  // below moves to its second element, and the result is long.
  for (long i = param->u.number; list != nullptr; --i) {
    if (list->kind != template_argument_list)
      return nullptr;
    if (i == 0)
      break;
    list = right(list);
  }
  if (list == nullptr)
    return nullptr;
  demangle_node* arg = left(list);
  // An argument that is itself an argument list is a pack. With no index selected it is returned
  // whole and prints as a comma-separated list.
  if (arg != nullptr && arg->kind == template_argument_list && !whole_pack && pack_index_ >= 0) {
    demangle_node* element = arg;
    for (long i = pack_index_; element != nullptr && i > 0; --i)
      element = right(element);
    if (element == nullptr || element->kind != template_argument_list)
      return nullptr;
    arg = left(element);
  }
  return arg;
}

void printer::print_lambda_parm_name(const demangle_node* decl, long index) {
  // A pack is named after the kind of parameter it repeats.
  if (decl->kind == template_pack_parm)
    decl = left(decl);
  if (decl == nullptr) {
    fail();
    return;
  }
  switch (decl->kind) {
  case template_type_parm:
    append("$T");
    break;
  case template_template_parm:
    append("$TT");
    break;
  case template_non_type_parm:
    append("$N");
    break;
  default:
    fail();
    break;
  }
  // The number is the position among all explicit parameters, not among those of one kind. A type
  // followed by a non-type parameter gives $T0 and $N1.
  append_number(index);
}

// Inside a lambda signature a parameter prints as a placeholder name; elsewhere it prints as the
// argument it stands for. A parameter without an argument fails the print.
void printer::print_template_param(int options, const demangle_node* node) {
  long index = node->u.number;
  if (lambda_count_ > 0) {
    // With two explicit parameters the count is 3 in the signature. Indexes 0 and 1 pass the test
    // and print under their declared names; index 2 does not and prints as "auto:3". While the
    // head is being printed the count is lower, so a declaration can name just those before it.
    if (lambda_count_ > index + 1) {
      // print_lambda has put the template head on top of the template stack for this lookup.
      const demangle_node* head = templates_ != nullptr ? templates_->template_node : nullptr;
      const demangle_node* decl =
          head != nullptr && head->kind == template_head ? left(head) : nullptr;
      for (long i = 0; decl != nullptr && i < index; ++i)
        decl = right(decl);
      if (decl == nullptr) {
        fail();
        return;
      }
      print_lambda_parm_name(decl, index);
    } else {
      append("auto:");
      append_number(index + 1);
    }
    return;
  }
  demangle_node* arg = lookup_argument(node, false);
  if (arg == nullptr) {
    fail();
    return;
  }
  // The argument belongs to the context around the template.
  print_template* hold = templates_;
  // If the template stayed on the stack, a parameter inside the argument would be looked up in the
  // very list that contains it.
  templates_ = hold->next;
  print(options, arg);
  templates_ = hold;
}

saved_scope* printer::find_scope(const demangle_node* container) {
  for (saved_scope* scope = scopes_; scope != nullptr; scope = scope->next)
    if (scope->container == container)
      return scope;
  return nullptr;
}

// Copies the chain of template records, because the originals live in stack frames that will be
// gone when the scope is used again. The template nodes themselves are shared. A false result
// means a limit was reached or memory ran out.
bool printer::save_scope(const demangle_node* container) {
  if (scopes_used_ >= scope_limit)
    return false;
  saved_scope* scope = static_cast<saved_scope*>(pool_.allocate(sizeof(saved_scope)));
  if (scope == nullptr)
    return false;
  ++scopes_used_;
  scope->container = container;
  scope->templates = nullptr;
  // Points at the link to fill next, so the copies keep the order of the originals, innermost
  // first.
  print_template** slot = &scope->templates;
  for (print_template* t = templates_; t != nullptr; t = t->next) {
    if (copies_used_ >= copy_limit)
      return false;
    print_template* copy = static_cast<print_template*>(pool_.allocate(sizeof(print_template)));
    if (copy == nullptr)
      return false;
    ++copies_used_;
    copy->template_node = t->template_node;
    copy->next = nullptr;
    *slot = copy;
    slot = &copy->next;
  }
  // The scope joins the list only once its copy is complete, so find_scope never returns a partial
  // one.
  scope->next = scopes_;
  scopes_ = scope;
  return true;
}

// Handles a reference to a template parameter, where the argument may itself be a reference and
// the two must collapse. The same node can be met again through a substitution, at a point where
// the template stack is a different one, so the stack of the first meeting is saved and reused.
void printer::print_reference(int options, demangle_node* node) {
  demangle_node* sub = left(node);
  // Inside a lambda signature the parameter prints as a placeholder name, so there is no argument
  // to look up.
  if (sub == nullptr || sub->kind != template_param || lambda_count_ > 0) {
    print_modifier_over(options, node, sub);
    return;
  }
  print_template* hold_templates = templates_;
  bool switched = false;
  saved_scope* scope = find_scope(sub);
  if (scope == nullptr) {
    if (!save_scope(sub)) {
      fail();
      return;
    }
  } else {
    bool found = false;
    // Starts at the parent because the top entry is this node. If the parameter or this reference
    // is already being printed further up, the current stack is the right one and stays.
    for (component_entry* c = components_ != nullptr ? components_->parent : nullptr; c != nullptr;
         c = c->parent) {
      if (c->node == sub || c->node == node) {
        found = true;
        break;
      }
    }
    if (!found) {
      templates_ = scope->templates;
      switched = true;
    }
  }
  // The argument is needed here to choose the branch. For T&& with int& as T, its kind is
  // reference, so the first branch prints int& and the && disappears.
  demangle_node* arg = lookup_argument(sub, false);
  if (arg == nullptr) {
    templates_ = hold_templates;
    fail();
    return;
  }
  // Reference collapsing: & & is &, && & is &, & && is &, && && is &&.
  if (arg->kind == reference || arg->kind == node->kind)
    print_modifier_over(options, arg, left(arg));
  else if (arg->kind == rvalue_reference)
    print_modifier_over(options, node, left(arg));
  else
    print_modifier_over(options, node, sub);
  if (switched)
    templates_ = hold_templates;
}

void printer::print_function_type(int options, demangle_node* node) {
  // The return type options apply to this function alone; function types nested in it print their
  // return types in the normal way.
  int inner = options & ~(opt_ret_postfix | opt_ret_drop);
  if (options & opt_ret_postfix) {
    // Here the return type follows the parameter list directly, with no space between them.
    print_function_part(inner, node, modifiers_);
    if (left(node) != nullptr)
      print(inner, left(node));
    return;
  }
  if (left(node) != nullptr && !(options & opt_ret_drop)) {
    // The function waits as a modifier while its return type prints, because that type may have to
    // wrap around it. For f taking char and returning a pointer to a function from long to int,
    // the inner function type prints "int (*", reaches this record and prints "f(char)", then
    // closes with ")(long)". The record is then marked and nothing is left to do.
    print_modifier record{modifiers_, node, 0, templates_};
    modifiers_ = &record;
    print(inner, left(node));
    modifiers_ = record.next;
    if (record.printed)
      return;
    append(' ');
  }
  print_function_part(inner, node, modifiers_);
}

// Prints everything of a function type but its return type: the pending declarator, in parentheses
// where needed, the parameters, and then the trailing qualifiers.
void printer::print_function_part(int options, demangle_node* node, print_modifier* mods) {
  bool need_paren = false;
  bool need_space = false;
  bool explicit_this = false;
  // The nearest pointer, reference or type qualifier decides about the parentheses. Names and
  // function qualifiers are passed over, and the scan ends at the first part already printed.
  for (print_modifier* p = mods; p != nullptr && !p->printed; p = p->next) {
    bool stop = false;
    switch (p->mod->kind) {
    case pointer:
    case reference:
    case rvalue_reference:
      need_paren = true;
      stop = true;
      break;
    case restrict_type:
    case volatile_type:
    case const_type:
    case vendor_type_qualifier:
    case complex:
    case imaginary:
    case pointer_to_member:
      need_paren = true;
      need_space = true;
      stop = true;
      break;
    case explicit_object_member:
      explicit_this = true;
      break;
    default:
      break;
    }
    if (stop)
      break;
  }
  if (need_paren) {
    if (!need_space && last_char_ != '(' && last_char_ != '*')
      need_space = true;
    if (need_space && last_char_ != ' ')
      append(' ');
    append('(');
  }
  print_modifier* hold_modifiers = modifiers_;
  // Parameter types must start with an empty stack. The pending parts stay reachable through mods
  // for the two passes.
  modifiers_ = nullptr;
  print_mod_list(options, mods, false);
  if (need_paren)
    append(')');
  append('(');
  if (explicit_this)
    append("this ");
  if (right(node) != nullptr)
    print(options, right(node));
  append(')');
  print_mod_list(options, mods, true);
  modifiers_ = hold_modifiers;
}

// The array waits as a modifier while its element type prints, since an element that is an array
// or a pointer to function has to place this dimension inside its own text.
void printer::print_array_type(int options, demangle_node* node) {
  print_modifier base{modifiers_, node, 0, templates_};
  modifiers_ = &base;
  // Qualifiers of the array apply to its elements: move them onto the element type.
  print_modifier copies[3];
  // For a const array of three ints, the const is copied above the array record and the original
  // is marked as printed. After "int" comes the copy and then the dimension: "int const [3]". An
  // element type that is const as well finds the copy in print_cv and does not repeat it.
  int copied = 0;
  for (print_modifier* p = base.next; p != nullptr && is_plain_cv(p->mod); p = p->next) {
    if (p->printed)
      continue;
    // There are three plain qualifiers, so three copies cover one of each.
    if (copied >= 3) {
      modifiers_ = base.next;
      fail();
      return;
    }
    copies[copied] = *p;
    copies[copied].next = modifiers_;
    modifiers_ = &copies[copied];
    p->printed = 1;
    ++copied;
  }
  print(options, right(node));
  modifiers_ = base.next;
  // The element type has already printed this dimension. The copies lie above it on the stack, so
  // they were reached before it.
  if (base.printed)
    return;
  while (--copied >= 0)
    if (!copies[copied].printed)
      print_mod(options, copies[copied].mod);
  print_array_part(options, node, modifiers_);
}

void printer::print_array_part(int options, demangle_node* node, print_modifier* mods) {
  bool need_space = true;
  bool need_paren = false;
  // Only the first unprinted part matters. A pointer needs parentheses, giving "int (*) [3]",
  // while an outer array joins on without a space.
  for (print_modifier* p = mods; p != nullptr; p = p->next) {
    if (p->printed)
      continue;
    if (p->mod->kind == array_type)
      need_space = false;
    else
      need_paren = true;
    break;
  }
  if (mods != nullptr) {
    // An enclosing array's dimension prints first: int [2][3].
    if (need_paren)
      append(" (");
    print_mod_list(options, mods, false);
    if (need_paren)
      append(')');
  }
  if (need_space)
    append(' ');
  append('[');
  // An array of unknown bound has no left child and prints as "[]".
  if (left(node) != nullptr)
    print(options, left(node));
  append(']');
}

void printer::print_list(int options, demangle_node* node) {
  if (left(node) != nullptr)
    print(options, left(node));
  if (right(node) == nullptr)
    return;
  // Makes sure the two characters of the separator fit without a flush: from 253 they fill the
  // buffer to exactly 255. Without this, part of the separator could already be with the sink and
  // could not be taken back.
  if (length_ > buffer_size - 3)
    flush();
  size_t length = length_;
  long flushes = flush_count_;
  char last = last_char_;
  append(", ");
  print(options, right(node));
  // An empty pack expansion appends nothing: take the separator back.
  if (flush_count_ == flushes && length_ == length + 2) {
    length_ = length;
    // Restored as well, because the code that closes the list looks at the character before it.
    last_char_ = last;
  }
}

// A name stands bare; so does a qualified name with template arguments (an unresolved
// name such as "std::declval<T&>", called as "std::declval<T&>()").
static bool is_template_of_qualified_name(const demangle_node* node) {
  return node->kind == template_instance && left(node) != nullptr &&
         left(node)->kind == qualified_name;
}

// Other kinds of operand get parentheses whatever the operator, so no precedence has to be known.
// The first parameter plus 2 prints as "{parm#1}+(2)".
void printer::print_subexpr(int options, demangle_node* node) {
  if (node != nullptr &&
      (node->kind == name_text || node->kind == qualified_name || node->kind == function_param ||
       node->kind == initializer_list || is_template_of_qualified_name(node))) {
    print(options, node);
    return;
  }
  append('(');
  print(options, node);
  append(')');
}

// Writes the bare symbol of an operator, where print_kind would put the word "operator" in front.
void printer::print_expr_op(int options, demangle_node* op) {
  if (op != nullptr && op->kind == operator_name)
    append(op->u.op->name, static_cast<size_t>(op->u.op->length));
  else
    print(options, op);
}

// Compares the operator's code, not its printed name. It is false for null and for other kinds of
// node, so callers can test a list of codes without checking first.
static bool op_is(const demangle_node* op, const char* code) {
  return op != nullptr && op->kind == operator_name && std::strcmp(op->u.op->code, code) == 0;
}

long printer::pack_length(const demangle_node* pack) {
  long count = 0;
  // An empty pack may be a list node without an element, so a missing left child ends the count
  // and gives 0.
  for (; pack != nullptr && pack->kind == template_argument_list && left(pack) != nullptr;
       pack = right(pack))
    ++count;
  return count;
}

// Finds the first parameter in the pattern, left before right, whose argument is a pack. A nested
// pack expansion is not entered, because it expands its own packs. Null means that there is none
// or that a limit was reached.
demangle_node* printer::find_pack(demangle_node* node, int depth) {
  if (node == nullptr || depth > max_print_depth || !step())
    return nullptr;
  switch (node->kind) {
  case template_param: {
    demangle_node* arg = lookup_argument(node, true);
    if (arg != nullptr && arg->kind == template_argument_list)
      return arg;
    return nullptr;
  }
  case pack_expansion:
  case name_text:
  case function_param:
  case standard_substitution:
  case builtin_type:
  case operator_name:
  case character:
  case number:
  case lambda:
  case default_argument:
  case unnamed_type:
  case unnamed_enum:
  case abi_tagged_name:
  case extended_float_type:
    return nullptr;
  case constructor:
  case destructor:
    return find_pack(node->u.ctor_dtor.name, depth + 1);
  case extended_operator:
    return find_pack(node->u.extended_operator.name, depth + 1);
  default: {
    demangle_node* pack = find_pack(left(node), depth + 1);
    if (pack != nullptr)
      return pack;
    return find_pack(right(node), depth + 1);
  }
  }
}

void printer::print_unary(int options, demangle_node* node) {
  demangle_node* op = left(node);
  demangle_node* operand = right(node);
  if (op->kind == operator_name) {
    // Taking the address of a qualified function prints the name alone and leaves out its
    // parameter types.
    if (op_is(op, "ad") && operand->kind == typed_name && left(operand) != nullptr &&
        left(operand)->kind == qualified_name && right(operand) != nullptr &&
        right(operand)->kind == function_type)
      operand = left(operand);
    if (operand->kind == binary_operands) {
      // Postfix increment or decrement.
      print_subexpr(options, left(operand));
      print_expr_op(options, op);
      return;
    }
    if (op_is(op, "sZ")) {
      // The number of elements replaces the expression itself; when no pack is found it is 0.
      append_number(pack_length(find_pack(operand, 0)));
      return;
    }
    // Adds up an argument list in which an expansion counts for all its elements and another item
    // for one. Two plain items and a pack of three give 5.
    if (op_is(op, "sP")) {
      long total = 0;
      for (demangle_node* e = operand; e != nullptr; e = right(e)) {
        if (e->kind != template_argument_list && e->kind != argument_list)
          break;
        demangle_node* item = left(e);
        if (item == nullptr)
          continue;
        if (item->kind == pack_expansion)
          total += pack_length(find_pack(left(item), 0));
        else
          ++total;
      }
      append_number(total);
      return;
    }
  }
  if (op->kind == cast) {
    append('(');
    print(options, left(op));
    append(')');
    print_subexpr(options, operand);
    return;
  }
  print_expr_op(options, op);
  if (op_is(op, "gs")) {
    print(options, operand);
  } else if (op_is(op, "st") || op_is(op, "nx")) {
    append('(');
    print(options, operand);
    append(')');
  } else {
    print_subexpr(options, operand);
  }
}

// Prints a fold expression and returns true, or returns false with nothing printed so that the
// caller goes on. With + as the operator the forms are "(...+x)", "(x+...)" and "(x+...+y)".
bool printer::print_fold(int options, const demangle_node* op, demangle_node* operands) {
  bool left_fold = op_is(op, "fl");
  bool right_fold = op_is(op, "fr");
  bool binary_fold = op_is(op, "fL") || op_is(op, "fR");
  if (!left_fold && !right_fold && !binary_fold)
    return false;
  long hold = pack_index_;
  // A fold covers the whole pack, so an index set by an enclosing expansion must not pick out a
  // single element here.
  pack_index_ = -1;
  demangle_node* fold_op = left(operands);
  if (left_fold) {
    append("(...");
    print_expr_op(options, fold_op);
    print_subexpr(options, right(operands));
    append(')');
  } else if (right_fold) {
    append('(');
    print_subexpr(options, right(operands));
    print_expr_op(options, fold_op);
    append("...)");
  } else {
    demangle_node* rest = right(operands);
    append('(');
    print_subexpr(options, left(rest));
    print_expr_op(options, fold_op);
    append("...");
    print_expr_op(options, fold_op);
    print_subexpr(options, right(rest));
    append(')');
  }
  pack_index_ = hold;
  return true;
}

static bool is_designated_initializer(const demangle_node* node) {
  if (node == nullptr || (node->kind != binary_expression && node->kind != ternary_expression))
    return false;
  const demangle_node* op = left(node);
  return op_is(op, "di") || op_is(op, "dx") || op_is(op, "dX");
}

// Like print_fold, returns false with nothing printed when the operator is a different one.
bool printer::print_designated(int options, const demangle_node* op, demangle_node* operands) {
  demangle_node* value;
  if (op_is(op, "di")) {
    append('.');
    print(options, left(operands));
    value = right(operands);
  } else if (op_is(op, "dx")) {
    append('[');
    print(options, left(operands));
    append(']');
    value = right(operands);
  } else if (op_is(op, "dX")) {
    demangle_node* rest = right(operands);
    append('[');
    print(options, left(operands));
    append(" ... ");
    print(options, left(rest));
    append(']');
    value = right(rest);
  } else {
    return false;
  }
  // Designators can be chained. The equals sign is written just before the final value, as in
  // ".a[2]=(5)".
  if (is_designated_initializer(value)) {
    print(options, value);
  } else {
    append('=');
    print_subexpr(options, value);
  }
  return true;
}

void printer::print_binary(int options, demangle_node* node) {
  demangle_node* op = left(node);
  demangle_node* operands = right(node);
  if (operands == nullptr || operands->kind != binary_operands) {
    fail();
    return;
  }
  if (op_is(op, "cc") || op_is(op, "dc") || op_is(op, "rc") || op_is(op, "sc")) {
    print_expr_op(options, op);
    append('<');
    print(options, left(operands));
    append(">(");
    print(options, right(operands));
    append(')');
    return;
  }
  if (print_fold(options, op, operands) || print_designated(options, op, operands))
    return;
  // A bare '>' inside template arguments would read as the end of the list, so the whole
  // comparison goes into parentheses.
  bool paren = op->kind == operator_name && op->u.op->length == 1 && op->u.op->name[0] == '>';
  if (paren)
    append('(');
  demangle_node* first = left(operands);
  // A call names the function without its parameter types, so only the name part of the typed name
  // is printed.
  if (op_is(op, "cl") && first->kind == typed_name) {
    if (right(first) == nullptr || right(first)->kind != function_type) {
      fail();
      return;
    }
    print(options, left(first));
  } else {
    print_subexpr(options, first);
  }
  if (op_is(op, "ix")) {
    append('[');
    print(options, right(operands));
    append(']');
  } else {
    // For a call the operator has no text. The argument list is not one of the kinds print_subexpr
    // leaves bare, so it supplies the parentheses, also for an empty list: "f()".
    if (!op_is(op, "cl"))
      print_expr_op(options, op);
    print_subexpr(options, right(operands));
  }
  if (paren)
    append(')');
}

void printer::print_ternary(int options, demangle_node* node) {
  demangle_node* op = left(node);
  demangle_node* first = right(node);
  // The three operands are stored as two nested pairs; the shape is checked once here before the
  // parts are used.
  if (first == nullptr || first->kind != ternary_first || right(first) == nullptr ||
      right(first)->kind != ternary_rest) {
    fail();
    return;
  }
  if (print_fold(options, op, first) || print_designated(options, op, first))
    return;
  demangle_node* rest = right(first);
  if (op_is(op, "qu")) {
    print_subexpr(options, left(first));
    append('?');
    print_subexpr(options, left(rest));
    append(" : ");
    print_subexpr(options, right(rest));
    return;
  }
  // What remains is printed as a new expression: optional placement arguments, the type, and an
  // optional initializer.
  append("new ");
  demangle_node* placement = left(first);
  // A placement list without a first element means there is none.
  if (placement != nullptr && left(placement) != nullptr) {
    print_subexpr(options, placement);
    append(' ');
  }
  print(options, left(rest));
  if (right(rest) != nullptr)
    print_subexpr(options, right(rest));
}

void printer::print_literal(int options, demangle_node* node) {
  demangle_node* type = left(node);
  demangle_node* value = right(node);
  bool negative = node->kind == negative_literal;
  print_class cls = print_default;
  if (type->kind == builtin_type) {
    cls = type->u.builtin->print;
    if (value->kind == name_text) {
      // Stays null for types whose literals have no suffix form; those use the cast form at the
      // end. An unsigned 5 prints as "5u", a negative long 5 as "-5l", and a type without a suffix
      // as "(type)5".
      const char* suffix = nullptr;
      switch (cls) {
      case print_int:
        suffix = "";
        break;
      case print_unsigned:
        suffix = "u";
        break;
      case print_long:
        suffix = "l";
        break;
      case print_unsigned_long:
        suffix = "ul";
        break;
      case print_long_long:
        suffix = "ll";
        break;
      case print_unsigned_long_long:
        suffix = "ull";
        break;
      default:
        break;
      }
      if (suffix != nullptr) {
        if (negative)
          append('-');
        print(options, value);
        append(suffix);
        return;
      }
      // Other values of a bool literal are printed with the cast.
      if (cls == print_bool && !negative && value->u.name.length == 1 &&
          (value->u.name.text[0] == '0' || value->u.name.text[0] == '1')) {
        append(value->u.name.text[0] == '0' ? "false" : "true");
        return;
      }
    }
  }
  append('(');
  print(options, type);
  append(')');
  if (negative)
    append('-');
  // The brackets show that the value is the stored text as it stands, not a converted decimal
  // number.
  if (cls == print_float)
    append('[');
  print(options, value);
  if (cls == print_float)
    append(']');
}

void printer::print_lambda(int options, demangle_node* node) {
  long hold_count = lambda_count_;
  print_template* hold_templates = templates_;
  // A lambda within another lambda's signature numbers its parameters afresh; the outer count
  // comes back at the end.
  lambda_count_ = 0;
  print_template record{templates_, nullptr};
  templates_ = &record;
  append("{lambda");
  demangle_node* params = node->u.numbered.child;
  if (params != nullptr && params->kind == template_head) {
    record.template_node = params;
    append('<');
    long position = 0;
    for (demangle_node* decl = left(params); decl != nullptr && !error_; decl = right(decl)) {
      if (position > 0)
        append(", ");
      // Raised before the declaration prints, so that it can refer to the parameters declared
      // before it.
      ++lambda_count_;
      print(options, decl);
      append(' ');
      print_lambda_parm_name(decl, position);
      ++position;
    }
    append('>');
    // The ordinary parameters hang off the right link of the template head.
    params = right(params);
  }
  // Marks the signature even when there are no explicit parameters, so a first generic parameter
  // prints as "auto:1". With one explicit type parameter the count is 2 and the result is
  // "{lambda<typename $T0>($T0)#1}".
  ++lambda_count_;
  append('(');
  if (params != nullptr)
    print(options, params);
  append(")#");
  append_number(node->u.numbered.number + 1);
  append('}');
  lambda_count_ = hold_count;
  templates_ = hold_templates;
}

void printer::print_pack_expansion(int options, demangle_node* node) {
  demangle_node* pattern = left(node);
  demangle_node* pack = find_pack(pattern, 0);
  // Without a pack to expand, or inside a lambda signature, the pattern is printed once and
  // followed by dots.
  if (pack == nullptr || lambda_count_ > 0) {
    print_subexpr(options, pattern);
    append("...");
    return;
  }
  long length = pack_length(pack);
  long hold = pack_index_;
  // Each round selects one element for the parameters in the pattern. A pattern T* over int and
  // char gives "int*, char*"; an empty pack prints nothing, and print_list then removes its
  // separator.
  for (long i = 0; i < length && !error_; ++i) {
    pack_index_ = i;
    print(options, pattern);
    if (i < length - 1)
      append(", ");
  }
  // Expansions can nest, so the outer index is put back.
  pack_index_ = hold;
}

} // namespace

// Returns 1 on success and 0 on failure. The sink has been called in both cases, so after a 0 the
// caller has to discard what it collected.
int print_demangle_tree(int options, demangle_node* tree, demangle_sink sink, void* opaque) {
  printer p(sink, opaque);
  p.count(tree, 0);
  p.scope_limit = p.scope_count > 0 ? p.scope_count : 1;
  // Each saved scope copies at most the whole template stack, hence the product. Both limits are
  // at least 1.
  p.copy_limit = p.template_count * p.scope_count > 0 ? p.template_count * p.scope_count : 1;
  p.print(options, tree);
  p.finish();
  return p.failed() ? 0 : 1;
}

// The sink for print_demangle_tree_to_string; opaque must point to a growable_string. After a
// failed allocation further text is dropped without an error to the printer, and the flag records
// the loss.
void growable_string_append(const char* text, size_t length, void* opaque) {
  growable_string* s = static_cast<growable_string*>(opaque);
  size_t need = s->used + length + 1;
  if (need > s->allocated) {
    if (s->allocation_failed)
      return;
    size_t size = s->allocated == 0 ? 2 : s->allocated;
    // Doubling keeps repeated appends cheap. Starting from nothing, a need of 100 bytes goes
    // through 2, 4, 8 and so on to 128.
    while (size < need)
      size *= 2;
    char* grown = static_cast<char*>(std::realloc(s->buffer, size));
    if (grown == nullptr) {
      // A failed realloc leaves the old block in place, so it is freed here. Setting the size to 0
      // makes later calls reach the failure test above.
      std::free(s->buffer);
      s->buffer = nullptr;
      s->used = 0;
      s->allocated = 0;
      s->allocation_failed = 1;
      return;
    }
    s->buffer = grown;
    s->allocated = size;
  }
  std::memcpy(s->buffer + s->used, text, length);
  s->used += length;
  s->buffer[s->used] = '\0';
}

// Returns a string that the caller must free, or null. The estimate just sets the first
// allocation, rounded up to a power of two, and 0 leaves the first allocation to the sink.
char* print_demangle_tree_to_string(int options, demangle_node* tree, size_t estimate,
                                    size_t* allocated_size) {
  growable_string s{nullptr, 0, 0, 0};
  if (estimate > 0) {
    size_t size = 2;
    while (size < estimate)
      size *= 2;
    s.buffer = static_cast<char*>(std::malloc(size));
    if (s.buffer == nullptr) {
      s.allocation_failed = 1;
    } else {
      s.allocated = size;
      s.buffer[0] = '\0';
    }
  }
  int status = print_demangle_tree(options, tree, growable_string_append, &s);
  if (status == 0) {
    std::free(s.buffer);
    if (allocated_size != nullptr)
      *allocated_size = 0;
    return nullptr;
  }
  // The size tells the two null results apart: 1 means that memory ran out, 0 that the tree could
  // not be printed.
  if (allocated_size != nullptr)
    *allocated_size = s.allocation_failed ? 1 : s.allocated;
  return s.buffer;
}

} // namespace demangle
