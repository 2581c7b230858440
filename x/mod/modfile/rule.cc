// go.mod and go.work directives over the syntax tree: strict and lax reading, and the
// edits. An edit changes the tokens of the lines it concerns, adds lines next to those of
// the same verb, and marks removed lines (empty tokens) for Cleanup.
#include "x/mod/modfile/syntax.h"

#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <map>
#include <set>

namespace modfile {
namespace {

// Turns the parsed syntax tree into typed directive lists and keeps both in step as they are
// edited. A parse entry point picks a mode; parseAs builds the tree and, if the syntax is sound,
// Reader walks the statements and fills the target. A directive and the tree share the same Line
// object, so an edit through a directive's Syntax pointer shows up in the printed text. Removal
// empties a line's tokens but leaves it in the tree, so callers run Cleanup after a batch of edits
// to erase such lines and tidy blocks and blank lines.
enum class Mode { Strict, Lax, Work };

error newError(std::string text) {
  return golib::errors::New(std::move(text));
}

// Strips one leading "//", then spaces and tabs at both ends, so "//  indirect " gives "indirect".
std::string trimComment(std::string_view c) {
  if (c.starts_with("//"))
    c.remove_prefix(2);
  while (!c.empty() && (c.front() == ' ' || c.front() == '\t'))
    c.remove_prefix(1);
  while (!c.empty() && (c.back() == ' ' || c.back() == '\t'))
    c.remove_suffix(1);
  return std::string(c);
}

// A line counts as indirect when it has exactly one suffix comment whose text is "indirect" or
// begins with "indirect;". A comment such as "indirectly used" therefore doesn't match.
bool isIndirect(const Line& l) {
  if (l.Comments.Suffix.size() != 1)
    return false;
  std::string c = trimComment(l.Comments.Suffix[0].Token);
  return c == "indirect" || c.starts_with("indirect;");
}

// Adds or takes away the mark while keeping other text in the suffix comment: "// pinned" becomes
// "// indirect; pinned", and the reverse call restores "// pinned".
void setIndirect(Line& l, bool indirect) {
  if (isIndirect(l) == indirect)
    return;
  if (indirect) {
    if (l.Comments.Suffix.empty()) {
      l.Comments.Suffix.push_back({{}, "// indirect", true});
    } else {
      Comment& c = l.Comments.Suffix[0];
      c.Token = "// indirect; " + trimComment(c.Token);
    }
    return;
  }
  // isIndirect held, so there is a suffix comment and its text begins with the eight letters of
  // "indirect". For "indirect; pinned" the cut leaves "; pinned", and the loop below eats the
  // separator.
  std::string rest = trimComment(l.Comments.Suffix[0].Token).substr(8);
  while (!rest.empty() && (rest.front() == ';' || rest.front() == ' '))
    rest.erase(0, 1);
  // With nothing left after the mark, the whole comment goes, so no bare "//" trails the line.
  if (rest.empty())
    l.Comments.Suffix.clear();
  else
    l.Comments.Suffix[0].Token = "// " + rest;
}

// The text of a token: unquoted when quoted.
bool unquoteToken(const std::string& tok, std::string* out) {
  if (!tok.empty() && (tok.front() == '"' || tok.front() == '`')) {
    // Only a leading quote or backquote triggers unquoting. On failure the caller's output string
    // is left untouched.
    auto [s, err] = golib::strconv::Unquote(tok);
    if (err)
      return false;
    *out = s;
    return true;
  }
  *out = tok;
  return true;
}

// Comments above come first and suffix comments last, so a caller that joins the texts gets them
// in reading order.
std::vector<std::string> commentTexts(const Comments& c) {
  std::vector<std::string> out;
  for (const auto& x : c.Before)
    out.push_back(trimComment(x.Token));
  for (const auto& x : c.Suffix)
    out.push_back(trimComment(x.Token));
  return out;
}

// Takes the paragraph that starts at the first comment beginning with "Deprecated:" and ends
// before an empty comment. "// Deprecated: use v2" followed by "// instead" gives "use
// v2\ninstead". The result is empty when there is no such comment.
std::string deprecation(const Line& l) {
  std::vector<std::string> texts = commentTexts(l.Comments);
  for (size_t i = 0; i < texts.size(); i++) {
    if (!texts[i].starts_with("Deprecated:"))
      continue;
    // 11 is the length of "Deprecated:".
    std::string out = std::string(golib::strings::TrimSpace(texts[i].substr(11)));
    // The newline is added only once there is text, so a marker standing alone on its line doesn't
    // yield a leading newline.
    for (size_t k = i + 1; k < texts.size() && !texts[k].empty(); k++)
      out += (out.empty() ? "" : "\n") + texts[k];
    return out;
  }
  return "";
}

// A line's own comments win; the block's comments serve only lines that have none, so one comment
// above a retract block can explain several versions in it.
std::string rationale(const Line& l, const LineBlock* block) {
  std::vector<std::string> texts = commentTexts(l.Comments);
  if (texts.empty() && block)
    texts = commentTexts(block->Comments);
  std::string out;
  for (const auto& t : texts) {
    if (!out.empty())
      out += "\n";
    out += t;
  }
  return out;
}

// Reads the directives of a tree into a File or a WorkFile.
class Reader {
public:
  // The fixer is held by reference, so it must outlive the Reader. parseAs meets this by using the
  // Reader within its own call.
  Reader(std::string file, Mode mode, const VersionFixer& fix)
      : file_(std::move(file)), mode_(mode), fix_(fix) {}
  // Problems are gathered here instead of stopping the walk, so one parse can report several bad
  // lines.
  std::vector<Error> errs;

  // Records the error at the line's start with LineRune zeroed, so it names a line and no column,
  // like the block errors in read.
  void fail(const Line& l, std::string msg) {
    Position p = l.Start;
    p.LineRune = 0;
    errs.push_back({file_, p, std::move(msg)});
  }

