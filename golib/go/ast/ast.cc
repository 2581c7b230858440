// Node positions, kind names, objects and scopes, walking and comment maps.
#include "golib/go/ast/ast.h"

#include "golib/go/ast/fields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <tuple>

namespace golib::ast {
namespace {

using token::NoPos;
using token::Pos;

// Null-safe, so that a tree left incomplete by errors still answers.
Pos P(const Node* n) {
  return n ? n->Pos() : NoPos;
}
Pos E(const Node* n) {
  return n ? n->End() : NoPos;
}
// An empty list answers NoPos, just as a missing node does, so the accessors below can ask a list
// for its bounds without testing it first.
template <typename V> Pos PFront(const V& v) {
  return v.empty() ? NoPos : P(v.front());
}
template <typename V> Pos EBack(const V& v) {
  return v.empty() ? NoPos : E(v.back());
}
// Lengths are in bytes, not characters: a name at 10 made of one two-byte letter ends at 12.
Pos Len(Pos p, std::string_view s) {
  return p + static_cast<int>(s.size());
}

// Indexed by the value of NodeKind, so the order must be the enum's. The assertion below catches a
// missing or surplus name, but not two that are swapped.
constexpr std::string_view kKindNames[] = {
    "Comment",        "CommentGroup", "Field",      "FieldList",      "BadExpr",
    "Ident",          "Ellipsis",     "BasicLit",   "FuncLit",        "CompositeLit",
    "ParenExpr",      "SelectorExpr", "IndexExpr",  "IndexListExpr",  "SliceExpr",
    "TypeAssertExpr", "CallExpr",     "StarExpr",   "UnaryExpr",      "BinaryExpr",
    "KeyValueExpr",   "ArrayType",    "StructType", "FuncType",       "InterfaceType",
    "MapType",        "ChanType",     "BadStmt",    "DeclStmt",       "EmptyStmt",
    "LabeledStmt",    "ExprStmt",     "SendStmt",   "IncDecStmt",     "AssignStmt",
    "GoStmt",         "DeferStmt",    "ReturnStmt", "BranchStmt",     "BlockStmt",
    "IfStmt",         "CaseClause",   "SwitchStmt", "TypeSwitchStmt", "CommClause",
    "SelectStmt",     "ForStmt",      "RangeStmt",  "ImportSpec",     "ValueSpec",
    "TypeSpec",       "BadDecl",      "GenDecl",    "FuncDecl",       "File",
};
static_assert(std::size(kKindNames) == kNodeKindCount);

} // namespace

std::string_view KindName(NodeKind k) {
  return kKindNames[static_cast<int>(k)];
}

// clang-format off
Pos Comment::Pos() const { return Slash; }
// End is the position just past the last character. That is why nodes closed by one token return
// its position plus 1.
Pos Comment::End() const { return Len(Slash, Text); }
Pos CommentGroup::Pos() const { return PFront(List); }
Pos CommentGroup::End() const { return EBack(List); }
Pos Field::Pos() const { return !Names.empty() ? P(Names.front()) : P(Type); }
// The last part present decides: tag, then type, then names.
Pos Field::End() const { return Tag ? E(Tag) : Type ? E(Type) : EBack(Names); }
// A list may have no brackets, like a single unnamed result of a function. Its fields then give
// the bounds.
Pos FieldList::Pos() const { return token::IsValid(Opening) ? Opening : PFront(List); }
Pos FieldList::End() const { return token::IsValid(Closing) ? Closing + 1 : EBack(List); }
Pos BadExpr::Pos() const { return From; }
Pos BadExpr::End() const { return To; }
Pos Ident::Pos() const { return NamePos; }
Pos Ident::End() const { return Len(NamePos, Name); }
Pos Ellipsis::Pos() const { return Ellipsis_; }
Pos Ellipsis::End() const { return Elt ? E(Elt) : Ellipsis_ + 3; }
Pos BasicLit::Pos() const { return ValuePos; }
Pos BasicLit::End() const { return Len(ValuePos, Value); }
Pos FuncLit::Pos() const { return P(Type); }
Pos FuncLit::End() const { return E(Body); }
// An inner literal may leave out its type, like {1} in [][]int{{1}}, and then starts at its brace.
Pos CompositeLit::Pos() const { return Type ? P(Type) : Lbrace; }
Pos CompositeLit::End() const { return Rbrace + 1; }
Pos ParenExpr::Pos() const { return Lparen; }
Pos ParenExpr::End() const { return Rparen + 1; }
Pos SelectorExpr::Pos() const { return P(X); }
Pos SelectorExpr::End() const { return E(Sel); }
Pos IndexExpr::Pos() const { return P(X); }
Pos IndexExpr::End() const { return Rbrack + 1; }
Pos IndexListExpr::Pos() const { return P(X); }
Pos IndexListExpr::End() const { return Rbrack + 1; }
Pos SliceExpr::Pos() const { return P(X); }
Pos SliceExpr::End() const { return Rbrack + 1; }
Pos TypeAssertExpr::Pos() const { return P(X); }
Pos TypeAssertExpr::End() const { return Rparen + 1; }
Pos CallExpr::Pos() const { return P(Fun); }
Pos CallExpr::End() const { return Rparen + 1; }
Pos StarExpr::Pos() const { return Star; }
Pos StarExpr::End() const { return E(X); }
Pos UnaryExpr::Pos() const { return OpPos; }
Pos UnaryExpr::End() const { return E(X); }
Pos BinaryExpr::Pos() const {
  // Down the left operands in a loop: an operator chain may be as long as the file.
  const Expr* x = X;
  // For a + b + c the tree is (a + b) + c: x starts at a + b, and one step left reaches a. Calling
  // Pos on X instead would take stack for every operator in the chain.
  while (x && x->Kind() == NodeKind::BinaryExpr)
    x = static_cast<const BinaryExpr*>(x)->X;
  return P(x);
}
Pos BinaryExpr::End() const { return E(Y); }
Pos KeyValueExpr::Pos() const { return P(Key); }
Pos KeyValueExpr::End() const { return E(Value); }
Pos ArrayType::Pos() const { return Lbrack; }
Pos ArrayType::End() const { return E(Elt); }
Pos StructType::Pos() const { return Struct; }
Pos StructType::End() const { return E(Fields); }
// A method of an interface has no func keyword, so its type starts at the parameters.
Pos FuncType::Pos() const { return token::IsValid(Func) || !Params ? Func : P(Params); }
Pos FuncType::End() const { return Results ? E(Results) : E(Params); }
Pos InterfaceType::Pos() const { return Interface; }
Pos InterfaceType::End() const { return E(Methods); }
Pos MapType::Pos() const { return Map; }
Pos MapType::End() const { return E(Value); }
Pos ChanType::Pos() const { return Begin; }
Pos ChanType::End() const { return E(Value); }
Pos BadStmt::Pos() const { return From; }
Pos BadStmt::End() const { return To; }
Pos DeclStmt::Pos() const { return P(Decl_); }
Pos DeclStmt::End() const { return E(Decl_); }
Pos EmptyStmt::Pos() const { return Semicolon; }
// An implicit semicolon takes no room in the source, so it starts and ends at the same position.
Pos EmptyStmt::End() const { return Implicit ? Semicolon : Semicolon + 1; }
Pos LabeledStmt::Pos() const { return P(Label); }
Pos LabeledStmt::End() const { return E(Stmt_); }
Pos ExprStmt::Pos() const { return P(X); }
Pos ExprStmt::End() const { return E(X); }
Pos SendStmt::Pos() const { return P(Chan); }
Pos SendStmt::End() const { return E(Value); }
Pos IncDecStmt::Pos() const { return P(X); }
Pos IncDecStmt::End() const { return TokPos + 2; }
Pos AssignStmt::Pos() const { return PFront(Lhs); }
Pos AssignStmt::End() const { return EBack(Rhs); }
Pos GoStmt::Pos() const { return Go; }
Pos GoStmt::End() const { return E(Call); }
Pos DeferStmt::Pos() const { return Defer; }
Pos DeferStmt::End() const { return E(Call); }
Pos ReturnStmt::Pos() const { return Return; }
Pos ReturnStmt::End() const { return Results.empty() ? Return + 6 : EBack(Results); }
Pos BranchStmt::Pos() const { return TokPos; }
Pos BranchStmt::End() const { return Label ? E(Label) : Len(TokPos, token::String(Tok)); }
Pos BlockStmt::Pos() const { return Lbrace; }
Pos BlockStmt::End() const {
  // If the closing brace is missing, the last statement marks the end, or the opening brace when
  // there are no statements.
  return token::IsValid(Rbrace) ? Rbrace + 1 : !List.empty() ? EBack(List) : Lbrace + 1;
}
Pos IfStmt::Pos() const { return If; }
Pos IfStmt::End() const { return Else ? E(Else) : E(Body); }
Pos CaseClause::Pos() const { return Case; }
Pos CaseClause::End() const { return Body.empty() ? Colon + 1 : EBack(Body); }
Pos SwitchStmt::Pos() const { return Switch; }
Pos SwitchStmt::End() const { return E(Body); }
Pos TypeSwitchStmt::Pos() const { return Switch; }
Pos TypeSwitchStmt::End() const { return E(Body); }
Pos CommClause::Pos() const { return Case; }
Pos CommClause::End() const { return Body.empty() ? Colon + 1 : EBack(Body); }
Pos SelectStmt::Pos() const { return Select; }
Pos SelectStmt::End() const { return E(Body); }
Pos ForStmt::Pos() const { return For; }
Pos ForStmt::End() const { return E(Body); }
Pos RangeStmt::Pos() const { return For; }
Pos RangeStmt::End() const { return E(Body); }
Pos ImportSpec::Pos() const { return Name ? P(Name) : P(Path); }
Pos ImportSpec::End() const { return token::IsValid(EndPos) ? EndPos : E(Path); }
Pos ValueSpec::Pos() const { return PFront(Names); }
Pos ValueSpec::End() const {
  return !Values.empty() ? EBack(Values) : Type ? E(Type) : EBack(Names);
}
Pos TypeSpec::Pos() const { return P(Name); }
Pos TypeSpec::End() const { return E(Type); }
Pos BadDecl::Pos() const { return From; }
Pos BadDecl::End() const { return To; }
Pos GenDecl::Pos() const { return TokPos; }
// A declaration without parentheses holds one spec, so the front one is also the last.
Pos GenDecl::End() const { return token::IsValid(Rparen) ? Rparen + 1 : Specs.empty() ? NoPos : E(Specs.front()); }
Pos FuncDecl::Pos() const { return P(Type); }
Pos FuncDecl::End() const { return Body ? E(Body) : E(Type); }
Pos File::Pos() const { return Package; }
Pos File::End() const { return !Decls.empty() ? EBack(Decls) : E(Name); }
// clang-format on

bool IsTypeElem(const Expr* x) {
  // Judges by syntax alone whether x must be a type. A plain name could be a value as well, so it
  // gives false, and so does null.
  if (!x)
    return false;
  switch (x->Kind()) {
  case NodeKind::ArrayType:
  case NodeKind::StructType:
  case NodeKind::FuncType:
  case NodeKind::InterfaceType:
  case NodeKind::MapType:
  case NodeKind::ChanType:
    return true;
  case NodeKind::BinaryExpr: {
    // Down the left operands in a loop: an operator chain may be as long as the file.
    while (x->Kind() == NodeKind::BinaryExpr) {
      // One type operand is enough. In A | B | []int the first Y tested is []int; in []int | A | B
      // the loop finds nothing, and the call after it tests the leftmost operand. Right operands
      // still recurse.
      auto* b = static_cast<const BinaryExpr*>(x);
      if (IsTypeElem(b->Y))
        return true;
      x = b->X;
      if (!x)
        return false;
    }
    return IsTypeElem(x);
  }
  case NodeKind::UnaryExpr:
    return static_cast<const UnaryExpr*>(x)->Op == token::Token::TILDE;
  case NodeKind::ParenExpr:
    return IsTypeElem(static_cast<const ParenExpr*>(x)->X);
  default:
    return false;
  }
}

int FieldList::NumFields() const {
  int n = 0;
  // A field without names counts as one: (a, b int, c string) gives 3, and (int, string) gives 2.
  for (const Field* f : List)
    n += f->Names.empty() ? 1 : static_cast<int>(f->Names.size());
  return n;
}

std::string_view ObjKindName(ObjKind k) {
  static constexpr std::string_view names[] = {"bad", "package", "const", "type",
                                               "var", "func",    "label"};
  return names[static_cast<int>(k)];
}

// Looks through the declaration for the identifier that carries the object's name, as one
// declaration can introduce several: for b in "var a, b int" the answer is the place of b. NoPos
// means that there is no declaration or that no identifier in it matches.
token::Pos Object::Pos() const {
  if (!Decl)
    return NoPos;
  auto named = [this](std::span<Ident* const> names) {
    for (const Ident* id : names)
      if (id->Name == Name)
        return id->Pos();
    return NoPos;
  };
  switch (Decl->Kind()) {
  case NodeKind::Ident: // a type parameter of a receiver
    return Decl->Pos();
  case NodeKind::Field:
    return named(static_cast<const Field*>(Decl)->Names);
  case NodeKind::ImportSpec: {
    auto* s = static_cast<const ImportSpec*>(Decl);
    return s->Name && s->Name->Name == Name ? s->Name->Pos() : NoPos;
  }
  case NodeKind::ValueSpec:
    return named(static_cast<const ValueSpec*>(Decl)->Names);
  case NodeKind::TypeSpec: {
    auto* s = static_cast<const TypeSpec*>(Decl);
    return s->Name && s->Name->Name == Name ? s->Name->Pos() : NoPos;
  }
  case NodeKind::FuncDecl: {
    auto* d = static_cast<const FuncDecl*>(Decl);
    return d->Name && d->Name->Name == Name ? d->Name->Pos() : NoPos;
  }
  case NodeKind::LabeledStmt: {
    auto* s = static_cast<const LabeledStmt*>(Decl);
    return s->Label && s->Label->Name == Name ? s->Label->Pos() : NoPos;
  }
  case NodeKind::RangeStmt: {
    auto* s = static_cast<const RangeStmt*>(Decl);
    // Key and value may each be absent, and each may be an expression such as a[i], which
    // introduces no name.
    for (const Expr* x : {s->Key, s->Value})
      if (x && x->Kind() == NodeKind::Ident && static_cast<const Ident*>(x)->Name == Name)
        return x->Pos();
    return NoPos;
  }
  case NodeKind::AssignStmt:
    for (const Expr* x : static_cast<const AssignStmt*>(Decl)->Lhs)
      if (x->Kind() == NodeKind::Ident && static_cast<const Ident*>(x)->Name == Name)
        return x->Pos();
    return NoPos;
  default:
    return NoPos;
  }
}

Object* Scope::Lookup(std::string_view name) const {
  // Searches this scope alone, not those around it; a miss gives null.
  auto it = Objects.find(std::string(name));
  return it == Objects.end() ? nullptr : it->second;
}

Object* Scope::Insert(Object* obj) {
  // emplace leaves an existing entry untouched. The first object of a name stays and is returned,
  // so null tells the caller that obj went in.
  auto [it, inserted] = Objects.emplace(obj->Name, obj);
  return inserted ? nullptr : it->second;
}

namespace {

// Every node kind, for the switches over kinds.
#define GOLIB_AST_KINDS(X)                                                                         \
  X(Comment)                                                                                       \
  X(CommentGroup)                                                                                  \
  X(Field)                                                                                         \
  X(FieldList)                                                                                     \
  X(BadExpr)                                                                                       \
  X(Ident)                                                                                         \
  X(Ellipsis)                                                                                      \
  X(BasicLit)                                                                                      \
  X(FuncLit)                                                                                       \
  X(CompositeLit) X(ParenExpr) X(SelectorExpr) X(IndexExpr) X(IndexListExpr) X(SliceExpr)          \
      X(TypeAssertExpr) X(CallExpr) X(StarExpr) X(UnaryExpr) X(BinaryExpr) X(KeyValueExpr)         \
          X(ArrayType) X(StructType) X(FuncType) X(InterfaceType) X(MapType) X(ChanType)           \
              X(BadStmt) X(DeclStmt) X(EmptyStmt) X(LabeledStmt) X(ExprStmt) X(SendStmt)           \
                  X(IncDecStmt) X(AssignStmt) X(GoStmt) X(DeferStmt) X(ReturnStmt) X(BranchStmt)   \
                      X(BlockStmt) X(IfStmt) X(CaseClause) X(SwitchStmt) X(TypeSwitchStmt)         \
                          X(CommClause) X(SelectStmt) X(ForStmt) X(RangeStmt) X(ImportSpec)        \
                              X(ValueSpec) X(TypeSpec) X(BadDecl) X(GenDecl) X(FuncDecl) X(File)

// Whether s lies within text.
bool Within(std::string_view s, std::string_view text) {
  // Addresses are compared as integers because the order of pointers into unrelated buffers is
  // unspecified. The test is about place, not content: an equal text stored elsewhere is not
  // within.
  auto at = reinterpret_cast<uintptr_t>(s.data()), from = reinterpret_cast<uintptr_t>(text.data());
  return at >= from && at + s.size() <= from + text.size();
}

} // namespace

using detail::current_arena;

void detail::NoArenaForList() {
  throw std::logic_error("a list of a syntax tree grows where no arena lives");
}

// Keeps a record of pointer and length in the current arena and returns the record's address as a
// char pointer. The bytes of the text are not copied, so they must live as long as the tree. A
// string_view needs no destructor, so the record can simply go with its arena.
const char* detail::KeepLongText(std::string_view s) {
  Arena* a = current_arena;
  if (!a)
    throw std::length_error(
        "a text of 16 MiB or more is kept in a syntax tree where no arena lives");
  void* record = a->AllocateList(sizeof s, alignof(std::string_view));
  return static_cast<const char*>(static_cast<void*>(new (record) std::string_view(s)));
}

// Scopes are destroyed by hand, since releasing arena memory runs no destructors and their maps
// may hold memory of their own. This comes first, while the memory they lie in still exists. What
// blocks_ owns is released after this body, with the members.
Arena::~Arena() {
  for (Scope* s : scopes_)
    s->~Scope();
  for (auto [p, size] : large_lists_)
    ::operator delete(p);
  for (void* p : mapped_)
    munmap(p, kHugeBlock);
}

// Remembers the arena that was current and restores it at the end, so these objects must end in
// the reverse order of their making, as nested locals do.
Arena::CurrentIn::CurrentIn(Arena& a) : prev_(current_arena) {
  current_arena = &a;
}

Arena::CurrentIn::~CurrentIn() {
  current_arena = prev_;
}

void* Arena::AllocateLongList(size_t size, size_t align) {
  // Rounds up to whole pointers: with 8-byte pointers, 20 bytes become 3 words, or 24 bytes.
  // FreeList derives the same word count from the same size and stores a link in the first word,
  // hence the alignment of at least a pointer.
  size_t words = (size + sizeof(void*) - 1) / sizeof(void*);
  if (size <= kLarge)
    return Allocate(words * sizeof(void*), std::max(align, alignof(void*)));
  // A long list (a generated table) grows by doubling: give back what it outgrew.
  void* p = ::operator new(size);
  // Recorded so that FreeList can give the memory back early, or the destructor at the end.
  large_lists_.emplace(p, size);
  return p;
}

// size must be the one the room was allocated with, because it picks the route. Small room goes on
// the free list of its word count, a list above kLarge goes back to the heap, and sizes in between
// wait for the arena's end.
void Arena::FreeList(void* p, size_t size) {
  size_t words = (size + sizeof(void*) - 1) / sizeof(void*);
  if (words > 0 && words < kFreeSizes) {
    // The lists that grow while a tree is built leave room of the sizes the next ones take.
    // Only room of the block being carved is kept (it surely is this arena's); the rest
    // waits for the arena's end.
    auto at = reinterpret_cast<uintptr_t>(p), from = reinterpret_cast<uintptr_t>(block_);
    if (at < from || at >= reinterpret_cast<uintptr_t>(next_))
      return;
    *static_cast<void**>(p) = free_lists_[words];
    // The freed room itself holds the link to the next free one, so the free lists need no memory
    // of their own.
    free_lists_[words] = p;
    return;
  }
  if (size <= kLarge)
    return;
  // A list of another arena stays with it until it ends.
  if (auto it = large_lists_.find(p); it != large_lists_.end()) {
    large_lists_.erase(it);
    ::operator delete(p);
  }
}

void* Arena::AllocateAligned(size_t size, size_t align) {
  if (size <= kLarge) {
    auto at = reinterpret_cast<uintptr_t>(next_);
    // With next_ at 0x1003 and align 8 the address rounds up to 0x1008, so pad is 5.
    size_t pad = ((at + align - 1) & ~(align - 1)) - at; // align is a power of two
    // Compares sizes instead of forming next_ + pad + size, which could point beyond the block.
    if (size + pad <= static_cast<size_t>(end_ - next_)) {
      next_ += pad + size;
      return next_ - size;
    }
  }
  return AllocateBlock(size);
}

void* Arena::AllocateBlock(size_t size) {
  // Blocks are arrays of max_align_t, whose size may exceed its alignment: count in
  // elements, and leave the memory as it comes (the pages a block never uses cost
  // nothing). A block starts aligned for anything.
  auto block = [this](size_t bytes) {
    // With 32-byte elements, 100 bytes take 4 of them, and the lambda reports 128 bytes, so that
    // the room gained by rounding can be used too.
    size_t n = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    blocks_.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(n));
    return std::pair{reinterpret_cast<char*>(blocks_.back().get()), n * sizeof(std::max_align_t)};
  };
  // A large request gets a block to itself. block_, next_ and end_ stay as they are, so small
  // requests go on filling the block in use.
  if (size > kLarge) {
    block_bytes_ += size;
    return block(size).first;
  }
  // Once ordinary blocks add up to kHugeAfter bytes, the arena asks for huge ones. These are not
  // added to block_bytes_, which is past the limit already. If the mapping fails, an ordinary
  // block is made below.
  if (block_bytes_ >= kHugeAfter)
    if (void* huge = MapHugeBlock()) {
      block_ = static_cast<char*>(huge);
      end_ = block_ + kHugeBlock;
      next_ = block_ + size;
      return block_;
    }
  block_bytes_ += kBlock;
  auto [start, bytes] = block(kBlock);
  // Moving these three gives up what was left of the old block. From now on FreeList compares with
  // the new block, so room freed in the old one is no longer reused.
  block_ = start;
  end_ = start + bytes;
  next_ = start + size;
  return start;
}

