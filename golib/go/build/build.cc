// The package scanner: locating a package's directory, then reading each file's head
// (constraints, package clause, imports, cgo comments, embed directives) and sorting the
// files into the package record's lists.
#include "golib/go/build/build.h"

#include "golib/fmt/fmt.h"
#include "golib/go/ast/ast.h"
#include "golib/go/build/constraint/constraint.h"
#include "golib/go/doc/doc.h"
#include "golib/go/parser/parser.h"
#include "golib/go/scanner/scanner.h"
#include "golib/internal/buildcfg/buildcfg.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <unordered_map>

namespace golib::build {

namespace {

constexpr std::string_view kKnownOS[] = {
    "aix",   "android", "darwin", "dragonfly", "freebsd", "hurd",    "illumos", "ios", "js",
    "linux", "nacl",    "netbsd", "openbsd",   "plan9",   "solaris", "windows", "zos",
};
constexpr std::string_view kKnownArch[] = {
    "386",     "amd64",   "amd64p32", "arm",    "armbe",    "arm64",     "arm64be",     "ppc64",
    "ppc64le", "mips",    "mipsle",   "mips64", "mips64le", "mips64p32", "mips64p32le", "ppc",
    "riscv",   "riscv64", "s390",     "s390x",  "sparc",    "sparc64",   "wasm",
};

using strings::HasPrefix;
using strings::HasSuffix;
using strings::TrimSpace;

// Which list a file of this extension belongs to; null for files the scanner ignores.
std::vector<std::string>* ListForExt(Package& p, std::string_view ext) {
  if (ext == ".c")
    return &p.CFiles;
  if (ext == ".cc" || ext == ".cpp" || ext == ".cxx")
    return &p.CXXFiles;
  if (ext == ".m")
    return &p.MFiles;
  if (ext == ".h" || ext == ".hh" || ext == ".hpp" || ext == ".hxx")
    return &p.HFiles;
  if (ext == ".f" || ext == ".F" || ext == ".for" || ext == ".f90")
    return &p.FFiles;
  if (ext == ".s" || ext == ".S" || ext == ".sx")
    return &p.SFiles;
  if (ext == ".swig")
    return &p.SwigFiles;
  if (ext == ".swigcxx")
    return &p.SwigCXXFiles;
  if (ext == ".syso")
    return &p.SysoFiles;
  if (ext == ".go")
    return &p.GoFiles;
  return nullptr;
}

// What the head of a file says about constraints: the //go:build line, the text in which
// // +build lines count (up to the last blank line before the first non-comment text), and
// the binary-only marker.
struct Header {
  std::string_view go_build;
  std::string_view zone;
  bool binary_only = false;
  bool multiple_go_build = false;
};

Header ScanHeader(std::string_view content) {
  Header h;
  size_t end = 0;
  bool in_block = false;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    size_t next = nl == std::string_view::npos ? content.size() : nl + 1;
    std::string_view line = TrimSpace(content.substr(pos, next - pos));
    size_t line_start = pos;
    pos = next;
    if (in_block) {
      size_t close = line.find("*/");
      if (close == std::string_view::npos)
        continue;
      in_block = false;
      line = TrimSpace(line.substr(close + 2));
      if (line.empty())
        continue;
    } else if (line.empty()) {
      end = line_start;
      continue;
    }
    if (HasPrefix(line, "//")) {
      if (constraint::IsGoBuild(line)) {
        if (!h.go_build.empty())
          h.multiple_go_build = true;
        h.go_build = line;
      }
      if (line == "//go:binary-only-package")
        h.binary_only = true;
      continue;
    }
    // Block comments, possibly several on the line; any other text ends the head.
    bool text = false;
    while (!line.empty()) {
      if (!HasPrefix(line, "/*")) {
        if (!HasPrefix(line, "//"))
          text = true;
        break;
      }
      size_t close = line.find("*/", 2);
      if (close == std::string_view::npos) {
        in_block = true;
        break;
      }
      line = TrimSpace(line.substr(close + 2));
    }
    if (text)
      break;
  }
  h.zone = content.substr(0, end);
  return h;
}

// Splits a #cgo argument text at blanks; single and double quotes group, a backslash
// takes the next byte as it is.
Result<std::vector<std::string>> SplitQuoted(std::string_view s) {
  std::vector<std::string> args;
  std::string arg;
  bool have = false, escaped = false;
  char quote = 0;
  for (char c : s) {
    if (escaped) {
      arg += c;
      escaped = false;
      continue;
    }
    if (c == '\\') {
      escaped = true;
      have = true;
      continue;
    }
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        arg += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      have = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (have)
        args.push_back(std::move(arg));
      arg.clear();
      have = false;
      continue;
    }
    arg += c;
    have = true;
  }
  if (quote)
    return {{}, errors::New("unclosed quote")};
  if (escaped)
    return {{}, errors::New("unfinished escaping")};
  if (have)
    args.push_back(std::move(arg));
  return {args, nullptr};
}

// Bytes a #cgo argument may hold, so that it cannot smuggle an option or shell syntax into
// a command line: letters, digits, "+-.,/=@_:$%! ~^" and anything beyond ASCII.
bool SafeCgoText(std::string_view s) {
  constexpr std::string_view extra = "+-.,/=@_:$%! ~^";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || std::isalnum(c) || extra.find(ch) != std::string_view::npos)
      continue;
    return false;
  }
  return true;
}