  // The type of f selects the directive overload, File or WorkFile. For a single line the verb is
  // its first token and the arguments are a copy of the rest; for a block line the verb comes from
  // the block and the arguments are the line's whole token list.
  template <typename Target> void read(Target& f) {
    for (const Expr& e : f.Syntax->Stmt) {
      if (auto* l = std::get_if<std::shared_ptr<Line>>(&e)) {
        directive(f, *l, (*l)->Token[0], nullptr,
                  std::vector<std::string>((*l)->Token.begin() + 1, (*l)->Token.end()));
      } else if (auto* b = std::get_if<std::shared_ptr<LineBlock>>(&e)) {
        const std::string& verb = (*b)->Token[0];
        // Outside strict mode this lets unfamiliar blocks through to directive, which ignores
        // their lines in lax mode and reports them in work mode. Blocks of module or go are
        // refused in all three modes.
        bool ok = verb == "require" || verb == "exclude" || verb == "replace" ||
                  verb == "retract" || verb == "use" ||
                  (mode_ != Mode::Strict && verb != "module" && verb != "go");
        if (!ok) {
          if (verb == "module" || verb == "go")
            errs.push_back({file_, {(*b)->Start.Line, 0, 0}, "invalid " + verb + " block"});
          else
            errs.push_back({file_, {(*b)->Start.Line, 0, 0}, "unknown block type: " + verb});
          continue;
        }
        // The arguments here are a reference to the line's own tokens, which version() may
        // overwrite while directive runs. That works because tokens are replaced one for one and
        // the list never changes length.
        for (const auto& l2 : (*b)->Line)
          directive(f, l2, verb, b->get(), l2->Token);
      }
    }
  }

private:
  std::string file_;
  Mode mode_;
  const VersionFixer& fix_;

  bool str(const Line& l, const std::string& tok, std::string* out) {
    if (!unquoteToken(tok, out)) {
      fail(l, "invalid quoted string: " + tok);
      return false;
    }
    return true;
  }

  // Reads the version at l.Token[idx], runs it through the fixer if there is one, and requires a
  // canonical form. idx counts from the start of the line's tokens, so callers add base to an
  // argument's position. The canonical spelling is written back to the tree, which means that
  // parsing alone can change what is later printed.
  bool version(Line& l, const std::string& path, size_t idx, std::string* out) {
    std::string v;
    if (!str(l, l.Token[idx], &v))
      return false;
    // An empty fixer is allowed; the version is then only checked and made canonical.
    if (fix_) {
      auto [fixed, err] = fix_(path, v);
      if (err) {
        // An error about this very module version names it already.
        std::string text = err.Error(), where = path + "@" + v + ": ";
        auto* me = dynamic_cast<const module::ModuleError*>(err.get());
        fail(l, me && me->Path == path && golib::strings::HasPrefix(text, where) ? text
                                                                                 : where + text);
        return false;
      }
      v = fixed;
    }
    std::string cv = module::CanonicalVersion(v);
    if (cv.empty()) {
      fail(l, path + "@" + v + ": invalid version: version must be of the form v1.2.3");
      return false;
    }
    // After a fixer has run, v is already its answer, so comparing cv with v can't tell whether
    // the token is out of date. If the file says master and the fixer returns v1.2.3, cv equals v,
    // and only the comparison with the token causes the rewrite.
    if (cv != v || (fix_ && AutoQuote(cv) != l.Token[idx]))
      l.Token[idx] = AutoQuote(cv);
    *out = cv;
    return true;
  }

  // Unquotes and then checks the path, so out may hold a rejected path when this returns false;
  // use it only on success.
  bool modulePath(const Line& l, const std::string& tok, std::string* out) {
    if (!str(l, tok, out))
      return false;
    if (error err = module::CheckPath(*out)) {
      fail(l, err.Error());
      return false;
    }
    return true;
  }

  // Shared by go.mod and go.work. The caller's pointer is set only after the checks pass, so a bad
  // go line leaves it null and a later good one is still accepted.
  void goLine(std::shared_ptr<struct Go>& go, const std::shared_ptr<Line>& l,
              const std::vector<std::string>& args) {
    if (go) {
      fail(*l, "repeated go statement");
      return;
    }
    if (args.size() != 1) {
      fail(*l, "go directive expects exactly one argument");
      return;
    }
    const std::string& v = args[0];
    bool ok = IsGoVersion(v);
    if (!ok && mode_ == Mode::Lax) {
      // A dependency may name a newer release ("1.21.0", "1.22rc1"): major.minor first.
      size_t dot = v.find('.');
      size_t i = dot + 1;
      while (dot != std::string::npos && i < v.size() && v[i] >= '0' && v[i] <= '9')
        i++;
      ok = dot != std::string::npos && i > dot + 1 && IsGoVersion(v.substr(0, i));
    }
    if (!ok) {
      fail(*l, "invalid go version '" + v + "': must match format 1.23");
      return;
    }
    go = std::make_shared<struct Go>();
    // The version is stored as written, even when lax mode checked only its major.minor part.
    go->Version = v;
    go->Syntax = l;
  }

  // Handles both forms by first finding the arrow. base is 1 when the line carries its own verb
  // and 0 inside a block, and it turns argument positions into token positions for version().
  bool replaceLine(std::vector<struct Replace>& list, const std::shared_ptr<Line>& l,
                   const std::vector<std::string>& args, size_t base) {
    static const char* const usage = "usage: replace module/path [v1.2.3] => other/module v1.4\n"
                                     "\t or replace module/path [v1.2.3] => ../local/directory";
    // The arrow is argument 1 when the old side has no version and argument 2 when it has one. The
    // total must then be arrow + 2, or arrow + 3 with a new version: "a => ../b" has 3 arguments
    // with the arrow at 1, and "a v1.0.0 => c v1.4.0" has 5 with it at 2.
    size_t arrow = 2;
    if (args.size() >= 2 && args[1] == "=>")
      arrow = 1;
    // The lower bound is tested first, so args[arrow] is not read past the end on a short line.
    if (args.size() < arrow + 2 || args.size() > arrow + 3 || args[arrow] != "=>") {
      fail(*l, usage);
      return false;
    }
    struct Replace r;
    if (!modulePath(*l, args[0], &r.Old.Path))
      return false;
    if (arrow == 2 && !version(*l, r.Old.Path, base + 1, &r.Old.Version))
      return false;
    if (!str(*l, args[arrow + 1], &r.New.Path))
      return false;
    // No new version means the target must be a directory. In the other branch the target must be
    // a module path, since a directory has no version to select.
    if (args.size() == arrow + 2) {
      if (!IsDirectoryPath(r.New.Path)) {
        fail(*l, "replacement module without version must be directory path (rooted or "
                 "starting with ./ or ../)");
        return false;
      }
    } else {
      if (IsDirectoryPath(r.New.Path)) {
        fail(*l, "replacement module directory path \"" + r.New.Path + "\" cannot have version");
        return false;
      }
      if (error err = module::CheckPath(r.New.Path)) {
        fail(*l, err.Error());
        return false;
      }
      // The new version sits one past the new path, at argument arrow + 2.
      if (!version(*l, r.New.Path, base + arrow + 2, &r.New.Version))
        return false;
    }
    r.Syntax = l;
    list.push_back(std::move(r));
    return true;
  }