// A block of kHugeBlock bytes aligned to its size (so that it can be one huge page), or
// null when the system gives none; the kernel may still back it with small pages.
void* Arena::MapHugeBlock() {
#ifdef MADV_HUGEPAGE
  // Twice the size, so that an aligned block lies inside; the rest goes back at once.
  size_t span = 2 * kHugeBlock;
  void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    return nullptr;
  auto at = reinterpret_cast<uintptr_t>(p);
  // Rounds up to a multiple of kHugeBlock, which has to be a power of two. If it were 2 MiB and
  // the 4 MiB mapping began at 5 MiB, start would be 6 MiB, with 1 MiB to give back on each side.
  // A mapping that is aligned already gives back its whole second half.
  uintptr_t start = (at + kHugeBlock - 1) & ~(uintptr_t{kHugeBlock} - 1);
  // Both ends are tested first because munmap refuses a length of 0.
  if (start > at)
    munmap(p, start - at);
  if (size_t tail = at + span - (start + kHugeBlock); tail > 0)
    munmap(reinterpret_cast<void*>(start + kHugeBlock), tail);
  void* block = reinterpret_cast<void*>(start);
  // This is advice, so its result is ignored: the block works with small pages as well.
  madvise(block, kHugeBlock, MADV_HUGEPAGE);
  // The destructor unmaps kHugeBlock bytes from each address listed here, which is what remains
  // after the trimming above.
  mapped_.push_back(block);
  return block;
#else
  return nullptr;
#endif
}

