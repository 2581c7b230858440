/*
 * Applies a rewrite rule to a parsed file by walking its tree from the leaves up. At each node
 * reached, the pattern is matched structurally; on success the bindings collected by Match feed
 * subst, which builds a fresh copy of the replacement, and the parent's field or list is pointed
 * at it. Comments are held in a map keyed by node during the walk, moved from old nodes to their
 * copies, and the file's comment list is rebuilt from that map at the end.
 */
#include "gotidy/rewrite.h"

#include "golib/go/ast/fields.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <vector>

namespace gotidy {

namespace ast = golib::ast;
namespace token = golib::token;
using ast::FieldTag;
using ast::Node;
using ast::NodeKind;

namespace {

// True for a name of exactly one lower-case letter, counted in runes: "a" decodes with width 1 of
// 1, "ab" with 1 of 2. The empty name decodes with width 0, equal to its size, so it needs the
// separate size > 0 test.
bool isWildcard(std::string_view name) {
  auto [r, size] = golib::utf8::DecodeRuneInString(name);
  return size == static_cast<int>(name.size()) && size > 0 && golib::unicode::IsLower(r);
}

const ast::Ident* wildcardOf(const Node* n) {
  if (!n || n->Kind() != NodeKind::Ident)
    return nullptr;
  auto* id = static_cast<const ast::Ident*>(n);
  return isWildcard(id->Name) ? id : nullptr;
}

// The same scalar in two nodes of one kind.
bool sameScalar(const ast::FieldDesc& f, const Node* a, const Node* b) {
  switch (f.tag) {
  case FieldTag::Token:
    return ast::Scalar<token::Token>(f, a) == ast::Scalar<token::Token>(f, b);
  case FieldTag::String:
    return ast::Scalar<ast::TextView>(f, a) == ast::Scalar<ast::TextView>(f, b);
  case FieldTag::Bool:
    return ast::Scalar<bool>(f, a) == ast::Scalar<bool>(f, b);
  case FieldTag::Int:
    return ast::Scalar<int>(f, a) == ast::Scalar<int>(f, b);
  default: // objects, scopes and positions always match
    return true;
  }
}

void copyScalar(const ast::FieldDesc& f, Node* to, const Node* from, token::Pos pos) {
  switch (f.tag) {
  case FieldTag::Token:
    ast::Scalar<token::Token>(f, to) = ast::Scalar<token::Token>(f, from);
    break;
  case FieldTag::String:
    // Texts view the file's source or the rule's, which lives as long as the program.
    ast::Scalar<ast::TextView>(f, to) = ast::Scalar<ast::TextView>(f, from);
    break;
  case FieldTag::Bool:
    ast::Scalar<bool>(f, to) = ast::Scalar<bool>(f, from);
    break;
  case FieldTag::Int:
    ast::Scalar<int>(f, to) = ast::Scalar<int>(f, from);
    break;
  case FieldTag::Pos: {
    token::Pos old = ast::Scalar<token::Pos>(f, from);
    // An unset position stays unset, since its absence can carry meaning, as with a call's
    // Ellipsis. With pos NoPos, used for code taken from the file, the old position is kept.
    ast::Scalar<token::Pos>(f, to) =
        token::Pos(old) != token::NoPos && pos != token::NoPos ? pos : old;
    break;
  }
  case FieldTag::Object:
    ast::Scalar<ast::Object*>(f, to) = ast::Scalar<ast::Object*>(f, from);
    break;
  case FieldTag::Scope:
    ast::Scalar<ast::Scope*>(f, to) = ast::Scalar<ast::Scope*>(f, from);
    break;
  default:
    break;
  }
}

// A copy of pattern with its wildcards replaced by copies of what they matched and its
// valid positions moved to pos; null (ok false) when a part does not fit its place. Each
// node copied from the tree is recorded with its copy.
using Copies = std::vector<std::pair<const Node*, Node*>>;
Node* subst(ast::Arena& arena, Copies& copies, const Bindings* m, const Node* p, token::Pos pos,
            bool& ok) {
  if (!p)
    return nullptr;
  if (m && wildcardOf(p)) {
    // The bound code is copied without bindings, because a one-letter name inside it is an
    // ordinary variable: with a bound to b + 1, that b must not be replaced in turn. A wildcard
    // the pattern never bound falls through and is copied as a plain identifier.
    auto it = m->find(static_cast<const ast::Ident*>(p)->Name);
    if (it != m->end())
      return subst(arena, copies, nullptr, it->second, token::NoPos, ok);
  }
  Node* n = arena.NewNode(p->Kind());
  copies.emplace_back(p, n);
  for (const ast::FieldDesc& f : ast::Fields(p->Kind())) {
    switch (f.tag) {
    case FieldTag::Node:
    case FieldTag::Ident:
      if (!ast::SetNode(f, n, subst(arena, copies, m, ast::GetNode(f, p), pos, ok)))
        ok = false;
      break;
    case FieldTag::NodeList: {
      std::vector<Node*> elems;
      for (size_t i = 0, len = ast::ListLen(f, p); i < len; i++)
        elems.push_back(subst(arena, copies, m, ast::ListAt(f, p, i), pos, ok));
      if (!ast::SetList(f, n, elems))
        ok = false;
      break;
    }
    default:
      copyScalar(f, n, p, pos);
    }
    if (!ok)
      return nullptr;
  }
  return n;
}

struct Rewriter {
  ast::Arena& arena;
  const Node* pattern;
  const Node* replacement;
  ast::CommentMap& cmap;
  // Holds the bindings of one match attempt; the recursion shares it, so it is valid only from the
  // clear in rewrite until subst returns.
  Bindings m;

