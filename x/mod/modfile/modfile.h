// go.mod and go.work files: a syntax tree that keeps every comment and the line and block
// layout; strict and lax parsing into typed directives; the canonical text; and edits
// that change only the lines they concern, so that an unchanged file formats back to the
// same bytes.
//
// The tree: a file is a list of statements (a comment block, a line, or a parenthesised
// block of lines under one verb). Each carries the comments before it, at its end and,
// for the file, after the last statement. Tokens are kept as written (quoted ones with
// their quotes); values in the typed directives are unquoted.
#pragma once

#include "golib/errors/errors.h"
#include "x/mod/module/module.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace modfile {

using golib::error;
template <typename T> using Result = golib::Result<T>;

// A place in the text: 1-based line and rune column, 0-based byte offset; Line 0 marks a
// node made by an edit (no place in any text).
struct Position {
  int Line = 0;
  int LineRune = 0;
  int Byte = 0;
};

// One "//" comment, its text with the slashes.
struct Comment {
  Position Start;
  std::string Token;
  bool Suffix = false;
  bool BlankBefore = false; // a blank line comes before it
};

struct Comments {
  std::vector<Comment> Before; // whole lines just before the node
  std::vector<Comment> Suffix; // at the end of the node's line
  std::vector<Comment> After;  // after the node (the file's trailing comments)
};

// A line of tokens: a directive at top level ("require", "x.com/m", "v1.0.0"), or a line
// of a block without the block's verb. An empty Token marks a line an edit removed;
// Cleanup takes it out.
struct Line {
  struct Comments Comments;
  Position Start;
  std::vector<std::string> Token;
  bool InBlock = false;
  // A blank line comes before the node (before its comments, when it has some).
  bool BlankBefore = false;
};

struct Paren {
  struct Comments Comments;
  Position Pos;
  bool BlankBefore = false;
};

// "verb (" ... ")": Token holds the verb.
struct LineBlock {
  struct Comments Comments;
  Position Start;
  std::vector<std::string> Token;
  Paren LParen;
  std::vector<std::shared_ptr<struct Line>> Line;
  Paren RParen;
  bool BlankBefore = false;
};

// Comments standing alone, separated by a blank line from what follows.
struct CommentBlock {
  struct Comments Comments;
  Position Start;
  bool BlankBefore = false;
};

using Expr =
    std::variant<std::shared_ptr<CommentBlock>, std::shared_ptr<Line>, std::shared_ptr<LineBlock>>;

struct FileSyntax {
  std::string Name;
  struct Comments Comments; // After: the comments after the last statement
  std::vector<Expr> Stmt;
};

// Parse errors: one "file:line: message" (or "file:line:col: message") per line.
struct Error {
  std::string Filename;
  Position Pos;
  std::string Message;
  std::string String() const;
};

class ErrorList final : public golib::ErrorValue {
public:
  explicit ErrorList(std::vector<modfile::Error> errs) : Errors(std::move(errs)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "modfile.ErrorList"; }
  std::vector<modfile::Error> Errors;
};

// Turns a version as written in a file into a canonical one (a query, a branch name);
// called for every version of require, exclude, replace and retract.
using VersionFixer =
    std::function<Result<std::string>(const std::string& path, const std::string& vers)>;

struct Module {
  module::Version Mod;
  std::string Deprecated; // the text after "Deprecated:" in the module line's comments
  std::shared_ptr<struct Line> Syntax;
};

struct Go {
  std::string Version; // "1.21"
  std::shared_ptr<struct Line> Syntax;
};

struct Require {
  module::Version Mod;
  bool Indirect = false; // marked "// indirect"
  std::shared_ptr<struct Line> Syntax;
};

struct Exclude {
  module::Version Mod;
  std::shared_ptr<struct Line> Syntax;
};

// Old.Version may be empty (every version); New.Version empty means a directory.
struct Replace {
  module::Version Old, New;
  std::shared_ptr<struct Line> Syntax;
};

// Low ≤ v ≤ High; a single version has Low == High.
struct VersionInterval {
  std::string Low, High;
  friend bool operator==(const VersionInterval&, const VersionInterval&) = default;
};

