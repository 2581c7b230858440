// The resolver walks a file once. Uses of names not yet declared in any open scope wait
// until the whole file is seen and are then looked up in the package scope, so package-level
// names may be used before their declaration.
#include "golib/go/parser/resolver.h"

#include "golib/go/ast/fields.h"

#include <vector>

namespace golib::parser {
namespace {

using namespace ast;
using token::Token;

// Walks the declarations of one file in source order, keeping a stack of scopes linked through
// Outer, with top_ as the innermost and pkg_ at the bottom. Walk dispatches on the node kind;
// Declare adds a name to a scope, while Resolve binds a use to the nearest declaration made so far
// or puts it in pending_. Order carries the scoping rules: what is walked before a Declare can't
// see the new name. Labels live apart from the scope stack, one set for each function body.
class Resolver {
public:
  Resolver(Arena& a, const std::function<void(token::Pos, const std::string&)>& err)
      : a_(a), err_(err) {}

  // The pending uses must wait for the loop over the declarations to end, since only then is pkg_
  // complete. They are looked up in pkg_ alone, so a local declared after a use in the same block
  // is never bound to that use.
  void Run(File* f) {
    pkg_ = a_.New<Scope>();
    top_ = pkg_;
    for (Decl* d : f->Decls)
      Walk(d);
    std::vector<Ident*> unresolved;
    // A name used several times without a declaration is listed once for each use, in the order of
    // the walk.
    for (Ident* id : pending_) {
      if (Object* obj = pkg_->Lookup(id->Name))
        id->Obj = obj;
      else
        unresolved.push_back(id);
    }
    f->Scope_ = pkg_;
    f->Unresolved.assign(unresolved.begin(), unresolved.end());
  }

private:
  void Open() {
    Scope* s = a_.New<Scope>();
    s->Outer = top_;
    top_ = s;
  }
  // Must pair with an Open on every path. Only top_ moves: the closed scope stays in the arena.
  void Close() { top_ = top_->Outer; }

  // The scope is a parameter because functions go into pkg_ while other names go into top_. A null
  // or blank identifier declares nothing and keeps its Obj as it was.
  void Declare(Node* decl, int data, Scope* scope, ObjKind kind, Ident* id) {
    if (!id || id->Name == "_")
      return;
    Object* obj = a_.New<Object>();
    obj->Kind = kind;
    obj->Name = id->Name;
    obj->Decl = decl;
    obj->Data = data;
    if (Object* prev = scope->Insert(obj)) {
      (void)prev;
      err_(id->Pos(), std::string(id->Name) + " redeclared in this block");
    }
    // Set after a redeclaration too, so the identifier points at its own declaration and the walk
    // goes on.
    id->Obj = obj;
  }

  // Searches from the innermost scope outwards, so an inner name shadows an outer one. With
  // collapse false, a name not found is dropped: it reaches neither pending_ nor the file's
  // Unresolved.
  void Resolve(Ident* id, bool collapse = true) {
    if (id->Name == "_")
      return;
    for (Scope* s = top_; s; s = s->Outer)
      if (Object* obj = s->Lookup(id->Name)) {
        id->Obj = obj;
        return;
      }
    if (collapse)
      pending_.push_back(id);
  }

  void WalkList(std::span<Expr* const> list) {
    for (Expr* x : list)
      Walk(x);
  }
  void WalkStmts(std::span<Stmt* const> list) {
    for (Stmt* s : list)
      Walk(s);
  }

  // Field types of a list, and its names declared in the current scope.
  void WalkFields(FieldList* fl, ObjKind kind, bool declare) {
    if (!fl)
      return;
    // All types come before any name: in (a T, T int), the type of a is the outer T, not the
    // parameter.
    for (Field* f : fl->List)
      Walk(f->Type);
    if (declare)
      for (Field* f : fl->List)
        for (Ident* id : f->Names)
          Declare(f, 0, top_, kind, id);
  }
  // Type parameters are declared before their constraints are resolved.
  void WalkTypeParams(FieldList* fl) {
    if (!fl)
      return;
    // Two passes let a constraint name a later parameter, as in [S []E, E any].
    for (Field* f : fl->List)
      for (Ident* id : f->Names)
        Declare(f, 0, top_, ObjKind::Typ, id);
    for (Field* f : fl->List)
      Walk(f->Type);
  }
  // Opens no scope itself: the caller does, and keeps it open over the body where there is one.
  void WalkFuncType(FuncType* t) {
    if (!t)
      return;
    WalkTypeParams(t->TypeParams);
    WalkFields(t->Params, ObjKind::Var, true);
    WalkFields(t->Results, ObjKind::Var, true);
  }

