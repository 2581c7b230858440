/*
 * Turns package paths into symbol prefixes under one of three mangling schemes, and finds out
 * which scheme a compiler driver follows. ToSymbolFunc writes a small probe package to a temporary
 * file, has the driver compile it to assembly, and searches the output for the probe function's
 * symbol in each spelling. It returns the matching scheme function. The schemes share one loop
 * over the runes of the text and differ in the rule they apply to each rune.
 */
#include "cmd/internal/pkgpath/pkgpath.h"

#include "golib/fmt/fmt.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/unicode/utf8/utf8.h"

namespace pkgpath {

namespace {

// The probe: a package whose name needs escaping in every scheme.
constexpr std::string_view probe =
    "\npackage l\xc3\xa4ufer\nfunc Run(x int) int {\n  return 1\n}\n";
// Counts bytes, not characters: the escaped letter takes two. A changed probe stops the build here
// until the number is updated.
static_assert(probe.size() == 52);

// ASCII only, so letters such as the probe's two-byte one go through the escaping rules.
bool isAlnum(golib::rune r) {
  return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9');
}

// Applies one character rule over the runes of s; nothing to change gives s back.
template <typename F> std::string mapRunes(std::string_view s, F rule) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    auto d = golib::utf8::DecodeRuneInString(s);
    // A width of at least 1 makes the loop advance on every pass.
    size_t w = static_cast<size_t>(d.size > 0 ? d.size : 1);
    rule(out, d.r, s.substr(0, w));
    s.remove_prefix(w);
  }
  return out;
}

// Each pair is a character and the code written after an underscore. The underscore is itself
// doubled, so a literal one cannot be taken for the start of a code.
const char underscoreCodes[][2] = {{'_', '_'}, {'.', '0'}, {'/', '1'}, {'*', '2'}, {',', '3'},
                                   {'{', '4'}, {'}', '5'}, {'[', '6'}, {']', '7'}, {'(', '8'},
                                   {')', '9'}, {'"', 'a'}, {' ', 'b'}, {';', 'c'}};

} // namespace

// This scheme loses information: "a.b" and "a_b" both become "a_b".
std::string toSymbolV1(std::string_view s) {
  return mapRunes(s, [](std::string& out, golib::rune r, std::string_view raw) {
    if (isAlnum(r))
      out += raw;
    else
      out += '_';
  });
}

std::string toSymbolV2(std::string_view s) {
  return mapRunes(s, [](std::string& out, golib::rune r, std::string_view raw) {
    if (isAlnum(r) || r == '_')
      out += raw;
    else if (r == '.')
      out += ".x2e";
    else if (r < 0x80)
      out += golib::fmt::Sprintf("..z%02x", r);
    else if (r < 0x10000)
      out += golib::fmt::Sprintf("..u%04x", r);
    else
      out += golib::fmt::Sprintf("..U%08x", r);
  });
}

std::string toSymbolV3(std::string_view s) {
  return mapRunes(s, [](std::string& out, golib::rune r, std::string_view raw) {
    if (isAlnum(r)) {
      out += raw;
      return;
    }
    // The short codes come before the hex forms, so '.' gives "_0" and not "_x2e"; '-' has no
    // short code and gives "_x2d".
    for (const auto& code : underscoreCodes)
      if (r == code[0]) {
        out += '_';
        out += code[1];
        return;
      }
    if (r < 0x80)
      out += golib::fmt::Sprintf("_x%02x", r);
    else if (r < 0x10000)
      out += golib::fmt::Sprintf("_u%04x", r);
    else
      out += golib::fmt::Sprintf("_U%08x", r);
  });
}

golib::Result<SymbolFunc> ToSymbolFunc(std::string_view cmd, std::string_view tmpdir) {
  auto [f, err] = golib::os::CreateTemp(tmpdir, "*_kobgo_manglechck.go");
  if (err)
    return {nullptr, err};
  std::string name = f->Name();
  // CreateTemp serves to reserve a unique name; the text is written by name below.
  f->Close();
  // The destructor deletes the probe on every return from here on, including a failed write or a
  // failed driver run.
  struct remover {
    std::string name;
    ~remover() { golib::os::Remove(name); }
  } cleanup{name};

  if (golib::error werr = golib::os::WriteFile(name, probe, 0644))
    return {nullptr, werr};
  // "-o -" sends the assembly to standard output, where Output collects it.
  auto c = golib::exec::Command(cmd, {"-S", "-o", "-", name});
  auto [out, rerr] = c->Output();
  if (rerr)
    return {nullptr, rerr};
  // The spelling is "go.", the package name and ".Run", with the part before ".Run" mangled by
  // scheme 3, dot included.
  if (out.find("go_0l_u00e4ufer.Run") != std::string::npos)
    return {toSymbolV3, nullptr};
  if (out.find("go.l..u00e4ufer.Run") != std::string::npos)
    return {toSymbolV2, nullptr};
  if (out.find("go.l__ufer.Run") != std::string::npos)
    return {toSymbolV1, nullptr};
  return {nullptr, golib::errors::New(std::string(cmd) + ": unrecognized mangling scheme")};
}

} // namespace pkgpath
