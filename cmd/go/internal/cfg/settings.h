// The values the go command leaves to its distributor: where modules and checksums come
// from, the names of known code hosts, the reserved names of the tool's own tests, and the
// addresses its messages point at. Those a distributor may change are CMake cache settings
// (their defaults are in cmd/CMakeLists.txt and repeated here for builds without it).
// Every host is a reserved name under ".example" or ".invalid": nothing real is named or
// contacted unless a distributor says so.
#pragma once

#include "golib/internal/buildcfg/buildcfg.h"
#include "x/mod/module/module.h"

#include <array>
#include <string_view>

#ifndef KOB_GO_PROXY_URL
#define KOB_GO_PROXY_URL "https://proxy.kob.example"
#endif
#ifndef KOB_GO_SUMDB_NAME
#define KOB_GO_SUMDB_NAME "sum.go.example"
#endif
#ifndef KOB_GO_SUMDB_KEY
#define KOB_GO_SUMDB_KEY "sum.go.example+bf7a7813+ASi8xl3oPGq8Q2SqKn3wgGusSXNFe36JWl0m7ysoETyT"
#endif
#ifndef KOB_GO_SUMDB_ALIAS
#define KOB_GO_SUMDB_ALIAS "sum.kob.example"
#endif
#ifndef KOB_GO_SUMDB_ALIAS_URL
#define KOB_GO_SUMDB_ALIAS_URL "https://sum.kob.example"
#endif
#ifndef KOB_GO_DOC_URL
#define KOB_GO_DOC_URL "https://docs.kob.example/go"
#endif
#ifndef KOB_BUG_REPORT_URL
#define KOB_BUG_REPORT_URL "https://bugs.olm.example/"
#endif

namespace cfg::settings {

// The module proxy GOPROXY names by default (",direct" follows it), and the module path
// that checks each GOPROXY entry can be opened.
inline constexpr std::string_view DefaultProxyURL = KOB_GO_PROXY_URL;
inline constexpr std::string_view ProxySampleModule = "sample.kob.example/module";

// The default checksum database: its 14-character name, its verifier key (name, key hash,
// Ed25519 public key; the private half was not kept), and an alias reached by its own URL
// while verified under the default name.
inline constexpr std::string_view SumdbName = KOB_GO_SUMDB_NAME;
inline constexpr std::string_view SumdbKey = KOB_GO_SUMDB_KEY;
inline constexpr std::string_view SumdbAlias = KOB_GO_SUMDB_ALIAS;
inline constexpr std::string_view SumdbAliasURL = KOB_GO_SUMDB_ALIAS_URL;

// Known code-hosting sites, whose import paths map to repositories without a meta-tag
// lookup, and the code host of the bzr site.
inline constexpr std::string_view GitHostingSite = "git.hosting.example";
inline constexpr std::string_view HgHostingSite = "hg.hosting.example";
inline constexpr std::string_view BzrHostingSite = "bzr.hosting.example";
inline constexpr std::string_view BzrCodeHost = "code.bzr.hosting.example";
// Further git sites (repositories under "/git/OWNER/", repositories named "NAME.git", and
// "OWNER/REPO" with an optional ".git") and a fossil site ("/user/U/repository/R").
inline constexpr std::string_view HubHostingSite = "hub.hosting.example";
inline constexpr std::string_view ApacheHostingSite = "apache.hosting.example";
inline constexpr std::string_view ReviewHostingSite = "review.hosting.example";
inline constexpr std::string_view FossilHostingSite = "fossil.hosting.example";

// Names the tool's own tests use, refused without any network access.
inline constexpr std::string_view ReservedTestDomain = "test.invalid";
inline constexpr std::string_view ReservedTestDomainMessage = "no modules on test.invalid";
inline constexpr std::string_view ReservedTestHost = "nomodule.invalid";
inline constexpr std::string_view ReservedTestHostMessage = "nomodule.invalid is not a module";
// The host of a developer's local module proxy, never looked up.
inline constexpr std::string_view ReservedDevHost = "proxy.dev.invalid";

// The host whose import paths carry their major version as ".vN", and the marker of its
// old unstable versions: one value shared with the module library.
inline constexpr std::string_view VersionedImportHost = module::VersionedImportHost;
inline constexpr std::string_view VersionedImportUnstable = module::VersionedImportUnstable;

// The retired prefix of the old tools repository, and the prefix its commands moved to.
inline constexpr std::string_view RetiredToolsPrefix = "code.kob.example/p/go.tools/";
inline constexpr std::string_view ExtendedLibraryPrefix = "ext.kob.example/x/tools/";

// Where help texts and messages send the reader.
inline constexpr std::string_view DocURL = KOB_GO_DOC_URL;
inline constexpr std::string_view IssueTrackerURL = KOB_BUG_REPORT_URL;

// The built-in Go root and the version text come with the toolchain's configuration.
inline constexpr std::string_view VersionText = golib::buildcfg::Version;

} // namespace cfg::settings
