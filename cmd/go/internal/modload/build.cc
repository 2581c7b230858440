// The markers around module build information and the Go source that embeds it in
// programs built with the kobgo toolchain.
#include "cmd/go/internal/modload/modload.h"

#include "golib/encoding/hex/hex.h"
#include "golib/strconv/strconv.h"

#include <cstdio>
#include <cstdlib>

namespace modload {

namespace {

std::string mustDecodeHex(std::string_view s) {
  auto [b, err] = golib::hex::DecodeString(s);
  if (err) {
    std::fprintf(stderr, "internal error: bad marker %.*s\n", int(s.size()), s.data());
    std::abort();
  }
  return b;
}

} // namespace

const std::string& infoStart() {
  static const std::string v = mustDecodeHex("3077af0c9274080241e1c107e6d618e6");
  return v;
}

const std::string& infoEnd() {
  static const std::string v = mustDecodeHex("f932433186182072008242104116d8f2");
  return v;
}

std::string ModInfoData(std::string_view info) {
  std::string out;
  out.reserve(infoStart().size() + info.size() + infoEnd().size());
  out += infoStart();
  out += info;
  out += infoEnd();
  return out;
}

std::string ModInfoProg(std::string_view info, bool kobgo) {
  // Only the kobgo toolchain needs the information set from the program itself; gc's linker
  // places it directly.
  if (!kobgo)
    return {};
  std::string s = "package main\n"
                  "import _ \"unsafe\"\n"
                  "//go:linkname __set_debug_modinfo__ runtime.setmodinfo\n"
                  "func __set_debug_modinfo__(string)\n"
                  "func init() { __set_debug_modinfo__(";
  golib::strconv::AppendQuote(s, ModInfoData(info));
  s += ") }\n";
  return s;
}

} // namespace modload