  // Validates one line and appends to the matching list only when the whole line is good. Lax mode
  // still reads module, go, require and retract, but skips exclude, replace and unknown verbs
  // without an error.
  void directive(File& f, const std::shared_ptr<Line>& l, const std::string& verb,
                 const LineBlock* block, const std::vector<std::string>& args) {
    size_t base = block ? 0 : 1; // index of args[0] in l->Token
    bool strict = mode_ == Mode::Strict;
    if (verb == "module") {
      if (f.Module) {
        fail(*l, "repeated module statement");
        return;
      }
      if (args.size() != 1) {
        fail(*l, "usage: module module/path");
        return;
      }
      auto m = std::make_shared<struct Module>();
      // The module path is unquoted but not put through CheckPath, unlike the paths of require and
      // replace.
      if (!str(*l, args[0], &m->Mod.Path))
        return;
      m->Deprecated = deprecation(*l);
      m->Syntax = l;
      f.Module = m;
    } else if (verb == "go") {
      goLine(f.Go, l, args);
    } else if (verb == "require" || (verb == "exclude" && strict)) {
      if (args.size() != 2) {
        fail(*l, "usage: " + verb + " module/path v1.2.3");
        return;
      }
      module::Version mod;
      if (!modulePath(*l, args[0], &mod.Path) || !version(*l, mod.Path, base + 1, &mod.Version))
        return;
      if (verb == "require")
        f.Require.push_back({mod, isIndirect(*l), l});
      else
        f.Exclude.push_back({mod, l});
    } else if (verb == "replace") {
      if (strict)
        replaceLine(f.Replace, l, args, base);
    } else if (verb == "retract") {
      struct Retract r;
      // A lone version is stored as an interval whose two ends are equal, which is also how
      // intervalArgs recognises it when writing.
      if (args.size() == 1 && args[0] != "[") {
        if (!version(*l, "", base, &r.Interval.Low))
          return;
        r.Interval.High = r.Interval.Low;
      } else if (!args.empty() && args[0] == "[") {
        // An interval is five tokens: "[", low, ",", high, "]". That puts the low end at argument
        // 1 and the high end at argument 3.
        if (args.size() != 5 || args[2] != "," || args[4] != "]") {
          fail(*l, "expected '[low, high]' version interval");
          return;
        }
        // The module's own path isn't stated on a retract line, so the fixer is given an empty
        // path.
        if (!version(*l, "", base + 1, &r.Interval.Low) ||
            !version(*l, "", base + 3, &r.Interval.High))
          return;
        // Both ends are canonical by now and are compared as versions: [v1.9.0, v1.10.0] is
        // accepted although it is out of order as text. Equal ends are allowed.
        if (semver::Compare(r.Interval.Low, r.Interval.High) > 0) {
          fail(*l, "version interval [" + r.Interval.Low + ", " + r.Interval.High +
                       "] has low above high");
          return;
        }
      } else {
        fail(*l, "usage: retract version or retract [low, high]");
        return;
      }
      r.Rationale = rationale(*l, block);
      r.Syntax = l;
      f.Retract.push_back(std::move(r));
    } else if (strict) {
      fail(*l, "unknown directive: " + verb);
    }
  }