std::string_view Arena::Copy(std::string_view s) {
  if (s.empty())
    return {};
  // Alignment 1 packs texts without gaps. No terminating zero is added, so the result must be used
  // with its length.
  char* p = static_cast<char*>(Allocate(s.size(), 1));
  std::memcpy(p, s.data(), s.size());
  return {p, s.size()};
}

// Returns a view of the source that lasts as long as the arena, and remembers it for Keep. A view
// into a source already held comes back unchanged. Callers should cut their pieces from the
// returned view, since Keep recognises pieces by address.
std::string_view Arena::Source(std::string_view src) {
  for (std::string_view lent : sources_)
    if (Within(src, lent))
      return src;
  std::string_view own = Copy(src);
  sources_.push_back(own);
  return own;
}

// A piece of a held source needs no copy, as the source lives as long as the arena. Other text,
// such as one assembled in a temporary string, is copied.
std::string_view Arena::Keep(std::string_view s) {
  for (std::string_view src : sources_)
    if (Within(s, src))
      return s;
  return Copy(s);
}

Node* Arena::NewNode(NodeKind k) {
  // The macro expands to one case per kind. A kind left out of GOLIB_AST_KINDS would get null here
  // and NoPos from Node::Pos and Node::End.
  switch (k) {
#define KIND(K)                                                                                    \
  case NodeKind::K:                                                                                \
    return New<K>();
    GOLIB_AST_KINDS(KIND)
#undef KIND
  }
  return nullptr;
}

