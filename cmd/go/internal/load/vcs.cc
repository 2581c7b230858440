// The version-control hook of build information, answered by the go command's own
// version-control support: the enclosing checkout (nested ones allowed) and its status.
#include "cmd/go/internal/vcs/vcs.h"
#include "cmd/go/internal/load/load.h"

namespace load {

std::function<golib::Result<VCSRepo>(const std::string& dir, const std::string& srcRoot)>
    VCSFromDir = [](const std::string& dir, const std::string& srcRoot) -> golib::Result<VCSRepo> {
  vcs::FromDirResult found = vcs::FromDir(dir, srcRoot, /*allowNesting=*/true);
  if (found.err)
    return {{}, found.err};
  VCSRepo repo;
  repo.Root = found.repoDir;
  repo.Cmd = found.cmd->Cmd;
  if (found.cmd->Status) {
    const vcs::Cmd* tool = found.cmd;
    repo.Status = [tool](const std::string& root) -> golib::Result<VCSStatus> {
      auto [st, err] = tool->Status(*tool, root);
      if (err)
        return {{}, err};
      return {VCSStatus{st.Revision, st.CommitTime, st.Uncommitted}, nullptr};
    };
  }
  return {std::move(repo), nullptr};
};

} // namespace load