  // Labels of one function body.
  struct Labels {
    Scope scope;
    std::vector<Ident*> uses;
  };

  // Walks the statements directly rather than the block node, so the body shares the scope of the
  // parameters. With a parameter x, "x := 1" at the top of the body therefore binds to the
  // parameter.
  void WalkBody(BlockStmt* body) {
    if (!body)
      return;
    Labels* outer = labels_;
    Labels labels;
    labels_ = &labels;
    WalkStmts(body->List);
    // Matched only after the whole body, as a goto may jump forward. A label not found keeps its
    // Obj and isn't added to pending_.
    for (Ident* id : labels.uses)
      if (Object* obj = labels.scope.Lookup(id->Name))
        id->Obj = obj;
    // Labels is a local of this call, so the pointer must go back to the enclosing body's set. A
    // function literal thus sees none of the labels around it.
    labels_ = outer;
  }

  void WalkSpec(Spec* s, Token tok, int iota) {
    switch (s->Kind()) {
    case NodeKind::ValueSpec: {
      auto* vs = static_cast<ValueSpec*>(s);
      // Values and type come before the names, so in a function "var x = x" reads the outer x.
      WalkList(vs->Values);
      Walk(vs->Type);
      ObjKind kind = tok == Token::CONST ? ObjKind::Con : ObjKind::Var;
      // Constants carry the index of their spec in the group: in const ( a = iota; b ), a gets 0
      // and b gets 1.
      for (Ident* id : vs->Names)
        Declare(vs, tok == Token::CONST ? iota : 0, top_, kind, id);
      break;
    }
    case NodeKind::TypeSpec: {
      auto* ts = static_cast<TypeSpec*>(s);
      // Declared before its type is walked, so that a type such as a list node can refer to
      // itself.
      Declare(ts, 0, top_, ObjKind::Typ, ts->Name);
      if (ts->TypeParams) {
        Open();
        WalkTypeParams(ts->TypeParams);
        Walk(ts->Type);
        Close();
      } else {
        Walk(ts->Type);
      }
      break;
    }
    default: // imports declare nothing in the file's scopes
      break;
    }
  }