// Each kind's own Pos and End, in line in the switch. Names are tested first (the hint keeps
// the test out of the switch): most positions asked for are of names or go down to one
// (x.y, f(x)), and a test mostly taken costs less than a jump through the table, which is
// often mispredicted.
Pos Node::Pos() const {
  if (kind_ == NodeKind::Ident)
    return static_cast<const Ident*>(this)->NamePos;
  // The cast selects the kind's own Pos. A node type that declared none would inherit this
  // function and call it again without end.
  switch (kind_) {
#define KIND(K)                                                                                    \
  case NodeKind::K:                                                                                \
    return static_cast<const K*>(this)->Pos();
    GOLIB_AST_KINDS(KIND)
#undef KIND
  }
  return NoPos;
}
Pos Node::End() const {
  // Names take the same shortcut as in Pos, but call Ident::End, which has to add the name's
  // length.
  if (kind_ == NodeKind::Ident)
    return static_cast<const Ident*>(this)->End();
  switch (kind_) {
#define KIND(K)                                                                                    \
  case NodeKind::K:                                                                                \
    return static_cast<const K*>(this)->End();
    GOLIB_AST_KINDS(KIND)
#undef KIND
  }
  return NoPos;
}

// Reads the children from the field table of the node's kind, in table order, and takes just the
// fields marked as walked. An absent single child is left out, because Walk and Inspect use null
// to signal the end of a node.
std::vector<Node*> Children(const Node* n) {
  std::vector<Node*> out;
  if (!n)
    return out;
  for (const auto& f : Fields(n->Kind())) {
    if (!f.walked)
      continue;
    if (f.tag == FieldTag::Node || f.tag == FieldTag::Ident) {
      if (Node* c = GetNode(f, n))
        out.push_back(c);
    } else if (f.tag == FieldTag::NodeList) {
      size_t len = ListLen(f, n);
      for (size_t i = 0; i < len; ++i)
        out.push_back(ListAt(f, n, i));
    }
  }
  return out;
}

