// Downloads into the module cache and their authentication. Download makes sure a module
// version's tree is extracted (read-only) and its zip's hash checked; DownloadZip makes sure
// the zip and its ".ziphash" file are there, taking the zip from the proxies of GOPROXY.
// Every zip and go.mod hash is checked against go.sum (and the go.sum files of a workspace);
// hashes not recorded there are checked against the checksum database of GOSUMDB unless the
// module is private, then added, and WriteGoSum writes go.sum back sorted under its locks.
//
//   modfetch::GoSumFile = dir + "/go.sum";
//   auto [dir, err] = modfetch::Download(ctx, {"example.com/m", "v1.0.0"});
//   if (!err) err = modfetch::WriteGoSum(keep, /*readonly=*/false);
#pragma once

#include "golib/context/context.h"
#include "golib/errors/errors.h"
#include "x/mod/module/module.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace modfetch {

// The extracted tree of mod, downloading and extracting it first when needed. A problem with
// the cache directory, or a checksum that does not verify, ends the process.
golib::Result<std::string> Download(const golib::context::Context& ctx, const module::Version& mod);
// The zip file of mod in the cache, with its ".ziphash" file beside it.
golib::Result<std::string> DownloadZip(const golib::context::Context& ctx,
                                       const module::Version& mod);

// The hash of mod's zip recorded in its ".ziphash" file, or "" when there is no valid one.
std::string Sum(const module::Version& mod);

// Forgets the repositories, the downloads and the go.sum state of this process, so that a
// new main module starts clean.
void Reset();

// The main module's go.sum ("" when go.sum is not used) and the go.sum files of the
// workspace's modules (and go.work.sum); set by the module loader.
extern std::string GoSumFile;
extern std::vector<std::string> WorkspaceGoSumFiles;
// "updates to go.sum needed, disabled by -mod=readonly".
extern const golib::error ErrGoSumDirty;

using VersionSet = std::unordered_set<module::Version>;

// Whether go.sum (or a workspace sum file) holds an "h1:" hash for mod (whose version may
// end in "/go.mod") that this run has not added or marked for removal.
bool HaveSum(const module::Version& mod);
// Marks for removal every hash of a module version not in keep.
void TrimGoSum(const VersionSet& keep);
// Writes go.sum when this run added or dropped hashes: the lines of the file as it is now
// (other processes may have added some), those this run used, and the new ones of keep.
golib::error WriteGoSum(const VersionSet& keep, bool readonly);
// Puts back the go.sum that the last successful WriteGoSum of this run replaced (or removes
// the file it created), for a caller whose go.mod write then failed: the two files must
// not disagree. Nothing when no write happened, or when the file changed since.
golib::error RestoreGoSum();

// Checks hash h of mod against go.sum and, when it is not recorded, against the checksum
// database; then records it. A different recorded "h1:" hash ends the process.
golib::error checkModSum(const module::Version& mod, std::string_view h);
// checkModSum of the go.mod text of path at version, under version + "/go.mod".
golib::error checkGoMod(std::string_view path, std::string_view version, std::string_view data);
// The go.sum hash of a go.mod text: the tree of one file named "go.mod".
golib::Result<std::string> goModSum(std::string_view data);
// Hashes zipfile, checks the hash (checkModSum) and writes it, without a line end, to
// ziphashfile under its lock. A zip that cannot be read is reported under shownAs (the
// cache's name for a temporary file), or zipfile when it is empty.
golib::error hashZipFile(const module::Version& mod, const std::string& zipfile,
                         const std::string& ziphashfile, const std::string& shownAs = "");

// Reads go.sum text into table: an error for a line of other than three fields; lines with
// the empty go.mod's hash are dropped.
using sumMap = std::unordered_map<module::Version, std::vector<std::string>>;
golib::error readGoSum(sumMap& table, std::string_view file, std::string_view data);

// Whether hashes of module path are checked against the checksum database (GOSUMDB is not
// "off" and GONOSUMDB does not name it), and that check.
bool useSumDB(const module::Version& mod);
golib::error checkSumDB(const module::Version& mod, std::string_view h);

} // namespace modfetch
