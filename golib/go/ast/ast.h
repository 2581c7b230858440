// Go syntax trees: one C++ struct per node kind, with Go's field names in Go's order (save
// that a position comes first where that saves a node 8 bytes), the
// four node classes (Expr, Stmt, Decl, Spec), objects and scopes of the per-file
// resolution, an arena that owns the nodes of one or more trees, walking and inspection,
// and comment maps. Fields that hold nodes are plain pointers into the arena; a null
// pointer is Go's nil. Names, literals and comment texts are views into text the arena
// keeps (normally the source the tree was parsed from).
#pragma once

#include "golib/go/token/token.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace golib::ast {

enum class NodeKind : uint8_t {
  Comment,
  CommentGroup,
  Field,
  FieldList,
  // expressions and types
  BadExpr,
  Ident,
  Ellipsis,
  BasicLit,
  FuncLit,
  CompositeLit,
  ParenExpr,
  SelectorExpr,
  IndexExpr,
  IndexListExpr,
  SliceExpr,
  TypeAssertExpr,
  CallExpr,
  StarExpr,
  UnaryExpr,
  BinaryExpr,
  KeyValueExpr,
  ArrayType,
  StructType,
  FuncType,
  InterfaceType,
  MapType,
  ChanType,
  // statements
  BadStmt,
  DeclStmt,
  EmptyStmt,
  LabeledStmt,
  ExprStmt,
  SendStmt,
  IncDecStmt,
  AssignStmt,
  GoStmt,
  DeferStmt,
  ReturnStmt,
  BranchStmt,
  BlockStmt,
  IfStmt,
  CaseClause,
  SwitchStmt,
  TypeSwitchStmt,
  CommClause,
  SelectStmt,
  ForStmt,
  RangeStmt,
  // import, value and type specs; declarations
  ImportSpec,
  ValueSpec,
  TypeSpec,
  BadDecl,
  GenDecl,
  FuncDecl,
  File,
};
inline constexpr int kNodeKindCount = static_cast<int>(NodeKind::File) + 1;

// The Go type name of a kind ("Ident", "BinaryExpr", ...).
std::string_view KindName(NodeKind k);

// The class of a kind's nodes: whether they derive from Expr, Stmt, Spec or Decl.
constexpr bool IsExpr(NodeKind k) {
  return k >= NodeKind::BadExpr && k <= NodeKind::ChanType;
}
constexpr bool IsStmt(NodeKind k) {
  return k >= NodeKind::BadStmt && k <= NodeKind::RangeStmt;
}
constexpr bool IsSpec(NodeKind k) {
  return k >= NodeKind::ImportSpec && k <= NodeKind::TypeSpec;
}
constexpr bool IsDecl(NodeKind k) {
  return k >= NodeKind::BadDecl && k <= NodeKind::FuncDecl;
}

class Arena;

namespace detail {
// The record a text of TextView::kLongSize bytes or more views through, made in the arena
// current on the thread (an error where none is), and reading it.
const char* KeepLongText(std::string_view s);
// In line: a read of a text that can be long stays a leaf, with no call to keep room for.
inline std::string_view LongText(const char* record) {
  std::string_view text;
  std::memcpy(&text, record, sizeof text);
  return text;
}
} // namespace detail

// The text of a name, literal or comment: a view of text the arena keeps, in 11 bytes (a
// 24-bit size before the pointer, byte-aligned), so that a node's kind byte and an
// identifier's name, position and object fit in 24 bytes. A text of 16 MiB or more (a
// generated literal) keeps the largest size as a mark and points at a record of its size
// and start, made in the arena current on the thread. It reads as a std::string_view; a
// std::string does not turn into one by itself (it would not outlive the tree): say
// std::string_view, or Arena::Keep.
class [[gnu::packed]] TextView {
public:
  static constexpr size_t npos = std::string_view::npos;
  // The size that marks a long text.
  static constexpr uint32_t kLongSize = 0xffffff;

  constexpr TextView() = default;
  constexpr TextView(std::string_view s) { Set(s); }
  constexpr TextView(const char* s) : TextView(std::string_view(s)) {}
  // Set in place: a node's text is written where it lies, with no copy through a temporary.
  constexpr TextView& operator=(std::string_view s) {
    Set(s);
    return *this;
  }
  constexpr TextView& operator=(const char* s) { return *this = std::string_view(s); }
  TextView& operator=(const std::string&) = delete; // it would not outlive the tree

  constexpr operator std::string_view() const { return view(); }
  constexpr std::string_view view() const {
    uint32_t n = RawSize();
    if (n == kLongSize) [[unlikely]]
      return detail::LongText(data_);
    return {data_, n};
  }
  // What fmt prints.
  std::string String() const { return std::string(view()); }

