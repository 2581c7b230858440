// A recursive-descent parser for Go, type parameters included. It keeps one token of
// look-ahead, groups comments as it reads them (a group on the line of the previous token
// is a line comment, one ending on the line before the next token a lead comment), and
// recovers from errors by skipping to a token that can start a declaration or statement.
#include "golib/go/parser/parser.h"

#include "golib/go/parser/resolver.h"
#include "golib/go/scanner/scanner.h"

#include "golib/runtime/proc.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <vector>

namespace golib::parser {
namespace {

using namespace ast;
using token::NoPos;
using token::Pos;
using token::Token;

struct Bailout {};

enum class SimpleMode { Basic, LabelOk, RangeOk };

bool In(Token t, std::initializer_list<Token> set) {
  for (Token s : set)
    if (s == t)
      return true;
  return false;
}

const std::initializer_list<Token> kDeclStart = {Token::IMPORT, Token::CONST, Token::TYPE,
                                                 Token::VAR};
const std::initializer_list<Token> kStmtStart = {
    Token::BREAK,  Token::CONST,  Token::CONTINUE, Token::DEFER, Token::FALLTHROUGH,
    Token::FOR,    Token::GO,     Token::GOTO,     Token::IF,    Token::RETURN,
    Token::SELECT, Token::SWITCH, Token::TYPE,     Token::VAR};
const std::initializer_list<Token> kExprEnd = {Token::COMMA,  Token::COLON,  Token::SEMICOLON,
                                               Token::RPAREN, Token::RBRACK, Token::RBRACE};

// The precedence of each token as a binary operator (0: none), looked up for every
// operand without a call.
struct PrecedenceTable {
  int8_t of[token::kTokenCount];
  PrecedenceTable() {
    for (int t = 0; t < token::kTokenCount; ++t)
      of[t] = static_cast<int8_t>(token::Precedence(static_cast<Token>(t)));
  }
  int operator[](Token t) const { return of[static_cast<int>(t)]; }
};
const PrecedenceTable kPrecedence;

Expr* Unparen(Expr* x) {
  while (x && x->Kind() == NodeKind::ParenExpr)
    x = static_cast<ParenExpr*>(x)->X;
  return x;
}

template <typename T> T* As(Node* n) {
  return n && n->Kind() == T::kKind ? static_cast<T*>(n) : nullptr;
}

// An entry of a parameter list being parsed (see ParseParameterList).
struct Param {
  Ident* name = nullptr;
  Expr* typ = nullptr;
};

// The vectors the elements of lists being parsed wait on (see Parser::ListOf). A parser
// takes those of its thread and gives them back, empty, at its end: a run over many files
// grows them once, not once per file.
struct PendingLists {
  std::vector<Param> params;
  std::vector<Expr*> exprs;
  std::vector<Stmt*> stmts;
  std::vector<Comment*> comments;
  std::vector<Ident*> idents;
  std::vector<Field*> fields;
  std::vector<Spec*> specs;