// Replaces ${SRCDIR} by the directory; false when the result is empty or not safe.
bool ExpandSrcDir(std::string& arg, std::string_view dir) {
  constexpr std::string_view var = "${SRCDIR}";
  if (arg.find(var) == std::string::npos)
    return !arg.empty() && SafeCgoText(arg);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t k = arg.find(var, pos);
    std::string_view chunk =
        std::string_view(arg).substr(pos, k == std::string::npos ? std::string::npos : k - pos);
    if (!SafeCgoText(chunk))
      return false;
    out += chunk;
    if (k == std::string::npos)
      break;
    out += dir;
    pos = k + var.size();
  }
  if (!SafeCgoText(dir) || out.empty())
    return false;
  arg = std::move(out);
  return true;
}

void AddUnique(std::vector<std::string>& list, const std::string& s) {
  if (std::find(list.begin(), list.end(), s) == list.end())
    list.push_back(s);
}

std::vector<std::string> Keys(const Positions& m) {
  std::vector<std::string> out;
  out.reserve(m.size());
  for (const auto& [k, v] : m)
    out.push_back(k);
  return out;
}

// The patterns of a //go:embed comment (the text after the marker), with their columns.
error ParseEmbed(std::string_view args, token::Position pos, Positions& out) {
  size_t i = 0;
  while (true) {
    while (i < args.size() && (args[i] == ' ' || args[i] == '\t'))
      ++i;
    if (i >= args.size())
      return nullptr;
    size_t start = i;
    std::string pattern;
    if (args[i] == '"' || args[i] == '`') {
      char q = args[i];
      size_t j = i + 1;
      while (j < args.size() && args[j] != q)
        j += (q == '"' && args[j] == '\\') ? 2 : 1;
      if (j >= args.size())
        return errors::New("invalid quoted string in //go:embed: " + std::string(args.substr(i)));
      auto [s, err] = strconv::Unquote(args.substr(i, j + 1 - i));
      if (err)
        return errors::New("invalid quoted string in //go:embed: " +
                           std::string(args.substr(i, j + 1 - i)));
      pattern = std::move(s);
      i = j + 1;
      if (i < args.size() && args[i] != ' ' && args[i] != '\t')
        return errors::New("invalid quoted string in //go:embed: " +
                           std::string(args.substr(start)));
    } else {
      while (i < args.size() && args[i] != ' ' && args[i] != '\t')
        ++i;
      pattern = std::string(args.substr(start, i - start));
    }
    token::Position p = pos;
    p.Offset += static_cast<int>(start);
    p.Column += static_cast<int>(start);
    out[pattern].push_back(p);
  }
}

// Every //go:embed comment that starts a line, found by scanning the whole file (strings
// and comments are told apart by the scanner).
error ScanEmbeds(const std::string& filename, std::string_view content, Positions& out) {
  token::FileSet fset;
  token::File* file = fset.AddFile(filename, -1, static_cast<int>(content.size()));
  scanner::Scanner s;
  s.Init(
      file, content, [](const token::Position&, const std::string&) {}, scanner::ScanComments);
  constexpr std::string_view marker = "//go:embed";
  while (true) {
    scanner::Scanned t = s.Scan();
    if (t.tok == token::Token::EOF_)
      break;
    if (t.tok != token::Token::COMMENT || !HasPrefix(t.lit, marker))
      continue;
    std::string_view rest = std::string_view(t.lit).substr(marker.size());
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t')
      continue;
    token::Position pos = fset.PositionFor(t.pos, false);
    // Only a comment with nothing but blanks before it on its line.
    size_t off = static_cast<size_t>(pos.Offset);
    size_t nl = off == 0 ? std::string_view::npos : content.rfind('\n', off - 1);
    size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
    if (!TrimSpace(content.substr(line_start, off - line_start)).empty())
      continue;
    pos.Offset += static_cast<int>(marker.size());
    pos.Column += static_cast<int>(marker.size());
    if (error err = ParseEmbed(rest, pos, out))
      return fmt::Errorf("%s: %w", pos.String(), err);
  }
  return nullptr;
}

} // namespace

bool IsKnownOS(std::string_view name) {
  return std::find(std::begin(kKnownOS), std::end(kKnownOS), name) != std::end(kKnownOS);
}

bool IsKnownArch(std::string_view name) {
  return std::find(std::begin(kKnownArch), std::end(kKnownArch), name) != std::end(kKnownArch);
}

bool IsLocalImport(std::string_view path) {
  return path == "." || path == ".." || HasPrefix(path, "./") || HasPrefix(path, "../");
}

std::string MultiplePackageError::Error() const {
  return "found packages " + Packages[0] + " (" + Files[0] + ") and " + Packages[1] + " (" +
         Files[1] + ") in " + Dir;
}

Context Default() {
  Context c;
  auto env_or = [](const char* name, std::string_view def) {
    std::string v = os::Getenv(name);
    return v.empty() ? std::string(def) : v;
  };
  c.GOOS = env_or("GOOS", buildcfg::DefaultGOOS);
  c.GOARCH = env_or("GOARCH", buildcfg::DefaultGOARCH);
  c.GOROOT = filepath::Clean(env_or("GOROOT", buildcfg::DefaultGOROOT()));
  c.GOPATH = env_or("GOPATH", buildcfg::DefaultGOPATH());
  c.Compiler = std::string(buildcfg::DefaultCompiler);
  std::string cgo = os::Getenv("CGO_ENABLED");
  if (cgo == "0" || cgo == "1")
    c.CgoEnabled = cgo == "1";
  else
    c.CgoEnabled = buildcfg::DefaultCGO_ENABLED && c.GOOS == buildcfg::DefaultGOOS &&
                   c.GOARCH == buildcfg::DefaultGOARCH;
  c.ReleaseTags = buildcfg::ReleaseTags();
  auto [exp, err] = buildcfg::ParseGOEXPERIMENT(c.GOOS, c.GOARCH, os::Getenv("GOEXPERIMENT"));
  if (err)
    exp = buildcfg::Baseline();
  for (const std::string& name : exp.List())
    c.ToolTags.push_back("goexperiment." + name);
  return c;
}