  void Walk(Node* n) {
    if (!n)
      return;
    switch (n->Kind()) {
    case NodeKind::Ident:
      Resolve(static_cast<Ident*>(n));
      return;
    case NodeKind::SelectorExpr:
      // Only the operand is resolved; the selected name isn't looked up in any scope.
      Walk(static_cast<SelectorExpr*>(n)->X);
      return;
    case NodeKind::BinaryExpr: {
      // An operator chain may be as long as the file: its left operands are followed in a
      // loop, then the right ones walked from the innermost operator out.
      std::vector<BinaryExpr*> chain;
      // For a + b + c the chain holds the outer operator, then the inner one; a is walked first,
      // then b, then c, which keeps uses in source order.
      Node* x = n;
      for (; x && x->Kind() == NodeKind::BinaryExpr; x = static_cast<BinaryExpr*>(x)->X)
        chain.push_back(static_cast<BinaryExpr*>(x));
      Walk(x);
      for (size_t i = chain.size(); i-- > 0;)
        Walk(chain[i]->Y);
      return;
    }
    case NodeKind::StructType: {
      auto* t = static_cast<StructType*>(n);
      Open();
      WalkFields(t->Fields, ObjKind::Var, false);
      Close();
      return;
    }
    case NodeKind::InterfaceType: {
      auto* t = static_cast<InterfaceType*>(n);
      Open();
      WalkFields(t->Methods, ObjKind::Fun, false);
      Close();
      return;
    }
    case NodeKind::FuncType:
      Open();
      WalkFuncType(static_cast<FuncType*>(n));
      Close();
      return;
    case NodeKind::FuncLit: {
      auto* f = static_cast<FuncLit*>(n);
      Open();
      WalkFuncType(f->Type);
      WalkBody(f->Body);
      Close();
      return;
    }
    case NodeKind::CompositeLit: {
      auto* c = static_cast<CompositeLit*>(n);
      Walk(c->Type);
      for (Expr* e : c->Elts) {
        if (e->Kind() == NodeKind::KeyValueExpr) {
          auto* kv = static_cast<KeyValueExpr*>(e);
          // A key may be a struct field name: resolved only when a name is in scope.
          if (kv->Key && kv->Key->Kind() == NodeKind::Ident)
            Resolve(static_cast<Ident*>(kv->Key), false);
          else
            Walk(kv->Key);
          Walk(kv->Value);
        } else {
          Walk(e);
        }
      }
      return;
    }
    case NodeKind::LabeledStmt: {
      auto* s = static_cast<LabeledStmt*>(n);
      // Outside a function body labels_ is null and the label is skipped, but its statement is
      // still walked.
      if (labels_ && s->Label && s->Label->Name != "_") {
        Object* obj = a_.New<Object>();
        obj->Kind = ObjKind::Lbl;
        obj->Name = s->Label->Name;
        obj->Decl = s;
        if (labels_->scope.Insert(obj))
          err_(s->Label->Pos(),
               "label " + std::string(s->Label->Name) + " redeclared in this block");
        s->Label->Obj = obj;
      }
      Walk(s->Stmt_);
      return;
    }
    case NodeKind::BranchStmt: {
      auto* s = static_cast<BranchStmt*>(n);
      if (s->Label && labels_)
        labels_->uses.push_back(s->Label);
      return;
    }
    case NodeKind::AssignStmt: {
      auto* s = static_cast<AssignStmt*>(n);
      // The right side goes first, so "x := x" in an inner block reads the outer x.
      WalkList(s->Rhs);
      if (s->Tok == Token::DEFINE) {
        // New names are declared; those of the same scope are assigned.
        for (Expr* x : s->Lhs) {
          if (x->Kind() != NodeKind::Ident) {
            Walk(x);
            continue;
          }
          auto* id = static_cast<Ident*>(x);
          if (id->Name == "_")
            continue;
          // Looks in the innermost scope only. After "a, err := f()", "b, err := g()" declares b
          // and reuses err, while in a nested block err would be new.
          if (Object* obj = top_->Lookup(id->Name))
            id->Obj = obj;
          else
            Declare(s, 0, top_, ObjKind::Var, id);
        }
      } else {
        WalkList(s->Lhs);
      }
      return;
    }
    case NodeKind::BlockStmt:
      Open();
      WalkStmts(static_cast<BlockStmt*>(n)->List);
      Close();
      return;
    case NodeKind::IfStmt: {
      auto* s = static_cast<IfStmt*>(n);
      // One scope spans the whole statement, so names from Init are visible in the condition, the
      // body and every else branch.
      Open();
      Walk(s->Init);
      Walk(s->Cond);
      Walk(s->Body);
      Walk(s->Else);
      Close();
      return;
    }
    case NodeKind::CaseClause: {
      auto* c = static_cast<CaseClause*>(n);
      // The case expressions are resolved outside the clause's own scope, so they can't see names
      // declared in its body.
      WalkList(c->List);
      Open();
      WalkStmts(c->Body);
      Close();
      return;
    }
    case NodeKind::SwitchStmt: {
      auto* s = static_cast<SwitchStmt*>(n);
      Open();
      Walk(s->Init);
      Walk(s->Tag);
      // The body's statements are walked without a block scope, because each clause opens its own.
      if (s->Body)
        WalkStmts(s->Body->List);
      Close();
      return;
    }
    case NodeKind::TypeSwitchStmt: {
      auto* s = static_cast<TypeSwitchStmt*>(n);
      Open();
      Walk(s->Init);
      Ident* lhs = nullptr;
      if (s->Assign && s->Assign->Kind() == NodeKind::AssignStmt) {
        auto* as = static_cast<AssignStmt*>(s->Assign);
        WalkList(as->Rhs);
        if (as->Lhs.size() == 1 && as->Lhs[0]->Kind() == NodeKind::Ident)
          lhs = static_cast<Ident*>(as->Lhs[0]);
        else
          WalkList(as->Lhs);
      } else {
        Walk(s->Assign);
      }
      if (s->Body)
        for (Stmt* st : s->Body->List) {
          auto* c = static_cast<CaseClause*>(st);
          WalkList(c->List);
          Open();
          // Each clause gets its own object for the switch variable. The one identifier is
          // declared repeatedly, so its Obj ends up as that of the last clause.
          if (lhs)
            Declare(s->Assign, 0, top_, ObjKind::Var, lhs);
          WalkStmts(c->Body);
          Close();
        }
      Close();
      return;
    }
    case NodeKind::CommClause: {
      auto* c = static_cast<CommClause*>(n);
      // Opened before the communication, so v in "case v := <-c" is visible in this clause alone.
      Open();
      Walk(c->Comm);
      WalkStmts(c->Body);
      Close();
      return;
    }
    case NodeKind::SelectStmt: {
      auto* s = static_cast<SelectStmt*>(n);
      if (s->Body)
        WalkStmts(s->Body->List);
      return;
    }
    case NodeKind::ForStmt: {
      auto* s = static_cast<ForStmt*>(n);
      Open();
      Walk(s->Init);
      Walk(s->Cond);
      Walk(s->Post);
      // The body is a block with a scope of its own, so "i := i" inside it makes a new variable.
      Walk(s->Body);
      Close();
      return;
    }
    case NodeKind::RangeStmt: {
      auto* s = static_cast<RangeStmt*>(n);
      // Resolved before the scope opens, so "for x := range x" ranges over the outer x.
      Walk(s->X);
      Open();
      if (s->Tok == Token::DEFINE) {
        for (Expr* x : {s->Key, s->Value}) {
          if (x && x->Kind() == NodeKind::Ident)
            Declare(s, 0, top_, ObjKind::Var, static_cast<Ident*>(x));
          else
            Walk(x);
        }
      } else {
        Walk(s->Key);
        Walk(s->Value);
      }
      Walk(s->Body);
      Close();
      return;
    }
    case NodeKind::GenDecl: {
      auto* d = static_cast<GenDecl*>(n);
      int iota = 0;
      for (Spec* s : d->Specs)
        WalkSpec(s, d->Tok, iota++);
      return;
    }
    case NodeKind::FuncDecl: {
      auto* d = static_cast<FuncDecl*>(n);
      // Methods and init stay out of the package scope, so several of the same name are no
      // redeclaration.
      if (!d->Recv && d->Name && d->Name->Name != "init")
        Declare(d, 0, pkg_, ObjKind::Fun, d->Name);
      Open();
      if (d->Recv) {
        // A generic receiver's type parameters are declared by its type expression.
        for (Field* f : d->Recv->List) {
          Expr* t = f->Type;
          if (t && t->Kind() == NodeKind::StarExpr)
            t = static_cast<StarExpr*>(t)->X;
          // For a receiver *List[T], the star is dropped, List is resolved as a use and T is
          // declared as a type, visible in the signature and the body.
          std::vector<Expr*> params;
          if (t && t->Kind() == NodeKind::IndexExpr) {
            params.push_back(static_cast<IndexExpr*>(t)->Index);
            Walk(static_cast<IndexExpr*>(t)->X);
          } else if (t && t->Kind() == NodeKind::IndexListExpr) {
            params.assign(static_cast<IndexListExpr*>(t)->Indices.begin(),
                          static_cast<IndexListExpr*>(t)->Indices.end());
            Walk(static_cast<IndexListExpr*>(t)->X);
          } else {
            Walk(f->Type);
          }
          for (Expr* p : params)
            if (p->Kind() == NodeKind::Ident)
              Declare(p, 0, top_, ObjKind::Typ, static_cast<Ident*>(p));
        }
        for (Field* f : d->Recv->List)
          for (Ident* id : f->Names)
            Declare(f, 0, top_, ObjKind::Var, id);
      }
      WalkFuncType(d->Type);
      WalkBody(d->Body);
      Close();
      return;
    }
    // Fields are reached through WalkFields from the node that owns them; comments hold no names.
    case NodeKind::Field:
    case NodeKind::FieldList:
    case NodeKind::Comment:
    case NodeKind::CommentGroup:
      return;
    // Kinds without scoping rules just have their children walked. A kind that declares names or
    // opens a scope needs a case of its own.
    default:
      for (Node* c : Children(n))
        Walk(c);
      return;
    }
  }

  Arena& a_;
  // A reference, so the caller's function must outlive the resolver.
  const std::function<void(token::Pos, const std::string&)>& err_;
  Scope* pkg_ = nullptr;
  Scope* top_ = nullptr;
  // Points into the running WalkBody call; null outside function bodies.
  Labels* labels_ = nullptr;
  std::vector<Ident*> pending_;
};

} // namespace

// The resolver lives for this call only; the scopes and objects it leaves in the tree belong to
// the arena, which must live as long as the tree is used.
void ResolveFile(Arena& arena, File* file,
                 const std::function<void(token::Pos, const std::string&)>& err) {
  Resolver r(arena, err);
  r.Run(file);
}

} // namespace golib::parser