struct Retract {
  VersionInterval Interval;
  std::string Rationale; // the comments of the line (or its block), without "//"
  std::shared_ptr<struct Line> Syntax;
};

// A parsed go.mod.
struct File {
  std::shared_ptr<struct Module> Module;
  std::shared_ptr<struct Go> Go;
  std::vector<struct Require> Require;
  std::vector<struct Exclude> Exclude;
  std::vector<struct Replace> Replace;
  std::vector<struct Retract> Retract;
  std::shared_ptr<FileSyntax> Syntax = std::make_shared<FileSyntax>();

  error AddModuleStmt(const std::string& path);
  // Sets the go line in place, or adds one after the module line.
  error AddGoStmt(const std::string& version);
  // Requires path at vers: the first line of that path takes the version, later ones go.
  error AddRequire(const std::string& path, const std::string& vers);
  void AddNewRequire(const std::string& path, const std::string& vers, bool indirect);
  // The requirements become exactly req, in one block (lines of surviving paths keep
  // their comments).
  void SetRequire(const std::vector<struct Require>& req);
  // Like SetRequire, with direct requirements in one block and indirect ones in a
  // block after it.
  void SetRequireSeparateIndirect(const std::vector<struct Require>& req);
  error DropRequire(const std::string& path);
  error AddExclude(const std::string& path, const std::string& vers);
  error DropExclude(const std::string& path, const std::string& vers);
  // An empty oldVers replaces every version of oldPath (dropping versioned replacements).
  error AddReplace(const std::string& oldPath, const std::string& oldVers,
                   const std::string& newPath, const std::string& newVers);
  error DropReplace(const std::string& oldPath, const std::string& oldVers);
  error AddRetract(const VersionInterval& vi, const std::string& rationale);
  error DropRetract(const VersionInterval& vi);
  // Sorts the lines of every block (retractions newest first).
  void SortBlocks();
  // Takes out removed lines, emptied blocks and their directives.
  void Cleanup();
  Result<std::vector<uint8_t>> Format() const;
};

// Strict parsing, for a main module's go.mod.
Result<std::shared_ptr<File>> Parse(const std::string& file, std::string_view data,
                                    const VersionFixer& fix);
// For a dependency's go.mod: unknown directives and those only a main module uses
// (exclude, replace) are ignored, and any go version that begins with major.minor passes.
Result<std::shared_ptr<File>> ParseLax(const std::string& file, std::string_view data,
                                       const VersionFixer& fix);

// go.work.
struct Use {
  std::string Path;       // the directory as written, unquoted
  std::string ModulePath; // the module in it, when a caller knows it
  std::shared_ptr<struct Line> Syntax;
};

struct WorkFile {
  std::shared_ptr<struct Go> Go;
  std::vector<struct Use> Use;
  std::vector<struct Replace> Replace;
  std::shared_ptr<FileSyntax> Syntax = std::make_shared<FileSyntax>();

  error AddGoStmt(const std::string& version);
  error AddUse(const std::string& diskPath, const std::string& modulePath);
  error DropUse(const std::string& path);
  error AddReplace(const std::string& oldPath, const std::string& oldVers,
                   const std::string& newPath, const std::string& newVers);
  error DropReplace(const std::string& oldPath, const std::string& oldVers);
  void SortBlocks();
  void Cleanup();
  Result<std::vector<uint8_t>> Format() const;
};

Result<std::shared_ptr<WorkFile>> ParseWork(const std::string& file, std::string_view data,
                                            const VersionFixer& fix);

// The canonical text of a tree.
std::string Format(const FileSyntax& syntax);

// The module path of go.mod bytes (unquoted), "" when there is no module line.
std::string ModulePath(std::string_view mod);

// Whether s must be quoted to stand as one token: empty, blanks or control characters,
// quotes, backslashes, brackets, braces, parentheses, commas, "//", "/*" or "=>".
bool MustQuote(std::string_view s);
// s, quoted when it must be.
std::string AutoQuote(std::string_view s);
// "./x", "../x", "/x", "." and "..": a replacement or use directory, not a module path.
bool IsDirectoryPath(std::string_view s);
// The go-directive version in a main module: major.minor ("1.21").
bool IsGoVersion(std::string_view s);

} // namespace modfile
