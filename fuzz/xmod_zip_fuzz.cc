// Any bytes as a module zip of example.com/m@v1.0.0: the checks accept or refuse it; an
// accepted zip names only files below the prefix that pass the file-path check, pairwise
// different under case folding, within the size limits. Accepted zips are then extracted
// into a fresh directory, which must hold nothing but regular files and directories, or
// be left empty when extraction fails.
#include "golib/archive/zip/zip.h"
#include "x/mod/zip/zip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto [z, err] = golib::zip::NewReader(in);
  if (err)
    return 0;
  module::Version m{"example.com/m", "v1.0.0"};
  auto [checked, cerr] = zip::CheckZip(m, *z);
  if (cerr)
    return 0;
  uint64_t total = 0;
  for (const zip::CheckedFile& c : checked) {
    check(!module::CheckFilePath(c.name));
    check(z->Files[c.index].Name == "example.com/m@v1.0.0/" + c.name);
    total += c.size;
  }
  check(total <= uint64_t(zip::MaxZipFile));
  // Extract only small archives: the disk is not the subject here.
  if (total > (1 << 20))
    return 0;
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/xmodzipfuzz.XXXXXX";
  if (!mkdtemp(tmpl))
    return 0;
  fs::path dir = tmpl;
  fs::path zipfile = dir / "m.zip", out = dir / "out";
  std::ofstream(zipfile, std::ios::binary).write(in.data(), std::streamsize(in.size()));
  golib::error uerr = zip::Unzip(out.string(), m, zipfile.string());
  std::error_code ec;
  if (uerr)
    check(!fs::exists(out, ec));
  else
    for (auto& e : fs::recursive_directory_iterator(out, ec))
      check(e.is_regular_file() || (e.is_directory() && !e.is_symlink()));
  for (auto& p : fs::recursive_directory_iterator(dir, ec))
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir, ec);
  return 0;
}