// The visitor returned for n gets the children and then the closing Visit(nullptr); returning null
// skips both. The child list is built after the first Visit, so changes that call makes to n are
// seen, but not those made while the children are walked.
void Walk(Visitor* v, Node* n) {
  Visitor* w = v->Visit(n);
  if (!w)
    return;
  for (Node* c : Children(n))
    Walk(w, c);
  w->Visit(nullptr);
}

// f must accept null, which it receives after the children of each node it said true to. A false
// answer skips the children and that closing call.
void Inspect(Node* n, const std::function<bool(Node*)>& f) {
  if (!n || !f(n))
    return;
  for (Node* c : Children(n))
    Inspect(c, f);
  f(nullptr);
}

// Comment maps. Comments go to node groups (fields, specs, declarations, statements), as
// Go's comment maps assign them: a comment group belongs to the group that ends before it
// when it starts on that group's last line, or on the next line with a blank line after
// it; otherwise to the node that follows it; a comment at the end belongs to the last
// group, else to the root.
namespace {

bool IsGroup(const Node* n) {
  // Nodes of these kinds, and statements, can claim a comment that trails them. An expression or a
  // name can still receive one that stands before it.
  switch (n->Kind()) {
  case NodeKind::Field:
  case NodeKind::GenDecl:
  case NodeKind::FuncDecl:
  case NodeKind::BadDecl:
  case NodeKind::ImportSpec:
  case NodeKind::ValueSpec:
  case NodeKind::TypeSpec:
    return true;
  default:
    return IsStmt(n->Kind());
  }
}

} // namespace