  // The go.work counterpart knows go, use and replace; any other verb is an error, as this file
  // has no lax reading.
  void directive(WorkFile& f, const std::shared_ptr<Line>& l, const std::string& verb,
                 const LineBlock* block, const std::vector<std::string>& args) {
    size_t base = block ? 0 : 1;
    if (verb == "go") {
      goLine(f.Go, l, args);
    } else if (verb == "use") {
      if (args.size() != 1) {
        fail(*l, "usage: use local/dir");
        return;
      }
      struct Use u;
      if (!str(*l, args[0], &u.Path))
        return;
      // ModulePath is left as default here, because a use line holds just the directory; AddUse
      // can supply it.
      u.Syntax = l;
      f.Use.push_back(std::move(u));
    } else if (verb == "replace") {
      replaceLine(f.Replace, l, args, base);
    } else {
      fail(*l, "unknown directive: " + verb);
    }
  }
};

// Returns either a complete file or a null one with the full list of errors, never a partly read
// file.
template <typename Target>
Result<std::shared_ptr<Target>> parseAs(const std::string& file, std::string_view data,
                                        const VersionFixer& fix, Mode mode) {
  std::vector<Error> errs;
  auto f = std::make_shared<Target>();
  f->Syntax = parseSyntax(file, data, errs);
  // Directives are read only from a tree that parsed without errors; after a syntax error the
  // caller sees the syntax errors alone.
  if (errs.empty()) {
    Reader r(file, mode, fix);
    r.read(*f);
    errs = std::move(r.errs);
  }
  if (!errs.empty())
    return {nullptr, golib::MakeError<ErrorList>(std::move(errs))};
  return {f, error()};
}

// Editing of the tree.

std::shared_ptr<Line> newLine(std::vector<std::string> toks) {
  auto l = std::make_shared<Line>();
  l->Token = std::move(toks);
  return l;
}

// Gives an empty verb for a removed single line and for statements that are neither a line nor a
// block, so searches by verb pass over them. A block keeps its verb even when its lines are all
// marked. The result is a reference into the node and must not be kept across an edit of its
// tokens.
const std::string& verbOf(const Expr& e) {
  static const std::string none;
  if (auto* l = std::get_if<std::shared_ptr<Line>>(&e))
    return (*l)->Token.empty() ? none : (*l)->Token[0];
  if (auto* b = std::get_if<std::shared_ptr<LineBlock>>(&e))
    return (*b)->Token[0];
  return none;
}

// The blank line above a statement (above its comments when it has some).
bool blankAbove(const Expr& e) {
  return std::visit(
      [](const auto& p) {
        return p->Comments.Before.empty() ? p->BlankBefore : p->Comments.Before.front().BlankBefore;
      },
      e);
}

// Writes the flag where blankAbove reads it: on the first comment if there is one, otherwise on
// the node. Setting it on the node below its comments would split them from it.
template <typename Node> void setBlankAbove(Node& p, bool blank) {
  if (p.Comments.Before.empty())
    p.BlankBefore = blank;
  else
    p.Comments.Before.front().BlankBefore = blank;
}

void setBlankAbove(Expr& e, bool blank) {
  std::visit([&](auto& p) { setBlankAbove(*p, blank); }, e);
}

// Appends a line holding `rest` (the directive's tokens after its verb) to statement i, a
// block or a single line of that verb; a single line becomes a block of two, keeping the
// comments and blank line above it on the block.
std::shared_ptr<Line> appendToStatement(FileSyntax& f, size_t i, const std::string& verb,
                                        std::vector<std::string> rest) {
  auto l = newLine(std::move(rest));
  l->InBlock = true;
  if (auto* b = std::get_if<std::shared_ptr<LineBlock>>(&f.Stmt[i])) {
    (*b)->Line.push_back(l);
    return l;
  }
  // The existing Line object moves into the block rather than being copied, because a directive's
  // Syntax still points to it. Its suffix comment stays with it, so an indirect mark survives.
  auto old = *std::get_if<std::shared_ptr<Line>>(&f.Stmt[i]);
  auto b = std::make_shared<LineBlock>();
  b->Start = old->Start;
  b->BlankBefore = old->BlankBefore;
  b->Token = {verb};
  b->Comments.Before = std::move(old->Comments.Before);
  old->Comments.Before.clear();
  old->BlankBefore = false;
  // A block line carries no verb; the block's Token holds it from here on.
  old->Token.erase(old->Token.begin());
  old->InBlock = true;
  old->Start = {};
  b->Line.push_back(old);
  b->Line.push_back(l);
  // The statement is replaced in place, so the indexes a caller holds for other statements stay
  // valid.
  f.Stmt[i] = b;
  return l;
}

// A new block of the verb holding one line of `rest`, with a blank line above it.
std::shared_ptr<LineBlock> newBlockOf(const std::string& verb, std::vector<std::string> rest,
                                      std::shared_ptr<Line>& line) {
  // The line is also handed back through the reference, as callers need it to mark it and to link
  // the new directive to it.
  line = newLine(std::move(rest));
  line->InBlock = true;
  auto b = std::make_shared<LineBlock>();
  b->Token = {verb};
  b->BlankBefore = true;
  b->Line.push_back(line);
  return b;
}

// Adds a directive (toks begins with the verb) after the last one of the same verb: into
// its block, or turning a single line into a block of two; else at the end of the file,
// or, for module and go, at the top.
std::shared_ptr<Line> addLine(FileSyntax& f, std::vector<std::string> toks) {
  const std::string verb = toks[0];
  // Searching backwards finds the last statement of the verb, so additions follow existing
  // entries.
  for (size_t i = f.Stmt.size(); i-- > 0;)
    if (verbOf(f.Stmt[i]) == verb)
      return appendToStatement(f, i, verb, std::vector<std::string>(toks.begin() + 1, toks.end()));
  auto l = newLine(std::move(toks));
  if (verb == "go" || verb == "module") {
    // With no module statement, go lands at index 0; otherwise it goes right after the module
    // statement and gets a blank line above.
    size_t at = 0;
    if (verb == "go")
      for (size_t i = 0; i < f.Stmt.size(); i++)
        if (verbOf(f.Stmt[i]) == "module")
          at = i + 1;
    l->BlankBefore = at > 0;
    if (at < f.Stmt.size())
      setBlankAbove(f.Stmt[at], true); // a blank line between it and what follows
    f.Stmt.insert(f.Stmt.begin() + static_cast<long>(at), l);
    return l;
  }
  l->BlankBefore = !f.Stmt.empty();
  f.Stmt.push_back(l);
  return l;
}

// The tokens after the verb (a block line has no verb).
size_t argBase(const Line& l) {
  return l.InBlock ? 0 : 1;
}

// args excludes the verb in both cases. Given {"1.21"}, a single line "go 1.20" becomes "go 1.21",
// while a block line is replaced by args as they are. Comments are not touched.
void setArgs(Line& l, std::vector<std::string> args) {
  if (!l.InBlock)
    args.insert(args.begin(), l.Token.empty() ? std::string() : l.Token[0]);
  l.Token = std::move(args);
}

// The Line stays in the tree, so statement indexes and other pointers remain valid until Cleanup.
// A single line loses its verb as well, which hides it from addLine.
void markRemoved(Line& l) {
  l.Token.clear();
}

// Removes the directives of list that match, marking their lines for Cleanup.
template <typename T, typename Pred> void dropWhere(std::vector<T>& list, Pred match) {
  std::erase_if(list, [&](T& x) {
    if (!match(x))
      return false;
    markRemoved(*x.Syntax);
    return true;
  });
}

std::vector<std::string> replaceArgs(const std::string& oldPath, const std::string& oldVers,
                                     const std::string& newPath, const std::string& newVers) {
  std::vector<std::string> a{AutoQuote(oldPath)};
  if (!oldVers.empty())
    a.push_back(AutoQuote(oldVers));
  a.push_back("=>");
  a.push_back(AutoQuote(newPath));
  if (!newVers.empty())
    a.push_back(AutoQuote(newVers));
  return a;
}

// An empty oldVers matches every version of oldPath. The first match is rewritten in place and
// later ones are removed: with "a v1.0.0 => x" and "a v1.1.0 => y", adding a with no version
// leaves one line, "a => new". With a version given, just the entries for that version are
// affected.
error addReplace(FileSyntax& syntax, std::vector<struct Replace>& list, const std::string& oldPath,
                 const std::string& oldVers, const std::string& newPath,
                 const std::string& newVers) {
  if (!newVers.empty() && IsDirectoryPath(newPath))
    return newError("replacement module directory path \"" + newPath + "\" cannot have version");
  bool need = true;
  struct Replace want {
    {oldPath, oldVers}, {newPath, newVers}, nullptr
  };
  for (auto it = list.begin(); it != list.end();) {
    if (it->Old.Path == oldPath && (oldVers.empty() || it->Old.Version == oldVers)) {
      if (need) {
        setArgs(*it->Syntax, replaceArgs(oldPath, oldVers, newPath, newVers));
        // Old and New are assigned separately because want.Syntax is null at this point and the
        // entry must keep its line.
        it->Old = want.Old;
        it->New = want.New;
        need = false;
        ++it;
        continue;
      }
      markRemoved(*it->Syntax);
      it = list.erase(it);
      continue;
    }
    ++it;
  }
  if (need) {
    std::vector<std::string> toks{"replace"};
    for (auto& a : replaceArgs(oldPath, oldVers, newPath, newVers))
      toks.push_back(std::move(a));
    want.Syntax = addLine(syntax, std::move(toks));
    list.push_back(std::move(want));
  }
  return error();
}

// The version must match exactly, so an empty oldVers drops only the replacement without a
// version, unlike in addReplace.
error dropReplace(std::vector<struct Replace>& list, const std::string& oldPath,
                  const std::string& oldVers) {
  dropWhere(list, [&](const auto& r) { return r.Old.Path == oldPath && r.Old.Version == oldVers; });
  return error();
}

// The version is checked before anything changes, so a failed call leaves both the tree and the
// directive as they were.
error addGo(FileSyntax& syntax, std::shared_ptr<struct Go>& go, const std::string& version) {
  if (!IsGoVersion(version))
    return newError("invalid language version string \"" + version + "\"");
  if (!go) {
    go = std::make_shared<struct Go>();
    go->Syntax = addLine(syntax, {"go", version});
  } else {
    setArgs(*go->Syntax, {version});
  }
  go->Version = version;
  return error();
}

// A null line counts as removed too, so directives without a line are dropped by Cleanup.
bool removed(const std::shared_ptr<Line>& l) {
  return !l || l->Token.empty();
}

// Removes marked lines; a block left with one line (after losing some) becomes that line.
void cleanupSyntax(FileSyntax& f) {
  std::vector<Expr> kept;
  // Stays set across a run of removed statements and passes to the next one kept, so groups that
  // were apart remain apart. If nothing follows, it is dropped.
  bool carry = false; // the blank line above a removed statement
  auto keep = [&](Expr e) {
    if (carry && !blankAbove(e))
      setBlankAbove(e, true);
    carry = false;
    kept.push_back(std::move(e));
  };
  for (Expr& e : f.Stmt) {
    if (auto* l = std::get_if<std::shared_ptr<Line>>(&e)) {
      if (!removed(*l))
        keep(e);
      else
        carry = carry || blankAbove(e);
      continue;
    }
    if (auto* b = std::get_if<std::shared_ptr<LineBlock>>(&e)) {
      auto& lines = (*b)->Line;
      size_t before = lines.size();
      std::erase_if(lines, removed);
      if (lines.empty()) {
        carry = carry || blankAbove(e);
        continue;
      }
      if (lines.size() < before)
        setBlankAbove(*lines.front(), false);
      // A block of one line left by removals, or made by an edit (it has no place in the
      // file yet), becomes a single line; one the file itself wrote that way stays.
      bool made = (*b)->Start.Line == 0;
      // Comments attached to the parentheses have no place on a single line, so a block that has
      // them stays a block.
      if (lines.size() == 1 && (lines.size() < before || made) &&
          (*b)->RParen.Comments.Before.empty() && (*b)->LParen.Comments.Suffix.empty() &&
          (*b)->RParen.Comments.Suffix.empty()) {
        auto l = lines[0];
        // Read this before the block's comments are moved out below, since blankAbove looks at the
        // first of them.
        bool blank = blankAbove(e);
        l->Token.insert(l->Token.begin(), (*b)->Token[0]);
        l->InBlock = false;
        // The block's comments go above the line's own, keeping their order on the page.
        auto before = std::move((*b)->Comments.Before);
        before.insert(before.end(), l->Comments.Before.begin(), l->Comments.Before.end());
        l->Comments.Before = std::move(before);
        l->Start = (*b)->Start;
        // Clear the inner blank lines first, then set the saved one at the top, so the joined
        // comments stay in one piece with the line.
        l->BlankBefore = false;
        for (auto& c : l->Comments.Before) {
          c.Start = {};
          c.BlankBefore = false;
        }
        setBlankAbove(*l, blank);
        keep(l);
        continue;
      }
    }
    keep(e);
  }
  f.Stmt = std::move(kept);
}

// Sort key of a block line: its unquoted tokens, versions compared semantically.
bool lineLess(const std::shared_ptr<Line>& a, const std::shared_ptr<Line>& b, bool retract) {
  auto text = [](const std::shared_ptr<Line>& l, size_t i) {
    std::string s;
    if (i < l->Token.size())
      unquoteToken(l->Token[i], &s);
    return s;
  };
  if (retract) {
    // Newest first: by the high end of the interval.
    auto high = [&](const std::shared_ptr<Line>& l) {
      return l->Token.size() == 5 ? text(l, 3) : text(l, 0);
    };
    auto low = [&](const std::shared_ptr<Line>& l) {
      return l->Token.size() == 5 ? text(l, 1) : text(l, 0);
    };
    int c = semver::Compare(high(a), high(b));
    if (c != 0)
      return c > 0;
    return semver::Compare(low(a), low(b)) > 0;
  }
  size_t n = std::min(a->Token.size(), b->Token.size());
  for (size_t i = 0; i < n; i++) {
    std::string x = text(a, i), y = text(b, i);
    if (x == y)
      continue;
    // Token 0 is a path or directory and is compared as text. Later tokens that are both versions
    // compare by value, so v1.9.0 precedes v1.10.0. Versions that differ as text but rank equal
    // fall through to the text comparison, which keeps the order definite.
    if (i > 0 && semver::IsValid(x) && semver::IsValid(y) && semver::Compare(x, y) != 0)
      return semver::Compare(x, y) < 0;
    return x < y;
  }
  return a->Token.size() < b->Token.size();
}

// Sorts within blocks; statements themselves don't move.
void sortSyntax(FileSyntax& f) {
  for (Expr& e : f.Stmt) {
    auto* b = std::get_if<std::shared_ptr<LineBlock>>(&e);
    if (!b)
      continue;
    bool retract = (*b)->Token[0] == "retract";
    auto& lines = (*b)->Line;
    // A block already in order is left alone so that its blank lines and positions survive;
    // sorting clears both.
    if (std::is_sorted(lines.begin(), lines.end(),
                       [&](const auto& x, const auto& y) { return lineLess(x, y, retract); }))
      continue;
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const auto& x, const auto& y) { return lineLess(x, y, retract); });
    // Lines moved: their places no longer order them.
    for (auto& l : lines) {
      l->Start = {};
      l->BlankBefore = false;
      for (auto& c : l->Comments.Before) {
        c.Start = {};
        c.BlankBefore = false;
      }
    }
  }
}

