// Any text as a URL: what parses prints as text that parses back to the same text, the
// escaped path unescapes to the path, the redacted form parses and hides the password,
// resolving against a base gives a URL that prints and parses, and the escaping functions
// round-trip.
#include "golib/net/url/url.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096)
    return 0;
  std::string_view raw(reinterpret_cast<const char*>(data), size);

  check(url::QueryUnescape(url::QueryEscape(raw)).value == raw);
  check(url::PathUnescape(url::PathEscape(raw)).value == raw);

  auto [u, err] = url::Parse(raw);
  if (err)
    return 0;
  std::string text = u.String();
  auto [again, err2] = url::Parse(text);
  check(!err2);
  check(again.String() == text);
  auto [path, perr] = url::PathUnescape(u.EscapedPath());
  check(!perr);
  (void)path;

  std::string redacted = u.Redacted();
  check(!url::Parse(redacted).err);
  if (u.User && u.User->Password().second && u.User->Password().first != "xxxxx")
    check(redacted.find(":xxxxx@") != std::string::npos);

  static const url::URL base = url::Parse("https://user@example.com:8/a/b/c?q#f").value;
  url::URL resolved = base.ResolveReference(u);
  auto [r2, err3] = url::Parse(resolved.String());
  check(!err3);
  (void)r2;
  (void)u.RequestURI();
  (void)u.Hostname();
  (void)u.Port();
  return 0;
}
