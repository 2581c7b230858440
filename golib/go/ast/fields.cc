// The field tables of the node kinds, made from member pointers, and the generic copy.
#include "golib/go/ast/fields.h"

#include <array>
#include <type_traits>

namespace golib::ast {
namespace {

// Turns pointers to node members into one table of field descriptors per node kind, then reads,
// writes and deep-copies nodes through those tables alone. The type of each member picks its tag,
// its accepted node class and its accessors at compile time, and those accessors hide the type
// behind void pointers. The tables are built on first use and then shared unchanged. A lookup by
// kind yields descriptors, and the access functions apply a descriptor to a node, which must be of
// the kind the descriptor came from. The copier is itself a client of these functions.
template <auto M> struct Member;
template <typename C, typename T, T C::*M> struct Member<M> {
  using Class = C;
  using Type = T;
};

// The general form is left empty on purpose: a member whose type F does not handle and which is no
// NodeList of pointers has no Elem, so its table entry fails to compile instead of getting a wrong
// tag.
template <typename T> struct ListElem {};
template <typename E> struct ListElem<NodeList<E*>> { using Elem = E; };

// One instance exists per member, so its address can be kept in a descriptor as a plain function
// pointer. The result points at the member itself and carries no type; whoever uses it must cast
// back to exactly the member's type.
template <auto M> void* Addr(Node* n) {
  using C = typename Member<M>::Class;
  // The downcast is unchecked: n has to be a C, which holds when the descriptor was taken from the
  // table of n's own kind.
  return &(static_cast<C*>(n)->*M);
}

template <typename E> size_t Len(const void* p) {
  return static_cast<const NodeList<E*>*>(p)->size();
}
// The element is stored as E* and converts to Node* on return, so callers can handle lists of
// different element types alike.
template <typename E> Node* At(const void* p, size_t i) {
  return (*static_cast<const NodeList<E*>*>(p))[i];
}
// Replaces the whole list. The casts to E* are not checked here, so SetList tests every value with
// Accepts before it calls this.
template <typename E> void Assign(void* p, std::span<Node* const> values) {
  auto& v = *static_cast<NodeList<E*>*>(p);
  v.clear();
  v.reserve(values.size());
  for (Node* n : values)
    v.push_back(static_cast<E*>(n));
}

// Records what a node field or list may hold. The four abstract classes set cls and leave kind
// unused; a concrete type keeps the default cls, NodeClass::Kind, and must supply kKind, against
// which Accepts compares exactly.
template <typename E> void SetClass(FieldDesc& d) {
  if constexpr (std::is_same_v<E, Expr>)
    d.cls = NodeClass::Expr;
  else if constexpr (std::is_same_v<E, Stmt>)
    d.cls = NodeClass::Stmt;
  else if constexpr (std::is_same_v<E, Decl>)
    d.cls = NodeClass::Decl;
  else if constexpr (std::is_same_v<E, Spec>)
    d.cls = NodeClass::Spec;
  else
    d.kind = E::kKind;
}

// Builds one descriptor from a member pointer. The order of the tests matters: Object* and Scope*
// are pointers too, so they must be caught before the general pointer branch, which would treat
// them as node fields. Pass walked as false for a list that only repeats nodes held elsewhere in
// the tree.
template <auto M> FieldDesc F(std::string_view name, bool walked = true) {
  using T = typename Member<M>::Type;
  // The tag has no default, so Pos merely fills the place until one of the branches below sets the
  // real one.
  FieldDesc d{name, FieldTag::Pos};
  d.addr = &Addr<M>;
  d.walked = walked;
  if constexpr (std::is_same_v<T, token::Pos>) {
    d.tag = FieldTag::Pos;
  } else if constexpr (std::is_same_v<T, token::Token>) {
    d.tag = FieldTag::Token;
  } else if constexpr (std::is_same_v<T, TextView>) {
    d.tag = FieldTag::String;
  } else if constexpr (std::is_same_v<T, bool>) {
    d.tag = FieldTag::Bool;
  } else if constexpr (std::is_same_v<T, ChanDir>) {
    d.tag = FieldTag::Int;
  } else if constexpr (std::is_same_v<T, Object*>) {
    d.tag = FieldTag::Object;
  } else if constexpr (std::is_same_v<T, Scope*>) {
    d.tag = FieldTag::Scope;
  } else if constexpr (std::is_pointer_v<T>) {
    using E = std::remove_pointer_t<T>;
    // An identifier field gets its own tag, yet it is still a node field: SetNode and the copier
    // accept both tags, and code that tests for Node alone would pass over identifiers.
    d.tag = std::is_same_v<E, Ident> ? FieldTag::Ident : FieldTag::Node;
    SetClass<E>(d);
  } else {
    using E = typename ListElem<T>::Elem;
    // Only this branch fills len, at and assign. For every other tag they stay null, so the tag
    // must be known before they are called.
    d.tag = FieldTag::NodeList;
    SetClass<E>(d);
    d.len = &Len<E>;
    d.at = &At<E>;
    d.assign = &Assign<E>;
  }
  return d;
}

using Table = std::array<std::vector<FieldDesc>, kNodeKindCount>;

// The order inside each entry is the order in which generic code visits the fields. The quoted
// name is what FieldByName matches, and it can differ from the C++ member: Kind_ is listed as
// "Kind" and Scope_ as "Scope". A kind without an entry here would have an empty field list, so
// Copy would make a node of that kind and transfer none of its fields.
Table MakeTables() {
  Table t;
  auto set = [&t](NodeKind k, std::vector<FieldDesc> fields) {
    // The kind's numeric value is the index, so it must stay below kNodeKindCount. A second call
    // for the same kind would replace the first list, not extend it.
    t[static_cast<int>(k)] = std::move(fields);
  };
  set(NodeKind::Comment, {F<&Comment::Slash>("Slash"), F<&Comment::Text>("Text")});
  set(NodeKind::CommentGroup, {F<&CommentGroup::List>("List")});
  set(NodeKind::Field, {F<&Field::Doc>("Doc"), F<&Field::Names>("Names"), F<&Field::Type>("Type"),
                        F<&Field::Tag>("Tag"), F<&Field::Comment>("Comment")});
  set(NodeKind::FieldList, {F<&FieldList::Opening>("Opening"), F<&FieldList::List>("List"),
                            F<&FieldList::Closing>("Closing")});
  set(NodeKind::BadExpr, {F<&BadExpr::From>("From"), F<&BadExpr::To>("To")});
  set(NodeKind::Ident,
      {F<&Ident::NamePos>("NamePos"), F<&Ident::Name>("Name"), F<&Ident::Obj>("Obj")});
  set(NodeKind::Ellipsis, {F<&Ellipsis::Ellipsis_>("Ellipsis"), F<&Ellipsis::Elt>("Elt")});
  set(NodeKind::BasicLit, {F<&BasicLit::ValuePos>("ValuePos"), F<&BasicLit::Kind_>("Kind"),
                           F<&BasicLit::Value>("Value")});
  set(NodeKind::FuncLit, {F<&FuncLit::Type>("Type"), F<&FuncLit::Body>("Body")});
  set(NodeKind::CompositeLit, {F<&CompositeLit::Type>("Type"), F<&CompositeLit::Lbrace>("Lbrace"),
                               F<&CompositeLit::Elts>("Elts"), F<&CompositeLit::Rbrace>("Rbrace"),
                               F<&CompositeLit::Incomplete>("Incomplete")});
  set(NodeKind::ParenExpr,
      {F<&ParenExpr::Lparen>("Lparen"), F<&ParenExpr::X>("X"), F<&ParenExpr::Rparen>("Rparen")});
  set(NodeKind::SelectorExpr, {F<&SelectorExpr::X>("X"), F<&SelectorExpr::Sel>("Sel")});
  set(NodeKind::IndexExpr, {F<&IndexExpr::X>("X"), F<&IndexExpr::Lbrack>("Lbrack"),
                            F<&IndexExpr::Index>("Index"), F<&IndexExpr::Rbrack>("Rbrack")});
  set(NodeKind::IndexListExpr,
      {F<&IndexListExpr::X>("X"), F<&IndexListExpr::Lbrack>("Lbrack"),
       F<&IndexListExpr::Indices>("Indices"), F<&IndexListExpr::Rbrack>("Rbrack")});
  set(NodeKind::SliceExpr,
      {F<&SliceExpr::X>("X"), F<&SliceExpr::Lbrack>("Lbrack"), F<&SliceExpr::Low>("Low"),
       F<&SliceExpr::High>("High"), F<&SliceExpr::Max>("Max"), F<&SliceExpr::Slice3>("Slice3"),
       F<&SliceExpr::Rbrack>("Rbrack")});
  set(NodeKind::TypeAssertExpr,
      {F<&TypeAssertExpr::X>("X"), F<&TypeAssertExpr::Lparen>("Lparen"),
       F<&TypeAssertExpr::Type>("Type"), F<&TypeAssertExpr::Rparen>("Rparen")});
  set(NodeKind::CallExpr,
      {F<&CallExpr::Fun>("Fun"), F<&CallExpr::Lparen>("Lparen"), F<&CallExpr::Args>("Args"),
       F<&CallExpr::Ellipsis>("Ellipsis"), F<&CallExpr::Rparen>("Rparen")});
  set(NodeKind::StarExpr, {F<&StarExpr::Star>("Star"), F<&StarExpr::X>("X")});
  set(NodeKind::UnaryExpr,
      {F<&UnaryExpr::OpPos>("OpPos"), F<&UnaryExpr::Op>("Op"), F<&UnaryExpr::X>("X")});
  set(NodeKind::BinaryExpr, {F<&BinaryExpr::X>("X"), F<&BinaryExpr::OpPos>("OpPos"),
                             F<&BinaryExpr::Op>("Op"), F<&BinaryExpr::Y>("Y")});
  set(NodeKind::KeyValueExpr, {F<&KeyValueExpr::Key>("Key"), F<&KeyValueExpr::Colon>("Colon"),
                               F<&KeyValueExpr::Value>("Value")});
  set(NodeKind::ArrayType,
      {F<&ArrayType::Lbrack>("Lbrack"), F<&ArrayType::Len>("Len"), F<&ArrayType::Elt>("Elt")});
  set(NodeKind::StructType, {F<&StructType::Struct>("Struct"), F<&StructType::Fields>("Fields"),
                             F<&StructType::Incomplete>("Incomplete")});
  set(NodeKind::FuncType, {F<&FuncType::Func>("Func"), F<&FuncType::TypeParams>("TypeParams"),
                           F<&FuncType::Params>("Params"), F<&FuncType::Results>("Results")});
  set(NodeKind::InterfaceType,
      {F<&InterfaceType::Interface>("Interface"), F<&InterfaceType::Methods>("Methods"),
       F<&InterfaceType::Incomplete>("Incomplete")});
  set(NodeKind::MapType,
      {F<&MapType::Map>("Map"), F<&MapType::Key>("Key"), F<&MapType::Value>("Value")});
  set(NodeKind::ChanType, {F<&ChanType::Begin>("Begin"), F<&ChanType::Arrow>("Arrow"),
                           F<&ChanType::Dir>("Dir"), F<&ChanType::Value>("Value")});
  set(NodeKind::BadStmt, {F<&BadStmt::From>("From"), F<&BadStmt::To>("To")});
  set(NodeKind::DeclStmt, {F<&DeclStmt::Decl_>("Decl")});
  set(NodeKind::EmptyStmt,
      {F<&EmptyStmt::Semicolon>("Semicolon"), F<&EmptyStmt::Implicit>("Implicit")});
  set(NodeKind::LabeledStmt, {F<&LabeledStmt::Label>("Label"), F<&LabeledStmt::Colon>("Colon"),
                              F<&LabeledStmt::Stmt_>("Stmt")});
  set(NodeKind::ExprStmt, {F<&ExprStmt::X>("X")});
  set(NodeKind::SendStmt,
      {F<&SendStmt::Chan>("Chan"), F<&SendStmt::Arrow>("Arrow"), F<&SendStmt::Value>("Value")});
  set(NodeKind::IncDecStmt,
      {F<&IncDecStmt::X>("X"), F<&IncDecStmt::TokPos>("TokPos"), F<&IncDecStmt::Tok>("Tok")});
  set(NodeKind::AssignStmt, {F<&AssignStmt::Lhs>("Lhs"), F<&AssignStmt::TokPos>("TokPos"),
                             F<&AssignStmt::Tok>("Tok"), F<&AssignStmt::Rhs>("Rhs")});
  set(NodeKind::GoStmt, {F<&GoStmt::Go>("Go"), F<&GoStmt::Call>("Call")});
  set(NodeKind::DeferStmt, {F<&DeferStmt::Defer>("Defer"), F<&DeferStmt::Call>("Call")});
  set(NodeKind::ReturnStmt, {F<&ReturnStmt::Return>("Return"), F<&ReturnStmt::Results>("Results")});
  set(NodeKind::BranchStmt, {F<&BranchStmt::TokPos>("TokPos"), F<&BranchStmt::Tok>("Tok"),
                             F<&BranchStmt::Label>("Label")});
  set(NodeKind::BlockStmt, {F<&BlockStmt::Lbrace>("Lbrace"), F<&BlockStmt::List>("List"),
                            F<&BlockStmt::Rbrace>("Rbrace")});
  set(NodeKind::IfStmt, {F<&IfStmt::If>("If"), F<&IfStmt::Init>("Init"), F<&IfStmt::Cond>("Cond"),
                         F<&IfStmt::Body>("Body"), F<&IfStmt::Else>("Else")});
  set(NodeKind::CaseClause, {F<&CaseClause::Case>("Case"), F<&CaseClause::List>("List"),
                             F<&CaseClause::Colon>("Colon"), F<&CaseClause::Body>("Body")});
  set(NodeKind::SwitchStmt, {F<&SwitchStmt::Switch>("Switch"), F<&SwitchStmt::Init>("Init"),
                             F<&SwitchStmt::Tag>("Tag"), F<&SwitchStmt::Body>("Body")});
  set(NodeKind::TypeSwitchStmt,
      {F<&TypeSwitchStmt::Switch>("Switch"), F<&TypeSwitchStmt::Init>("Init"),
       F<&TypeSwitchStmt::Assign>("Assign"), F<&TypeSwitchStmt::Body>("Body")});
  set(NodeKind::CommClause, {F<&CommClause::Case>("Case"), F<&CommClause::Comm>("Comm"),
                             F<&CommClause::Colon>("Colon"), F<&CommClause::Body>("Body")});
  set(NodeKind::SelectStmt, {F<&SelectStmt::Select>("Select"), F<&SelectStmt::Body>("Body")});
  set(NodeKind::ForStmt,
      {F<&ForStmt::For>("For"), F<&ForStmt::Init>("Init"), F<&ForStmt::Cond>("Cond"),
       F<&ForStmt::Post>("Post"), F<&ForStmt::Body>("Body")});
  set(NodeKind::RangeStmt,
      {F<&RangeStmt::For>("For"), F<&RangeStmt::Key>("Key"), F<&RangeStmt::Value>("Value"),
       F<&RangeStmt::TokPos>("TokPos"), F<&RangeStmt::Tok>("Tok"), F<&RangeStmt::Range>("Range"),
       F<&RangeStmt::X>("X"), F<&RangeStmt::Body>("Body")});
  set(NodeKind::ImportSpec,
      {F<&ImportSpec::Doc>("Doc"), F<&ImportSpec::Name>("Name"), F<&ImportSpec::Path>("Path"),
       F<&ImportSpec::Comment>("Comment"), F<&ImportSpec::EndPos>("EndPos")});
  set(NodeKind::ValueSpec,
      {F<&ValueSpec::Doc>("Doc"), F<&ValueSpec::Names>("Names"), F<&ValueSpec::Type>("Type"),
       F<&ValueSpec::Values>("Values"), F<&ValueSpec::Comment>("Comment")});
  set(NodeKind::TypeSpec, {F<&TypeSpec::Doc>("Doc"), F<&TypeSpec::Name>("Name"),
                           F<&TypeSpec::TypeParams>("TypeParams"), F<&TypeSpec::Assign>("Assign"),
                           F<&TypeSpec::Type>("Type"), F<&TypeSpec::Comment>("Comment")});
  set(NodeKind::BadDecl, {F<&BadDecl::From>("From"), F<&BadDecl::To>("To")});
  set(NodeKind::GenDecl,
      {F<&GenDecl::Doc>("Doc"), F<&GenDecl::TokPos>("TokPos"), F<&GenDecl::Tok>("Tok"),
       F<&GenDecl::Lparen>("Lparen"), F<&GenDecl::Specs>("Specs"), F<&GenDecl::Rparen>("Rparen")});
  set(NodeKind::FuncDecl,
      {F<&FuncDecl::Doc>("Doc"), F<&FuncDecl::Recv>("Recv"), F<&FuncDecl::Name>("Name"),
       F<&FuncDecl::Type>("Type"), F<&FuncDecl::Body>("Body")});
  set(NodeKind::File,
      {F<&File::Doc>("Doc"), F<&File::Package>("Package"), F<&File::Name>("Name"),
       F<&File::Decls>("Decls"), F<&File::FileStart>("FileStart"), F<&File::FileEnd>("FileEnd"),
       F<&File::Scope_>("Scope"), F<&File::Imports>("Imports", false),
       F<&File::Unresolved>("Unresolved", false), F<&File::Comments>("Comments", false),
       F<&File::GoVersion>("GoVersion")});
  return t;
}

// The local static is built once, even when several threads arrive together, and is never modified
// afterwards. That is why spans and descriptor pointers taken from it can be kept.
const Table& Tables() {
  static const Table t = MakeTables();
  return t;
}

} // namespace

// Judges only the class or kind, not the tag. A scalar field's descriptor still has the defaults
// Kind and Ident, so this would answer true for an identifier there; the setters therefore test
// the tag themselves.
bool FieldDesc::Accepts(const Node* n) const {
  if (!n)
    return true;
  switch (cls) {
  case NodeClass::Expr:
    return IsExpr(n->Kind());
  case NodeClass::Stmt:
    return IsStmt(n->Kind());
  case NodeClass::Decl:
    return IsDecl(n->Kind());
  case NodeClass::Spec:
    return IsSpec(n->Kind());
  case NodeClass::Kind:
    return n->Kind() == kind;
  }
  // Reached only if cls holds a value outside the enumeration; such a field accepts nothing but
  // null.
  return false;
}

// The kind is used as an index without a range check.
std::span<const FieldDesc> Fields(NodeKind k) {
  return Tables()[static_cast<int>(k)];
}

// A linear search for the exact, case-sensitive name. The result points into the shared table, so
// the caller must not free it.
const FieldDesc* FieldByName(NodeKind k, std::string_view name) {
  for (const auto& f : Fields(k))
    if (f.name == name)
      return &f;
  return nullptr;
}

// For fields tagged Node or Ident only, which is not checked. The const_cast is there because addr
// takes a mutable node; nothing is written through it.
Node* GetNode(const FieldDesc& f, const Node* n) {
  // Every node class derives from Node alone, so the stored pointer converts back as is.
  return *static_cast<Node* const*>(f.addr(const_cast<Node*>(n)));
}

bool SetNode(const FieldDesc& f, Node* n, Node* value) {
  // The tag is tested first because the slot is about to be written as a node pointer, which would
  // corrupt a scalar or a list. Null passes Accepts, so it clears the field.
  if ((f.tag != FieldTag::Node && f.tag != FieldTag::Ident) || !f.Accepts(value))
    return false;
  *static_cast<Node**>(f.addr(n)) = value;
  return true;
}

// The descriptor must be tagged NodeList: for other fields len is null and the call would go
// through a null pointer.
size_t ListLen(const FieldDesc& f, const Node* n) {
  return f.len(f.addr(const_cast<Node*>(n)));
}

// Needs a list field, as ListLen does, and i below ListLen; neither is checked here.
Node* ListAt(const FieldDesc& f, const Node* n, size_t i) {
  return f.at(f.addr(const_cast<Node*>(n)), i);
}

bool SetList(const FieldDesc& f, Node* n, std::span<Node* const> values) {
  if (f.tag != FieldTag::NodeList)
    return false;
  // All values are checked before anything is stored, so if the third of three does not fit, the
  // old list stays whole. Null is refused here although Accepts allows it, since a list element,
  // unlike a single field, may not be absent. An empty span passes and empties the list.
  for (Node* v : values)
    if (!v || !f.Accepts(v))
      return false;
  f.assign(f.addr(n), values);
  return true;
}

namespace {

// The state of one copy run. The map from original to copy keeps sharing intact: a node reached by
// two paths becomes one new node reached by the same two paths.
struct Copier {
  Arena& arena;
  std::unordered_map<const Node*, Node*> done; // a file's lists repeat nodes of its tree

