// Credentials for the go command's HTTPS requests, from the user's .netrc file ($NETRC, else
// .netrc in the home directory), read once per process.
#pragma once

#include "golib/errors/errors.h"
#include "golib/net/http/http.h"

#include <string>
#include <string_view>
#include <vector>

namespace auth {

struct netrcLine {
  std::string machine, login, password;
  friend bool operator==(const netrcLine&, const netrcLine&) = default;
};

// The entries of a .netrc text that name a machine, a login and a password, in order. A
// "default" entry ends the list (it must come last and is not used); "macdef" bodies, up to
// the next empty line, are skipped.
std::vector<netrcLine> parseNetrc(std::string_view data);

// Sets basic authentication on req from the first entry whose machine is the request's host
// name (without port); whether one was found.
bool AddCredentials(golib::http::Request& req);

// The error of reading the .netrc file, other than its absence (nil when none).
golib::error NetrcErr();

} // namespace auth