bool Context::MatchTag(std::string_view tag) const {
  if (tag.empty())
    return false;
  if (tag == "cgo")
    return CgoEnabled;
  if (tag == GOOS || tag == GOARCH || tag == Compiler)
    return true;
  if ((tag == "linux" && GOOS == "android") || (tag == "solaris" && GOOS == "illumos") ||
      (tag == "darwin" && GOOS == "ios"))
    return true;
  for (const auto* list : {&BuildTags, &ToolTags, &ReleaseTags})
    if (std::find(list->begin(), list->end(), tag) != list->end())
      return true;
  return false;
}

namespace {

// A Go file whose head has been read: the file, still open, and the byte after the head.
struct OpenRest {
  std::unique_ptr<io::Reader> r;
  char next = 0;
};

// The scanner's view of one context and one package: the tags it met and the reading
// hooks.
class Scan {
public:
  explicit Scan(const Context& ctxt) : ctxt_(ctxt) {}

  bool Match(std::string_view tag) {
    all_tags_.emplace(tag);
    return ctxt_.MatchTag(tag);
  }

  // The file-name suffix rule: "_GOOS", "_GOARCH" or "_GOOS_GOARCH" before the extension
  // (and before "_test") must match.
  bool GoodOSArchFile(std::string_view name) {
    name = name.substr(0, name.find('.'));
    size_t u = name.find('_');
    if (u == std::string_view::npos)
      return true;
    std::vector<std::string_view> parts;
    std::string_view rest = name.substr(u + 1);
    while (true) {
      size_t k = rest.find('_');
      parts.push_back(rest.substr(0, k));
      if (k == std::string_view::npos)
        break;
      rest.remove_prefix(k + 1);
    }
    if (!parts.empty() && parts.back() == "test")
      parts.pop_back();
    size_t n = parts.size();
    if (n >= 2 && IsKnownOS(parts[n - 2]) && IsKnownArch(parts[n - 1])) {
      bool os_ok = Match(parts[n - 2]);
      bool arch_ok = Match(parts[n - 1]);
      return os_ok && arch_ok;
    }
    if (n >= 1 && (IsKnownOS(parts[n - 1]) || IsKnownArch(parts[n - 1])))
      return Match(parts[n - 1]);
    return true;
  }

  // Whether the constraints in a file's head allow it; a malformed //go:build line or a
  // second one is an error.
  Result<bool> ShouldBuild(std::string_view content, bool* binary_only) {
    Header h = ScanHeader(content);
    if (binary_only)
      *binary_only = h.binary_only;
    if (h.multiple_go_build)
      return {false, errors::New("multiple //go:build comments")};
    auto ok = [this](std::string_view tag) { return Match(tag); };
    if (!h.go_build.empty()) {
      auto [x, err] = constraint::Parse(h.go_build);
      if (err)
        return {false, errors::New("parsing //go:build line: " + err.Error())};
      return {x->Eval(ok), nullptr};
    }
    bool allowed = true;
    std::string_view zone = h.zone;
    while (!zone.empty()) {
      size_t nl = zone.find('\n');
      std::string_view line = TrimSpace(zone.substr(0, nl));
      zone = nl == std::string_view::npos ? std::string_view() : zone.substr(nl + 1);
      if (!HasPrefix(line, "//") || !constraint::IsPlusBuild(line))
        continue;
      auto [x, err] = constraint::Parse(line);
      if (err)
        continue;
      if (!x->Eval(ok))
        allowed = false;
    }
    return {allowed, nullptr};
  }

  Result<std::vector<os::DirEntry>> ReadDir(const std::string& dir) const {
    return ctxt_.ReadDir ? ctxt_.ReadDir(dir) : os::ReadDir(dir);
  }
  Result<std::string> ReadFile(const std::string& path) const {
    if (!ctxt_.OpenFile)
      return os::ReadFile(path);
    auto [r, err] = ctxt_.OpenFile(path);
    if (err)
      return {"", err};
    return io::ReadAll(*r);
  }
  // Reads r into room past its first got bytes, until room is full or r ends; says how much
  // of room is filled, and sets *rerr to a read error.
  static size_t Fill(io::Reader& r, std::span<char> room, size_t got, error* rerr) {
    while (got < room.size()) {
      auto [k, err] = r.Read(room.subspan(got));
      got += k;
      if (err == io::ErrEOF || (k == 0 && !err))
        break;
      if (err) {
        *rerr = err;
        break;
      }
    }
    return got;
  }

  // At most the first n bytes of the file, read straight into a padded buffer that the
  // parser reads in place; *whole tells whether that was all of it. A file that goes on
  // stays open in *rest, so that a head that does not suffice is completed by ReadRest
  // rather than read again from its start.
  // A HeaderReader's bytes are taken as the whole file's (*header_only says so).
  Result<scanner::PaddedSource> ReadHead(const std::string& path, size_t n, bool* whole,
                                         bool* header_only, OpenRest* rest) const {
    std::unique_ptr<io::Reader>& r = rest->r;
    auto [opened, err] = Open(path);
    if (err)
      return {{}, err};
    r = std::move(opened);
    *header_only = dynamic_cast<const HeaderReader*>(r.get()) != nullptr;
    error rerr;
    size_t got = 0;
    // One byte more than n shows whether the file goes on.
    scanner::PaddedSource head = scanner::PaddedSource::Read(n, [&](std::span<char> room) {
      got = Fill(*r, room, 0, &rerr);
      if (got > n)
        rest->next = room[n];
      return got;
    });
    if (rerr)
      return {{}, rerr};
    *whole = got <= n || *header_only;
    if (*whole)
      r.reset();
    return {std::move(head), nullptr};
  }

