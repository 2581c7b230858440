// What the git and the table-driven repositories share inside the package.
#pragma once

#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/modfetch/codehost/codehost.h"
#include "golib/bytes/bytes.h"

#include <functional>
#include <string>
#include <string_view>

namespace codehost {

golib::Result<std::shared_ptr<Repo>> newGitRepo(std::string_view remote);
golib::Result<std::shared_ptr<Repo>> newVCSRepo(std::string_view vcs, std::string_view remote);
// The tags and the branches that listings of a table-driven tool (hg, svn, bzr, fossil) name
// as its repository reads them, less the names that must not be read locally (hg's "tip");
// no branches for a tool that lists none.
struct vcsListing {
  std::vector<std::string> tags, branches;
};
vcsListing vcsListed(std::string_view vcs, std::string_view tagsOut, std::string_view branchesOut);

// An argument as -x and error messages show it: a URL's password as "xxxxx".
std::string redactArg(std::string_view arg);
// An argument as -x prints it, quoted for a shell where needed.
std::string quoteArg(std::string_view arg);
// Whether err (a RunError) is a child's exit with that status.
bool exitedWith(const golib::error& err, int code);
// The standard error of a failed command, or "".
std::string runStderr(const golib::error& err);

// A log line of git or hg, "HASH UNIXTIME MORE...": its fields (at least minFields) and the
// revision the hash names at that time (Version the hash, no tags yet).
struct hashTimeLine {
  std::vector<std::string> fields;
  std::shared_ptr<RevInfo> info;
  golib::error err;
};
hashTimeLine parseHashTimeLine(std::string_view tool, std::string_view out, size_t minFields);

// A revision or tag that a tool would read as an option is refused before any command runs.
inline bool looksLikeOption(std::string_view rev) {
  return !rev.empty() && rev.front() == '-';
}

// Holds a work directory's lock for the lifetime of the value.
class lockHeld {
public:
  explicit lockHeld(lockedfile::Mutex& mu) {
    auto [unlock, err] = mu.Lock();
    unlock_ = std::move(unlock);
    Err = err;
  }
  ~lockHeld() {
    if (unlock_)
      unlock_();
  }
  lockHeld(const lockHeld&) = delete;
  lockHeld& operator=(const lockHeld&) = delete;
  golib::error Err;

private:
  std::function<void()> unlock_;
};

// Bytes in memory as a ReadCloser.
class memReadCloser final : public ReadCloser {
public:
  explicit memReadCloser(std::string data) : buf_(std::move(data)) {}
  golib::io::IOResult Read(std::span<char> p) override { return buf_.Read(p); }
  golib::error Close() override { return nullptr; }

private:
  golib::bytes::Buffer buf_;
};

} // namespace codehost
