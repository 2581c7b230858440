// Build information: its text form in both directions and the reader over executables.
#include "golib/runtime/debug/buildinfo.h"

#include "golib/os/os.h"
#include "golib/strconv/strconv.h"

#include <cstring>

namespace golib::debug {

namespace {

// Converts build information between a record and its tab-separated text, and finds that text
// inside an executable's bytes. String writes the entries in a fixed order, quoting setting keys
// and values only where the reader could mistake their ends. ParseBuildInfo takes the text line by
// line and stops at the first malformed one. ReadFile loads a file and hands it to Read, which
// cuts out the text between the two markers and parses it; the record holds its own copies of the
// strings, so it outlives the file's bytes.
bool NeedsQuote(std::string_view s, bool key) {
  if (key && s.empty())
    return true;
  for (char c : s)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '`' ||
        (key && c == '='))
      return true;
  return false;
}

std::string Quoted(std::string_view s, bool key) {
  return NeedsQuote(s, key) ? strconv::Quote(s) : std::string(s);
}

// A replacement follows its module directly as a "=>" line, which is how the parser knows what it
// belongs to. The tab before Version is written even when Version is empty, so the line still
// splits into the two fields the parser requires.
void WriteModule(std::string& out, std::string_view word, const Module& m) {
  out += word;
  out += '\t';
  out += m.Path;
  out += '\t';
  out += m.Version;
  if (!m.Sum.empty()) {
    out += '\t';
    out += m.Sum;
  }
  out += '\n';
  if (m.Replace)
    WriteModule(out, "=>", *m.Replace);
}

// Keeps empty fields: "../local/old" followed by a tab gives two fields, the second empty. An
// empty input gives one empty field.
std::vector<std::string_view> SplitTabs(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    size_t t = s.find('\t');
    out.push_back(s.substr(0, t));
    if (t == std::string_view::npos)
      return out;
    s.remove_prefix(t + 1);
  }
}

// Reads a possibly quoted word at the start of s up to stop (or the end); the rest of s
// follows it.
bool ReadWord(std::string_view& s, char stop, std::string& word) {
  // A leading quote is enough to recognise the quoted form, because NeedsQuote forces quoting on
  // any text that contains one.
  if (!s.empty() && s[0] == '"') {
    // The quoted string ends at the first unescaped quote.
    size_t i = 1;
    // A backslash skips the character after it, so an escaped quote does not end the word. A
    // string that never closes, or ends in a backslash, runs i past the end and is rejected below.
    while (i < s.size() && s[i] != '"')
      i += s[i] == '\\' ? 2 : 1;
    if (i >= s.size())
      return false;
    auto [w, err] = strconv::Unquote(s.substr(0, i + 1));
    if (err)
      return false;
    word = std::move(w);
    s.remove_prefix(i + 1);
    return true;
  }
  // A stop of 0 means the word takes everything left, which lets an unquoted value contain "=". If
  // stop is not found the word also takes everything, and the caller notices the missing
  // separator.
  size_t end = stop ? s.find(stop) : std::string_view::npos;
  word = std::string(s.substr(0, end));
  s.remove_prefix(end == std::string_view::npos ? s.size() : end);
  return true;
}

} // namespace

bool operator==(const Module& a, const Module& b) {
  if (a.Path != b.Path || a.Version != b.Version || a.Sum != b.Sum)
    return false;
  // Replacements are compared by content, not by pointer; two modules without one are equal in
  // this respect.
  if (!a.Replace || !b.Replace)
    return !a.Replace && !b.Replace;
  return *a.Replace == *b.Replace;
}

bool operator==(const BuildInfo& a, const BuildInfo& b) {
  if (a.GoVersion != b.GoVersion || a.Path != b.Path || !(a.Main == b.Main) ||
      a.Settings != b.Settings || a.Deps.size() != b.Deps.size())
    return false;
  for (size_t i = 0; i < a.Deps.size(); ++i)
    if (!(*a.Deps[i] == *b.Deps[i]))
      return false;
  return true;
}

std::string BuildInfo::String() const {
  std::string out = "go\t" + GoVersion + "\n";
  if (!Path.empty())
    out += "path\t" + Path + "\n";
  if (!Main.Path.empty())
    WriteModule(out, "mod", Main);
  for (const auto& d : Deps)
    WriteModule(out, "dep", *d);
  for (const BuildSetting& s : Settings)
    out += "build\t" + Quoted(s.Key, true) + "=" + Quoted(s.Value, false) + "\n";
  return out;
}

