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
#include "golib/runtime/proc.h"
#include "golib/sync/sync.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace dirhash {

namespace {

using namespace golib;

constexpr size_t kBlock = 1 << 20;

// Digests everything r gives.
error DigestAll(io::Reader& r, crypto::Digest& d, std::span<char> buf) {
  for (;;) {
    auto [n, err] = r.Read(buf);
    if (n > 0)
      d.Write(std::string_view(buf.data(), n));
    if (err == io::ErrEOF)
      return nullptr;
    if (err)
      return err;
  }
}

} // namespace

namespace {

// The threads digesting files in Hash1 calls of this process.
std::atomic<int> hashing{0};

} // namespace

Result<std::string> Hash1(const std::vector<std::string>& files, const Opener& open) {
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& file : sorted)
    if (file.find('\n') != std::string::npos)
      return {"", errors::New("dirhash: filenames with newlines are not supported")};

  // The files are digested by a few threads (reading and inflating dominate); the summary
  // is then written in name order, and the first error in that order is the one reported.
  std::vector<std::string> sums(sorted.size());
  std::vector<error> errs(sorted.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Left uninitialised: the memory is touched only as far as the reads fill it, and a
    // go.mod of a few hundred bytes costs no megabyte of cleared pages.
    std::unique_ptr<char[]> buf(new char[kBlock]);
    for (size_t i; (i = next.fetch_add(1)) < sorted.size();) {
      auto [r, err] = open(sorted[i]);
      if (err) {
        errs[i] = err;
        continue;
      }
      auto d = sha256::New();
      errs[i] = DigestAll(*r, *d, std::span<char>(buf.get(), kBlock));
      sums[i] = d->Sum();
    }
  };
  // Helpers go only to processors that no other hash is using (within the processor limit),
  // on pooled tasks: a caller that hashes many trees at once, each on a task of its own,
  // already keeps the processors busy, and nested helpers would only contend with it.
  int busy = hashing.fetch_add(1) + 1;
  int idle = std::max(0, golib::runtime::GOMAXPROCS(0) - busy);
  size_t threads = std::min<size_t>({static_cast<size_t>(idle) + 1, 8, sorted.size()});
  hashing.fetch_add(static_cast<int>(threads) - 1);
  golib::sync::WaitGroup helpers;
  for (size_t t = 1; t < threads; t++) {
    helpers.Add(1);
    golib::Go([&] {
      work();
      helpers.Done();
    });
  }
  work();
  helpers.Wait();
  hashing.fetch_sub(static_cast<int>(threads));

  auto summary = sha256::New();
  std::string line;
  for (size_t i = 0; i < sorted.size(); i++) {
    if (errs[i])
      return {"", errs[i]};
    line = hex::EncodeToString(sums[i]);
    line += "  ";
    line += sorted[i];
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

namespace {

// Readers of one zip file for several threads: one archive serialises its entries' reads,
// so each thread that opens an entry takes an archive of its own from the pool and gives it
// back when the entry is done. Each archive holds its whole central directory, so the pool
// opens only as many as keep about poolEntries entries in memory in all (one at least):
// threads wait for an archive beyond that, and a zip of many small files costs one.
constexpr size_t poolEntries = 1 << 15;

class ReaderPool {
public:
  ReaderPool(std::string path, std::unique_ptr<zip::Reader> first)
      : path_(std::move(path)),
        max_(std::max<size_t>(1, poolEntries / std::max<size_t>(1, first->Files.size()))) {
    free_.push_back(std::move(first));
  }
  Result<std::unique_ptr<zip::Reader>> Take() {
    {
      std::unique_lock<std::mutex> lock(mu_);
      given_.wait(lock, [&] { return !free_.empty() || opened_ < max_; });
      if (!free_.empty()) {
        auto z = std::move(free_.back());
        free_.pop_back();
        return {std::move(z), nullptr};
      }
      opened_++;
    }
    auto r = zip::OpenReader(path_);
    if (r.err) {
      std::lock_guard<std::mutex> lock(mu_);
      opened_--;
      given_.notify_one();
    }
    return r;
  }
  void Give(std::unique_ptr<zip::Reader> z) {
    std::lock_guard<std::mutex> lock(mu_);
    free_.push_back(std::move(z));
    given_.notify_one();
  }

private:
  std::string path_;
  const size_t max_;
  std::mutex mu_;
  std::condition_variable given_;
  size_t opened_ = 1; // by mu_
  std::vector<std::unique_ptr<zip::Reader>> free_;
};

// An entry's reader that returns its archive to the pool when done.
class PooledEntry final : public io::Reader {
public:
  PooledEntry(ReaderPool& pool, std::unique_ptr<zip::Reader> z, std::unique_ptr<io::Reader> r)
      : pool_(pool), z_(std::move(z)), r_(std::move(r)) {}
  ~PooledEntry() override {
    r_.reset();
    pool_.Give(std::move(z_));
  }
  io::IOResult Read(std::span<char> p) override { return r_->Read(p); }

private:
  ReaderPool& pool_;
  std::unique_ptr<zip::Reader> z_;
  std::unique_ptr<io::Reader> r_;
};

} // namespace

Result<std::string> HashZip(std::string_view zipfile, const Hash& hash) {
  auto [z, err] = zip::OpenReader(zipfile);
  if (err)
    return {"", err};
  // Entries by name, as indexes: every archive of the pool lists the same entries.
  std::map<std::string, size_t, std::less<>> byName;
  std::vector<std::string> files;
  for (size_t i = 0; i < z->Files.size(); i++) {
    const zip::File& f = z->Files[i];
    if (!f.Name.empty() && f.Name.back() == '/')
      continue;
    if (!byName.emplace(f.Name, i).second)
      return {"", fmt::Errorf("dirhash: zip %s holds %s twice", std::string(zipfile), f.Name)};
    files.push_back(f.Name);
  }
  ReaderPool pool{std::string(zipfile), std::move(z)};
  return hash(files, [&](const std::string& name) -> Result<std::unique_ptr<io::Reader>> {
    auto it = byName.find(name);
    if (it == byName.end())
      return {nullptr, fmt::Errorf("file %q not found in zip", name)};
    auto [mine, terr] = pool.Take();
    if (terr)
      return {nullptr, terr};
    if (it->second >= mine->Files.size()) {
      pool.Give(std::move(mine));
      return {nullptr, fmt::Errorf("zip %s changed while hashing", std::string(zipfile))};
    }
    auto [r, oerr] = mine->Files[it->second].Open();
    if (oerr) {
      pool.Give(std::move(mine));
      return {nullptr, oerr};
    }
    return {std::make_unique<PooledEntry>(pool, std::move(mine), std::move(r)), nullptr};
  });
}

} // namespace dirhash
