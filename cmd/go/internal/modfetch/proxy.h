// The module proxy list (GOPROXY) and the proxy protocol client. TryProxies walks the list
// for one network operation: "," falls through to the next entry only when an entry says
// the module or version does not exist, "|" on any error; errors of "direct" and "noproxy"
// win over proxy errors, and not-exist errors are reported only when nothing better came.
//
//   error err = modfetch::TryProxies([&](std::string_view proxy) {
//     auto [info, err] = modfetch::Lookup(proxy, "example.com/m")->Stat("v1.0.0");
//     return err;
//   });
#pragma once

#include "cmd/go/internal/modfetch/modfetch.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace modfetch {

// Wraps an error so that it counts as os::ErrNotExist, keeping its text.
class notExistError final : public golib::ErrorValue {
public:
  explicit notExistError(error err) : err(std::move(err)) {}
  std::string Error() const override { return err.Error(); }
  std::vector<error> Unwraps() const override { return {err}; }
  bool Is(const error& target) const override;
  std::string_view TypeName() const override { return "modfetch.notExistError"; }
  error err;
};

extern const error errLookupOff;   // "module lookup disabled by GOPROXY=off"
extern const error errPrivatePath; // "disabled by GOPRIVATE/GONOPROXY"
extern const error errPublicPath;  // "path does not match GOPRIVATE/GONOPROXY"

// One entry of GOPROXY: a URL or "off", "direct", "noproxy".
struct proxySpec {
  std::string url;
  bool fallBackOnError = false; // the entry was followed by "|"
};

struct proxyList {
  std::vector<proxySpec> list;
  error err;
};

// The list GOPROXY and GONOPROXY give; TryProxies parses cfg's values once per process.
proxyList parseGoproxy(std::string_view goproxy, std::string_view gonoproxy);

// Calls f for the entries of list in order until one succeeds; nil, or the best error.
error tryProxyList(const proxyList& list, const std::function<error(std::string_view)>& f);

error TryProxies(const std::function<error(std::string_view)>& f);

// The client of the module proxy at base URL proxyURL for module path.
Result<std::shared_ptr<Repo>> newProxyRepo(std::string_view proxyURL, std::string_view path);

// The repository of module path through one proxy entry, kept for the life of the process.
// It never fails itself: errors come from its operations.
std::shared_ptr<Repo> Lookup(std::string_view proxy, std::string_view path);
// Forgets the repositories Lookup made (Reset).
void resetLookup();

} // namespace modfetch