// Produces the token forms that the retract branch of directive reads back: one version, or the
// five tokens of an interval.
std::vector<std::string> intervalArgs(const VersionInterval& vi) {
  if (vi.Low == vi.High)
    return {AutoQuote(vi.Low)};
  return {"[", AutoQuote(vi.Low), ",", AutoQuote(vi.High), "]"};
}

// Prints the tree alone; directive fields changed without changing their line's tokens don't
// appear in the output.
Result<std::vector<uint8_t>> bytesOf(const FileSyntax& s) {
  std::string text = Format(s);
  return {std::vector<uint8_t>(text.begin(), text.end()), error()};
}

} // namespace

// For the file being worked on: unknown directives are errors, and exclude and replace are read.
Result<std::shared_ptr<File>> Parse(const std::string& file, std::string_view data,
                                    const VersionFixer& fix) {
  return parseAs<File>(file, data, fix, Mode::Strict);
}

// For files of dependencies, whose exclude and replace lines are skipped and whose unknown
// directives are tolerated. The resulting File has empty Exclude and Replace lists even when the
// text has such lines.
Result<std::shared_ptr<File>> ParseLax(const std::string& file, std::string_view data,
                                       const VersionFixer& fix) {
  return parseAs<File>(file, data, fix, Mode::Lax);
}

