// Directory hashes over golib's SHA-256, file and zip readers. The contents are read in
// large blocks straight into the digest: `go mod verify` re-hashes every cached module.
#include "x/mod/dirhash/dirhash.h"

#include "golib/archive/zip/zip.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/encoding/base64/base64.h"
#include "golib/encoding/hex/hex.h"
#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

#include <algorithm>
#include <map>

namespace dirhash {

namespace {

using namespace golib;

constexpr size_t kBlock = 1 << 20;

// Digests everything r gives.
error DigestAll(io::Reader& r, crypto::Digest& d) {
  std::string buf(kBlock, '\0');
  for (;;) {
    auto [n, err] = r.Read(std::span<char>(buf.data(), buf.size()));
    if (n > 0)
      d.Write(std::string_view(buf.data(), n));
    if (err == io::ErrEOF)
      return nullptr;
    if (err)
      return err;
  }
}

} // namespace

Result<std::string> Hash1(const std::vector<std::string>& files, const Opener& open) {
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end());
  auto summary = sha256::New();
  std::string line;
  for (const std::string& file : sorted) {
    if (file.find('\n') != std::string::npos)
      return {"", errors::New("dirhash: filenames with newlines are not supported")};
    auto [r, err] = open(file);
    if (err)
      return {"", err};
    auto d = sha256::New();
    if (error e = DigestAll(*r, *d))
      return {"", e};
    line = hex::EncodeToString(d->Sum());
    line += "  ";
    line += file;
    line += '\n';
    summary->Write(line);
  }
  return {"h1:" + base64::StdEncoding.EncodeToString(summary->Sum()), nullptr};
}

const Hash DefaultHash = Hash1;

Result<std::vector<std::string>> DirFiles(std::string_view dir, std::string_view prefix) {
  std::vector<std::string> files;
  std::string root(dir);
  error err = filepath::WalkDir(
      root, [&](const std::string& path, const os::DirEntry* d, const error& werr) -> error {
        if (werr)
          return werr;
        if (d->IsDir())
          return nullptr;
        if (!d->Type().IsRegular())
          return fmt::Errorf("%s is not a regular file", path);
        std::string rel = path.substr(root.size());
        while (!rel.empty() && rel[0] == '/')
          rel.erase(0, 1);
        files.push_back(std::string(prefix) + "/" + filepath::ToSlash(rel));
        return nullptr;
      });
  if (err)
    return {{}, err};
  return {std::move(files), nullptr};
}

Result<std::string> HashDir(std::string_view dir, std::string_view prefix, const Hash& hash) {
  auto [files, err] = DirFiles(dir, prefix);
  if (err)
    return {"", err};
  std::string root(dir);
  size_t cut = prefix.size() + 1;
  return hash(files, [&](const std::string& name) -> Result<std::unique_ptr<io::Reader>> {
    auto [f, oerr] = os::Open(filepath::Join(root, name.substr(cut)));
    if (oerr)
      return {nullptr, oerr};
    return {std::move(f), nullptr};
  });
}

Result<std::string> HashZip(std::string_view zipfile, const Hash& hash) {
  auto [z, err] = zip::OpenReader(zipfile);
  if (err)
    return {"", err};
  std::map<std::string, const zip::File*, std::less<>> byName;
  std::vector<std::string> files;
  for (const zip::File& f : z->Files) {
    if (!f.Name.empty() && f.Name.back() == '/')
      continue;
    if (!byName.emplace(f.Name, &f).second)
      return {"", fmt::Errorf("dirhash: zip %s holds %s twice", std::string(zipfile), f.Name)};
    files.push_back(f.Name);
  }
  return hash(files, [&](const std::string& name) -> Result<std::unique_ptr<io::Reader>> {
    auto it = byName.find(name);
    if (it == byName.end())
      return {nullptr, fmt::Errorf("file %q not found in zip", name)};
    return it->second->Open();
  });
}

} // namespace dirhash