// Goes through the nodes and the sorted comments side by side and files each comment group under
// one node. The keys are node pointers, so the map is of use only while the tree exists.
CommentMap CommentMap::New(const token::FileSet& fset, Node* node,
                           std::span<CommentGroup* const> comments) {
  CommentMap m;
  if (comments.empty() || !node)
    return m;
  // Sorts a copy, so the caller's order stays as it was.
  std::vector<CommentGroup*> list(comments.begin(), comments.end());
  std::stable_sort(list.begin(), list.end(), [](const CommentGroup* a, const CommentGroup* b) {
    return a->Pos() < b->Pos();
  });
  std::vector<Node*> nodes; // in source order, a node before its children
  Inspect(node, [&nodes](Node* c) {
    // Comments can hang in the tree as well; they are what is being assigned, so they must not
    // become targets.
    if (!c || c->Kind() == NodeKind::Comment || c->Kind() == NodeKind::CommentGroup)
      return false;
    nodes.push_back(c);
    return true;
  });
  auto line = [&fset](Pos p) { return fset.PositionOf(p).Line; };

  std::vector<Node*> open; // visited nodes that have not ended yet, outermost first
  Node* prev = nullptr;    // the group that ended last, the outermost of a tie
  auto finish = [&](Pos pos) {
    // Nodes nest, so the top one ends first and the loop can stop at a node still open. With >=,
    // an outer group replaces an inner one that ends at the same place: for "var x = 1" the
    // GenDecl takes over from its ValueSpec.
    while (!open.empty() && open.back()->End() <= pos) {
      Node* d = open.back();
      open.pop_back();
      if (IsGroup(d) && (!prev || d->End() >= prev->End()))
        prev = d;
    }
  };
  auto assign = [&](CommentGroup* g, Node* next) {
    // Closes the nodes that end before the comment, so that prev is the group just above or beside
    // it.
    finish(g->Pos());
    int gline = line(g->Pos());
    Node* target = nullptr;
    if (prev) {
      int pend = line(prev->End());
      if (pend == gline || (pend + 1 == gline && (!next || line(g->End()) + 1 < line(next->Pos()))))
        target = prev;
    }
    if (!target)
      target = next ? next : prev ? prev : node;
    m.groups[target].push_back(g);
  };
  size_t ci = 0;
  for (Node* n : nodes) {
    // n is the first node that starts at or after the comment's end. These comments must be
    // assigned before finish(n->Pos()): that call could close a whole function, which would then
    // claim a comment standing after the last statement of its body.
    while (ci < list.size() && list[ci]->End() <= n->Pos())
      assign(list[ci++], n);
    finish(n->Pos());
    open.push_back(n);
  }
  // No node starts after these comments, so they go to the last group that ended, or to the root
  // if none has.
  while (ci < list.size())
    assign(list[ci++], nullptr);
  return m;
}