Result<std::shared_ptr<WorkFile>> ParseWork(const std::string& file, std::string_view data,
                                            const VersionFixer& fix) {
  return parseAs<WorkFile>(file, data, fix, Mode::Work);
}

// The path is taken as given, without a check. An existing statement keeps its comments and its
// Deprecated text.
error File::AddModuleStmt(const std::string& path) {
  if (!Module) {
    Module = std::make_shared<struct Module>();
    Module->Syntax = addLine(*Syntax, {"module", AutoQuote(path)});
  } else {
    setArgs(*Module->Syntax, {AutoQuote(path)});
  }
  Module->Mod.Path = path;
  return error();
}

error File::AddGoStmt(const std::string& version) {
  return addGo(*Syntax, Go, version);
}

// Leaves exactly one requirement for the path: the first is updated in place and any repeats are
// removed. The updated line keeps its indirect mark, while a newly added one is direct.
error File::AddRequire(const std::string& path, const std::string& vers) {
  bool need = true;
  for (auto it = Require.begin(); it != Require.end();) {
    if (it->Mod.Path != path) {
      ++it;
      continue;
    }
    if (need) {
      it->Mod.Version = vers;
      setArgs(*it->Syntax, {AutoQuote(path), AutoQuote(vers)});
      need = false;
      ++it;
    } else {
      markRemoved(*it->Syntax);
      it = Require.erase(it);
    }
  }
  if (need)
    AddNewRequire(path, vers, false);
  return error();
}

// Adds without looking for an existing requirement, so a caller that wants one entry per path must
// check first, or use AddRequire.
void File::AddNewRequire(const std::string& path, const std::string& vers, bool indirect) {
  auto l = addLine(*Syntax, {"require", AutoQuote(path), AutoQuote(vers)});
  setIndirect(*l, indirect);
  Require.push_back({{path, vers}, indirect, l});
}

namespace {

// Brings the require lines of f to req: surviving lines (first of each path) take the new
// version and mark; other lines are marked removed. Returns the requirements that have no
// line yet.
std::vector<struct Require> updateRequires(File& f, const std::vector<struct Require>& req) {
  // emplace keeps the first entry for a path, so a repeated path in req takes the version and mark
  // of its first appearance. The map points into req, which must stay unchanged while it is in
  // use.
  std::map<std::string, const struct Require*> want;
  for (const auto& r : req)
    want.emplace(r.Mod.Path, &r);
  std::set<std::string> seen;
  std::vector<struct Require> kept;
  for (auto& r : f.Require) {
    auto it = want.find(r.Mod.Path);
    // The first test drops paths that are no longer wanted, the second drops repeats of a path
    // already kept.
    if (it == want.end() || !seen.insert(r.Mod.Path).second) {
      markRemoved(*r.Syntax);
      continue;
    }
    const struct Require& w = *it->second;
    if (r.Mod.Version != w.Mod.Version) {
      // The path token is reused as written, so its quoting stays; a line whose version hasn't
      // changed isn't rewritten at all.
      std::vector<std::string> args{r.Syntax->Token[argBase(*r.Syntax)], AutoQuote(w.Mod.Version)};
      setArgs(*r.Syntax, std::move(args));
    }
    r.Mod = w.Mod;
    r.Indirect = w.Indirect;
    setIndirect(*r.Syntax, w.Indirect);
    kept.push_back(r);
  }
  f.Require = std::move(kept);
  std::vector<struct Require> added;
  // seen already holds the paths that kept a line, and inserting here also filters out repeats
  // within req.
  for (const auto& r : req)
    if (seen.insert(r.Mod.Path).second)
      added.push_back(r);
  return added;
}

// Makes a moved line a block line without a place.
void asBlockLine(Line& l) {
  if (!l.InBlock && !l.Token.empty())
    l.Token.erase(l.Token.begin());
  l.InBlock = true;
  l.Start = {};
  l.BlankBefore = false;
  for (auto& c : l.Comments.Before) {
    c.Start = {};
    c.BlankBefore = false;
  }
}

// Replaces every require statement by the given blocks, placed where the first one was.
void rebuildRequires(File& f, std::vector<std::vector<std::shared_ptr<Line>>> groups) {
  // The initial value means that no require statement has been met. Once one is, at becomes an
  // index into kept: for module, go, require, replace, require it is 2, and the new blocks go
  // between go and replace.
  size_t at = f.Syntax->Stmt.size();
  std::vector<Expr> kept;
  bool blank = false;
  std::vector<Comment> firstBefore; // the comments above the require statements
  for (Expr& e : f.Syntax->Stmt) {
    if (verbOf(e) == "require") {
      if (at == f.Syntax->Stmt.size()) {
        at = kept.size();
        blank = blankAbove(e);
      }
      std::visit(
          [&](auto& p) {
            for (auto& c : p->Comments.Before) {
              c.Start = {};
              firstBefore.push_back(c);
            }
          },
          e);
      continue;
    }
    kept.push_back(e);
  }
  if (at > kept.size())
    at = kept.size();
  std::vector<Expr> blocks;
  for (auto& g : groups) {
    if (g.empty())
      continue;
    auto b = std::make_shared<LineBlock>();
    b->Token = {"require"};
    // Blocks after the first always get a blank line above; the first gets one if the old
    // statement had it or if anything precedes it.
    b->BlankBefore = blank || !blocks.empty() || at > 0;
    if (blocks.empty()) {
      b->Comments.Before = std::move(firstBefore);
      // The blank line belongs above the first comment, so it moves from the block to there, and
      // blank lines between the gathered comments are dropped.
      if (!b->Comments.Before.empty()) {
        for (auto& c : b->Comments.Before)
          c.BlankBefore = false;
        setBlankAbove(*b, b->BlankBefore);
        b->BlankBefore = false;
      }
    }
    for (auto& l : g) {
      asBlockLine(*l);
      b->Line.push_back(l);
    }
    blocks.push_back(b);
  }
  kept.insert(kept.begin() + static_cast<long>(at), blocks.begin(), blocks.end());
  // The statement that now follows the blocks gets a blank line so that it doesn't run into them.
  if (at + blocks.size() < kept.size())
    setBlankAbove(kept[at + blocks.size()], true);
  f.Syntax->Stmt = std::move(kept);
}

// The surviving lines of the require statements in file order; *stmts counts the statements.
std::vector<std::shared_ptr<Line>> requireStmtsLines(const File& f, size_t* stmts) {
  std::vector<std::shared_ptr<Line>> out;
  *stmts = 0;
  for (const Expr& e : f.Syntax->Stmt) {
    if (verbOf(e) != "require")
      continue;
    (*stmts)++;
    if (auto* b = std::get_if<std::shared_ptr<LineBlock>>(&e)) {
      for (auto& l : (*b)->Line)
        if (!removed(l))
          out.push_back(l);
    } else {
      auto l = *std::get_if<std::shared_ptr<Line>>(&e);
      if (!removed(l))
        out.push_back(l);
    }
  }
  return out;
}

} // namespace