  constexpr size_t size() const { return view().size(); }
  constexpr bool empty() const { return RawSize() == 0; }
  constexpr const char* data() const { return view().data(); }
  constexpr const char* begin() const { return data(); }
  constexpr const char* end() const {
    std::string_view v = view();
    return v.data() + v.size();
  }
  constexpr char operator[](size_t i) const { return view()[i]; }
  constexpr char front() const { return view().front(); }
  constexpr char back() const { return view().back(); }
  constexpr std::string_view substr(size_t pos, size_t n = npos) const {
    return view().substr(pos, n);
  }
  constexpr bool starts_with(std::string_view s) const { return view().starts_with(s); }
  constexpr bool starts_with(char c) const { return view().starts_with(c); }
  constexpr bool ends_with(std::string_view s) const { return view().ends_with(s); }
  constexpr size_t find(std::string_view s, size_t pos = 0) const { return view().find(s, pos); }
  constexpr size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
  constexpr size_t rfind(char c, size_t pos = npos) const { return view().rfind(c, pos); }

  // One overload for each kind of other side, so that none is ambiguous.
  friend constexpr bool operator==(TextView a, TextView b) { return a.view() == b.view(); }
  friend constexpr bool operator==(TextView a, std::string_view b) { return a.view() == b; }
  friend constexpr bool operator==(TextView a, const char* b) { return a.view() == b; }
  friend constexpr auto operator<=>(TextView a, TextView b) { return a.view() <=> b.view(); }
  friend constexpr auto operator<=>(TextView a, std::string_view b) { return a.view() <=> b; }
  friend constexpr auto operator<=>(TextView a, const char* b) { return a.view() <=> b; }

private:
  constexpr void Set(std::string_view s) {
    if (s.size() < kLongSize) {
      SetSize(static_cast<uint32_t>(s.size()));
      data_ = s.data();
    } else {
      SetSize(kLongSize);
      data_ = detail::KeepLongText(s);
    }
  }
  // The size bytes and the pointer's first byte, in one load, and one store before the
  // pointer's: a size is read or set for every name the parser and printer handle.
  constexpr uint32_t RawSize() const {
    if (std::is_constant_evaluated() || std::endian::native != std::endian::little)
      return size_[0] | static_cast<uint32_t>(size_[1]) << 8 |
             static_cast<uint32_t>(size_[2]) << 16;
    uint32_t word;
    std::memcpy(&word, this, sizeof word);
    return word & kLongSize;
  }
  constexpr void SetSize(uint32_t n) {
    if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
      size_[0] = static_cast<uint8_t>(n);
      size_[1] = static_cast<uint8_t>(n >> 8);
      size_[2] = static_cast<uint8_t>(n >> 16);
    } else {
      std::memcpy(this, &n, sizeof n); // the pointer, stored next, overwrites the fourth byte
    }
  }

  uint8_t size_[3] = {};
  const char* data_ = nullptr;
};
static_assert(sizeof(TextView) == 11 && alignof(TextView) == 1);

namespace detail {
// Room for the elements of a list of n bytes in the arena current on the thread (an error
// where none is), and giving it back there.
inline void* AllocateList(size_t bytes, size_t align);
inline void FreeList(void* p, size_t bytes);
} // namespace detail

