/*
 * Builds three help topics of the go command, each a base::Command made from a name, a one-line
 * summary and a long text. The long text is joined during static initialisation from a raw string
 * literal, the link doc() returns and a closing full stop with newline. cfg::settings::DocURL
 * therefore has to be usable before the objects here are constructed.
 */
#include "cmd/go/internal/modfetch/help.h"

#include "cmd/go/internal/cfg/settings.h"

namespace modfetch {

namespace {
// The anchor is passed bare, since the "#" is added here: doc("private-modules") gives DocURL
// followed by "/ref/mod#private-modules". Nothing checks that the anchor exists on the page.
std::string doc(std::string_view anchor) {
  return std::string(cfg::settings::DocURL) + "/ref/mod#" + std::string(anchor);
}
} // namespace

// Everything inside the raw literal is printed as it stands, including the newline right after its
// opening bracket and the blank before the link. The rules given for "," and "|" are the ones
// parseGoproxy and tryProxyList carry out, so text and code have to change together.
base::Command HelpGoproxy("goproxy", "module proxy protocol",
                          R"(
A module proxy is any web server that answers GET requests for URLs of a
fixed form. The requests carry no query parameters, so a plain tree of
files can serve as a proxy, including one named by a file:/// URL.

The go command asks a proxy at $base for a module's known versions
($base/$module/@v/list), a version's time ($base/$module/@v/$version.info),
its go.mod file and zip ($base/$module/@v/$version.mod and .zip) and its
latest version ($base/$module/@latest). Upper-case letters of module paths
and versions are sent as "!" followed by the lower-case letter.

GOPROXY lists the proxies to try in order. After a "," the next entry is
tried only when a proxy says the module or version does not exist (404 or
410); after a "|" it is tried after any error. "direct" fetches from version
control, and "off" allows no fetching at all.

For details of the protocol, see )" +
                              doc("goproxy-protocol") + ".\n");

// For go.mod files the check described here is reached through cachingRepo::GoMod, which calls
// checkGoMod before it writes the file to the cache.
base::Command HelpModuleAuth("module-auth", "module authentication using go.sum",
                             R"(
Every module zip and go.mod file the go command downloads into the module
cache is hashed, and the hash is compared with the one recorded in go.sum,
the file beside go.mod in the main module's root. A hash go.sum does not
record yet may first be checked against a checksum database, depending on
GOSUMDB, GOPRIVATE and GONOSUMDB, and is then added to go.sum. A hash that
differs from the recorded one stops the command with a security error.

GOSUMDB names the checksum database: its name or verifier key, optionally
followed by a blank and the URL to reach it at; "off" turns the check off.
Modules whose paths match GONOSUMDB (GOPRIVATE when it is unset) are never
looked up there.

For details, see )" + doc("authenticating") +
                                 ".\n");

// In the example, "*.corp.example" covers git.corp.example/tool because a pattern is matched
// against as many leading path elements as it has itself, here one, and "*" does not cross a
// slash. The example line is indented with a tab that belongs to the output.
base::Command HelpPrivate("private", "configuration for downloading non-public code",
                          R"(
By default modules come from the module proxy GOPROXY names and their
hashes are checked against the checksum database GOSUMDB names. Neither
knows code that is not public.

GOPRIVATE marks modules as private: it is a comma-separated list of glob
patterns (path.Match syntax), each matching a prefix of module paths.
Private modules are fetched without the proxy and are not looked up in the
checksum database. With

	GOPRIVATE=*.corp.example,code.example/private

git.corp.example/tool, code.example/private and code.example/private/lib
are all private.

GONOPROXY and GONOSUMDB take the same kind of list and, when set, override
GOPRIVATE for the proxy decision and the checksum-database decision
respectively.

GOPRIVATE also defines the "private" pattern of GOVCS (see 'go help vcs');
there it applies in GOPATH mode too, to import paths.

'go env -w' stores these settings for later go commands (see 'go help env').

For details, see )" + doc("private-modules") +
                              ".\n");

} // namespace modfetch