  // Rewrites the children of n in place.
  void apply(Node* n) {
    for (const ast::FieldDesc& f : ast::Fields(n->Kind())) {
      if (!f.walked)
        continue;
      switch (f.tag) {
      // Objects and scopes would be wrong after a rewrite and may form cycles.
      case FieldTag::Object:
        ast::Scalar<ast::Object*>(f, n) = nullptr;
        break;
      case FieldTag::Scope:
        ast::Scalar<ast::Scope*>(f, n) = nullptr;
        break;
      case FieldTag::Node:
      case FieldTag::Ident: {
        Node* old = ast::GetNode(f, n);
        Node* r = rewrite(old);
        if (r != old)
          ast::SetNode(f, n, r); // a node that does not fit leaves the field as it was
        break;
      }
      case FieldTag::NodeList: {
        std::vector<Node*> elems;
        bool changed = false;
        for (size_t i = 0, len = ast::ListLen(f, n); i < len; i++) {
          Node* old = ast::ListAt(f, n, i);
          Node* r = rewrite(old);
          // Fit is checked per element, so one unsuitable replacement leaves its own element alone
          // while the others still change.
          if (r != old && f.Accepts(r)) {
            elems.push_back(r);
            changed = true;
          } else {
            elems.push_back(old);
          }
        }
        if (changed)
          ast::SetList(f, n, elems);
        break;
      }
      default:
        break;
      }
    }
  }

  Node* rewrite(Node* n) {
    if (!n)
      return nullptr;
    // Children go first, and the result is not walked again, so a rule whose replacement contains
    // its own pattern still ends: a -> (a) turns 1+2 into ((1)+(2)). The clear must follow this
    // call, which leaves bindings behind, as does a failed match.
    apply(n);
    m.clear();
    if (!Match(&m, pattern, n))
      return n;
    bool ok = true;
    Copies copies{{n, nullptr}};
    Node* r = subst(arena, copies, &m, replacement, n->Pos(), ok);
    if (!ok || !r)
      return n;
    // Comments go with the copies and the replacement instead of being dropped.
    copies[0].second = r;
    for (auto [from, to] : copies) {
      auto it = cmap.groups.find(const_cast<Node*>(from));
      if (it == cmap.groups.end())
        continue;
      // Erasing the entry lets only the first copy take the comments when a wildcard occurs twice
      // in the replacement. Appending matters when the replacement is a lone wildcard: the
      // comments of n and of the bound node then end up on the same copy.
      std::vector<ast::CommentGroup*> moved = std::move(it->second);
      cmap.groups.erase(it);
      auto& dst = cmap.groups[to];
      dst.insert(dst.end(), moved.begin(), moved.end());
    }
    return r;
  }
};

} // namespace

bool Match(Bindings* m, const Node* p, const Node* v) {
  if (m && v) {
    if (const ast::Ident* w = wildcardOf(p); w && ast::IsExpr(v->Kind())) {
      // A repeated wildcard must stand for equal code: a[b:len(a)] matches s[1:len(s)] but not
      // s[1:len(t)]. That comparison passes no bindings, so names in the file's code are compared
      // literally.
      auto it = m->find(w->Name);
      if (it != m->end())
        return Match(nullptr, it->second, v);
      m->emplace(w->Name, v);
      return true;
    }
  }
  if (!p || !v)
    return p == v;
  if (p->Kind() != v->Kind())
    return false;
  if (p->Kind() == NodeKind::Ident)
    return static_cast<const ast::Ident*>(p)->Name == static_cast<const ast::Ident*>(v)->Name;
  // Positions are ignored by sameScalar, so without this test f(x) would match f(x...).
  if (p->Kind() == NodeKind::CallExpr &&
      (static_cast<const ast::CallExpr*>(p)->Ellipsis != token::NoPos) !=
          (static_cast<const ast::CallExpr*>(v)->Ellipsis != token::NoPos))
    return false;
  for (const ast::FieldDesc& f : ast::Fields(p->Kind())) {
    switch (f.tag) {
    case FieldTag::Node:
    case FieldTag::Ident:
      if (!Match(m, ast::GetNode(f, p), ast::GetNode(f, v)))
        return false;
      break;
    case FieldTag::NodeList: {
      size_t len = ast::ListLen(f, p);
      // A wildcard stands for one element, never a run of them: f(a) does not match f(x, y).
      if (len != ast::ListLen(f, v))
        return false;
      for (size_t i = 0; i < len; i++)
        if (!Match(m, ast::ListAt(f, p, i), ast::ListAt(f, v, i)))
          return false;
      break;
    }
    default:
      if (!sameScalar(f, p, v))
        return false;
    }
  }
  return true;
}

ast::File* RewriteFile(ast::Arena& arena, const token::FileSet& fset, const ast::Expr* pattern,
                       const ast::Expr* replacement, ast::File* f) {
  ast::Arena::CurrentIn in(arena); // the file's lists grow in it
  // Built before the walk, while the comments can still be tied to the original nodes.
  ast::CommentMap cmap = ast::CommentMap::New(fset, f, f->Comments);
  Rewriter rw{arena, pattern, replacement, cmap, {}};
  rw.apply(f);
  std::vector<ast::CommentGroup*> kept = cmap.Filter(f).Comments();
  f->Comments.assign(kept.begin(), kept.end());
  return f;
}

} // namespace gotidy