Result<BuildInfo> ParseBuildInfo(std::string_view text) {
  BuildInfo bi;
  Module* last = nullptr; // the module a "=>" line replaces
  int lineno = 0;
  auto bad = [&](std::string_view why) {
    return Result<BuildInfo>{BuildInfo(),
                             errors::New("invalid build information line " +
                                         std::to_string(lineno) + ": " + std::string(why))};
  };
  while (!text.empty()) {
    ++lineno;
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos)
      return bad("missing newline");
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
      return bad("missing tab");
    std::string_view word = line.substr(0, tab), rest = line.substr(tab + 1);
    if (lineno == 1 && word != "go")
      return bad("the first line must name the Go version");
    if (word == "go") {
      if (lineno != 1)
        return bad("repeated go line");
      bi.GoVersion = std::string(rest);
    } else if (word == "path") {
      bi.Path = std::string(rest);
    } else if (word == "mod" || word == "dep" || word == "=>") {
      auto f = SplitTabs(rest);
      if (f.size() < 2 || f.size() > 3 || f[0].empty())
        return bad("want path, version and an optional sum");
      auto m = std::make_shared<Module>();
      m->Path = std::string(f[0]);
      m->Version = std::string(f[1]);
      if (f.size() == 3)
        m->Sum = std::string(f[2]);
      // last points into bi.Main or at a module that Deps keeps alive through its shared_ptr, so
      // growth of the vector does not invalidate it.
      if (word == "mod") {
        bi.Main = *m;
        last = &bi.Main;
      } else if (word == "dep") {
        bi.Deps.push_back(m);
        last = m.get();
      } else {
        // A module takes one replacement: a second "=>" in a row finds Replace already set and is
        // refused.
        if (!last || last->Replace)
          return bad("replacement without a module");
        last->Replace = m;
      }
      // Skips the reset of last at the end of the loop, so a "=>" line is accepted only directly
      // after a module line.
      continue;
    } else if (word == "build") {
      BuildSetting s;
      // For "odd key="=a=b with the key quoted, the key is read up to its closing quote, rest is
      // then "=a=b", and after the "=" is dropped the value is a=b.
      if (!ReadWord(rest, '=', s.Key) || rest.empty() || rest[0] != '=')
        return bad("want key=value");
      rest.remove_prefix(1);
      if (!ReadWord(rest, 0, s.Value) || !rest.empty())
        return bad("want key=value");
      bi.Settings.push_back(std::move(s));
    } else {
      return bad("unknown entry " + strconv::Quote(word));
    }
    last = nullptr;
  }
  if (lineno == 0)
    return bad("empty");
  return {bi, nullptr};
}

std::string_view InfoStart() {
  static const char bytes[] = "\x30\x77\xaf\x0c\x92\x74\x08\x02\x41\xe1\xc1\x07\xe6\xd6\x18\xe6";
  return std::string_view(bytes, 16);
}

std::string_view InfoEnd() {
  static const char bytes[] = "\xf9\x32\x43\x31\x86\x18\x20\x72\x00\x82\x42\x10\x41\x16\xd8\xf2";
  // The explicit length matters: the marker contains a zero byte, where construction from a plain
  // C string would stop.
  return std::string_view(bytes, 16);
}

Result<BuildInfo> Read(std::string_view data) {
  std::string_view start = InfoStart(), end = InfoEnd();
  const void* s = memmem(data.data(), data.size(), start.data(), start.size());
  if (!s)
    return {BuildInfo(), errors::New("not a Go executable")};
  size_t from = static_cast<size_t>(static_cast<const char*>(s) - data.data()) + start.size();
  // The search begins after the start marker, so an end marker earlier in the file is ignored.
  const void* e = memmem(data.data() + from, data.size() - from, end.data(), end.size());
  if (!e)
    return {BuildInfo(), errors::New("build information not terminated")};
  // Measured from the start of data, like from, so their difference is the length of the text.
  size_t to = static_cast<size_t>(static_cast<const char*>(e) - data.data());
  return ParseBuildInfo(data.substr(from, to - from));
}

Result<BuildInfo> ReadFile(std::string_view name) {
  auto [data, err] = os::ReadFile(name);
  if (err)
    return {BuildInfo(), err};
  return Read(data);
}

} // namespace golib::debug