// Makes the requirements equal req. With two or more require statements they are merged into one
// block, even when nothing was added; with one or none the layout stays and new lines go through
// AddNewRequire.
void File::SetRequire(const std::vector<struct Require>& req) {
  std::vector<struct Require> added = updateRequires(*this, req);
  size_t stmts = 0;
  std::vector<std::shared_ptr<Line>> lines = requireStmtsLines(*this, &stmts);
  if (stmts <= 1) {
    // Already one statement: lines are added to it.
    for (const auto& r : added)
      AddNewRequire(r.Mod.Path, r.Mod.Version, r.Indirect);
    return;
  }
  for (const auto& r : added) {
    auto l = newLine({AutoQuote(r.Mod.Path), AutoQuote(r.Mod.Version)});
    // Tells asBlockLine that this line has no verb to strip.
    l->InBlock = true;
    setIndirect(*l, r.Indirect);
    Require.push_back({r.Mod, r.Indirect, l});
    lines.push_back(l);
  }
  rebuildRequires(*this, {lines});
}

// Like SetRequire, but keeps direct and indirect requirements in separate statements.
// updateRequires has to run first, since the layout is judged by the new marks: a requirement that
// turned indirect inside a direct block makes that block mixed and forces a rebuild.
void File::SetRequireSeparateIndirect(const std::vector<struct Require>& req) {
  std::vector<struct Require> added = updateRequires(*this, req);
  // The layout is kept when every require statement holds lines of one kind, direct
  // statements coming before indirect ones; new lines go to the last statement of their
  // kind.
  struct Stmt {
    // Position in Syntax->Stmt, which must be adjusted whenever a statement is inserted before it.
    size_t index;
    bool indirect;
  };
  std::vector<Stmt> stmts;
  bool clean = true;
  for (size_t i = 0; i < Syntax->Stmt.size(); i++) {
    const Expr& e = Syntax->Stmt[i];
    if (verbOf(e) != "require")
      continue;
    std::vector<std::shared_ptr<Line>> lines;
    if (auto* b = std::get_if<std::shared_ptr<LineBlock>>(&e)) {
      for (auto& l : (*b)->Line)
        if (!removed(l))
          lines.push_back(l);
    } else if (auto l = *std::get_if<std::shared_ptr<Line>>(&e); !removed(l)) {
      lines.push_back(l);
    }
    // A statement whose lines are all marked goes away at Cleanup, so it doesn't take part in the
    // layout.
    if (lines.empty())
      continue;
    bool ind = isIndirect(*lines[0]);
    for (auto& l : lines)
      if (isIndirect(*l) != ind)
        clean = false;
    // A direct statement after an indirect one breaks the order and forces a rebuild.
    if (!stmts.empty() && stmts.back().indirect && !ind)
      clean = false;
    stmts.push_back({i, ind});
  }
  // The pointer leads into stmts and is invalid once stmts grows, so it is looked up afresh for
  // each added requirement.
  auto lastOf = [&](bool ind) -> const Stmt* {
    const Stmt* found = nullptr;
    for (const auto& s : stmts)
      if (s.indirect == ind)
        found = &s;
    return found;
  };
  if (clean) {
    for (const auto& r : added) {
      const Stmt* s = lastOf(r.Indirect);
      std::shared_ptr<Line> l;
      std::vector<std::string> rest = {AutoQuote(r.Mod.Path), AutoQuote(r.Mod.Version)};
      if (s) {
        // A single line may turn into a block here, but at the same index, so stmts needs no
        // update.
        l = appendToStatement(*Syntax, s->index, "require", std::move(rest));
      } else if (!r.Indirect && lastOf(true)) {
        // A direct block before the indirect ones.
        size_t at = lastOf(true)->index;
        // Finds the first indirect statement; the new direct block takes its index and pushes it
        // down by one.
        for (const auto& st : stmts)
          if (st.indirect) {
            at = st.index;
            break;
          }
        Syntax->Stmt.insert(Syntax->Stmt.begin() + static_cast<long>(at),
                            newBlockOf("require", std::move(rest), l));
        setBlankAbove(Syntax->Stmt[at + 1], true);
        // The insertion moved these statements down by one. Without the shift, the next
        // requirement would be appended to the wrong statement.
        for (auto& st : stmts)
          if (st.index >= at)
            st.index++;
        // There was no direct statement before, so putting the new one in front keeps stmts in
        // file order.
        stmts.insert(stmts.begin(), {at, false});
      } else {
        // An indirect block after the direct ones (or a direct one at the end).
        size_t at = stmts.empty() ? Syntax->Stmt.size() : stmts.back().index + 1;
        Syntax->Stmt.insert(Syntax->Stmt.begin() + static_cast<long>(at),
                            newBlockOf("require", std::move(rest), l));
        if (at + 1 < Syntax->Stmt.size())
          setBlankAbove(Syntax->Stmt[at + 1], true);
        stmts.push_back({at, r.Indirect});
      }
      setIndirect(*l, r.Indirect);
      Require.push_back({r.Mod, r.Indirect, l});
    }
    return;
  }
  // Grouping goes by the directives, which updateRequires has already cut down to the survivors.
  // rebuildRequires skips a group that is empty, so a file without indirect requirements gets one
  // block.
  std::vector<std::shared_ptr<Line>> direct, indirect;
  for (auto& r : Require)
    (r.Indirect ? indirect : direct).push_back(r.Syntax);
  for (const auto& r : added) {
    auto l = newLine({AutoQuote(r.Mod.Path), AutoQuote(r.Mod.Version)});
    l->InBlock = true;
    setIndirect(*l, r.Indirect);
    Require.push_back({r.Mod, r.Indirect, l});
    (r.Indirect ? indirect : direct).push_back(l);
  }
  rebuildRequires(*this, {direct, indirect});
}

