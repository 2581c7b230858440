/*
 * Writes both texts to temporary files, runs diff on them and removes the files before looking at
 * the outcome, so they are gone whether or not diff succeeded.
 */
#include "cmd/internal/diff/diff.h"

#include "golib/os/exec/exec.h"
#include "golib/os/os.h"

namespace cmd::diff {

using golib::error;
using golib::Result;

namespace {

// A temporary file holding data; a failed write removes it.
Result<std::string> writeTempFile(std::string_view prefix, std::string_view data) {
  auto [file, err] = golib::os::CreateTemp("", std::string(prefix));
  if (err)
    return {"", err};
  std::string name = file->Name();
  error werr = file->Write(data).err;
  error cerr = file->Close();
  // The first failure wins, and a failed close counts as a failed write because the data may not
  // have reached the file.
  if (!werr)
    werr = cerr;
  if (werr) {
    golib::os::Remove(name);
    return {"", werr};
  }
  return {name, nullptr};
}

} // namespace

Result<std::string> Diff(std::string_view prefix, std::string_view b1, std::string_view b2) {
  auto [f1, err1] = writeTempFile(prefix, b1);
  if (err1)
    return {"", err1};
  auto [f2, err2] = writeTempFile(prefix, b2);
  if (err2) {
    golib::os::Remove(f1);
    return {"", err2};
  }
  auto cmd = golib::exec::Command("diff", {"-u", f1, f2});
  auto [data, err] = cmd->CombinedOutput();
  golib::os::Remove(f1);
  golib::os::Remove(f2);
  // diff exits with 1 when the files differ, which arrives as an error beside the output. Equal
  // files print nothing and exit with 0, while a program that could not start leaves no output, so
  // its error stays.
  if (!data.empty())
    err = nullptr;
  return {data, err};
}

} // namespace cmd::diff