  // The whole file, opened again after a HeaderReader gave only its start.
  Result<scanner::PaddedSource> ReadAgain(const std::string& path) const {
    auto [r, err] = Open(path);
    if (err)
      return {{}, err};
    if (dynamic_cast<const HeaderReader*>(r.get()) != nullptr)
      return {{}, errors::New(path + ": only the start of the file could be read")};
    auto [text, rerr] = io::ReadAll(*r);
    if (rerr)
      return {{}, rerr};
    return {scanner::PaddedSource(std::move(text)), nullptr};
  }

  // path opened through the OpenFile hook, or by the os package without one.
  Result<std::unique_ptr<io::Reader>> Open(const std::string& path) const {
    if (ctxt_.OpenFile)
      return ctxt_.OpenFile(path);
    auto [f, err] = os::Open(path);
    if (err)
      return {nullptr, err};
    return {std::move(f), nullptr};
  }

  // The first want bytes of the file (all of it when shorter): head, the start read before,
  // and more of the file left open in rest, which stays open when the file goes on.
  static error ReadMore(OpenRest& rest, std::string_view head, size_t want,
                        scanner::PaddedSource* more, bool* whole) {
    error rerr;
    size_t got = 0;
    *more = scanner::PaddedSource::Read(want, [&](std::span<char> room) {
      std::copy(head.begin(), head.end(), room.begin());
      room[head.size()] = rest.next;
      got = Fill(*rest.r, room, head.size() + 1, &rerr);
      if (got > want)
        rest.next = room[want];
      return got;
    });
    if (rerr)
      return rerr;
    *whole = got <= want;
    if (*whole)
      rest.r.reset();
    return nullptr;
  }

  // The whole file: head, the start that ReadHead read, and the rest of the file it left
  // open in rest. An open file says its size, so the buffer is sized once (with the
  // scanner's padding) rather than grown read by read.
  static error ReadRest(OpenRest& rest, std::string_view head, scanner::PaddedSource* whole) {
    io::Reader& r = *rest.r;
    std::string content;
    size_t size = head.size() + 1;
    size_t want = 2 * size;
    if (auto* f = dynamic_cast<os::File*>(&r)) {
      auto [fi, err] = f->Stat();
      if (!err && fi.Size() > 0 && static_cast<uint64_t>(fi.Size()) >= size)
        want = static_cast<size_t>(fi.Size()) + 1; // one more byte sees the end
    }
    want = std::max(want, size + 512);
    content.reserve(want + scanner::kPadding);
    content.append(head).push_back(rest.next);
    content.resize(want);
    for (;;) {
      if (content.size() - size < 512)
        content.resize(content.size() * 2);
      auto [k, err] = r.Read(std::span<char>(content.data() + size, content.size() - size));
      size += k;
      if (err == io::ErrEOF || (k == 0 && !err))
        break;
      if (err)
        return err;
    }
    content.resize(size);
    rest.r.reset();
    *whole = scanner::PaddedSource(std::move(content));
    return nullptr;
  }

  std::vector<std::string> AllTags() const { return {all_tags_.begin(), all_tags_.end()}; }

private:
  const Context& ctxt_;
  std::set<std::string, std::less<>> all_tags_;
};

// How much of a Go file is read first; a head that stops inside the imports is read again
// whole.
constexpr size_t kGoHead = 4096;

// Whether head (the start of a longer file), parsed into f, holds the package clause and
// every import: after the last import (or the package clause) a token other than an import
// starts inside head. Anything else (a comment or the text running to the end of head) is not
// sure, and the caller reads the file whole.
bool HeadSuffices(const token::FileSet& fset, const ast::File& f, std::string_view head) {
  token::Pos last = f.Name->End();
  if (!f.Decls.empty())
    last = f.Decls.back()->End();
  const token::File* file = fset.FileOf(last);
  size_t i = file ? static_cast<size_t>(file->Offset(last)) : 0;
  while (i < head.size()) {
    char c = head[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';') {
      i++;
    } else if (head.compare(i, 2, "//") == 0) {
      size_t nl = head.find('\n', i);
      if (nl == std::string_view::npos)
        return false;
      i = nl + 1;
    } else if (head.compare(i, 2, "/*") == 0) {
      size_t end = head.find("*/", i + 2);
      if (end == std::string_view::npos)
        return false;
      i = end + 2;
    } else {
      // A word that could still grow into "import" at the cut is not sure either.
      std::string_view rest = head.substr(i);
      if (rest.size() < 7 || rest.starts_with("import"))
        return false;
      return true;
    }
  }
  return false;
}

bool IsDirHook(const Context& c, const std::string& path) {
  if (c.IsDir)
    return c.IsDir(path);
  auto [fi, err] = os::Stat(path);
  return !err && fi.IsDir();
}

// filepath::EvalSymlinks(path) of a clean path, nullopt on an error, asked once per path: a
// loader asks about the same roots and package directories for every import, and their links
// stay as they are while a command runs. An absolute path that is no link itself lies where
// its parent resolves to, so a tree costs one Lstat per directory.
std::optional<std::string> evalSymlinksOnce(const std::string& path) {
  static std::mutex mu;
  static std::unordered_map<std::string, std::optional<std::string>> resolved; // guarded by mu
  {
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = resolved.find(path); it != resolved.end())
      return it->second;
  }
  std::optional<std::string> out;
  std::string parent = filepath::Dir(path);
  auto [fi, lerr] = os::Lstat(path);
  if (lerr) {
    // no such path: an error, as EvalSymlinks gives
  } else if (filepath::IsAbs(path) && parent != path && !(fi.Mode() & os::ModeSymlink)) {
    if (auto p = evalSymlinksOnce(parent))
      out = filepath::Join(*p, filepath::Base(path));
  } else if (auto [x, err] = filepath::EvalSymlinks(path); !err) {
    out = std::move(x);
  }
  std::lock_guard<std::mutex> lock(mu);
  resolved.emplace(path, out);
  return out;
}