error File::DropRequire(const std::string& path) {
  dropWhere(Require, [&](const auto& r) { return r.Mod.Path == path; });
  return error();
}

// Adding a pair that is already present does nothing. Versions are compared as text, so pass the
// canonical form that parsing stores.
error File::AddExclude(const std::string& path, const std::string& vers) {
  for (const auto& x : Exclude)
    if (x.Mod.Path == path && x.Mod.Version == vers)
      return error();
  auto l = addLine(*Syntax, {"exclude", AutoQuote(path), AutoQuote(vers)});
  Exclude.push_back({{path, vers}, l});
  return error();
}

error File::DropExclude(const std::string& path, const std::string& vers) {
  dropWhere(Exclude, [&](const auto& x) { return x.Mod.Path == path && x.Mod.Version == vers; });
  return error();
}

error File::AddReplace(const std::string& oldPath, const std::string& oldVers,
                       const std::string& newPath, const std::string& newVers) {
  return addReplace(*Syntax, Replace, oldPath, oldVers, newPath, newVers);
}

error File::DropReplace(const std::string& oldPath, const std::string& oldVers) {
  return dropReplace(Replace, oldPath, oldVers);
}

// Appends without looking for an equal interval. Each line of the rationale becomes its own
// comment above the retract line, so "a\nb" gives "// a" and "// b".
error File::AddRetract(const VersionInterval& vi, const std::string& rationale) {
  std::vector<std::string> toks{"retract"};
  for (auto& a : intervalArgs(vi))
    toks.push_back(std::move(a));
  auto l = addLine(*Syntax, std::move(toks));
  if (!rationale.empty()) {
    for (const auto& part : golib::strings::Split(rationale, "\n"))
      l->Comments.Before.push_back({{}, "// " + part, false, false});
    // addLine put the blank line on the statement itself; with comments above, it has to move to
    // the first of them or it would part them from the line. A line inside a block has no such
    // blank line.
    if (!l->InBlock) {
      l->Comments.Before.front().BlankBefore = l->BlankBefore;
      l->BlankBefore = false;
    }
  }
  Retract.push_back({vi, rationale, l});
  return error();
}

// Both ends must match; a single version is given as an interval with equal ends.
error File::DropRetract(const VersionInterval& vi) {
  dropWhere(Retract, [&](const auto& r) { return r.Interval == vi; });
  return error();
}

void File::SortBlocks() {
  sortSyntax(*Syntax);
}

// Drops directives whose line is marked, including lines marked by other means than the Drop
// methods, then tidies the tree. Afterwards the lists and the tree agree again, and Module or Go
// may be null.
void File::Cleanup() {
  std::erase_if(Require, [](const auto& r) { return removed(r.Syntax); });
  std::erase_if(Exclude, [](const auto& r) { return removed(r.Syntax); });
  std::erase_if(Replace, [](const auto& r) { return removed(r.Syntax); });
  std::erase_if(Retract, [](const auto& r) { return removed(r.Syntax); });
  if (Module && removed(Module->Syntax))
    Module.reset();
  if (Go && removed(Go->Syntax))
    Go.reset();
  cleanupSyntax(*Syntax);
}

// Doesn't run Cleanup; call that first after removals.
Result<std::vector<uint8_t>> File::Format() const {
  return bytesOf(*Syntax);
}

error WorkFile::AddGoStmt(const std::string& version) {
  return addGo(*Syntax, Go, version);
}

// Directories are matched by their exact text. For a known one just ModulePath is updated, and the
// tree needs no edit because the use line doesn't show it.
error WorkFile::AddUse(const std::string& diskPath, const std::string& modulePath) {
  for (auto& u : Use)
    if (u.Path == diskPath) {
      u.ModulePath = modulePath;
      return error();
    }
  auto l = addLine(*Syntax, {"use", AutoQuote(diskPath)});
  Use.push_back({diskPath, modulePath, l});
  return error();
}

error WorkFile::DropUse(const std::string& path) {
  dropWhere(Use, [&](const auto& u) { return u.Path == path; });
  return error();
}

error WorkFile::AddReplace(const std::string& oldPath, const std::string& oldVers,
                           const std::string& newPath, const std::string& newVers) {
  return addReplace(*Syntax, Replace, oldPath, oldVers, newPath, newVers);
}

error WorkFile::DropReplace(const std::string& oldPath, const std::string& oldVers) {
  return dropReplace(Replace, oldPath, oldVers);
}

void WorkFile::SortBlocks() {
  sortSyntax(*Syntax);
}

// The same two steps as for go.mod, over the directives that go.work has.
void WorkFile::Cleanup() {
  std::erase_if(Use, [](const auto& r) { return removed(r.Syntax); });
  std::erase_if(Replace, [](const auto& r) { return removed(r.Syntax); });
  if (Go && removed(Go->Syntax))
    Go.reset();
  cleanupSyntax(*Syntax);
}

Result<std::vector<uint8_t>> WorkFile::Format() const {
  return bytesOf(*Syntax);
}

} // namespace modfile