  void Swap(PendingLists& o) {
    params.swap(o.params);
    exprs.swap(o.exprs);
    stmts.swap(o.stmts);
    comments.swap(o.comments);
    idents.swap(o.idents);
    fields.swap(o.fields);
    specs.swap(o.specs);
  }
  // Empties the vectors; one that grew large (a long generated list) is let go rather than
  // kept for the thread's next file.
  void Clear() {
    auto clear = [](auto& v) {
      if (v.capacity() * sizeof(v[0]) > kKeptBytes)
        std::remove_reference_t<decltype(v)>().swap(v);
      else
        v.clear();
    };
    clear(params);
    clear(exprs);
    clear(stmts);
    clear(comments);
    clear(idents);
    clear(fields);
    clear(specs);
  }
  static constexpr size_t kKeptBytes = 64 << 10;
};
thread_local PendingLists spare_lists;

class Parser {
public:
  // A padded text is the arena's (lent) and read in place; another is copied into the
  // arena, unless lent too, and the scanner pads a copy of its own.
  Parser(token::File* file, std::string_view src, const scanner::PaddedSource* padded,
         unsigned mode, Arena& arena)
      : file_(file), mode_(mode), a_(arena), src_(arena.Source(src)) {
    scanner::ErrorHandler handler = [this](const token::Position& pos, const std::string& msg) {
      AddError(pos, msg);
    };
    unsigned smode = (mode & ParseComments) ? scanner::ScanComments : 0;
    if (padded)
      scanner_.InitPadded(file, *padded, std::move(handler), smode);
    else
      scanner_.Init(file, src_, std::move(handler), smode);
    lists_.Swap(spare_lists);
  }
  ~Parser() {
    lists_.Clear();
    lists_.Swap(spare_lists);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  scanner::ErrorList errors;

  File* ParseFile();
  Expr* ParseSingleExpr();

private:
  // Tokens and comments.
  void Next0() { scanner_.Scan(cur_); }
  // The line of the current token.
  int Line() const { return cur_.line; }
  Comment* ConsumeComment(int& endline) {
    endline = Line();
    if (cur_.lit.size() > 1 && cur_.lit[1] == '*')
      endline += static_cast<int>(std::count(cur_.lit.begin(), cur_.lit.end(), '\n'));
    Comment* c = a_.New<Comment>();
    c->Slash = cur_.pos;
    c->Text = Text();
    Next0();
    return c;
  }
  CommentGroup* ConsumeCommentGroup(int n, int& endline) {
    CommentGroup* g = a_.New<CommentGroup>();
    endline = Line();
    ListOf<Comment*> list(lists_.comments);
    while (cur_.tok == Token::COMMENT && Line() <= endline + n)
      list.push_back(ConsumeComment(endline));
    g->List = list.Take();
    comments_.push_back(g);
    return g;
  }
  // In line everywhere: most tokens have no comment before them, and pay for no comment
  // bookkeeping (see LeadComment).
  void Next() {
    int prev_line = Line();
    Next0();
    if (cur_.tok == Token::COMMENT)
      GroupComments(prev_line);
  }
  // The comments before the next token, in groups; the last group may be its lead comment,
  // the first the line comment of the token before them (on prev_line, 0 before the first
  // token).
  [[gnu::noinline]] void GroupComments(int prev_line) {
    CommentGroup* comment = nullptr;
    CommentGroup* line_comment = nullptr;
    int endline = 0;
    if (prev_line != 0 && Line() == prev_line) {
      // On the line of the previous token: a line comment, unless a token follows on
      // the same line.
      comment = ConsumeCommentGroup(0, endline);
      if (Line() != endline || cur_.tok == Token::SEMICOLON || cur_.tok == Token::EOF_)
        line_comment = comment;
    }
    endline = -1;
    while (cur_.tok == Token::COMMENT)
      comment = ConsumeCommentGroup(1, endline);
    commented_pos_ = cur_.pos;
    commented_tok_ = cur_.tok;
    line_comment_ = line_comment;
    lead_comment_ = endline + 1 == Line() ? comment : nullptr;
  }
  // Whether the comments grouped last came right before the current token: the lead and
  // line comments stand only there.
  bool AfterComments() const { return cur_.pos == commented_pos_ && cur_.tok == commented_tok_; }
  // The comment group ending on the line before the current token.
  CommentGroup* LeadComment() const { return AfterComments() ? lead_comment_ : nullptr; }
  // The comment group on the line of the token before the current one, after it.
  CommentGroup* LineComment() const { return AfterComments() ? line_comment_ : nullptr; }

  // Errors.
  void AddError(const token::Position& pos, const std::string& msg) {
    if (!errors.AddLimited(pos, msg, (mode_ & SpuriousErrors) != 0))
      throw Bailout{};
  }
  void Error(Pos pos, const std::string& msg) { AddError(file_->PositionOf(pos), msg); }
  void ErrorExpected(Pos pos, std::string_view what) {
    std::string msg = "expected " + std::string(what);
    if (pos == cur_.pos) {
      if (cur_.tok == Token::SEMICOLON && cur_.lit == "\n")
        msg += ", found newline";
      else if (token::IsLiteral(cur_.tok))
        msg += ", found " + std::string(cur_.lit);
      else
        msg += ", found '" + token::String(cur_.tok) + "'";
    }
    Error(pos, msg);
  }
  Pos Expect(Token tok) {
    Pos pos = cur_.pos;
    if (cur_.tok != tok)
      ExpectedToken(tok);
    Next();
    return pos;
  }
  [[gnu::noinline]] void ExpectedToken(Token tok) {
    ErrorExpected(cur_.pos, "'" + token::String(tok) + "'");
  }
  // Like Expect, but NoPos when the token is missing.
  Pos Expect2(Token tok) {
    Pos pos = NoPos;
    if (cur_.tok == tok)
      pos = cur_.pos;
    else
      ExpectedToken(tok);
    Next();
    return pos;
  }
  Pos ExpectClosing(Token tok, std::string_view context) {
    if (cur_.tok != tok && cur_.tok == Token::SEMICOLON && cur_.lit == "\n")
      MissingCommaBeforeNewline(context);
    return Expect(tok);
  }
  [[gnu::noinline]] void MissingCommaBeforeNewline(std::string_view context) {
    Error(cur_.pos, "missing ',' before newline in " + std::string(context));
    Next();
  }
  // The group of line comments after the statement's end.
  CommentGroup* ExpectSemi() {
    if (cur_.tok == Token::RPAREN || cur_.tok == Token::RBRACE)
      return nullptr;
    if (cur_.tok == Token::SEMICOLON) {
      Next();
      return LineComment();
    }
    return NoSemi();
  }
  [[gnu::noinline]] CommentGroup* NoSemi() {
    switch (cur_.tok) {
    case Token::COMMA:
      ErrorExpected(cur_.pos, "';'");
      [[fallthrough]];
    case Token::SEMICOLON:
      Next();
      return LineComment();
    default:
      ErrorExpected(cur_.pos, "';'");
      Advance(kStmtStart);
      return nullptr;
    }
  }
  bool AtComma(std::string_view context, Token follow) {
    if (cur_.tok == Token::COMMA)
      return true;
    if (cur_.tok != follow) {
      MissingComma(context);
      return true; // as if the comma were there
    }
    return false;
  }
  [[gnu::noinline]] void MissingComma(std::string_view context) {
    std::string msg = "missing ','";
    if (cur_.tok == Token::SEMICOLON && cur_.lit == "\n")
      msg += " before newline";
    Error(cur_.pos, msg + " in " + std::string(context));
  }
  // Skips to a token of the set; gives up skipping after repeated stops at one place, so
  // that recovery always makes progress.
  void Advance(std::initializer_list<Token> to) {
    for (; cur_.tok != Token::EOF_; Next()) {
      if (In(cur_.tok, to)) {
        if (cur_.pos == sync_pos_ && sync_count_ < 10) {
          ++sync_count_;
          return;
        }
        if (cur_.pos > sync_pos_) {
          sync_pos_ = cur_.pos;
          sync_count_ = 0;
          return;
        }
      }
    }
  }
  Pos SafePos(Pos p) const {
    int end = file_->Base() + file_->Size();
    return p > end ? end : p;
  }

  // Nesting.
  struct Nest {
    Parser* p;
    explicit Nest(Parser* parser) : p(parser) { p->Enter(); }
    ~Nest() { --p->nest_; }
  };
  void Enter() {
    if (++nest_ > kMaxNesting)
      TooDeep();
  }
  [[noreturn, gnu::noinline]] void TooDeep() {
    Error(cur_.pos, "exceeded max nesting depth");
    throw Bailout{};
  }

  template <typename T> T* New() { return a_.New<T>(); }
  // A list of one element, the commonest.
  template <typename T> static NodeList<T> One(T x) { return NodeList<T>(1, x); }
  // A list being parsed: its elements wait on a vector of the parser, after those of the
  // lists it is nested in, and move to the arena once, at their final number, instead of
  // growing there by copying.
  template <typename T> class ListOf {
  public:
    explicit ListOf(std::vector<T>& pending) : pending_(pending), base_(pending.size()) {}
    ~ListOf() { pending_.resize(base_); }
    ListOf(const ListOf&) = delete;
    ListOf& operator=(const ListOf&) = delete;
    void push_back(T x) { pending_.push_back(x); }
    size_t size() const { return pending_.size() - base_; }
    void clear() { pending_.resize(base_); }
    NodeList<T> Take() {
      T* first = pending_.data() + base_;
      T* last = pending_.data() + pending_.size();
      // Most lists have one element: that is stored without a call to copy it.
      NodeList<T> list = last - first == 1 ? NodeList<T>(1, *first) : NodeList<T>(first, last);
      pending_.resize(base_);
      return list;
    }

  private:
    std::vector<T>& pending_;
    size_t base_;
  };
  // The current token's text, as a view that lives as long as the tree: into the source
  // unless the scanner changed the text (carriage returns dropped from raw strings and
  // comments).
  std::string_view Text() const {
    auto at = reinterpret_cast<uintptr_t>(cur_.lit.data()),
         from = reinterpret_cast<uintptr_t>(src_.data());
    if (at >= from && at + cur_.lit.size() <= from + src_.size())
      return cur_.lit;
    return a_.Keep(cur_.lit);
  }
  Ident* NewIdent(Pos pos, std::string_view name) {
    Ident* id = New<Ident>();
    id->NamePos = pos;
    id->Name = name;
    return id;
  }
  BadExpr* Bad(Pos from, Pos to) {
    BadExpr* b = New<BadExpr>();
    b->From = from;
    b->To = to;
    return b;
  }
  // Reports that what was expected here, skips to a token of sync and stands in for the
  // missing expression.
  BadExpr* ExpectedExpr(std::string_view what, std::initializer_list<Token> sync) {
    Pos pos = cur_.pos;
    ErrorExpected(pos, what);
    Advance(sync);
    return Bad(pos, cur_.pos);
  }

  // Identifiers and lists.
  Ident* ParseIdent() {
    Pos pos = cur_.pos;
    std::string_view name = "_";
    if (cur_.tok == Token::IDENT) {
      name = cur_.lit; // the scanner views identifiers in the source as they stand
      Next();
    } else {
      Expect(Token::IDENT);
    }
    return NewIdent(pos, name);
  }
  NodeList<Ident*> ParseIdentList() {
    Ident* first = ParseIdent();
    if (cur_.tok != Token::COMMA)
      return One(first);
    ListOf<Ident*> list(lists_.idents);
    list.push_back(first);
    while (cur_.tok == Token::COMMA) {
      Next();
      list.push_back(ParseIdent());
    }
    return list.Take();
  }
  // An expression list; first, when given, is its first element, parsed already (with
  // in_rhs_ as rhs).
  NodeList<Expr*> ParseList(bool rhs, Expr* first = nullptr) {
    bool old = in_rhs_;
    in_rhs_ = rhs;
    if (!first)
      first = ParseExpr();
    NodeList<Expr*> list;
    if (cur_.tok != Token::COMMA) {
      list = One(first);
    } else {
      ListOf<Expr*> more(lists_.exprs);
      more.push_back(first);
      while (cur_.tok == Token::COMMA) {
        Next();
        more.push_back(ParseExpr());
      }
      list = more.Take();
    }
    in_rhs_ = old;
    return list;
  }

  // Types.
  Expr* ParseType();
  Expr* TryIdentOrType();
  [[gnu::noinline]] Expr* TryOtherType(); // a type that is no type name
  [[gnu::noinline]] Expr* ParseNestedTypeInstance(Expr* typ);
  Expr* ParseTypeName(Ident* ident);
  Expr* ParseQualifiedIdent(Ident* ident);
  Expr* ParseTypeInstance(Expr* typ);
  Expr* PackIndexExpr(Expr* x, Pos lbrack, NodeList<Expr*> exprs, Pos rbrack);
  ArrayType* ParseArrayType(Pos lbrack, Expr* len);
  std::pair<Ident*, Expr*> ParseArrayFieldOrTypeInstance(Ident* x);
  Field* ParseFieldDecl();
  StructType* ParseStructType();
  Expr* ParseDotsType();
  Param ParseParamDecl(Ident* name, bool type_sets_ok);
  NodeList<Field*> ParseParameterList(Ident* name0, Expr* typ0, Token closing);
  std::pair<FieldList*, FieldList*> ParseParameters(bool accept_tparams);
  FieldList* ParseResult();
  FuncType* ParseFuncType();
  Field* ParseMethodSpec();
  Expr* EmbeddedElem(Expr* x);
  Expr* EmbeddedTerm();
  InterfaceType* ParseInterfaceType();
  MapType* ParseMapType();
  ChanType* ParseChanType();

  // Expressions.
  // Most expressions are a single operand: they cost no call to look for operators.
  Expr* ParseExpr() {
    Expr* x = ParseUnaryExpr();
    if (kPrecedence[Operator()] > token::LowestPrec)
      x = ParseBinaryExpr(x, token::LowestPrec + 1);
    return x;
  }
  Expr* ParseRhs() {
    bool old = in_rhs_;
    in_rhs_ = true;
    Expr* x = ParseExpr();
    in_rhs_ = old;
    return x;
  }
  Expr* ParseBinaryExpr(Expr* x, int prec1);
  // The current token as a binary operator: "=" is "==" where an assignment cannot be.
  Token Operator() const { return in_rhs_ && cur_.tok == Token::ASSIGN ? Token::EQL : cur_.tok; }
  Expr* ParseUnaryExpr();
  [[gnu::noinline]] Expr* ParseOtherUnaryExpr(); // an operator, or an operand of another kind
  Expr* ParseIdentOrBasicLit() {
    return cur_.tok == Token::IDENT ? static_cast<Expr*>(ParseIdent()) : ParseBasicLit();
  }
  BasicLit* ParseBasicLit() {
    BasicLit* b = New<BasicLit>();
    b->ValuePos = cur_.pos;
    b->Kind_ = cur_.tok;
    b->Value = Text();
    Next();
    return b;
  }
  // Whether the current token may start a selector, index, call or composite literal.
  bool AtSuffix() const {
    return cur_.tok == Token::PERIOD || cur_.tok == Token::LBRACK || cur_.tok == Token::LPAREN ||
           cur_.tok == Token::LBRACE;
  }
  Expr* ParsePrimaryExpr(Expr* x);
  [[gnu::noinline]] Expr* ParseSuffixes(Expr* x); // of a primary expression
  bool AtCompositeLit(Expr* x);
  Expr* ParseOperand();
  Expr* ParseFuncTypeOrLit();
  [[gnu::noinline]] Expr* ParseIndexOrSliceOrInstance(Expr* x);
  [[gnu::noinline]] CallExpr* ParseCallOrConversion(Expr* fun);
  // An argument of call c, with the "..." that may follow it.
  Expr* ParseArgument(CallExpr* c) {
    Expr* x = ParseRhs(); // make and new take a type
    if (cur_.tok == Token::ELLIPSIS) {
      c->Ellipsis = cur_.pos;
      Next();
    }
    return x;
  }
  // Past the comma after an argument of c, whether another argument follows.
  bool AtMoreArguments(CallExpr* c) {
    if (!AtComma("argument list", Token::RPAREN))
      return false;
    Next();
    return cur_.tok != Token::RPAREN && cur_.tok != Token::EOF_ && c->Ellipsis == NoPos;
  }
  [[gnu::noinline]] Expr* ParseTypeAssertOrBadSelector(Expr* x); // after the period
  Expr* ParseValue();
  Expr* ParseElement();
  CompositeLit* ParseLiteralValue(Expr* type);

  // Statements.
  Stmt* ParseStmt();
  Stmt* ParseSimpleStmtOfList(); // with the semicolon after it
  [[gnu::noinline]] Stmt* ParseOtherStmt();
  NodeList<Stmt*> ParseStmtList();
  BlockStmt* ParseBlockStmt();
  // A simple statement, and whether it is the other kind its mode allows: a range clause
  // (RangeOk) or a labeled statement (LabelOk).
  std::pair<Stmt*, bool> ParseSimpleStmt(SimpleMode mode);
  CallExpr* ParseCallExpr(std::string_view call_type);
  Stmt* ParseGoDefer(Token tok);
  ReturnStmt* ParseReturnStmt();
  BranchStmt* ParseBranchStmt(Token tok);
  Expr* MakeExpr(Stmt* s, std::string_view want);
  std::pair<Stmt*, Expr*> ParseIfHeader();
  IfStmt* ParseIfStmt();
  CaseClause* ParseCaseClause();
  bool IsTypeSwitchGuard(Stmt* s);
  Stmt* ParseSwitchStmt();
  CommClause* ParseCommClause();
  SelectStmt* ParseSelectStmt();
  Stmt* ParseForStmt();

  // Declarations.
  Spec* ParseImportSpec(CommentGroup* doc);
  Spec* ParseValueSpec(CommentGroup* doc, Token keyword, int iota);
  Spec* ParseTypeSpec(CommentGroup* doc);
  GenDecl* ParseGenDecl(Token keyword);
  FuncDecl* ParseFuncDecl();
  Decl* ParseDecl(std::initializer_list<Token> sync);

  token::File* file_;
  unsigned mode_;
  Arena& a_;
  std::string_view src_; // the text the tree's names, literals and comments view
  scanner::Scanner scanner_;

  scanner::Scanned cur_; // the current token, which the scanner fills in place

  NodeList<CommentGroup*> comments_;
  // The comments before the token at commented_pos_ (see AfterComments).
  CommentGroup* lead_comment_ = nullptr;
  CommentGroup* line_comment_ = nullptr;
  Pos commented_pos_ = NoPos;
  Token commented_tok_ = Token::ILLEGAL;

  Pos sync_pos_ = NoPos;
  int sync_count_ = 0;
  int expr_lev_ = 0; // < 0 in control clauses, >= 0 in expressions
  bool in_rhs_ = false;
  int nest_ = 0;
  PendingLists lists_; // see ListOf and ParseParameterList
  NodeList<ImportSpec*> imports_;

public:
  // Fills in what a file records beside its declarations, and resolves its identifiers.
  void Finish(File* f) {
    f->FileStart = file_->Base();
    f->FileEnd = file_->Base() + file_->Size();
    f->Imports = std::move(imports_);
    f->Comments = std::move(comments_);
    if (!(mode_ & SkipObjectResolution))
      ResolveFile(a_, f, [this](Pos pos, const std::string& msg) {
        if (mode_ & DeclarationErrors)
          Error(pos, msg);
      });
  }
};

// Types.

Expr* Parser::ParseType() {
  Expr* typ = TryIdentOrType();
  return typ ? typ : ExpectedExpr("type", kExprEnd);
}

Expr* Parser::TryIdentOrType() {
  // A type name, the commonest type, takes the short way (the other types out of line,
  // so that it saves few registers); a name nests nothing, an instance one level.
  if (cur_.tok != Token::IDENT)
    return TryOtherType();
  Expr* typ = ParseTypeName(nullptr);
  if (cur_.tok == Token::LBRACK)
    typ = ParseNestedTypeInstance(typ);
  return typ;
}

Expr* Parser::ParseNestedTypeInstance(Expr* typ) {
  Nest nest(this);
  return ParseTypeInstance(typ);
}

Expr* Parser::TryOtherType() {
  // A type is a level above its parts; what is no type takes none.
  switch (cur_.tok) {
  case Token::LBRACK:
  case Token::STRUCT:
  case Token::MUL:
  case Token::FUNC:
  case Token::INTERFACE:
  case Token::MAP:
  case Token::CHAN:
  case Token::ARROW:
  case Token::LPAREN:
    break;
  default:
    return nullptr;
  }
  Nest nest(this);
  switch (cur_.tok) {
  case Token::LBRACK: {
    Pos lbrack = Expect(Token::LBRACK);
    return ParseArrayType(lbrack, nullptr);
  }
  case Token::STRUCT:
    return ParseStructType();
  case Token::MUL: {
    StarExpr* s = New<StarExpr>();
    s->Star = Expect(Token::MUL);
    s->X = ParseType();
    return s;
  }
  case Token::FUNC:
    return ParseFuncType();
  case Token::INTERFACE:
    return ParseInterfaceType();
  case Token::MAP:
    return ParseMapType();
  case Token::CHAN:
  case Token::ARROW:
    return ParseChanType();
  case Token::LPAREN: {
    ParenExpr* p = New<ParenExpr>();
    p->Lparen = cur_.pos;
    Next();
    p->X = ParseType();
    p->Rparen = Expect(Token::RPAREN);
    return p;
  }
  default:
    return nullptr;
  }
}

Expr* Parser::ParseTypeName(Ident* ident) {
  if (!ident)
    ident = ParseIdent();
  if (cur_.tok == Token::PERIOD) {
    Next();
    SelectorExpr* s = New<SelectorExpr>();
    s->X = ident;
    s->Sel = ParseIdent();
    return s;
  }
  return ident;
}

Expr* Parser::ParseQualifiedIdent(Ident* ident) {
  Expr* typ = ParseTypeName(ident);
  if (cur_.tok == Token::LBRACK)
    typ = ParseTypeInstance(typ);
  return typ;
}

Expr* Parser::PackIndexExpr(Expr* x, Pos lbrack, NodeList<Expr*> exprs, Pos rbrack) {
  if (exprs.size() == 1) {
    IndexExpr* ix = New<IndexExpr>();
    ix->X = x;
    ix->Lbrack = lbrack;
    ix->Index = exprs[0];
    ix->Rbrack = rbrack;
    return ix;
  }
  IndexListExpr* ix = New<IndexListExpr>();
  ix->X = x;
  ix->Lbrack = lbrack;
  ix->Indices = std::move(exprs);
  ix->Rbrack = rbrack;
  return ix;
}

Expr* Parser::ParseTypeInstance(Expr* typ) {
  Pos opening = Expect(Token::LBRACK);
  ++expr_lev_;
  NodeList<Expr*> list;
  while (cur_.tok != Token::RBRACK && cur_.tok != Token::EOF_) {
    list.push_back(ParseType());
    if (!AtComma("type argument list", Token::RBRACK))
      break;
    Next();
  }
  --expr_lev_;
  Pos closing = ExpectClosing(Token::RBRACK, "type argument list");
  if (list.empty()) {
    ErrorExpected(closing, "type argument list");
    IndexExpr* ix = New<IndexExpr>();
    ix->X = typ;
    ix->Lbrack = opening;
    ix->Index = Bad(opening + 1, closing);
    ix->Rbrack = closing;
    return ix;
  }
  return PackIndexExpr(typ, opening, std::move(list), closing);
}

ArrayType* Parser::ParseArrayType(Pos lbrack, Expr* len) {
  if (!len) {
    ++expr_lev_;
    if (cur_.tok == Token::ELLIPSIS) {
      Ellipsis* e = New<Ellipsis>();
      e->Ellipsis_ = cur_.pos;
      len = e;
      Next();
    } else if (cur_.tok != Token::RBRACK) {
      len = ParseRhs();
    }
    --expr_lev_;
  }
  if (cur_.tok == Token::COMMA) {
    Error(cur_.pos, "unexpected comma; expecting ]");
    Next();
  }
  Expect(Token::RBRACK);
  ArrayType* t = New<ArrayType>();
  t->Lbrack = lbrack;
  t->Len = len;
  t->Elt = ParseType();
  return t;
}

// One level: the array type or the instance.
std::pair<Ident*, Expr*> Parser::ParseArrayFieldOrTypeInstance(Ident* x) {
  Nest nest(this);
  Pos lbrack = Expect(Token::LBRACK);
  Pos trailing_comma = NoPos;
  NodeList<Expr*> args;
  if (cur_.tok != Token::RBRACK) {
    ++expr_lev_;
    args.push_back(ParseRhs());
    while (cur_.tok == Token::COMMA) {
      Pos comma = cur_.pos;
      Next();
      if (cur_.tok == Token::RBRACK) {
        trailing_comma = comma;
        break;
      }
      args.push_back(ParseRhs());
    }
    --expr_lev_;
  }
  Pos rbrack = Expect(Token::RBRACK);
  if (args.empty()) {
    ArrayType* t = New<ArrayType>();
    t->Lbrack = lbrack;
    t->Elt = ParseType();
    return {x, t};
  }
  if (args.size() == 1) {
    if (Expr* elt = TryIdentOrType()) {
      if (trailing_comma != NoPos)
        Error(trailing_comma, "unexpected comma; expecting ]");
      ArrayType* t = New<ArrayType>();
      t->Lbrack = lbrack;
      t->Len = args[0];
      t->Elt = elt;
      return {x, t};
    }
  }
  return {nullptr, PackIndexExpr(x, lbrack, std::move(args), rbrack)};
}

Field* Parser::ParseFieldDecl() {
  CommentGroup* doc = LeadComment();
  ListOf<Ident*> names(lists_.idents);
  Expr* typ = nullptr;
  switch (cur_.tok) {
  case Token::IDENT: {
    Ident* name = ParseIdent();
    if (cur_.tok == Token::PERIOD || cur_.tok == Token::STRING || cur_.tok == Token::SEMICOLON ||
        cur_.tok == Token::RBRACE) {
      typ = name; // an embedded type
      if (cur_.tok == Token::PERIOD)
        typ = ParseQualifiedIdent(name);
    } else {
      names.push_back(name);
      while (cur_.tok == Token::COMMA) {
        Next();
        names.push_back(ParseIdent());
      }
      // A field of array type [N]E or []E, or an embedded instance T[A, B].
      if (names.size() == 1 && cur_.tok == Token::LBRACK) {
        auto [n, t] = ParseArrayFieldOrTypeInstance(name);
        typ = t;
        if (!n)
          names.clear();
      } else {
        typ = ParseType();
      }
    }
    break;
  }
  case Token::MUL: {
    Pos star = cur_.pos;
    Next();
    Expr* x;
    if (cur_.tok == Token::LPAREN) {
      Error(cur_.pos, "cannot parenthesize embedded type");
      Next();
      x = ParseQualifiedIdent(nullptr);
      if (cur_.tok == Token::RPAREN)
        Next();
    } else {
      x = ParseQualifiedIdent(nullptr);
    }
    StarExpr* s = New<StarExpr>();
    s->Star = star;
    s->X = x;
    typ = s;
    break;
  }
  case Token::LPAREN: {
    Error(cur_.pos, "cannot parenthesize embedded type");
    Next();
    if (cur_.tok == Token::MUL) {
      StarExpr* s = New<StarExpr>();
      s->Star = cur_.pos;
      Next();
      s->X = ParseQualifiedIdent(nullptr);
      typ = s;
    } else {
      typ = ParseQualifiedIdent(nullptr);
    }
    if (cur_.tok == Token::RPAREN)
      Next();
    break;
  }
  default:
    typ = ExpectedExpr("field name or embedded type", kExprEnd);
  }
  BasicLit* tag = nullptr;
  if (cur_.tok == Token::STRING) {
    tag = New<BasicLit>();
    tag->ValuePos = cur_.pos;
    tag->Kind_ = cur_.tok;
    tag->Value = Text();
    Next();
  }
  CommentGroup* comment = ExpectSemi();
  Field* f = New<Field>();
  f->Doc = doc;
  f->Names = names.Take();
  f->Type = typ;
  f->Tag = tag;
  f->Comment = comment;
  return f;
}

StructType* Parser::ParseStructType() {
  StructType* t = New<StructType>();
  t->Struct = Expect(Token::STRUCT);
  FieldList* fl = New<FieldList>();
  fl->Opening = Expect(Token::LBRACE);
  ListOf<Field*> fields(lists_.fields);
  while (cur_.tok == Token::IDENT || cur_.tok == Token::MUL || cur_.tok == Token::LPAREN)
    fields.push_back(ParseFieldDecl());
  fl->List = fields.Take();
  fl->Closing = Expect(Token::RBRACE);
  t->Fields = fl;
  return t;
}

Expr* Parser::ParseDotsType() {
  Ellipsis* e = New<Ellipsis>();
  e->Ellipsis_ = Expect(Token::ELLIPSIS);
  e->Elt = ParseType();
  return e;
}

Param Parser::ParseParamDecl(Ident* name, bool type_sets_ok) {
  Param f;
  Token ptok = cur_.tok;
  if (name) {
    ptok = Token::IDENT; // the name was read already
  } else if (type_sets_ok && cur_.tok == Token::TILDE) {
    f.typ = EmbeddedElem(nullptr);
    return f;
  }
  switch (ptok) {
  case Token::IDENT:
    f.name = name ? name : ParseIdent();
    switch (cur_.tok) {
    case Token::IDENT:
    case Token::MUL:
    case Token::ARROW:
    case Token::FUNC:
    case Token::CHAN:
    case Token::MAP:
    case Token::STRUCT:
    case Token::INTERFACE:
    case Token::LPAREN:
      f.typ = ParseType();
      break;
    case Token::LBRACK: {
      auto [n, t] = ParseArrayFieldOrTypeInstance(f.name);
      f.name = n;
      f.typ = t;
      break;
    }
    case Token::ELLIPSIS:
      f.typ = ParseDotsType();
      return f;
    case Token::PERIOD:
      f.typ = ParseQualifiedIdent(f.name);
      f.name = nullptr;
      break;
    case Token::TILDE:
      if (type_sets_ok) {
        f.typ = EmbeddedElem(nullptr);
        return f;
      }
      break;
    case Token::OR:
      if (type_sets_ok) {
        f.typ = EmbeddedElem(f.name);
        f.name = nullptr;
        return f;
      }
      break;
    default:
      break;
    }
    break;
  case Token::MUL:
  case Token::ARROW:
  case Token::FUNC:
  case Token::LBRACK:
  case Token::CHAN:
  case Token::MAP:
  case Token::STRUCT:
  case Token::INTERFACE:
  case Token::LPAREN:
    f.typ = ParseType();
    break;
  case Token::ELLIPSIS:
    f.typ = ParseDotsType();
    return f;
  default:
    ErrorExpected(cur_.pos, "')'");
    Advance(kExprEnd);
    break;
  }
  if (type_sets_ok && cur_.tok == Token::OR && f.typ)
    f.typ = EmbeddedElem(f.typ);
  return f;
}

NodeList<Field*> Parser::ParseParameterList(Ident* name0, Expr* typ0, Token closing) {
  bool type_sets_ok = closing == Token::RBRACK;
  // The entries go on lists_.params after those of the lists this one is nested in, and
  // leave it with the list.
  const size_t base = lists_.params.size();
  struct Drop {
    std::vector<Param>& params;
    size_t base;
    ~Drop() { params.resize(base); }
  } drop{lists_.params, base};
  int named = 0; // entries with a name and a type
  while (name0 || (cur_.tok != closing && cur_.tok != Token::EOF_)) {
    Param par;
    if (typ0) {
      if (type_sets_ok)
        typ0 = EmbeddedElem(typ0);
      par = {name0, typ0};
    } else {
      par = ParseParamDecl(name0, type_sets_ok);
    }
    name0 = nullptr;
    typ0 = nullptr;
    if (par.name || par.typ) {
      lists_.params.push_back(par);
      if (par.name && par.typ)
        ++named;
    }
    if (!AtComma("parameter list", closing))
      break;
    Next();
  }
  // Nothing below parses: the entries stay where they are.
  std::span<Param> list(lists_.params.data() + base, lists_.params.size() - base);
  NodeList<Field*> params;
  if (list.empty())
    return params;
  if (named == 0) {
    // No entry has both: the names are types.
    for (auto& par : list)
      if (par.name) {
        par.typ = par.name;
        par.name = nullptr;
      }
    if (type_sets_ok) {
      Pos p = list[0].typ ? list[0].typ->Pos() : cur_.pos;
      Error(p, "all type parameters must be named");
    }
  } else if (named != static_cast<int>(list.size())) {
    // Names without a type take the type that follows them.
    Pos err_pos = NoPos;
    Expr* typ = nullptr;
    for (size_t i = list.size(); i-- > 0;) {
      Param& par = list[i];
      if (par.typ) {
        typ = par.typ;
        if (!par.name) {
          err_pos = typ->Pos();
          par.name = NewIdent(err_pos, "_");
        }
      } else if (typ) {
        par.typ = typ;
      } else {
        err_pos = par.name->Pos();
        par.typ = Bad(err_pos, cur_.pos);
      }
    }
    if (err_pos != NoPos)
      Error(err_pos,
            type_sets_ok ? "missing type constraint" : "mixed named and unnamed parameters");
  }
  if (named == 0) {
    params.reserve(list.size());
    for (auto& par : list) {
      Field* f = New<Field>();
      f->Type = par.typ;
      params.push_back(f);
    }
    return params;
  }
  // Names sharing one type make one field; each list is made at its final size.
  size_t nfields = 0;
  for (size_t i = 0; i < list.size(); ++i)
    nfields += i == 0 || list[i].typ != list[i - 1].typ;
  params.reserve(nfields);
  for (size_t i = 0; i < list.size();) {
    size_t end = i + 1;
    while (end < list.size() && list[end].typ == list[i].typ)
      ++end;
    Field* f = New<Field>();
    f->Type = list[i].typ;
    if (end - i == 1) {
      f->Names = One(list[i++].name);
    } else {
      f->Names.reserve(end - i);
      for (; i < end; ++i)
        f->Names.push_back(list[i].name);
    }
    params.push_back(f);
  }
  return params;
}

std::pair<FieldList*, FieldList*> Parser::ParseParameters(bool accept_tparams) {
  FieldList* tparams = nullptr;
  if (accept_tparams && cur_.tok == Token::LBRACK) {
    tparams = New<FieldList>();
    tparams->Opening = cur_.pos;
    Next();
    tparams->List = ParseParameterList(nullptr, nullptr, Token::RBRACK);
    tparams->Closing = Expect(Token::RBRACK);
    if (tparams->NumFields() == 0) {
      Error(tparams->Closing, "empty type parameter list");
      tparams = nullptr;
    }
  }
  FieldList* params = New<FieldList>();
  params->Opening = Expect(Token::LPAREN);
  if (cur_.tok != Token::RPAREN)
    params->List = ParseParameterList(nullptr, nullptr, Token::RPAREN);
  params->Closing = Expect(Token::RPAREN);
  return {tparams, params};
}

FieldList* Parser::ParseResult() {
  if (cur_.tok == Token::LPAREN)
    return ParseParameters(false).second;
  if (Expr* typ = TryIdentOrType()) {
    FieldList* fl = New<FieldList>();
    Field* f = New<Field>();
    f->Type = typ;
    fl->List = One(f);
    return fl;
  }
  return nullptr;
}

FuncType* Parser::ParseFuncType() {
  FuncType* t = New<FuncType>();
  t->Func = Expect(Token::FUNC);
  auto [tparams, params] = ParseParameters(true);
  if (tparams)
    Error(tparams->Pos(), "function type must have no type parameters");
  t->Params = params;
  t->Results = ParseResult();
  return t;
}

Field* Parser::ParseMethodSpec() {
  CommentGroup* doc = LeadComment();
  NodeList<Ident*> idents;
  Expr* typ = nullptr;
  Expr* x = ParseTypeName(nullptr);
  if (Ident* ident = As<Ident>(x)) {
    if (cur_.tok == Token::LBRACK) {
      // A generic method (an error) or an embedded instance.
      Pos lbrack = cur_.pos;
      Next();
      ++expr_lev_;
      Expr* first = ParseExpr();
      --expr_lev_;
      Ident* name0 = As<Ident>(first);
      if (name0 && cur_.tok != Token::COMMA && cur_.tok != Token::RBRACK) {
        ParseParameterList(name0, nullptr, Token::RBRACK);
        Expect(Token::RBRACK);
        Error(lbrack, "interface method must have no type parameters");
        auto params = ParseParameters(false).second;
        FuncType* ft = New<FuncType>();
        ft->Params = params;
        ft->Results = ParseResult();
        idents.push_back(ident);
        typ = ft;
      } else {
        NodeList<Expr*> list{first};
        if (AtComma("type argument list", Token::RBRACK)) {
          ++expr_lev_;
          Next();
          while (cur_.tok != Token::RBRACK && cur_.tok != Token::EOF_) {
            list.push_back(ParseType());
            if (!AtComma("type argument list", Token::RBRACK))
              break;
            Next();
          }
          --expr_lev_;
        }
        Pos rbrack = ExpectClosing(Token::RBRACK, "type argument list");
        typ = PackIndexExpr(ident, lbrack, std::move(list), rbrack);
      }
    } else if (cur_.tok == Token::LPAREN) {
      auto params = ParseParameters(false).second;
      FuncType* ft = New<FuncType>();
      ft->Params = params;
      ft->Results = ParseResult();
      idents = One(ident);
      typ = ft;
    } else {
      typ = x;
    }
  } else {
    typ = x;
    if (cur_.tok == Token::LBRACK)
      typ = ParseTypeInstance(typ);
  }
  Field* f = New<Field>();
  f->Doc = doc;
  f->Names = std::move(idents);
  f->Type = typ;
  return f;
}

Expr* Parser::EmbeddedElem(Expr* x) {
  if (!x)
    x = EmbeddedTerm();
  int depth = 0;
  while (cur_.tok == Token::OR) {
    Enter();
    ++depth;
    BinaryExpr* b = New<BinaryExpr>();
    b->X = x;
    b->OpPos = cur_.pos;
    b->Op = Token::OR;
    Next();
    b->Y = EmbeddedTerm();
    x = b;
  }
  nest_ -= depth;
  return x;
}

Expr* Parser::EmbeddedTerm() {
  if (cur_.tok == Token::TILDE) {
    UnaryExpr* u = New<UnaryExpr>();
    u->OpPos = cur_.pos;
    u->Op = Token::TILDE;
    Next();
    u->X = ParseType();
    return u;
  }
  Expr* t = TryIdentOrType();
  return t ? t : ExpectedExpr("~ term or type", kExprEnd);
}

InterfaceType* Parser::ParseInterfaceType() {
  InterfaceType* t = New<InterfaceType>();
  t->Interface = Expect(Token::INTERFACE);
  FieldList* fl = New<FieldList>();
  fl->Opening = Expect(Token::LBRACE);
  ListOf<Field*> methods(lists_.fields);
  for (;;) {
    if (cur_.tok == Token::IDENT) {
      Field* f = ParseMethodSpec();
      if (f->Names.empty())
        f->Type = EmbeddedElem(f->Type);
      f->Comment = ExpectSemi();
      methods.push_back(f);
    } else if (cur_.tok == Token::TILDE) {
      Field* f = New<Field>();
      f->Type = EmbeddedElem(nullptr);
      f->Comment = ExpectSemi();
      methods.push_back(f);
    } else if (Expr* typ = TryIdentOrType()) {
      Field* f = New<Field>();
      f->Type = EmbeddedElem(typ);
      f->Comment = ExpectSemi();
      methods.push_back(f);
    } else {
      break;
    }
  }
  fl->List = methods.Take();
  fl->Closing = Expect(Token::RBRACE);
  t->Methods = fl;
  return t;
}

MapType* Parser::ParseMapType() {
  MapType* t = New<MapType>();
  t->Map = Expect(Token::MAP);
  Expect(Token::LBRACK);
  t->Key = ParseType();
  Expect(Token::RBRACK);
  t->Value = ParseType();
  return t;
}

ChanType* Parser::ParseChanType() {
  ChanType* t = New<ChanType>();
  t->Begin = cur_.pos;
  if (cur_.tok == Token::CHAN) {
    Next();
    if (cur_.tok == Token::ARROW) {
      t->Arrow = cur_.pos;
      Next();
      t->Dir = SEND;
    }
  } else {
    t->Arrow = Expect(Token::ARROW);
    Expect(Token::CHAN);
    t->Dir = RECV;
  }
  t->Value = ParseType();
  return t;
}

// Expressions.

Expr* Parser::ParseBinaryExpr(Expr* x, int prec1) {
  if (!x)
    x = ParseUnaryExpr();
  // A chain of operators is parsed in this loop, not by recursion, and builds a left-deep
  // tree of any length: it is no nesting. The tree walkers follow such chains in loops.
  for (;;) {
    Token op = Operator();
    int oprec = kPrecedence[op];
    if (oprec < prec1)
      break;
    Pos pos = cur_.pos;
    Next();
    // The right operand takes the operators that bind tighter than op; most have none
    // after them, and cost no call for them.
    Expr* y = ParseUnaryExpr();
    if (kPrecedence[Operator()] > oprec)
      y = ParseBinaryExpr(y, oprec + 1);
    BinaryExpr* b = New<BinaryExpr>();
    b->X = x;
    b->OpPos = pos;
    b->Op = op;
    b->Y = y;
    x = b;
  }
  return x;
}

Expr* Parser::ParseUnaryExpr() {
  // An identifier or a basic literal, most operands, takes the short way: it nests
  // nothing, each suffix after it one level.
  if (cur_.tok < Token::IDENT || cur_.tok > Token::STRING)
    return ParseOtherUnaryExpr();
  Expr* x = ParseIdentOrBasicLit();
  if (!AtSuffix())
    return x;
  return ParseSuffixes(x);
}

Expr* Parser::ParseOtherUnaryExpr() {
  // An operator is a level above its operand.
  switch (cur_.tok) {
  case Token::ADD:
  case Token::SUB:
  case Token::NOT:
  case Token::XOR:
  case Token::AND:
  case Token::TILDE: {
    Nest nest(this);
    UnaryExpr* u = New<UnaryExpr>();
    u->OpPos = cur_.pos;
    u->Op = cur_.tok;
    Next();
    u->X = ParseUnaryExpr();
    return u;
  }
  case Token::ARROW: {
    Nest nest(this);
    Pos arrow = cur_.pos;
    Next();
    // <-chan T is a channel type, <-x a receive: only the operand tells.
    Expr* x = ParseUnaryExpr();
    if (ChanType* typ = As<ChanType>(x)) {
      // Re-associate: <-(chan T) is (<-chan T), <-(chan<- T) is (<-chan (<-T)).
      int dir = SEND;
      while (typ && dir == SEND) {
        if (typ->Dir == RECV)
          ErrorExpected(typ->Arrow, "'chan'");
        Pos next_arrow = typ->Arrow;
        typ->Begin = arrow;
        typ->Arrow = arrow;
        arrow = next_arrow;
        dir = typ->Dir;
        typ->Dir = RECV;
        typ = As<ChanType>(typ->Value);
      }
      if (dir == SEND)
        ErrorExpected(arrow, "channel type");
      return x;
    }
    UnaryExpr* u = New<UnaryExpr>();
    u->OpPos = arrow;
    u->Op = Token::ARROW;
    u->X = x;
    return u;
  }
  case Token::MUL: {
    Nest nest(this);
    StarExpr* s = New<StarExpr>();
    s->Star = cur_.pos;
    Next();
    s->X = ParseUnaryExpr();
    return s;
  }
  default:
    return ParsePrimaryExpr(nullptr);
  }
}

Expr* Parser::ParsePrimaryExpr(Expr* x) {
  if (!x)
    x = ParseOperand();
  // Most operands have no selector, index, call or literal after them: they leave here,
  // before the loop that parses those, which the compiler sets up at its start.
  if (!AtSuffix())
    return x;
  return ParseSuffixes(x);
}

// The loop is kept small (the calls, indices and the rarer forms out of line), so that
// it costs little to set up for the one selector or call most operands have.
Expr* Parser::ParseSuffixes(Expr* x) {
  // Each selector, index, call or literal nests the tree one level deeper, counted as it
  // is found (a composite literal counts its own, kept for the rest of the chain).
  struct Restore {
    Parser* p;
    int outer;
    ~Restore() { p->nest_ = outer; }
  } restore{this, nest_};
  // The suffixes are told apart by tests in the order of their frequency, selectors first,
  // which predict better than one jump through a table.
  for (;;) {
    Token tok = cur_.tok;
    if (tok == Token::PERIOD) {
      Enter();
      Next();
      if (cur_.tok == Token::IDENT) {
        SelectorExpr* s = New<SelectorExpr>();
        s->X = x;
        s->Sel = ParseIdent();
        x = s;
      } else {
        x = ParseTypeAssertOrBadSelector(x);
      }
    } else if (tok == Token::LPAREN) {
      Enter();
      x = ParseCallOrConversion(x);
    } else if (tok == Token::LBRACK) {
      Enter();
      x = ParseIndexOrSliceOrInstance(x);
    } else if (tok == Token::LBRACE) {
      if (!AtCompositeLit(x))
        return x;
      x = ParseLiteralValue(x);
      ++nest_; // the literal's level, within the limit it passed
    } else {
      return x;
    }
  }
}

// Whether the brace after x opens a composite literal of type x rather than the block of a
// statement.
bool Parser::AtCompositeLit(Expr* x) {
  Expr* t = x;
  NodeKind k = x->Kind();
  if (k == NodeKind::ParenExpr) {
    t = Unparen(x);
    k = t->Kind();
  }
  switch (k) {
  case NodeKind::BadExpr:
  case NodeKind::Ident:
  case NodeKind::SelectorExpr:
  case NodeKind::IndexExpr:
  case NodeKind::IndexListExpr:
    if (expr_lev_ < 0)
      return false;
    break;
  case NodeKind::ArrayType:
  case NodeKind::StructType:
  case NodeKind::MapType:
    break;
  default:
    return false;
  }
  if (t != x)
    Error(t->Pos(), "cannot parenthesize type in composite literal");
  return true;
}

Expr* Parser::ParseTypeAssertOrBadSelector(Expr* x) {
  if (cur_.tok == Token::LPAREN) {
    TypeAssertExpr* t = New<TypeAssertExpr>();
    t->X = x;
    t->Lparen = Expect(Token::LPAREN);
    if (cur_.tok == Token::TYPE)
      Next(); // x.(type) of a type switch
    else
      t->Type = ParseType();
    t->Rparen = Expect(Token::RPAREN);
    return t;
  }
  Pos pos = cur_.pos;
  ErrorExpected(pos, "selector or type assertion");
  if (cur_.tok != Token::RBRACE)
    Next();
  SelectorExpr* s = New<SelectorExpr>();
  s->X = x;
  s->Sel = NewIdent(pos, "_");
  return s;
}

Expr* Parser::ParseOperand() {
  switch (cur_.tok) {
  case Token::IDENT:
    return ParseIdent();
  case Token::INT:
  case Token::FLOAT:
  case Token::IMAG:
  case Token::CHAR:
  case Token::STRING:
    return ParseBasicLit();
  case Token::LPAREN: {
    Nest nest(this);
    ParenExpr* p = New<ParenExpr>();
    p->Lparen = cur_.pos;
    Next();
    ++expr_lev_;
    p->X = ParseRhs(); // types may be parenthesised too
    --expr_lev_;
    p->Rparen = Expect(Token::RPAREN);
    return p;
  }
  case Token::FUNC:
    return ParseFuncTypeOrLit();
  default:
    break;
  }
  if (Expr* typ = TryIdentOrType())
    return typ;
  return ExpectedExpr("operand", kStmtStart);
}

Expr* Parser::ParseFuncTypeOrLit() {
  Nest nest(this); // the function's type or literal, whose statements count their own
  FuncType* typ = ParseFuncType();
  if (cur_.tok != Token::LBRACE)
    return typ;
  ++expr_lev_;
  FuncLit* f = New<FuncLit>();
  f->Type = typ;
  f->Body = ParseBlockStmt();
  --expr_lev_;
  return f;
}

Expr* Parser::ParseIndexOrSliceOrInstance(Expr* x) {
  Pos lbrack = Expect(Token::LBRACK);
  if (cur_.tok == Token::RBRACK) {
    // An empty index: accepted with an error.
    ErrorExpected(cur_.pos, "operand");
    Pos rbrack = cur_.pos;
    Next();
    IndexExpr* ix = New<IndexExpr>();
    ix->X = x;
    ix->Lbrack = lbrack;
    ix->Index = Bad(rbrack, rbrack);
    ix->Rbrack = rbrack;
    return ix;
  }
  ++expr_lev_;
  Expr* index[3] = {nullptr, nullptr, nullptr};
  Pos colons[2] = {NoPos, NoPos};
  NodeList<Expr*> args;
  if (cur_.tok != Token::COLON)
    index[0] = ParseRhs();
  int ncolons = 0;
  if (cur_.tok == Token::COLON) {
    while (cur_.tok == Token::COLON && ncolons < 2) {
      colons[ncolons++] = cur_.pos;
      Next();
      if (cur_.tok != Token::COLON && cur_.tok != Token::RBRACK && cur_.tok != Token::EOF_)
        index[ncolons] = ParseRhs();
    }
  } else if (cur_.tok == Token::COMMA) {
    args.push_back(index[0]);
    while (cur_.tok == Token::COMMA) {
      Next();
      if (cur_.tok != Token::RBRACK && cur_.tok != Token::EOF_)
        args.push_back(ParseType());
    }
  }
  --expr_lev_;
  Pos rbrack = Expect(Token::RBRACK);
  if (ncolons > 0) {
    SliceExpr* s = New<SliceExpr>();
    if (ncolons == 2) {
      s->Slice3 = true;
      if (!index[1]) {
        Error(colons[0], "middle index required in 3-index slice");
        index[1] = Bad(colons[0] + 1, colons[1]);
      }
      if (!index[2]) {
        Error(colons[1], "final index required in 3-index slice");
        index[2] = Bad(colons[1] + 1, rbrack);
      }
    }
    s->X = x;
    s->Lbrack = lbrack;
    s->Low = index[0];
    s->High = index[1];
    s->Max = index[2];
    s->Rbrack = rbrack;
    return s;
  }
  if (args.empty()) {
    IndexExpr* ix = New<IndexExpr>();
    ix->X = x;
    ix->Lbrack = lbrack;
    ix->Index = index[0];
    ix->Rbrack = rbrack;
    return ix;
  }
  return PackIndexExpr(x, lbrack, std::move(args), rbrack);
}

CallExpr* Parser::ParseCallOrConversion(Expr* fun) {
  CallExpr* c = New<CallExpr>();
  c->Fun = fun;
  c->Lparen = Expect(Token::LPAREN);
  ++expr_lev_;
  // Most calls have one argument or none: a pending list is made only for a second one.
  if (cur_.tok != Token::RPAREN && cur_.tok != Token::EOF_) {
    Expr* first = ParseArgument(c);
    if (AtMoreArguments(c)) {
      ListOf<Expr*> args(lists_.exprs);
      args.push_back(first);
      do
        args.push_back(ParseArgument(c));
      while (AtMoreArguments(c));
      c->Args = args.Take();
    } else {
      c->Args = One(first);
    }
  }
  --expr_lev_;
  c->Rparen = ExpectClosing(Token::RPAREN, "argument list");
  return c;
}

Expr* Parser::ParseValue() {
  if (cur_.tok == Token::LBRACE)
    return ParseLiteralValue(nullptr);
  return ParseExpr();
}

Expr* Parser::ParseElement() {
  Expr* x = ParseValue();
  if (cur_.tok == Token::COLON) {
    KeyValueExpr* kv = New<KeyValueExpr>();
    kv->Key = x;
    kv->Colon = cur_.pos;
    Next();
    kv->Value = ParseValue();
    return kv;
  }
  return x;
}

CompositeLit* Parser::ParseLiteralValue(Expr* type) {
  Nest nest(this);
  CompositeLit* c = New<CompositeLit>();
  c->Type = type;
  c->Lbrace = Expect(Token::LBRACE);
  ++expr_lev_;
  ListOf<Expr*> elts(lists_.exprs);
  while (cur_.tok != Token::RBRACE && cur_.tok != Token::EOF_) {
    elts.push_back(ParseElement());
    if (!AtComma("composite literal", Token::RBRACE))
      break;
    Next();
  }
  c->Elts = elts.Take();
  --expr_lev_;
  c->Rbrace = ExpectClosing(Token::RBRACE, "composite literal");
  return c;
}

// Statements.

// A statement that holds statements (a block, if, switch, select, for, or the statement
// of a label) is one level above them; a simple statement nests nothing but the
// expressions in it.
Stmt* Parser::ParseStmt() {
  // Most statements begin with a name: they are told from the others by one test, before
  // the jump through a table (the others out of line, so that it saves few registers).
  if (cur_.tok == Token::IDENT)
    return ParseSimpleStmtOfList();
  return ParseOtherStmt();
}

Stmt* Parser::ParseSimpleStmtOfList() {
  auto [s, labeled] = ParseSimpleStmt(SimpleMode::LabelOk);
  // A labeled statement ends with its statement.
  if (!labeled)
    ExpectSemi();
  return s;
}

Stmt* Parser::ParseOtherStmt() {
  switch (cur_.tok) {
  case Token::CONST:
  case Token::TYPE:
  case Token::VAR: {
    DeclStmt* s = New<DeclStmt>();
    s->Decl_ = ParseDecl(kStmtStart);
    return s;
  }
  case Token::IDENT:
  case Token::INT:
  case Token::FLOAT:
  case Token::IMAG:
  case Token::CHAR:
  case Token::STRING:
  case Token::FUNC:
  case Token::LPAREN:
  case Token::LBRACK:
  case Token::STRUCT:
  case Token::MAP:
  case Token::CHAN:
  case Token::INTERFACE:
  case Token::ADD:
  case Token::SUB:
  case Token::MUL:
  case Token::AND:
  case Token::XOR:
  case Token::ARROW:
  case Token::NOT:
    return ParseSimpleStmtOfList();
  case Token::GO:
  case Token::DEFER:
    return ParseGoDefer(cur_.tok);
  case Token::RETURN:
    return ParseReturnStmt();
  case Token::BREAK:
  case Token::CONTINUE:
  case Token::GOTO:
  case Token::FALLTHROUGH:
    return ParseBranchStmt(cur_.tok);
  case Token::LBRACE: {
    Nest nest(this);
    BlockStmt* b = ParseBlockStmt();
    ExpectSemi();
    return b;
  }
  case Token::IF: {
    Nest nest(this);
    return ParseIfStmt();
  }
  case Token::SWITCH: {
    Nest nest(this);
    return ParseSwitchStmt();
  }
  case Token::SELECT: {
    Nest nest(this);
    return ParseSelectStmt();
  }
  case Token::FOR: {
    Nest nest(this);
    return ParseForStmt();
  }
  case Token::SEMICOLON: {
    EmptyStmt* s = New<EmptyStmt>();
    s->Semicolon = cur_.pos;
    s->Implicit = cur_.lit == "\n";
    Next();
    return s;
  }
  case Token::RBRACE: {
    // The semicolon before a closing brace may be left out.
    EmptyStmt* s = New<EmptyStmt>();
    s->Semicolon = cur_.pos;
    s->Implicit = true;
    return s;
  }
  default: {
    Pos pos = cur_.pos;
    ErrorExpected(pos, "statement");
    Advance(kStmtStart);
    BadStmt* s = New<BadStmt>();
    s->From = pos;
    s->To = cur_.pos;
    return s;
  }
  }
}

// The tokens that end a statement list, looked up after every statement.
constexpr auto kStmtListEnd = [] {
  std::array<bool, token::kTokenCount> end{};
  for (Token t : {Token::CASE, Token::DEFAULT, Token::RBRACE, Token::EOF_})
    end[static_cast<int>(t)] = true;
  return end;
}();

NodeList<Stmt*> Parser::ParseStmtList() {
  ListOf<Stmt*> list(lists_.stmts);
  while (!kStmtListEnd[static_cast<int>(cur_.tok)])
    list.push_back(ParseStmt());
  return list.Take();
}

// A block is one level with the statement it makes (or the function it is the body of).
BlockStmt* Parser::ParseBlockStmt() {
  BlockStmt* b = New<BlockStmt>();
  b->Lbrace = Expect(Token::LBRACE);
  b->List = ParseStmtList();
  b->Rbrace = Expect2(Token::RBRACE);
  return b;
}

std::pair<Stmt*, bool> Parser::ParseSimpleStmt(SimpleMode mode) {
  // Most statements have one expression before the operator: a list is made only for an
  // assignment, or where a comma follows (x is then the whole list).
  bool old = in_rhs_;
  in_rhs_ = false;
  Expr* x0 = ParseExpr();
  in_rhs_ = old;
  NodeList<Expr*> x;
  if (cur_.tok == Token::COMMA)
    x = ParseList(false, x0);
  switch (cur_.tok) {
  case Token::DEFINE:
  case Token::ASSIGN:
  case Token::ADD_ASSIGN:
  case Token::SUB_ASSIGN:
  case Token::MUL_ASSIGN:
  case Token::QUO_ASSIGN:
  case Token::REM_ASSIGN:
  case Token::AND_ASSIGN:
  case Token::OR_ASSIGN:
  case Token::XOR_ASSIGN:
  case Token::SHL_ASSIGN:
  case Token::SHR_ASSIGN:
  case Token::AND_NOT_ASSIGN: {
    AssignStmt* s = New<AssignStmt>();
    if (x.empty())
      s->Lhs = One(x0);
    else
      s->Lhs = std::move(x);
    s->TokPos = cur_.pos;
    s->Tok = cur_.tok;
    Next();
    bool is_range = false;
    if (mode == SimpleMode::RangeOk && cur_.tok == Token::RANGE &&
        (s->Tok == Token::DEFINE || s->Tok == Token::ASSIGN)) {
      UnaryExpr* r = New<UnaryExpr>();
      r->OpPos = cur_.pos;
      r->Op = Token::RANGE;
      Next();
      r->X = ParseRhs();
      s->Rhs = One<Expr*>(r);
      is_range = true;
    } else {
      s->Rhs = ParseList(true);
    }
    return {s, is_range};
  }
  default:
    break;
  }
  if (!x.empty())
    ErrorExpected(x0->Pos(), "1 expression");
  switch (cur_.tok) {
  case Token::COLON: {
    Pos colon = cur_.pos;
    Next();
    if (Ident* label = As<Ident>(x0); label && mode == SimpleMode::LabelOk) {
      LabeledStmt* s = New<LabeledStmt>();
      s->Label = label;
      s->Colon = colon;
      Nest nest(this);
      s->Stmt_ = ParseStmt();
      return {s, true};
    }
    Error(colon, "illegal label declaration");
    BadStmt* s = New<BadStmt>();
    s->From = x0->Pos();
    s->To = colon + 1;
    return {s, false};
  }
  case Token::ARROW: {
    SendStmt* s = New<SendStmt>();
    s->Chan = x0;
    s->Arrow = cur_.pos;
    Next();
    s->Value = ParseRhs();
    return {s, false};
  }
  case Token::INC:
  case Token::DEC: {
    IncDecStmt* s = New<IncDecStmt>();
    s->X = x0;
    s->TokPos = cur_.pos;
    s->Tok = cur_.tok;
    Next();
    return {s, false};
  }
  default: {
    ExprStmt* s = New<ExprStmt>();
    s->X = x0;
    return {s, false};
  }
  }
}

CallExpr* Parser::ParseCallExpr(std::string_view call_type) {
  Expr* x = ParseRhs();
  if (Expr* t = Unparen(x); t != x) {
    Error(x->Pos(), "expression in " + std::string(call_type) + " must not be parenthesized");
    x = t;
  }
  if (CallExpr* call = As<CallExpr>(x))
    return call;
  if (x->Kind() != NodeKind::BadExpr)
    Error(SafePos(x->End()), "expression in " + std::string(call_type) + " must be function call");
  return nullptr;
}

Stmt* Parser::ParseGoDefer(Token tok) {
  Pos pos = Expect(tok);
  CallExpr* call = ParseCallExpr(tok == Token::GO ? "go" : "defer");
  ExpectSemi();
  if (!call) {
    BadStmt* s = New<BadStmt>();
    s->From = pos;
    s->To = pos + (tok == Token::GO ? 2 : 5);
    return s;
  }
  if (tok == Token::GO) {
    GoStmt* s = New<GoStmt>();
    s->Go = pos;
    s->Call = call;
    return s;
  }
  DeferStmt* s = New<DeferStmt>();
  s->Defer = pos;
  s->Call = call;
  return s;
}

ReturnStmt* Parser::ParseReturnStmt() {
  ReturnStmt* s = New<ReturnStmt>();
  s->Return = Expect(Token::RETURN);
  if (cur_.tok != Token::SEMICOLON && cur_.tok != Token::RBRACE)
    s->Results = ParseList(true);
  ExpectSemi();
  return s;
}

BranchStmt* Parser::ParseBranchStmt(Token tok) {
  BranchStmt* s = New<BranchStmt>();
  s->TokPos = Expect(tok);
  s->Tok = tok;
  if (tok != Token::FALLTHROUGH && cur_.tok == Token::IDENT)
    s->Label = ParseIdent();
  ExpectSemi();
  return s;
}

Expr* Parser::MakeExpr(Stmt* s, std::string_view want) {
  if (!s)
    return nullptr;
  if (ExprStmt* es = As<ExprStmt>(s))
    return es->X;
  std::string found = s->Kind() == NodeKind::AssignStmt ? "assignment" : "simple statement";
  Error(s->Pos(), "expected " + std::string(want) + ", found " + found +
                      " (missing parentheses around composite literal?)");
  return Bad(s->Pos(), SafePos(s->End()));
}

std::pair<Stmt*, Expr*> Parser::ParseIfHeader() {
  if (cur_.tok == Token::LBRACE) {
    Error(cur_.pos, "missing condition in if statement");
    return {nullptr, Bad(cur_.pos, cur_.pos)};
  }
  int prev_lev = expr_lev_;
  expr_lev_ = -1;
  Stmt* init = nullptr;
  if (cur_.tok != Token::SEMICOLON) {
    if (cur_.tok == Token::VAR) {
      Next();
      Error(cur_.pos, "var declaration not allowed in if initializer");
    }
    init = ParseSimpleStmt(SimpleMode::Basic).first;
  }
  Stmt* cond_stmt = nullptr;
  Pos semi_pos = NoPos;
  std::string semi_lit;
  if (cur_.tok != Token::LBRACE) {
    if (cur_.tok == Token::SEMICOLON) {
      semi_pos = cur_.pos;
      semi_lit = cur_.lit;
      Next();
    } else {
      Expect(Token::SEMICOLON);
    }
    if (cur_.tok != Token::LBRACE)
      cond_stmt = ParseSimpleStmt(SimpleMode::Basic).first;
  } else {
    cond_stmt = init;
    init = nullptr;
  }
  Expr* cond = nullptr;
  if (cond_stmt) {
    cond = MakeExpr(cond_stmt, "boolean expression");
  } else if (semi_pos != NoPos) {
    Error(semi_pos, semi_lit == "\n" ? "unexpected newline, expecting { after if clause"
                                     : "missing condition in if statement");
  }
  if (!cond)
    cond = Bad(cur_.pos, cur_.pos);
  expr_lev_ = prev_lev;
  return {init, cond};
}

// The statement's level is counted where it starts (ParseOtherStmt), that of an if after
// else here.
IfStmt* Parser::ParseIfStmt() {
  IfStmt* s = New<IfStmt>();
  s->If = Expect(Token::IF);
  std::tie(s->Init, s->Cond) = ParseIfHeader();
  s->Body = ParseBlockStmt();
  if (cur_.tok == Token::ELSE) {
    Next();
    if (cur_.tok == Token::IF) {
      Nest nest(this);
      s->Else = ParseIfStmt();
    } else if (cur_.tok == Token::LBRACE) {
      s->Else = ParseBlockStmt();
      ExpectSemi();
    } else {
      ErrorExpected(cur_.pos, "if statement or block");
      BadStmt* b = New<BadStmt>();
      b->From = cur_.pos;
      b->To = cur_.pos;
      s->Else = b;
    }
  } else {
    ExpectSemi();
  }
  return s;
}

CaseClause* Parser::ParseCaseClause() {
  CaseClause* c = New<CaseClause>();
  c->Case = cur_.pos;
  if (cur_.tok == Token::CASE) {
    Next();
    c->List = ParseList(true);
  } else {
    Expect(Token::DEFAULT);
  }
  c->Colon = Expect(Token::COLON);
  c->Body = ParseStmtList();
  return c;
}

bool IsTypeSwitchAssert(Expr* x) {
  TypeAssertExpr* a = As<TypeAssertExpr>(x);
  return a && !a->Type;
}

bool Parser::IsTypeSwitchGuard(Stmt* s) {
  if (!s)
    return false;
  if (ExprStmt* es = As<ExprStmt>(s))
    return IsTypeSwitchAssert(es->X);
  if (AssignStmt* as = As<AssignStmt>(s)) {
    if (as->Lhs.size() == 1 && as->Rhs.size() == 1 && IsTypeSwitchAssert(as->Rhs[0])) {
      if (as->Tok == Token::ASSIGN) {
        Error(as->TokPos, "expected ':=', found '='");
        return true;
      }
      return as->Tok == Token::DEFINE;
    }
  }
  return false;
}

Stmt* Parser::ParseSwitchStmt() {
  Pos pos = Expect(Token::SWITCH);
  Stmt* s1 = nullptr;
  Stmt* s2 = nullptr;
  if (cur_.tok != Token::LBRACE) {
    int prev_lev = expr_lev_;
    expr_lev_ = -1;
    if (cur_.tok != Token::SEMICOLON)
      s2 = ParseSimpleStmt(SimpleMode::Basic).first;
    if (cur_.tok == Token::SEMICOLON) {
      Next();
      s1 = s2;
      s2 = nullptr;
      if (cur_.tok != Token::LBRACE)
        s2 = ParseSimpleStmt(SimpleMode::Basic).first;
    }
    expr_lev_ = prev_lev;
  }
  bool type_switch = IsTypeSwitchGuard(s2);
  BlockStmt* body = New<BlockStmt>();
  body->Lbrace = Expect(Token::LBRACE);
  ListOf<Stmt*> clauses(lists_.stmts);
  while (cur_.tok == Token::CASE || cur_.tok == Token::DEFAULT)
    clauses.push_back(ParseCaseClause());
  body->List = clauses.Take();
  body->Rbrace = Expect(Token::RBRACE);
  ExpectSemi();
  if (type_switch) {
    TypeSwitchStmt* s = New<TypeSwitchStmt>();
    s->Switch = pos;
    s->Init = s1;
    s->Assign = s2;
    s->Body = body;
    return s;
  }
  SwitchStmt* s = New<SwitchStmt>();
  s->Switch = pos;
  s->Init = s1;
  s->Tag = MakeExpr(s2, "switch expression");
  s->Body = body;
  return s;
}

CommClause* Parser::ParseCommClause() {
  CommClause* c = New<CommClause>();
  c->Case = cur_.pos;
  if (cur_.tok == Token::CASE) {
    Next();
    NodeList<Expr*> lhs = ParseList(false);
    if (cur_.tok == Token::ARROW) {
      if (lhs.size() > 1)
        ErrorExpected(lhs[0]->Pos(), "1 expression");
      SendStmt* s = New<SendStmt>();
      s->Chan = lhs[0];
      s->Arrow = cur_.pos;
      Next();
      s->Value = ParseRhs();
      c->Comm = s;
    } else if (cur_.tok == Token::ASSIGN || cur_.tok == Token::DEFINE) {
      if (lhs.size() > 2) {
        ErrorExpected(lhs[0]->Pos(), "1 or 2 expressions");
        lhs.resize(2);
      }
      AssignStmt* s = New<AssignStmt>();
      s->Lhs = std::move(lhs);
      s->TokPos = cur_.pos;
      s->Tok = cur_.tok;
      Next();
      s->Rhs = One(ParseRhs());
      c->Comm = s;
    } else {
      if (lhs.size() > 1)
        ErrorExpected(lhs[0]->Pos(), "1 expression");
      ExprStmt* s = New<ExprStmt>();
      s->X = lhs[0];
      c->Comm = s;
    }
  } else {
    Expect(Token::DEFAULT);
  }
  c->Colon = Expect(Token::COLON);
  c->Body = ParseStmtList();
  return c;
}

SelectStmt* Parser::ParseSelectStmt() {
  SelectStmt* s = New<SelectStmt>();
  s->Select = Expect(Token::SELECT);
  BlockStmt* body = New<BlockStmt>();
  body->Lbrace = Expect(Token::LBRACE);
  ListOf<Stmt*> clauses(lists_.stmts);
  while (cur_.tok == Token::CASE || cur_.tok == Token::DEFAULT)
    clauses.push_back(ParseCommClause());
  body->List = clauses.Take();
  body->Rbrace = Expect(Token::RBRACE);
  ExpectSemi();
  s->Body = body;
  return s;
}

Stmt* Parser::ParseForStmt() {
  Pos pos = Expect(Token::FOR);
  Stmt* s1 = nullptr;
  Stmt* s2 = nullptr;
  Stmt* s3 = nullptr;
  bool is_range = false;
  if (cur_.tok != Token::LBRACE) {
    int prev_lev = expr_lev_;
    expr_lev_ = -1;
    if (cur_.tok != Token::SEMICOLON) {
      if (cur_.tok == Token::RANGE) {
        // for range x
        UnaryExpr* r = New<UnaryExpr>();
        r->OpPos = cur_.pos;
        r->Op = Token::RANGE;
        Next();
        r->X = ParseRhs();
        AssignStmt* as = New<AssignStmt>();
        as->Rhs = One<Expr*>(r);
        s2 = as;
        is_range = true;
      } else {
        std::tie(s2, is_range) = ParseSimpleStmt(SimpleMode::RangeOk);
      }
    }
    if (!is_range && cur_.tok == Token::SEMICOLON) {
      Next();
      s1 = s2;
      s2 = nullptr;
      if (cur_.tok != Token::SEMICOLON)
        s2 = ParseSimpleStmt(SimpleMode::Basic).first;
      ExpectSemi();
      if (cur_.tok != Token::LBRACE)
        s3 = ParseSimpleStmt(SimpleMode::Basic).first;
    }
    expr_lev_ = prev_lev;
  }
  BlockStmt* body = ParseBlockStmt();
  ExpectSemi();
  if (is_range) {
    AssignStmt* as = static_cast<AssignStmt*>(s2);
    Expr* key = nullptr;
    Expr* value = nullptr;
    switch (as->Lhs.size()) {
    case 0:
      break;
    case 1:
      key = as->Lhs[0];
      break;
    case 2:
      key = as->Lhs[0];
      value = as->Lhs[1];
      break;
    default: {
      ErrorExpected(as->Lhs.back()->Pos(), "at most 2 expressions");
      BadStmt* b = New<BadStmt>();
      b->From = pos;
      b->To = SafePos(body->End());
      return b;
    }
    }
    RangeStmt* r = New<RangeStmt>();
    r->For = pos;
    r->Key = key;
    r->Value = value;
    r->TokPos = as->TokPos;
    r->Tok = as->Lhs.empty() ? Token::ILLEGAL : as->Tok;
    r->Range = as->Rhs[0]->Pos();
    r->X = static_cast<UnaryExpr*>(as->Rhs[0])->X;
    r->Body = body;
    return r;
  }
  ForStmt* f = New<ForStmt>();
  f->For = pos;
  f->Init = s1;
  f->Cond = MakeExpr(s2, "boolean or range expression");
  f->Post = s3;
  f->Body = body;
  return f;
}

// Declarations.

Spec* Parser::ParseImportSpec(CommentGroup* doc) {
  Ident* ident = nullptr;
  if (cur_.tok == Token::PERIOD) {
    ident = NewIdent(cur_.pos, ".");
    Next();
  } else if (cur_.tok == Token::IDENT) {
    ident = ParseIdent();
  }
  Pos pos = cur_.pos;
  std::string_view path;
  if (cur_.tok == Token::STRING) {
    path = Text();
    Next();
  } else if (token::IsLiteral(cur_.tok)) {
    Error(pos, "import path must be a string");
    Next();
  } else {
    Error(pos, "missing import path");
    Advance(kExprEnd);
  }
  CommentGroup* comment = ExpectSemi();
  ImportSpec* s = New<ImportSpec>();
  s->Doc = doc;
  s->Name = ident;
  BasicLit* lit = New<BasicLit>();
  lit->ValuePos = pos;
  lit->Kind_ = Token::STRING;
  lit->Value = path;
  s->Path = lit;
  s->Comment = comment;
  imports_.push_back(s);
  return s;
}

Spec* Parser::ParseValueSpec(CommentGroup* doc, Token keyword, int iota) {
  Pos pos = cur_.pos;
  ValueSpec* s = New<ValueSpec>();
  s->Doc = doc;
  s->Names = ParseIdentList();
  if (keyword == Token::CONST) {
    if (cur_.tok != Token::EOF_ && cur_.tok != Token::SEMICOLON && cur_.tok != Token::RPAREN) {
      s->Type = TryIdentOrType();
      if (cur_.tok == Token::ASSIGN) {
        Next();
        s->Values = ParseList(true);
      }
    }
  } else {
    if (cur_.tok != Token::ASSIGN)
      s->Type = ParseType();
    if (cur_.tok == Token::ASSIGN) {
      Next();
      s->Values = ParseList(true);
    }
  }
  s->Comment = ExpectSemi();
  if (keyword == Token::VAR && !s->Type && s->Values.empty())
    Error(pos, "missing variable type or initialization");
  else if (keyword == Token::CONST && s->Values.empty() && (iota == 0 || s->Type))
    Error(pos, "missing init expr for const declaration");
  return s;
}

// Splits x into a type parameter name and its constraint, as in "P *C", "P ~int | ~uint"
// or "P (C)", when x can be read that way.
std::pair<Ident*, Expr*> ExtractName(Arena& a, Expr* x, bool force) {
  switch (x->Kind()) {
  case NodeKind::Ident:
    return {static_cast<Ident*>(x), nullptr};
  case NodeKind::BinaryExpr: {
    auto* b = static_cast<BinaryExpr*>(x);
    if (b->Op == Token::MUL) {
      if (Ident* name = As<Ident>(b->X); name && (force || IsTypeElem(b->Y))) {
        StarExpr* s = a.New<StarExpr>();
        s->Star = b->OpPos;
        s->X = b->Y;
        return {name, s};
      }
    } else if (b->Op == Token::OR) {
      auto [name, lhs] = ExtractName(a, b->X, force || IsTypeElem(b->Y));
      if (name && lhs) {
        BinaryExpr* op = a.New<BinaryExpr>();
        *op = *b;
        op->X = lhs;
        return {name, op};
      }
    }
    break;
  }
  case NodeKind::CallExpr: {
    auto* c = static_cast<CallExpr*>(x);
    if (Ident* name = As<Ident>(c->Fun)) {
      if (c->Args.size() == 1 && c->Ellipsis == NoPos && (force || IsTypeElem(c->Args[0]))) {
        ParenExpr* p = a.New<ParenExpr>();
        p->Lparen = c->Lparen;
        p->X = c->Args[0];
        p->Rparen = c->Rparen;
        return {name, p};
      }
    }
    break;
  }
  default:
    break;
  }
  return {nullptr, nullptr};
}

Spec* Parser::ParseTypeSpec(CommentGroup* doc) {
  TypeSpec* spec = New<TypeSpec>();
  spec->Doc = doc;
  spec->Name = ParseIdent();
  if (cur_.tok == Token::LBRACK) {
    // An array type or a type parameter list.
    Pos lbrack = cur_.pos;
    Next();
    if (cur_.tok == Token::IDENT) {
      Expr* x = ParseIdent();
      if (cur_.tok != Token::LBRACK) {
        // The expression that starts with the name: "N", "N * 2", "P *C", "P ~int | B".
        ++expr_lev_;
        Expr* lhs = ParsePrimaryExpr(x);
        x = ParseBinaryExpr(lhs, token::LowestPrec + 1);
        --expr_lev_;
      }
      auto [pname, ptype] = ExtractName(a_, x, cur_.tok == Token::COMMA);
      if (pname && (ptype || cur_.tok != Token::RBRACK)) {
        FieldList* tparams = New<FieldList>();
        tparams->Opening = lbrack;
        tparams->List = ParseParameterList(pname, ptype, Token::RBRACK);
        tparams->Closing = Expect(Token::RBRACK);
        spec->TypeParams = tparams;
        if (cur_.tok == Token::ASSIGN) {
          spec->Assign = cur_.pos;
          Next();
        }
        spec->Type = ParseType();
      } else {
        spec->Type = ParseArrayType(lbrack, x);
      }
    } else {
      spec->Type = ParseArrayType(lbrack, nullptr);
    }
  } else {
    if (cur_.tok == Token::ASSIGN) {
      spec->Assign = cur_.pos;
      Next();
    }
    spec->Type = ParseType();
  }
  spec->Comment = ExpectSemi();
  return spec;
}

GenDecl* Parser::ParseGenDecl(Token keyword) {
  GenDecl* d = New<GenDecl>();
  d->Doc = LeadComment();
  d->TokPos = Expect(keyword);
  d->Tok = keyword;
  auto spec = [this, keyword](CommentGroup* doc, int iota) -> Spec* {
    switch (keyword) {
    case Token::IMPORT:
      return ParseImportSpec(doc);
    case Token::TYPE:
      return ParseTypeSpec(doc);
    default:
      return ParseValueSpec(doc, keyword, iota);
    }
  };
  if (cur_.tok == Token::LPAREN) {
    d->Lparen = cur_.pos;
    Next();
    ListOf<Spec*> specs(lists_.specs);
    for (int iota = 0; cur_.tok != Token::RPAREN && cur_.tok != Token::EOF_; ++iota)
      specs.push_back(spec(LeadComment(), iota));
    d->Specs = specs.Take();
    d->Rparen = Expect2(Token::RPAREN);
    ExpectSemi();
  } else {
    d->Specs = One(spec(nullptr, 0));
  }
  return d;
}

FuncDecl* Parser::ParseFuncDecl() {
  FuncDecl* d = New<FuncDecl>();
  d->Doc = LeadComment();
  FuncType* type = New<FuncType>();
  type->Func = Expect(Token::FUNC);
  if (cur_.tok == Token::LPAREN)
    d->Recv = ParseParameters(false).second;
  d->Name = ParseIdent();
  auto [tparams, params] = ParseParameters(true);
  if (d->Recv && tparams) {
    Error(tparams->Opening, "method must have no type parameters");
    tparams = nullptr;
  }
  type->TypeParams = tparams;
  type->Params = params;
  type->Results = ParseResult();
  d->Type = type;
  if (cur_.tok == Token::LBRACE) {
    ++expr_lev_;
    d->Body = ParseBlockStmt();
    --expr_lev_;
    ExpectSemi();
  } else if (cur_.tok == Token::SEMICOLON) {
    Next();
    if (cur_.tok == Token::LBRACE) {
      Error(cur_.pos, "unexpected semicolon or newline before {");
      ++expr_lev_;
      d->Body = ParseBlockStmt();
      --expr_lev_;
      ExpectSemi();
    }
  } else {
    ExpectSemi();
  }
  return d;
}

Decl* Parser::ParseDecl(std::initializer_list<Token> sync) {
  switch (cur_.tok) {
  case Token::IMPORT:
  case Token::CONST:
  case Token::VAR:
  case Token::TYPE:
    return ParseGenDecl(cur_.tok);
  case Token::FUNC:
    return ParseFuncDecl();
  default: {
    Pos pos = cur_.pos;
    ErrorExpected(pos, "declaration");
    Advance(sync);
    BadDecl* d = New<BadDecl>();
    d->From = pos;
    d->To = cur_.pos;
    return d;
  }
  }
}

File* Parser::ParseFile() {
  Next(); // the first token may bring errors enough to stop
  // A file whose package clause is wrong is likely no Go source at all: stop there.
  CommentGroup* doc = LeadComment();
  Pos pos = Expect(Token::PACKAGE);
  Ident* ident = ParseIdent();
  if (ident->Name == "_" && (mode_ & DeclarationErrors))
    Error(cur_.pos, "invalid package name _");
  ExpectSemi();
  if (errors.Len() > 0)
    return nullptr;
  File* f = New<File>();
  f->Doc = doc;
  f->Package = pos;
  f->Name = ident;
  if (!(mode_ & PackageClauseOnly)) {
    while (cur_.tok == Token::IMPORT)
      f->Decls.push_back(ParseGenDecl(Token::IMPORT));
    if (!(mode_ & ImportsOnly)) {
      Token prev = Token::IMPORT;
      while (cur_.tok != Token::EOF_) {
        if (cur_.tok == Token::IMPORT && prev != Token::IMPORT)
          Error(cur_.pos, "imports must appear before other declarations");
        prev = cur_.tok;
        f->Decls.push_back(ParseDecl(kDeclStart));
      }
    }
  }
  return f;
}

Expr* Parser::ParseSingleExpr() {
  Next();
  Expr* x = ParseRhs();
  // A newline after the expression is fine.
  if (cur_.tok == Token::SEMICOLON && cur_.lit == "\n")
    Next();
  Expect(Token::EOF_);
  return x;
}

} // namespace

namespace {

Result<ast::File*> Parse(token::FileSet& fset, std::string filename, std::string_view src,
                         const scanner::PaddedSource* padded, unsigned mode, ast::Arena& arena) {
  token::File* tf = fset.AddFile(std::move(filename), -1, static_cast<int>(src.size()));
  if (!tf)
    return {nullptr, errors::New("file set full")};
  Parser p(tf, src, padded, mode, arena);
  File* f = nullptr;
  // Each level of nesting takes a few recursive calls; the import declarations alone do not
  // nest.
  const bool flat = mode & (PackageClauseOnly | ImportsOnly);
  runtime::WithStack(StackForInput(flat ? 0 : src.size()), [&] {
    Arena::CurrentIn in(arena); // the lists grow in it, whatever the thread
    try {
      f = p.ParseFile();
      if (f)
        p.Finish(f);
    } catch (const Bailout&) {
      f = nullptr;
    }
  });
  if (!f) {
    // As Go does: an empty file rather than none.
    f = arena.New<File>();
    f->Name = arena.New<Ident>();
    f->Scope_ = arena.New<Scope>();
  }
  p.errors.Sort();
  return {f, p.errors.Err()};
}

} // namespace

Result<ast::File*> ParseFile(token::FileSet& fset, std::string filename, std::string_view src,
                             unsigned mode, ast::Arena& arena) {
  return Parse(fset, std::move(filename), src, nullptr, mode, arena);
}

Result<ast::File*> ParseFile(token::FileSet& fset, std::string filename,
                             const scanner::PaddedSource& src, unsigned mode, ast::Arena& arena) {
  arena.Lend(src.View());
  return Parse(fset, std::move(filename), src.View(), &src, mode, arena);
}

Result<ast::Expr*> ParseExprFrom(token::FileSet& fset, std::string filename, std::string_view src,
                                 unsigned mode, ast::Arena& arena) {
  token::File* tf = fset.AddFile(std::move(filename), -1, static_cast<int>(src.size()));
  if (!tf)
    return {nullptr, errors::New("file set full")};
  Parser p(tf, src, nullptr, mode, arena);
  Expr* x = nullptr;
  // An expression nests as deeply as a file may (see ParseFile).
  runtime::WithStack(StackForInput(src.size()), [&] {
    Arena::CurrentIn in(arena);
    try {
      x = p.ParseSingleExpr();
    } catch (const Bailout&) {
      x = nullptr;
    }
  });
  p.errors.Sort();
  error err = p.errors.Err();
  if (err && !x) {
    BadExpr* b = arena.New<BadExpr>();
    b->From = tf->Base();
    b->To = tf->Base() + tf->Size();
    x = b;
  }
  return {x, err};
}

Result<ast::Expr*> ParseExpr(std::string_view x, ast::Arena& arena) {
  token::FileSet fset;
  return ParseExprFrom(fset, "", x, 0, arena);
}

} // namespace golib::parser