// The path of dir below root, when it is there (also after resolving symbolic links).
std::optional<std::string> Subdir(std::string_view root, std::string_view dir) {
  auto below = [](const std::string& r, const std::string& d) -> std::optional<std::string> {
    if (d == r)
      return std::string();
    if (d.size() > r.size() && d.compare(0, r.size(), r) == 0 &&
        (r.back() == '/' || d[r.size()] == '/'))
      return d.substr(r.size() + (r.back() == '/' ? 0 : 1));
    return std::nullopt;
  };
  std::string r = filepath::Clean(root), d = filepath::Clean(dir);
  if (auto s = below(r, d))
    return s;
  auto rr = evalSymlinksOnce(r), dd = evalSymlinksOnce(d);
  if (!rr || !dd)
    return std::nullopt;
  return below(*rr, *dd);
}

std::vector<std::string> GopathList(const Context& c) {
  std::vector<std::string> out;
  for (const std::string& root : filepath::SplitList(c.GOPATH)) {
    if (root.empty() || !filepath::IsAbs(root) || HasPrefix(root, "~") ||
        filepath::Clean(root) == filepath::Clean(c.GOROOT))
      continue;
    out.push_back(root);
  }
  return out;
}

// The root fields and the install target of a package found under root.
void SetRoot(const Context& c, Package& p, const std::string& root) {
  p.Root = root;
  p.SrcRoot = filepath::Join(root, "src");
  p.PkgRoot = filepath::Join(root, "pkg");
  p.BinDir = filepath::Join(root, "bin");
  std::string suffix = c.InstallSuffix.empty() ? "" : "_" + c.InstallSuffix;
  if (c.Compiler == "kobgo") {
    p.PkgTargetRoot = filepath::Join(p.PkgRoot, "kobgo_" + c.GOOS + "_" + c.GOARCH + suffix);
    if (!IsLocalImport(p.ImportPath)) {
      auto [dir, elem] = path::Split(p.ImportPath);
      p.PkgObj = filepath::Join(p.PkgTargetRoot, dir, "lib" + elem + ".a");
    }
  } else {
    p.PkgTargetRoot = filepath::Join(p.PkgRoot, c.GOOS + "_" + c.GOARCH + suffix);
    if (!IsLocalImport(p.ImportPath))
      p.PkgObj = filepath::Join(p.PkgTargetRoot, p.ImportPath + ".a");
  }
}

bool HasGoFiles(const Context& c, const std::string& dir) {
  auto [entries, err] = c.ReadDir ? c.ReadDir(dir) : os::ReadDir(dir);
  if (err)
    return false;
  for (const os::DirEntry& e : entries)
    if (!e.IsDir() && HasSuffix(e.Name(), ".go"))
      return true;
  return false;
}

// Finds the directory of a non-local path; an error when there is none.
error Locate(const Context& c, Package& p, std::string_view path, std::string_view srcDir,
             unsigned mode) {
  std::vector<std::pair<std::string, bool>> roots; // (root, is the Go root)
  if (!c.GOROOT.empty())
    roots.emplace_back(c.GOROOT, true);
  for (const std::string& r : GopathList(c))
    roots.emplace_back(r, false);

  if (!(mode & IgnoreVendor) && !srcDir.empty()) {
    for (const auto& [root, goroot] : roots) {
      auto sub = Subdir(filepath::Join(root, "src"), srcDir);
      if (!sub)
        continue;
      std::string s = *sub;
      while (true) {
        std::string vendor = filepath::Join(root, "src", s, "vendor");
        std::string dir = filepath::Join(vendor, path);
        if (IsDirHook(c, vendor) && IsDirHook(c, dir) && HasGoFiles(c, dir)) {
          p.Dir = dir;
          p.ImportPath = path::Join(s, "vendor", path);
          p.Goroot = goroot;
          SetRoot(c, p, root);
          return nullptr;
        }
        if (s.empty())
          break;
        size_t slash = s.rfind('/');
        s = slash == std::string::npos ? "" : s.substr(0, slash);
      }
    }
  }

  std::string tried;
  for (size_t i = 0; i < roots.size(); ++i) {
    const auto& [root, goroot] = roots[i];
    std::string dir = filepath::Join(root, "src", path);
    if (IsDirHook(c, dir)) {
      p.Dir = dir;
      p.Goroot = goroot;
      SetRoot(c, p, root);
      for (size_t j = i + 1; j < roots.size(); ++j) {
        std::string other = filepath::Join(roots[j].first, "src", path);
        if (IsDirHook(c, other)) {
          p.ConflictDir = other;
          break;
        }
      }
      return nullptr;
    }
    tried += "\n\t" + dir + (goroot ? " (from $GOROOT)" : " (from $GOPATH)");
  }
  if (c.GOROOT.empty())
    tried = "\n\t($GOROOT not set)" + tried;
  if (GopathList(c).empty())
    tried += "\n\t($GOPATH not set. For more details see: 'go help gopath')";
  return errors::New("cannot find package \"" + std::string(path) + "\" in any of:" + tried);
}

