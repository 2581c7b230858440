// Node field descriptions: for every node kind, its fields in declaration order, each
// tagged by what it holds and readable and writable through the description. Generic
// tree code (the dump, copying, walking, matching and substituting of rewrite rules) goes
// through these instead of knowing each kind.
#pragma once

#include "golib/go/ast/ast.h"

#include <span>
#include <string_view>
#include <vector>

namespace golib::ast {

enum class FieldTag : uint8_t {
  Node,     // one node of a class (Expr, Stmt, Decl, Spec or a kind)
  NodeList, // a list of such nodes
  Ident,    // one *Ident
  Object,   // *Object
  Scope,    // *Scope
  Pos,      // token::Pos
  Token,    // token::Token
  String,
  Bool,
  Int, // a channel direction
};

// The class of node a node field or list element accepts.
enum class NodeClass : uint8_t { Expr, Stmt, Decl, Spec, Kind };

struct FieldDesc {
  std::string_view name; // Go's field name
  FieldTag tag;
  NodeClass cls = NodeClass::Kind;
  NodeKind kind = NodeKind::Ident; // for NodeClass::Kind
  bool walked = true;              // false for a file's lists that repeat nodes of the tree
  // The field's address in a node of its kind.
  void* (*addr)(Node*) = nullptr;
  // Lists: length, element, replacing the whole list (elements already checked).
  size_t (*len)(const void*) = nullptr;
  Node* (*at)(const void*, size_t) = nullptr;
  void (*assign)(void*, std::span<Node* const>) = nullptr;

  // Whether a node may be stored in this field or its list (null always may).
  bool Accepts(const Node* n) const;
};

// The fields of a kind, in declaration order.
std::span<const FieldDesc> Fields(NodeKind k);
// The field of a kind by name, or null.
const FieldDesc* FieldByName(NodeKind k, std::string_view name);

// Generic access. Get/Set of a node or identifier field; Set fails (false, no change) when
// the node does not fit the field's class.
Node* GetNode(const FieldDesc& f, const Node* n);
bool SetNode(const FieldDesc& f, Node* n, Node* value);
// Lists.
size_t ListLen(const FieldDesc& f, const Node* n);
Node* ListAt(const FieldDesc& f, const Node* n, size_t i);
bool SetList(const FieldDesc& f, Node* n, std::span<Node* const> values);
// Scalars: the tag fixes the type (Pos and Int: int, Token: token::Token, String:
// TextView, Bool: bool, Object: Object*, Scope: Scope*).
template <typename T> T& Scalar(const FieldDesc& f, Node* n) {
  return *static_cast<T*>(f.addr(n));
}
template <typename T> const T& Scalar(const FieldDesc& f, const Node* n) {
  return *static_cast<const T*>(f.addr(const_cast<Node*>(n)));
}

// A deep copy of a tree into arena, made field by field through the descriptions.
// Objects and scopes are shared with the original.
Node* Copy(Arena& arena, const Node* n);

} // namespace golib::ast
