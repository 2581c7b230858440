/*
 * Drops the parts of a parsed Go file that can be left out, editing the tree in place. Empty
 * declaration groups go first; one walk with a Simplifier then handles composite literals, slice
 * expressions and range statements. In array and map literals the visitor walks the elements
 * itself, so that a nested literal is simplified before its own type is compared with the outer
 * one.
 */
#include "gotidy/rewrite.h"

namespace gotidy {

namespace ast = golib::ast;
namespace token = golib::token;
using ast::NodeKind;

namespace {

bool isBlank(const ast::Expr* x) {
  return x && x->Kind() == NodeKind::Ident && static_cast<const ast::Ident*>(x)->Name == "_";
}

// Gives null for a null node as well as for one of another kind, so optional children such as
// lit->Type or n->High can be passed unchecked.
template <typename T> T* as(ast::Node* n) {
  return n && n->Kind() == T::kKind ? static_cast<T*>(n) : nullptr;
}

class Simplifier final : public ast::Visitor {
public:
  ast::Visitor* Visit(ast::Node* node) override {
    if (auto* lit = as<ast::CompositeLit>(node)) {
      ast::Expr *keyType = nullptr, *eltType = nullptr;
      if (auto* at = as<ast::ArrayType>(lit->Type)) {
        eltType = at->Elt;
      } else if (auto* mt = as<ast::MapType>(lit->Type)) {
        keyType = mt->Key;
        eltType = mt->Value;
      }
      if (eltType) {
        // Taken by reference because simplifyLiteral may put another node in the slot, as when
        // &T{...} is replaced by its literal.
        for (ast::Expr*& x : lit->Elts) {
          ast::Expr** px = &x;
          if (auto* kv = as<ast::KeyValueExpr>(x)) {
            // In an array literal a key is an index, not an element, so only map keys are
            // simplified.
            if (keyType)
              simplifyLiteral(keyType, &kv->Key);
            px = &kv->Value;
          }
          simplifyLiteral(eltType, px);
        }
        return nullptr; // the elements are done
      }
    } else if (auto* se = as<ast::SliceExpr>(node)) {
      simplifySlice(se);
    } else if (auto* rs = as<ast::RangeStmt>(node)) {
      if (isBlank(rs->Value))
        rs->Value = nullptr;
      // Tested after the value: both go from "for _, _ = range x", while "for _, v" keeps its key.
      if (isBlank(rs->Key) && !rs->Value)
        rs->Key = nullptr;
    }
    return this;
  }

private:
  // An element literal whose type repeats the outer element type loses it; &T{...} in a
  // literal of *T elements becomes {...}.
  void simplifyLiteral(ast::Expr* type, ast::Expr** px) {
    ast::Expr* x = *px;
    // Must come before the type is dropped, since Visit finds the element type in it:
    // [][]T{[]T{T{}}} first loses the inner T, then []T.
    ast::Walk(this, x);
    if (auto* inner = as<ast::CompositeLit>(x); inner && Match(nullptr, type, inner->Type))
      inner->Type = nullptr;
    if (auto* ptr = as<ast::StarExpr>(type)) {
      if (auto* addr = as<ast::UnaryExpr>(x); addr && addr->Op == token::Token::AND) {
        if (auto* inner = as<ast::CompositeLit>(addr->X);
            inner && Match(nullptr, ptr->X, inner->Type)) {
          inner->Type = nullptr;
          *px = inner;
        }
      }
    }
  }

  // s[a:len(s)] becomes s[a:] when s is a resolved name and len the built-in one.
  static void simplifySlice(ast::SliceExpr* n) {
    // A three-index slice s[a:b:c] needs its high bound.
    if (n->Max)
      return;
    auto* s = as<ast::Ident>(n->X);
    if (!s || !s->Obj)
      return;
    auto* call = as<ast::CallExpr>(n->High);
    if (!call || call->Args.size() != 1 || call->Ellipsis != token::NoPos)
      return;
    auto* fun = as<ast::Ident>(call->Fun);
    if (!fun || fun->Name != "len" || fun->Obj)
      return;
    auto* arg = as<ast::Ident>(call->Args[0]);
    // Comparing objects, not names, keeps apart two variables that share a name.
    if (arg && arg->Obj == s->Obj)
      n->High = nullptr;
  }
};

// Whether a declaration group has no documentation, no specs and no comment inside.
bool isEmpty(const ast::File* f, const ast::GenDecl* g) {
  if (g->Doc || !g->Specs.empty())
    return false;
  for (const ast::CommentGroup* c : f->Comments)
    if (g->Pos() <= c->Pos() && c->End() <= g->End())
      return false;
  return true;
}

void removeEmptyDeclGroups(ast::File* f) {
  f->Decls.erase_if([f](ast::Decl* d) {
    auto* g = as<ast::GenDecl>(d);
    return g && isEmpty(f, g);
  });
}

} // namespace

void Simplify(ast::File* f) {
  removeEmptyDeclGroups(f);
  Simplifier s;
  ast::Walk(&s, f);
}

} // namespace gotidy
