// The .netrc reader. A missing file means no credentials; any other read error is kept (see
// NetrcErr) and also means none, so a broken file never stops a download that needs none.
#include "cmd/go/internal/auth/auth.h"

#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <mutex>

namespace auth {

using namespace golib;

std::vector<netrcLine> parseNetrc(std::string_view data) {
  std::vector<netrcLine> nrc;
  netrcLine l;
  bool inMacro = false;
  for (const std::string& line : strings::Split(data, "\n")) {
    if (inMacro) {
      if (line.empty())
        inMacro = false;
      continue;
    }
    std::vector<std::string> f = strings::Fields(line);
    size_t i = 0;
    for (; i + 1 < f.size(); i += 2) {
      // Reset at each "machine" token: "machine a login b machine c" names c alone.
      const std::string& key = f[i];
      const std::string& value = f[i + 1];
      if (key == "machine")
        l = netrcLine{value, "", ""};
      else if (key == "login")
        l.login = value;
      else if (key == "password")
        l.password = value;
      else if (key == "macdef")
        // Everything up to the next empty line is the macro's body.
        inMacro = true;
      if (!l.machine.empty() && !l.login.empty() && !l.password.empty()) {
        nrc.push_back(l);
        l = netrcLine{};
      }
    }
    // A default entry must come last; it is not used.
    if (i < f.size() && f[i] == "default")
      break;
  }
  return nrc;
}

namespace {

struct netrcState {
  std::once_flag once;
  std::vector<netrcLine> lines;
  error err;
};

netrcState& state() {
  static netrcState s;
  return s;
}

Result<std::string> netrcPath() {
  if (auto env = os::LookupEnv("NETRC"); env && !env->empty())
    return {*env, nullptr};
  auto [home, err] = os::UserHomeDir();
  if (err)
    return {"", err};
  return {filepath::Join(home, ".netrc"), nullptr};
}

const std::vector<netrcLine>& readNetrc() {
  netrcState& s = state();
  std::call_once(s.once, [&] {
    auto [path, err] = netrcPath();
    if (err) {
      s.err = err;
      return;
    }
    auto [data, rerr] = os::ReadFile(path);
    if (rerr) {
      if (!os::IsNotExist(rerr))
        s.err = rerr;
      return;
    }
    s.lines = parseNetrc(data);
  });
  return s.lines;
}

} // namespace

bool AddCredentials(http::Request& req) {
  std::string host = req.URL.Hostname();
  for (const netrcLine& l : readNetrc()) {
    if (l.machine == host) {
      req.SetBasicAuth(l.login, l.password);
      return true;
    }
  }
  return false;
}

error NetrcErr() {
  readNetrc();
  return state().err;
}

} // namespace auth