// The import comment after the package clause: `package p // import "path"` or the same
// in a /* */ comment, on the clause's line.
Result<std::string> FindImportComment(std::string_view content, size_t after_name,
                                      std::string* text) {
  std::string_view rest = content.substr(after_name);
  while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t'))
    rest.remove_prefix(1);
  std::string_view comment;
  if (HasPrefix(rest, "//")) {
    comment = rest.substr(2, rest.find('\n') == std::string_view::npos ? std::string_view::npos
                                                                       : rest.find('\n') - 2);
  } else if (HasPrefix(rest, "/*")) {
    size_t end = rest.find("*/");
    if (end == std::string_view::npos || rest.substr(0, end).find('\n') != std::string_view::npos)
      return {"", nullptr};
    comment = rest.substr(2, end - 2);
  } else {
    return {"", nullptr};
  }
  comment = TrimSpace(comment);
  if (!HasPrefix(comment, "import ") && !HasPrefix(comment, "import\t"))
    return {"", nullptr};
  std::string_view quoted = TrimSpace(comment.substr(7));
  *text = std::string(quoted);
  auto [path, err] = strconv::Unquote(quoted);
  if (err)
    return {"", errors::New("invalid import comment " + std::string(quoted))};
  return {path, nullptr};
}

std::string UnquotePath(const std::string& lit, error* err) {
  auto [s, e] = strconv::Unquote(lit);
  if (e)
    *err = errors::New("invalid import path " + lit);
  return s;
}

} // namespace

error Context::SaveCgo(std::string_view filename, std::string_view text, Package& p) const {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view orig = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    std::string_view line = TrimSpace(orig);
    if (line.size() < 5 || !HasPrefix(line, "#cgo") || (line[4] != ' ' && line[4] != '\t'))
      continue;
    const std::string_view whole = line;
    auto invalid = [&](std::string_view what) {
      return errors::New(std::string(filename) + ": " + std::string(what) + ": " +
                         std::string(whole));
    };
    line = TrimSpace(line.substr(4));
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      return invalid("invalid #cgo line");
    std::vector<std::string> words;
    {
      std::string_view head = line.substr(0, colon);
      size_t i = 0;
      while (i < head.size()) {
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t'))
          ++i;
        size_t s = i;
        while (i < head.size() && head[i] != ' ' && head[i] != '\t')
          ++i;
        if (i > s)
          words.emplace_back(head.substr(s, i - s));
      }
    }
    if (words.empty())
      return invalid("invalid #cgo line");
    std::string verb = words.back();
    words.pop_back();
    if (!words.empty()) {
      // The conditions: any one of them, each a tag or a comma-joined list of (negated)
      // tags, must hold.
      bool ok = false;
      for (const std::string& cond : words) {
        auto [x, err] = constraint::Parse("// +build " + cond);
        if (err)
          return invalid("invalid #cgo line");
        if (x->Eval([this](std::string_view t) { return MatchTag(t); }))
          ok = true;
      }
      if (!ok)
        continue;
    }
    auto [args, err] = SplitQuoted(line.substr(colon + 1));
    if (err)
      return invalid("invalid #cgo line");
    for (std::string& a : args)
      if (!ExpandSrcDir(a, p.Dir))
        return errors::New(std::string(filename) + ": malformed #cgo argument: " + a);
    std::vector<std::string>* list = nullptr;
    if (verb == "CFLAGS")
      list = &p.CgoCFLAGS;
    else if (verb == "CPPFLAGS")
      list = &p.CgoCPPFLAGS;
    else if (verb == "CXXFLAGS")
      list = &p.CgoCXXFLAGS;
    else if (verb == "FFLAGS")
      list = &p.CgoFFLAGS;
    else if (verb == "LDFLAGS")
      list = &p.CgoLDFLAGS;
    else if (verb == "pkg-config")
      list = &p.CgoPkgConfig;
    else
      return invalid("invalid #cgo verb");
    list->insert(list->end(), args.begin(), args.end());
  }
  return nullptr;
}

Result<bool> Context::MatchFile(std::string_view dir, std::string_view name) const {
  Package p;
  Scan scan(*this);
  if (HasPrefix(name, "_") || HasPrefix(name, "."))
    return {false, nullptr};
  std::string ext = path::Ext(name);
  if (!ListForExt(p, ext))
    return {false, nullptr};
  if (UseAllFiles)
    return {true, nullptr};
  if (!scan.GoodOSArchFile(name))
    return {false, nullptr};
  if (ext == ".syso")
    return {true, nullptr};
  auto [content, err] = scan.ReadFile(filepath::Join(dir, name));
  if (err)
    return {false, err};
  return scan.ShouldBuild(content, nullptr);
}

std::vector<std::string> Context::SrcDirs() const {
  std::vector<std::string> out;
  if (!GOROOT.empty() && IsDirHook(*this, filepath::Join(GOROOT, "src")))
    out.push_back(filepath::Join(GOROOT, "src"));
  for (const std::string& r : GopathList(*this))
    if (IsDirHook(*this, filepath::Join(r, "src")))
      out.push_back(filepath::Join(r, "src"));
  return out;
}

Result<Package> Context::ImportDir(std::string_view dir, unsigned mode) const {
  return Import(".", dir, mode);
}