// A list of nodes in a node: a vector of pointers in 16 bytes (the elements, a 32-bit size
// and capacity), whose elements live in the arena current on the thread (Arena::Current),
// small lists carved out of its blocks and never given back before the arena ends, large
// ones allocated and freed one by one. A list may grow only where the arena of its tree is
// current; shortening or reordering one needs none.
template <typename T> class NodeList {
  static_assert(std::is_pointer_v<T>, "a list of nodes holds pointers");

public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  NodeList() = default;
  NodeList(size_t n, T x) {
    Take(n);
    std::fill_n(data_, n, x);
    size_ = static_cast<uint32_t>(n);
  }
  template <typename It, typename = decltype(*std::declval<It>())> NodeList(It first, It last) {
    assign(first, last);
  }
  NodeList(std::initializer_list<T> l) { assign(l.begin(), l.end()); }
  NodeList(const NodeList& o) { assign(o.begin(), o.end()); }
  NodeList(NodeList&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  NodeList& operator=(const NodeList& o) {
    if (this != &o)
      assign(o.begin(), o.end());
    return *this;
  }
  NodeList& operator=(NodeList&& o) noexcept {
    if (this != &o) {
      Release();
      data_ = o.data_;
      size_ = o.size_;
      cap_ = o.cap_;
      o.data_ = nullptr;
      o.size_ = o.cap_ = 0;
    }
    return *this;
  }
  NodeList& operator=(std::initializer_list<T> l) {
    assign(l.begin(), l.end());
    return *this;
  }
  ~NodeList() { Release(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return cap_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  const_iterator cbegin() const { return data_; }
  const_iterator cend() const { return data_ + size_; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& at(size_t i) {
    if (i >= size_)
      throw std::out_of_range("a list of a syntax tree has no such element");
    return data_[i];
  }
  const T& at(size_t i) const { return const_cast<NodeList*>(this)->at(i); }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  void reserve(size_t n) {
    if (n > cap_)
      Grow(n);
  }
  void push_back(T x) {
    if (size_ == cap_)
      Grow(size_ + 1);
    data_[size_++] = x;
  }
  T& emplace_back(T x) {
    push_back(x);
    return back();
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  void resize(size_t n, T x = T()) {
    reserve(n);
    for (size_t i = size_; i < n; ++i)
      data_[i] = x;
    size_ = static_cast<uint32_t>(n);
  }
  void assign(size_t n, T x) {
    clear();
    resize(n, x);
  }
  template <typename It, typename = decltype(*std::declval<It>())> void assign(It first, It last) {
    if constexpr (std::is_convertible_v<It, const T*>) {
      const T* from = first;
      if (data_ && from >= data_ && from < data_ + cap_) {
        // This list's own elements: taken before the room changes.
        std::vector<T> items(first, last);
        assign(items.begin(), items.end());
        return;
      }
    }
    size_t n = static_cast<size_t>(std::distance(first, last));
    clear();
    if (!data_)
      Take(n);
    else
      reserve(n);
    std::copy(first, last, data_);
    size_ = static_cast<uint32_t>(n);
  }
  iterator insert(const_iterator at, T x) { return insert(at, &x, &x + 1); }
  template <typename It, typename = decltype(*std::declval<It>())>
  iterator insert(const_iterator at, It first, It last) {
    size_t i = static_cast<size_t>(at - data_);
    std::vector<T> items(first, last);
    reserve(size_ + items.size());
    std::copy_backward(data_ + i, data_ + size_, data_ + size_ + items.size());
    std::copy(items.begin(), items.end(), data_ + i);
    size_ += static_cast<uint32_t>(items.size());
    return data_ + i;
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    size_t i = static_cast<size_t>(first - data_), j = static_cast<size_t>(last - data_);
    std::copy(data_ + j, data_ + size_, data_ + i);
    size_ -= static_cast<uint32_t>(j - i);
    return data_ + i;
  }
  // Removes the elements pred holds for; returns how many.
  template <typename Pred> size_t erase_if(Pred pred) {
    T* kept = std::remove_if(begin(), end(), pred);
    size_t n = static_cast<size_t>(end() - kept);
    size_ -= static_cast<uint32_t>(n);
    return n;
  }
  void swap(NodeList& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(cap_, o.cap_);
  }
  friend bool operator==(const NodeList& a, const NodeList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

private:
  // Room for n elements in a list that has none (most lists are made once, at their size).
  void Take(size_t n) {
    if (n == 0)
      return;
    if (n > UINT32_MAX)
      throw std::length_error("a list of a syntax tree is too long");
    data_ = static_cast<T*>(detail::AllocateList(n * sizeof(T), alignof(T)));
    cap_ = static_cast<uint32_t>(n);
  }
  void Grow(size_t n) {
    T* old = data_;
    size_t old_cap = cap_;
    Take(std::max(n, old_cap * 2));
    if (old) {
      std::copy(old, old + size_, data_);
      detail::FreeList(old, old_cap * sizeof(T));
    }
  }
  void Release() {
    if (data_)
      detail::FreeList(data_, cap_ * sizeof(T));
    data_ = nullptr;
    cap_ = 0;
  }

  T* data_ = nullptr;
  uint32_t size_ = 0, cap_ = 0;
};

// Nodes are never deleted through a Node pointer, nor ended: their texts are views, their
// lists live in the arena, which ends them all at once. A node holds its kind, set by the
// kind's constructor, in place of a table of virtual functions: walks ask for it at almost
// every step, and a load is cheaper than a call. Pos and End go by the kind to the kind's
// own. The byte shares its 8 bytes with the first field where that is a position, a token
// or a bool (or its first bytes with a text), and nodes are a pointer smaller than with a table.
// Tell a node's class by its kind (IsExpr, IsStmt, ...), not by dynamic_cast.
struct Node {
  NodeKind Kind() const { return kind_; }
  token::Pos Pos() const;
  token::Pos End() const;

protected:
  Node() = default;
  ~Node() = default;
  NodeKind kind_ = NodeKind::Comment;
};
struct Expr : Node {};
struct Stmt : Node {};
struct Decl : Node {};
struct Spec : Node {};

struct Object;
struct Scope;

#define GOLIB_AST_KIND(K)                                                                          \
  static constexpr NodeKind kKind = NodeKind::K;                                                   \
  K() {                                                                                            \
    kind_ = kKind;                                                                                 \
  }                                                                                                \
  token::Pos Pos() const;                                                                          \
  token::Pos End() const

// A "//" or "/*" comment; Text is its source text, markers included.
struct Comment : Node {
  GOLIB_AST_KIND(Comment);
  TextView Text; // beside the kind byte: 16 bytes
  token::Pos Slash = token::NoPos;
};

// Comments with no blank line or token between them.
struct CommentGroup : Node {
  GOLIB_AST_KIND(CommentGroup);
  NodeList<Comment*> List; // never empty in a tree
  // The text without comment markers, the first space after "//", directives ("//go:x",
  // "//line ...", "//export", "//extern"), trailing space on lines and leading and trailing
  // blank lines; runs of blank lines become one. Newline-terminated unless empty.
  std::string Text() const;
};

// Whether the text after "//" of a line comment is a directive: "line ", "export ",
// "extern ", or lower-case letters and digits, a colon and one more of those ("go:embed").
bool IsDirective(std::string_view text);

// A parameter, result, struct field, method or type parameter.
struct Field : Node {
  GOLIB_AST_KIND(Field);
  CommentGroup* Doc = nullptr;
  NodeList<struct Ident*> Names;
  Expr* Type = nullptr;
  struct BasicLit* Tag = nullptr;
  CommentGroup* Comment = nullptr;
};

struct FieldList : Node {
  GOLIB_AST_KIND(FieldList);
  token::Pos Opening = token::NoPos;
  NodeList<Field*> List;
  token::Pos Closing = token::NoPos;
  // The number of names, an anonymous field counting one.
  int NumFields() const;
};

struct BadExpr : Expr {
  GOLIB_AST_KIND(BadExpr);
  token::Pos From = token::NoPos, To = token::NoPos;
};

struct Ident : Expr {
  GOLIB_AST_KIND(Ident);
  TextView Name; // beside the kind byte: 24 bytes
  token::Pos NamePos = token::NoPos;
  Object* Obj = nullptr;
  bool IsExported() const { return token::IsExported(Name); }
};

struct Ellipsis : Expr {
  GOLIB_AST_KIND(Ellipsis);
  token::Pos Ellipsis_ = token::NoPos;
  Expr* Elt = nullptr;
};

struct BasicLit : Expr {
  GOLIB_AST_KIND(BasicLit);
  token::Token Kind_ = token::Token::ILLEGAL;
  TextView Value;
  token::Pos ValuePos = token::NoPos;
};

struct FuncLit : Expr {
  GOLIB_AST_KIND(FuncLit);
  struct FuncType* Type = nullptr;
  struct BlockStmt* Body = nullptr;
};

struct CompositeLit : Expr {
  GOLIB_AST_KIND(CompositeLit);
  token::Pos Lbrace = token::NoPos;
  Expr* Type = nullptr;
  NodeList<Expr*> Elts;
  token::Pos Rbrace = token::NoPos;
  bool Incomplete = false;
};

struct ParenExpr : Expr {
  GOLIB_AST_KIND(ParenExpr);
  token::Pos Lparen = token::NoPos;
  Expr* X = nullptr;
  token::Pos Rparen = token::NoPos;
};

struct SelectorExpr : Expr {
  GOLIB_AST_KIND(SelectorExpr);
  Expr* X = nullptr;
  Ident* Sel = nullptr;
};

struct IndexExpr : Expr {
  GOLIB_AST_KIND(IndexExpr);
  token::Pos Lbrack = token::NoPos;
  Expr* X = nullptr;
  Expr* Index = nullptr;
  token::Pos Rbrack = token::NoPos;
};

// An instantiation with several type arguments: X[A, B].
struct IndexListExpr : Expr {
  GOLIB_AST_KIND(IndexListExpr);
  token::Pos Lbrack = token::NoPos;
  Expr* X = nullptr;
  NodeList<Expr*> Indices;
  token::Pos Rbrack = token::NoPos;
};

struct SliceExpr : Expr {
  GOLIB_AST_KIND(SliceExpr);
  token::Pos Lbrack = token::NoPos;
  Expr* X = nullptr;
  Expr* Low = nullptr;
  Expr* High = nullptr;
  Expr* Max = nullptr;
  bool Slice3 = false;
  token::Pos Rbrack = token::NoPos;
};

// X.(Type); Type is null in a type switch's X.(type).
struct TypeAssertExpr : Expr {
  GOLIB_AST_KIND(TypeAssertExpr);
  token::Pos Lparen = token::NoPos;
  Expr* X = nullptr;
  Expr* Type = nullptr;
  token::Pos Rparen = token::NoPos;
};

struct CallExpr : Expr {
  GOLIB_AST_KIND(CallExpr);
  token::Pos Lparen = token::NoPos;
  Expr* Fun = nullptr;
  NodeList<Expr*> Args;
  token::Pos Ellipsis = token::NoPos; // of a final "..."
  token::Pos Rparen = token::NoPos;
};

struct StarExpr : Expr {
  GOLIB_AST_KIND(StarExpr);
  token::Pos Star = token::NoPos;
  Expr* X = nullptr;
};

// A unary operation, "~T" terms of constraints included.
struct UnaryExpr : Expr {
  GOLIB_AST_KIND(UnaryExpr);
  token::Token Op = token::Token::ILLEGAL;
  token::Pos OpPos = token::NoPos;
  Expr* X = nullptr;
};

// A binary operation, unions of constraints ("A | B") included.
struct BinaryExpr : Expr {
  GOLIB_AST_KIND(BinaryExpr);
  token::Token Op = token::Token::ILLEGAL;
  token::Pos OpPos = token::NoPos;
  Expr* X = nullptr;
  Expr* Y = nullptr;
};

struct KeyValueExpr : Expr {
  GOLIB_AST_KIND(KeyValueExpr);
  token::Pos Colon = token::NoPos;
  Expr* Key = nullptr;
  Expr* Value = nullptr;
};

// [Len]Elt, or []Elt when Len is null ([...]Elt has an Ellipsis as Len).
struct ArrayType : Expr {
  GOLIB_AST_KIND(ArrayType);
  token::Pos Lbrack = token::NoPos;
  Expr* Len = nullptr;
  Expr* Elt = nullptr;
};

struct StructType : Expr {
  GOLIB_AST_KIND(StructType);
  bool Incomplete = false;
  token::Pos Struct = token::NoPos;
  FieldList* Fields = nullptr;
};

struct FuncType : Expr {
  GOLIB_AST_KIND(FuncType);
  token::Pos Func = token::NoPos; // NoPos for a method of an interface
  FieldList* TypeParams = nullptr;
  FieldList* Params = nullptr;
  FieldList* Results = nullptr;
};

struct InterfaceType : Expr {
  GOLIB_AST_KIND(InterfaceType);
  bool Incomplete = false;
  token::Pos Interface = token::NoPos;
  FieldList* Methods = nullptr;
};

struct MapType : Expr {
  GOLIB_AST_KIND(MapType);
  token::Pos Map = token::NoPos;
  Expr* Key = nullptr;
  Expr* Value = nullptr;
};

// Channel directions, as bits.
enum ChanDir : int { SEND = 1, RECV = 2, BOTH = 3 };

struct ChanType : Expr {
  GOLIB_AST_KIND(ChanType);
  token::Pos Begin = token::NoPos;
  token::Pos Arrow = token::NoPos; // NoPos for "chan T"
  ChanDir Dir = BOTH;
  Expr* Value = nullptr;
};

struct BadStmt : Stmt {
  GOLIB_AST_KIND(BadStmt);
  token::Pos From = token::NoPos, To = token::NoPos;
};

struct DeclStmt : Stmt {
  GOLIB_AST_KIND(DeclStmt);
  Decl* Decl_ = nullptr;
};

// An explicit ";" or one implied before a closing brace or parenthesis.
struct EmptyStmt : Stmt {
  GOLIB_AST_KIND(EmptyStmt);
  bool Implicit = false;
  token::Pos Semicolon = token::NoPos;
};

struct LabeledStmt : Stmt {
  GOLIB_AST_KIND(LabeledStmt);
  token::Pos Colon = token::NoPos;
  Ident* Label = nullptr;
  Stmt* Stmt_ = nullptr;
};

struct ExprStmt : Stmt {
  GOLIB_AST_KIND(ExprStmt);
  Expr* X = nullptr;
};

struct SendStmt : Stmt {
  GOLIB_AST_KIND(SendStmt);
  token::Pos Arrow = token::NoPos;
  Expr* Chan = nullptr;
  Expr* Value = nullptr;
};

struct IncDecStmt : Stmt {
  GOLIB_AST_KIND(IncDecStmt);
  token::Token Tok = token::Token::ILLEGAL;
  token::Pos TokPos = token::NoPos;
  Expr* X = nullptr;
};

struct AssignStmt : Stmt {
  GOLIB_AST_KIND(AssignStmt);
  token::Token Tok = token::Token::ILLEGAL;
  token::Pos TokPos = token::NoPos;
  NodeList<Expr*> Lhs;
  NodeList<Expr*> Rhs;
};

struct GoStmt : Stmt {
  GOLIB_AST_KIND(GoStmt);
  token::Pos Go = token::NoPos;
  CallExpr* Call = nullptr;
};

struct DeferStmt : Stmt {
  GOLIB_AST_KIND(DeferStmt);
  token::Pos Defer = token::NoPos;
  CallExpr* Call = nullptr;
};

struct ReturnStmt : Stmt {
  GOLIB_AST_KIND(ReturnStmt);
  token::Pos Return = token::NoPos;
  NodeList<Expr*> Results;
};

struct BranchStmt : Stmt {
  GOLIB_AST_KIND(BranchStmt);
  token::Token Tok = token::Token::ILLEGAL;
  token::Pos TokPos = token::NoPos;
  Ident* Label = nullptr;
};

struct BlockStmt : Stmt {
  GOLIB_AST_KIND(BlockStmt);
  token::Pos Lbrace = token::NoPos;
  NodeList<Stmt*> List;
  token::Pos Rbrace = token::NoPos;
};

struct IfStmt : Stmt {
  GOLIB_AST_KIND(IfStmt);
  token::Pos If = token::NoPos;
  Stmt* Init = nullptr;
  Expr* Cond = nullptr;
  BlockStmt* Body = nullptr;
  Stmt* Else = nullptr;
};

// A case of a switch; List is empty for default.
struct CaseClause : Stmt {
  GOLIB_AST_KIND(CaseClause);
  token::Pos Case = token::NoPos;
  NodeList<Expr*> List;
  token::Pos Colon = token::NoPos;
  NodeList<Stmt*> Body;
};

struct SwitchStmt : Stmt {
  GOLIB_AST_KIND(SwitchStmt);
  token::Pos Switch = token::NoPos;
  Stmt* Init = nullptr;
  Expr* Tag = nullptr;
  BlockStmt* Body = nullptr;
};

struct TypeSwitchStmt : Stmt {
  GOLIB_AST_KIND(TypeSwitchStmt);
  token::Pos Switch = token::NoPos;
  Stmt* Init = nullptr;
  Stmt* Assign = nullptr; // x := y.(type) or y.(type)
  BlockStmt* Body = nullptr;
};

// A case of a select; Comm is null for default.
struct CommClause : Stmt {
  GOLIB_AST_KIND(CommClause);
  token::Pos Case = token::NoPos;
  Stmt* Comm = nullptr;
  token::Pos Colon = token::NoPos;
  NodeList<Stmt*> Body;
};

struct SelectStmt : Stmt {
  GOLIB_AST_KIND(SelectStmt);
  token::Pos Select = token::NoPos;
  BlockStmt* Body = nullptr;
};

struct ForStmt : Stmt {
  GOLIB_AST_KIND(ForStmt);
  token::Pos For = token::NoPos;
  Stmt* Init = nullptr;
  Expr* Cond = nullptr;
  Stmt* Post = nullptr;
  BlockStmt* Body = nullptr;
};

struct RangeStmt : Stmt {
  GOLIB_AST_KIND(RangeStmt);
  token::Token Tok = token::Token::ILLEGAL; // ILLEGAL when there is no key
  token::Pos For = token::NoPos;
  Expr* Key = nullptr;
  Expr* Value = nullptr;
  token::Pos TokPos = token::NoPos;
  token::Pos Range = token::NoPos;
  Expr* X = nullptr;
  BlockStmt* Body = nullptr;
};

struct ImportSpec : Spec {
  GOLIB_AST_KIND(ImportSpec);
  token::Pos EndPos = token::NoPos; // overrides Path's end when set
  CommentGroup* Doc = nullptr;
  Ident* Name = nullptr;
  BasicLit* Path = nullptr;
  CommentGroup* Comment = nullptr;
};

struct ValueSpec : Spec {
  GOLIB_AST_KIND(ValueSpec);
  CommentGroup* Doc = nullptr;
  NodeList<Ident*> Names;
  Expr* Type = nullptr;
  NodeList<Expr*> Values;
  CommentGroup* Comment = nullptr;
};

struct TypeSpec : Spec {
  GOLIB_AST_KIND(TypeSpec);
  token::Pos Assign = token::NoPos; // of an alias's "="
  CommentGroup* Doc = nullptr;
  Ident* Name = nullptr;
  FieldList* TypeParams = nullptr;
  Expr* Type = nullptr;
  CommentGroup* Comment = nullptr;
};

struct BadDecl : Decl {
  GOLIB_AST_KIND(BadDecl);
  token::Pos From = token::NoPos, To = token::NoPos;
};

// An import, const, type or var declaration; Lparen is NoPos for an unparenthesised one.
struct GenDecl : Decl {
  GOLIB_AST_KIND(GenDecl);
  token::Token Tok = token::Token::ILLEGAL;
  token::Pos TokPos = token::NoPos;
  CommentGroup* Doc = nullptr;
  token::Pos Lparen = token::NoPos;
  token::Pos Rparen = token::NoPos;
  NodeList<Spec*> Specs;
};

struct FuncDecl : Decl {
  GOLIB_AST_KIND(FuncDecl);
  CommentGroup* Doc = nullptr;
  FieldList* Recv = nullptr;
  Ident* Name = nullptr;
  FuncType* Type = nullptr;
  BlockStmt* Body = nullptr; // null for a declaration without body
};

struct File : Node {
  GOLIB_AST_KIND(File);
  token::Pos Package = token::NoPos;
  CommentGroup* Doc = nullptr;
  Ident* Name = nullptr;
  NodeList<Decl*> Decls;
  token::Pos FileStart = token::NoPos, FileEnd = token::NoPos;
  Scope* Scope_ = nullptr;          // the package scope of this file
  NodeList<ImportSpec*> Imports;    // every import of the file
  NodeList<Ident*> Unresolved;      // identifiers not resolved in the file
  NodeList<CommentGroup*> Comments; // every comment group, in source order
  TextView GoVersion;               // from a //go:build line's go1.N, else empty
};

#undef GOLIB_AST_KIND

// The frequent nodes, whose size is the memory a tree takes.
static_assert(sizeof(Ident) == 24 && sizeof(BasicLit) == 20 && sizeof(SelectorExpr) == 24 &&
              sizeof(CallExpr) == 40 && sizeof(BinaryExpr) == 24 && sizeof(KeyValueExpr) == 24 &&
              sizeof(UnaryExpr) == 16 && sizeof(StarExpr) == 16 && sizeof(CompositeLit) == 40);
static_assert(sizeof(AssignStmt) == 40 && sizeof(ExprStmt) == 16 && sizeof(ReturnStmt) == 24 &&
              sizeof(IfStmt) == 40 && sizeof(BlockStmt) == 32 && sizeof(IncDecStmt) == 16 &&
              sizeof(BranchStmt) == 16 && sizeof(EmptyStmt) == 8 && sizeof(RangeStmt) == 48);
static_assert(sizeof(Field) == 56 && sizeof(FieldList) == 32 && sizeof(FuncDecl) == 48 &&
              sizeof(FuncType) == 32 && sizeof(ValueSpec) == 64 && sizeof(GenDecl) == 40 &&
              sizeof(Comment) == 16 && sizeof(CommentGroup) == 24);
static_assert(sizeof(NodeList<Expr*>) == 16);

// Whether x can only be an element of a type constraint or a type literal (an array, struct,
// func, interface, map or chan type, a "~" term, or a union or parentheses holding one):
// what tells "[P *C]" (an array length) from "[P *C|~int]" (a type parameter).
bool IsTypeElem(const Expr* x);

// Objects and scopes of the per-file resolution.
enum class ObjKind : uint8_t { Bad, Pkg, Con, Typ, Var, Fun, Lbl };
std::string_view
ObjKindName(ObjKind k); // "bad", "package", "const", "type", "var", "func", "label"

// A named entity: Decl is the node that declares it (a Field, ValueSpec, TypeSpec,
// FuncDecl, LabeledStmt, AssignStmt, RangeStmt, or the Ident of a receiver's type
// parameter); Data is a constant's iota.
struct Object {
  ObjKind Kind = ObjKind::Bad;
  TextView Name;
  int Data = 0; // beside the name: 24 bytes
  Node* Decl = nullptr;
  // Where the name is declared, NoPos when unknown.
  token::Pos Pos() const;
};
static_assert(sizeof(Object) == 24);

struct Scope {
  Scope* Outer = nullptr;
  std::unordered_map<std::string, Object*> Objects;
  Object* Lookup(std::string_view name) const;
  // Inserts obj unless its name is taken; returns the object already there, else null.
  Object* Insert(Object* obj);
};

namespace detail {
// The arena current on this thread (Arena::Current), read in line by every list that grows.
inline constinit thread_local Arena* current_arena = nullptr;
[[noreturn]] void NoArenaForList();
} // namespace detail

// Owns the nodes, objects and scopes it makes, the elements of the nodes' lists, and the
// texts their names, literals and comments view; trees stay valid while it lives. Objects
// are carved out of large blocks, so a big tree costs few allocations. The texts a tree
// holds are views into the source it was parsed from: Source makes that source the
// arena's own (a copy), unless the caller lent it (Lend), promising that it outlives the
// arena. Lists grow in the arena current on the thread, the one a CurrentIn names: an
// arena is never current by being made, so arenas may end in any order.
class Arena {
public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  template <typename T, typename... Args> T* New(Args&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    T* p = new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    // Nodes and objects are never ended: what they hold lives in the arena.
    if constexpr (std::is_same_v<T, Scope>)
      scopes_.push_back(p);
    else
      static_assert(std::is_base_of_v<Node, T> || std::is_trivially_destructible_v<T>,
                    "the arena ends only scopes");
    return p;
  }
  // A zero node of a kind.
  Node* NewNode(NodeKind k);

  // src, which must outlive the arena, may be viewed by its trees without a copy.
  void Lend(std::string_view src) { sources_.push_back(src); }
  // The text to parse src as: src itself when lent, else the arena's copy of it.
  std::string_view Source(std::string_view src);
  // A view of s that lives as long as the arena: s itself when it lies in a source of the
  // arena, else a copy.
  std::string_view Keep(std::string_view s);

  // The arena lists grow in on this thread; null outside every CurrentIn.
  static Arena* Current() { return detail::current_arena; }
  // Makes an arena current on this thread while it lives, and the one current before it
  // again at its end: the parser, Copy and the rewrite name the arena of the tree they
  // build, whatever the thread. Its scope lies within the arena's.
  class CurrentIn {
  public:
    explicit CurrentIn(Arena& a);
    ~CurrentIn();
    CurrentIn(const CurrentIn&) = delete;
    CurrentIn& operator=(const CurrentIn&) = delete;

  private:
    Arena* prev_;
  };
  // Room for the elements of a list; small pieces are given back only with the arena.
  // Short lists, the most, take room another list gave back or carve the block in line.
  void* AllocateList(size_t size, size_t align) {
    size_t words = (size + sizeof(void*) - 1) / sizeof(void*);
    if (words < kFreeSizes && align <= alignof(void*)) {
      if (void* p = free_lists_[words]) {
        free_lists_[words] = *static_cast<void**>(p);
        return p;
      }
      return Allocate(words * sizeof(void*), alignof(void*));
    }
    return AllocateLongList(size, align);
  }
  void FreeList(void* p, size_t size);

private:
  // Larger pieces get blocks of their own, so the rest of the current block stays in use.
  static constexpr size_t kBlock = 64 * 1024;
  static constexpr size_t kLarge = kBlock / 4;

  // Pieces are carved in whole grains, so the next one starts aligned for a pointer.
  static constexpr size_t kGrain = alignof(void*);

  // Most pieces fit in the current block: carved out here, in line, with no padding (for a
  // node, the test is one comparison).
  void* Allocate(size_t size, size_t align) {
    size = (size + kGrain - 1) & ~(kGrain - 1);
    if (align <= kGrain && size <= kLarge && size <= static_cast<size_t>(end_ - next_)) {
      void* p = next_;
      next_ += size;
      return p;
    }
    return AllocateAligned(size, align);
  }
  // A piece of size grains that needs more alignment, or more room than the block has left.
  void* AllocateAligned(size_t size, size_t align);
  // A piece in a new block: one of its own (large), else the next block to carve.
  void* AllocateBlock(size_t size);
  void* AllocateLongList(size_t size, size_t align);
  std::string_view Copy(std::string_view s);

  // Once a tree has taken this much, it is a big file's: further blocks are whole huge
  // pages of their own mapping (kHugeBlock each), which the kernel fills at one fault each
  // instead of one for every 4 KiB page.
  static constexpr size_t kHugeAfter = 8 << 20;
  static constexpr size_t kHugeBlock = 2 << 20;
  void* MapHugeBlock();

  std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
  size_t block_bytes_ = 0;    // what blocks_ holds
  std::vector<void*> mapped_; // huge blocks, kHugeBlock each
  char* block_ = nullptr; // the block small pieces are carved out of
  char* next_ = nullptr;  // where the next piece of block_ starts, aligned to kGrain
  char* end_ = nullptr;   // the end of block_
  std::vector<Scope*> scopes_;
  std::vector<std::string_view> sources_;
  std::unordered_map<void*, size_t> large_lists_; // allocated one by one
  // Room small lists outgrew, by size in words, for the next lists of that size.
  static constexpr size_t kFreeSizes = 32;
  void* free_lists_[kFreeSizes] = {};
};

inline void* detail::AllocateList(size_t bytes, size_t align) {
  Arena* a = Arena::Current();
  if (!a)
    NoArenaForList();
  return a->AllocateList(bytes, align);
}
inline void detail::FreeList(void* p, size_t bytes) {
  if (Arena* a = Arena::Current())
    a->FreeList(p, bytes);
}

// The node's children in field order (non-null node fields and list elements).
std::vector<Node*> Children(const Node* n);

// Inspect calls f for n and, when f returns true, for each child depth-first, followed by
// f(nullptr).
void Inspect(Node* n, const std::function<bool(Node*)>& f);
// A visitor in Go's style: Visit returns the visitor for the children or null; Walk calls
// Visit(nullptr) after the children of every node it descended into.
class Visitor {
public:
  virtual ~Visitor() = default;
  virtual Visitor* Visit(Node* n) = 0;
};
void Walk(Visitor* v, Node* n);

// Comment maps: each comment group of a file belongs to one node: the field, spec,
// declaration or statement ending on the line where the group starts (or on the line
// before, when a blank line follows the group), else the node that follows the group.
class CommentMap {
public:
  std::map<Node*, std::vector<CommentGroup*>> groups;

  // The map of comments of a file, over the nodes of node (normally the file itself).
  static CommentMap New(const token::FileSet& fset, Node* node,
                        std::span<CommentGroup* const> comments);
  // The part of the map whose nodes are in the tree of node.
  CommentMap Filter(Node* node) const;
  // Every comment group, in source order.
  std::vector<CommentGroup*> Comments() const;
  // One line per node: "kind pos: n comment groups".
  std::string String(const token::FileSet& fset) const;
};

} // namespace golib::ast