// Keeps the entries of nodes found under node. The lists are copied, but they point to the same
// comment groups as before.
CommentMap CommentMap::Filter(Node* node) const {
  CommentMap out;
  Inspect(node, [&](Node* n) {
    if (!n)
      return false;
    if (auto it = groups.find(n); it != groups.end())
      out.groups.emplace(n, it->second);
    return true;
  });
  return out;
}

std::vector<CommentGroup*> CommentMap::Comments() const {
  std::vector<CommentGroup*> out;
  for (const auto& [n, list] : groups)
    out.insert(out.end(), list.begin(), list.end());
  // The map is ordered by its node keys, which says nothing about where the comments stand in the
  // source.
  std::sort(out.begin(), out.end(),
            [](const CommentGroup* a, const CommentGroup* b) { return a->Pos() < b->Pos(); });
  return out;
}

std::string CommentMap::String(const token::FileSet& fset) const {
  std::vector<std::pair<Node*, size_t>> entries;
  for (const auto& [n, list] : groups)
    entries.emplace_back(n, list.size());
  // Sorting makes the output independent of the map's order. Of two nodes that start at the same
  // place, the one that ends first is listed first.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a.first->Pos() != b.first->Pos())
      return a.first->Pos() < b.first->Pos();
    return a.first->End() < b.first->End();
  });
  std::string out;
  for (const auto& [n, count] : entries)
    out += std::string(KindName(n->Kind())) + " " + fset.PositionOf(n->Pos()).String() + ": " +
           std::to_string(count) + " comment group" + (count == 1 ? "" : "s") + "\n";
  return out;
}

} // namespace golib::ast