Result<Package> Context::Import(std::string_view path, std::string_view srcDir,
                                unsigned mode) const {
  Package p;
  p.ImportPath = std::string(path);
  auto fail = [&p](error err) { return Result<Package>{std::move(p), std::move(err)}; };
  if (path.empty())
    return fail(errors::New("import \"\": invalid import path"));

  if (IsLocalImport(path)) {
    if (srcDir.empty())
      return fail(errors::New("import \"" + std::string(path) +
                              "\": import relative to unknown directory"));
    p.Dir = filepath::Join(srcDir, path);
    std::string abs = p.Dir;
    if (!filepath::IsAbs(abs)) {
      auto [a, err] = filepath::Abs(abs);
      if (!err)
        abs = a;
    }
    // A directory inside a root gets the import path it has there.
    std::vector<std::pair<std::string, bool>> roots;
    if (!GOROOT.empty())
      roots.emplace_back(GOROOT, true);
    for (const std::string& r : GopathList(*this))
      roots.emplace_back(r, false);
    for (const auto& [root, goroot] : roots) {
      auto sub = Subdir(filepath::Join(root, "src"), abs);
      if (sub && !sub->empty()) {
        p.ImportPath = *sub;
        p.Goroot = goroot;
        SetRoot(*this, p, root);
        break;
      }
    }
  } else {
    if (filepath::IsAbs(path))
      return fail(errors::New("import \"" + std::string(path) + "\": cannot import absolute path"));
    if (error err = Locate(*this, p, path, srcDir, mode))
      return fail(err);
  }

  if (!IsDirHook(*this, p.Dir))
    return fail(errors::New("cannot find package \"" + p.ImportPath + "\" in:\n\t" + p.Dir));
  if (mode & FindOnly)
    return {std::move(p), nullptr};

  Scan scan(*this);
  auto [entries, derr] = scan.ReadDir(p.Dir);
  if (derr)
    return fail(derr);
  // Listings mostly come sorted already.
  auto by_name = [](const os::DirEntry& a, const os::DirEntry& b) { return a.Name() < b.Name(); };
  if (!std::is_sorted(entries.begin(), entries.end(), by_name))
    std::sort(entries.begin(), entries.end(), by_name);

  error bad_go_error;
  auto bad_go_file = [&](const std::string& name, error err) {
    if (!bad_go_error)
      bad_go_error = err;
    AddUnique(p.InvalidGoFiles, name);
  };
  std::string first_file, first_comment_file;
  std::vector<std::string> s_files; // .S and .sx: assembly for the C compiler
  bool binary_only = false;
  token::FileSet fset;

  for (const os::DirEntry& e : entries) {
    // The package name comes from the first file that parses: a bad file before it does not
    // end the scan yet.
    if ((mode & FirstGoFile) &&
        ((bad_go_error && !p.Name.empty()) || !p.GoFiles.empty() || !p.CgoFiles.empty() ||
         !p.TestGoFiles.empty() || !p.XTestGoFiles.empty()))
      break;
    if (e.IsDir())
      continue;
    const std::string& name = e.Name();
    std::string ext = path::Ext(name);
    if (HasPrefix(name, "_") || HasPrefix(name, "."))
      continue;
    std::vector<std::string>* list = ListForExt(p, ext);
    if (!list)
      continue;
    bool is_go = ext == ".go";
    auto ignore = [&] {
      if (is_go)
        p.IgnoredGoFiles.push_back(name);
      else
        p.IgnoredOtherFiles.push_back(name);
    };
    if (!UseAllFiles && !scan.GoodOSArchFile(name)) {
      ignore();
      continue;
    }
    if (ext == ".syso") {
      p.SysoFiles.push_back(name);
      continue;
    }
    std::string filename = filepath::Join(p.Dir, name);
    // A Go file's head (build constraints, package clause, imports) is all the scan needs
    // unless the file embeds; other files are read whole.
    bool whole = true;
    bool header_only = false; // whole, but only as far as the scan needs
    OpenRest rest;
    scanner::PaddedSource head, all; // the file's head; the whole file when read on
    error rerr;
    if (is_go) {
      auto [h, err] = scan.ReadHead(filename, kGoHead, &whole, &header_only, &rest);
      head = std::move(h);
      rerr = err;
    } else {
      auto [text, err] = scan.ReadFile(filename);
      head = scanner::PaddedSource(std::move(text));
      rerr = err;
    }
    // What has been read; the trees parsed from the head keep pointing into it.
    const scanner::PaddedSource* text = &head;
    std::string_view content = head.View();
    auto readAll = [&]() -> error {
      scanner::PaddedSource more;
      if (error err = Scan::ReadRest(rest, content, &more))
        return err;
      all = std::move(more);
      text = &all;
      content = all.View();
      whole = true;
      return nullptr;
    };
    // The head is parsed: when it holds every import that parse is the file's. When it does
    // not (a long comment before the package clause or after the imports), twice as much is
    // read and parsed, and so on, rather than the whole file at once: a long file's imports
    // end near its start.
    constexpr unsigned parse_mode = parser::ImportsOnly | parser::ParseComments;
    ast::Arena arena;
    ast::File* f = nullptr;
    while (!rerr && !whole) {
      auto [hf, herr] = parser::ParseFile(fset, filename, *text, parse_mode, arena);
      if (!herr && hf && hf->Name && HeadSuffices(fset, *hf, content)) {
        f = hf;
        break;
      }
      scanner::PaddedSource more;
      bool more_whole = false;
      rerr = Scan::ReadMore(rest, content, 2 * content.size(), &more, &more_whole);
      if (!rerr) {
        all = std::move(more);
        text = &all;
        content = all.View();
        whole = more_whole;
      }
    }
    if (rerr) {
      if (is_go)
        bad_go_file(name, rerr);
      else if (!bad_go_error)
        bad_go_error = rerr;
      continue;
    }
    bool file_binary_only = false;
    auto [build_ok, cerr] = scan.ShouldBuild(content, &file_binary_only);
    if (cerr) {
      error err = errors::New(filename + ": " + cerr.Error());
      if (is_go)
        bad_go_file(name, err);
      else if (!bad_go_error)
        bad_go_error = err;
      continue;
    }
    if (!build_ok && !UseAllFiles) {
      ignore();
      continue;
    }
    if (!is_go) {
      if (ext == ".S" || ext == ".sx")
        s_files.push_back(name);
      else
        list->push_back(name);
      continue;
    }

    error perr;
    if (!f) {
      auto [wf, werr] = parser::ParseFile(fset, filename, *text, parse_mode, arena);
      f = wf;
      perr = werr;
    }
    if (perr || !f || !f->Name) {
      bad_go_file(name, perr ? perr : errors::New(filename + ": expected package clause"));
      continue;
    }
    std::string pkg(f->Name->Name);
    if (pkg == "documentation") {
      p.IgnoredGoFiles.push_back(name);
      continue;
    }
    bool is_test = HasSuffix(name, "_test.go");
    bool is_xtest = false;
    if (is_test && HasSuffix(pkg, "_test") && p.Name != pkg) {
      is_xtest = true;
      pkg.resize(pkg.size() - 5);
    }
    if (p.Name.empty()) {
      p.Name = pkg;
      first_file = name;
    } else if (pkg != p.Name) {
      bad_go_file(name,
                  MakeError<MultiplePackageError>(p.Dir, std::vector<std::string>{p.Name, pkg},
                                                  std::vector<std::string>{first_file, name}));
    }
    if (f->Doc && !is_test && p.Doc.empty())
      p.Doc = doc::Synopsis(f->Doc->Text());
    if (mode & ImportComment) {
      token::Position end = fset.PositionFor(f->Name->End(), false);
      std::string quoted;
      auto [com, ierr] = FindImportComment(content, static_cast<size_t>(end.Offset), &quoted);
      if (ierr) {
        bad_go_file(name, errors::New(filename + ": " + ierr.Error()));
      } else if (!com.empty()) {
        if (p.ImportComment.empty()) {
          p.ImportComment = com;
          first_comment_file = name;
        } else if (p.ImportComment != com) {
          bad_go_file(name, errors::New("found import comments " + strconv::Quote(p.ImportComment) +
                                        " (" + first_comment_file + ") and " + strconv::Quote(com) +
                                        " (" + name + ") in " + p.Dir));
        }
      }
    }

    // Imports, the cgo comment and whether the file embeds.
    bool is_cgo = false, imports_embed = false;
    Positions& import_pos = is_xtest ? p.XTestImportPos : is_test ? p.TestImportPos : p.ImportPos;
    error file_err;
    for (ast::Decl* d : f->Decls) {
      if (d->Kind() != ast::NodeKind::GenDecl)
        continue;
      auto* gd = static_cast<ast::GenDecl*>(d);
      if (gd->Tok != token::Token::IMPORT)
        continue;
      for (ast::Spec* sp : gd->Specs) {
        auto* spec = static_cast<ast::ImportSpec*>(sp);
        std::string quoted_path(spec->Path->Value);
        std::string ipath = UnquotePath(quoted_path, &file_err);
        if (file_err)
          break;
        import_pos[ipath].push_back(fset.PositionOf(spec->Pos()));
        if (ipath == "embed")
          imports_embed = true;
        if (ipath == "C") {
          if (is_test) {
            file_err = errors::New("use of cgo in test " + filename + " not supported");
            break;
          }
          is_cgo = true;
          const ast::CommentGroup* cg = spec->Doc;
          if (!cg && gd->Specs.size() == 1)
            cg = gd->Doc;
          if (cg && CgoEnabled)
            if (error err = SaveCgo(filename, cg->Text(), p)) {
              file_err = err;
              break;
            }
        }
      }
      if (file_err)
        break;
    }
    if (file_err) {
      bad_go_file(name, file_err);
      continue;
    }
    if (imports_embed && header_only) {
      auto [again, aerr] = scan.ReadAgain(filename);
      if (aerr) {
        bad_go_file(name, aerr);
        continue;
      }
      all = std::move(again);
      text = &all;
      content = all.View();
    } else if (imports_embed && !whole) {
      if (error aerr = readAll()) {
        bad_go_file(name, aerr);
        continue;
      }
    }
    if (imports_embed) {
      Positions& embed_pos = is_xtest  ? p.XTestEmbedPatternPos
                             : is_test ? p.TestEmbedPatternPos
                                       : p.EmbedPatternPos;
      if (error err = ScanEmbeds(filename, content, embed_pos)) {
        bad_go_file(name, err);
        continue;
      }
    }
    if (file_binary_only && (mode & AllowBinary))
      binary_only = true;

    if (is_cgo) {
      scan.Match("cgo");
      if (CgoEnabled)
        p.CgoFiles.push_back(name);
      else
        p.IgnoredGoFiles.push_back(name);
    } else if (is_xtest) {
      p.XTestGoFiles.push_back(name);
    } else if (is_test) {
      p.TestGoFiles.push_back(name);
    } else {
      p.GoFiles.push_back(name);
    }
  }

  if (!p.CgoFiles.empty())
    p.SFiles.insert(p.SFiles.end(), s_files.begin(), s_files.end());
  else
    p.IgnoredOtherFiles.insert(p.IgnoredOtherFiles.end(), s_files.begin(), s_files.end());
  std::sort(p.IgnoredOtherFiles.begin(), p.IgnoredOtherFiles.end());
  p.BinaryOnly = binary_only;
  p.AllTags = scan.AllTags();
  p.Imports = Keys(p.ImportPos);
  p.TestImports = Keys(p.TestImportPos);
  p.XTestImports = Keys(p.XTestImportPos);
  p.EmbedPatterns = Keys(p.EmbedPatternPos);
  p.TestEmbedPatterns = Keys(p.TestEmbedPatternPos);
  p.XTestEmbedPatterns = Keys(p.XTestEmbedPatternPos);

  if (bad_go_error)
    return fail(bad_go_error);
  if (p.GoFiles.empty() && p.CgoFiles.empty() && p.TestGoFiles.empty() && p.XTestGoFiles.empty())
    return fail(MakeError<NoGoError>(p.Dir));
  return {std::move(p), nullptr};
}

} // namespace golib::build