  // Copies n and everything below it, recursing once per level of the tree, so stack use grows
  // with depth.
  Node* Run(const Node* n) {
    if (!n)
      return nullptr;
    if (auto it = done.find(n); it != done.end())
      return it->second;
    Node* c = arena.NewNode(n->Kind());
    // Entered before the fields are visited, so that a path leading back to n finds this copy
    // instead of recursing without end.
    done.emplace(n, c);
    // Fields with walked false are copied too. In a File, Decls comes before Imports, so an import
    // spec already copied under Decls is found in the map when Imports is reached, and both lists
    // of the copy share it. The switch has no default: a new FieldTag needs a case here or its
    // fields are silently left out.
    for (const auto& f : Fields(n->Kind())) {
      switch (f.tag) {
      case FieldTag::Node:
      case FieldTag::Ident:
        SetNode(f, c, Run(GetNode(f, n)));
        break;
      case FieldTag::NodeList: {
        // The copies are gathered first because SetList replaces a list as a whole. It takes no
        // nulls, so the original list must hold none.
        std::vector<Node*> items;
        size_t len = ListLen(f, n);
        items.reserve(len);
        for (size_t i = 0; i < len; ++i)
          items.push_back(Run(ListAt(f, n, i)));
        SetList(f, c, items);
        break;
      }
      case FieldTag::Object:
        // Only the pointer is copied and the object is not followed, so a change to it shows
        // through both trees.
        Scalar<Object*>(f, c) = Scalar<Object*>(f, n);
        break;
      case FieldTag::Scope:
        Scalar<Scope*>(f, c) = Scalar<Scope*>(f, n);
        break;
      case FieldTag::Pos:
        Scalar<token::Pos>(f, c) = Scalar<token::Pos>(f, n);
        break;
      case FieldTag::Token:
        Scalar<token::Token>(f, c) = Scalar<token::Token>(f, n);
        break;
      case FieldTag::String:
        // Unlike the other scalars, text is not assigned directly: the copy stores what the
        // destination arena's Keep returns.
        Scalar<TextView>(f, c) = arena.Keep(Scalar<TextView>(f, n));
        break;
      case FieldTag::Bool:
        Scalar<bool>(f, c) = Scalar<bool>(f, n);
        break;
      case FieldTag::Int:
        // Int is given to ChanDir members alone, so this cast matches the stored type.
        Scalar<ChanDir>(f, c) = Scalar<ChanDir>(f, n);
        break;
      }
    }
    return c;
  }
};

} // namespace

Node* Copy(Arena& arena, const Node* n) {
  // The guard has a name so that it lasts until Run has returned; an unnamed temporary would end
  // with its own statement.
  Arena::CurrentIn in(arena);
  // Each call starts with an empty map, so sharing is kept within one call only: two calls on the
  // same tree give two separate copies.
  Copier c{arena, {}};
  return c.Run(n);
}

} // namespace golib::ast
