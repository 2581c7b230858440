// The build cache: a content-addressed store of build outputs in a directory shared by every
// go process on the machine. Index entries ("-a" files) map action IDs to output IDs;
// outputs ("-d" files) are stored once by content hash. Writes are ordered so that a reader
// in another process sees a complete entry or none, and every damaged entry reads as a miss.
#pragma once

#include "golib/crypto/digest.h"
#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/os/os.h"
#include "golib/time/time.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace cache {

inline constexpr size_t HashSize = 32;
// A SHA-256 of everything that decides a step's result.
using ActionID = std::array<uint8_t, HashSize>;
// The SHA-256 of an output's bytes.
using OutputID = std::array<uint8_t, HashSize>;

// An action or output ID in lower-case hex, as entry names and debug lines spell it.
std::string HexID(const std::array<uint8_t, HashSize>& id);

struct Entry {
  cache::OutputID OutputID{};
  int64_t Size = 0;
  golib::time::Time Time;
};

// Every miss: "cache entry not found", with ": CAUSE" when there is one.
class EntryNotFoundError final : public golib::ErrorValue {
public:
  explicit EntryNotFoundError(golib::error err) : Err(std::move(err)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*cache.entryNotFoundError"; }
  golib::error Err;
};

// What Put reads: a reader that can go back to its start.
class ReadSeeker : public golib::io::Reader {
public:
  virtual golib::Result<int64_t> Seek(int64_t offset, int whence) = 0;
};

// The debug switches of GODEBUG, read once: "gocachetest=1" (for the test result cache).
bool DebugTest();

class Cache {
public:
  explicit Cache(std::string dir);

  const std::string& Dir() const { return dir_; }

  golib::Result<Entry> Get(const ActionID& id);
  struct FileResult {
    std::string file;
    Entry entry;
    golib::error err;
  };
  FileResult GetFile(const ActionID& id);
  struct BytesResult {
    std::string data;
    Entry entry;
    golib::error err;
  };
  BytesResult GetBytes(const ActionID& id);
  // The output's file name; marks it used.
  std::string OutputFile(const OutputID& out);

  struct PutResult {
    OutputID out{};
    int64_t size = 0;
    golib::error err;
  };
  PutResult Put(const ActionID& id, ReadSeeker& file);
  // Put without the gocacheverify=1 comparison with an earlier entry.
  PutResult PutNoVerify(const ActionID& id, ReadSeeker& file);
  golib::error PutBytes(const ActionID& id, std::string_view data);

  // Removes entries unused for more than five days, at most once a day.
  void Trim();
  std::string FuzzDir() const;

  // The clock; tests replace it.
  std::function<golib::time::Time()> now;

private:
  std::string fileName(const std::array<uint8_t, HashSize>& id, std::string_view key) const;
  golib::Result<Entry> get(const ActionID& id);
  void used(const std::string& file, const golib::os::FileInfo* known = nullptr);
  PutResult put(const ActionID& id, ReadSeeker& file, bool allow_verify);
  golib::error copyFile(ReadSeeker& file, const OutputID& out, int64_t size);
  golib::error putIndexEntry(const ActionID& id, const OutputID& out, int64_t size,
                             bool allow_verify);
  void trimSubdir(const std::string& subdir, const golib::time::Time& cutoff);

  std::string dir_;
};

// Opens the cache in dir, which must exist; creates the 256 subdirectories.
golib::Result<std::unique_ptr<Cache>> Open(std::string_view dir);

// The process's cache, opened at the first call; stops the program when it is unusable.
Cache& Default();
// The directory Default uses ("off" when there is none), computed once.
std::string DefaultDir();

// An incremental action-ID hasher, salted with the tool's version so that different
// versions of go never share action IDs.
class Hash {
public:
  explicit Hash(std::string name);
  void Write(std::string_view data);
  ActionID Sum();

private:
  std::string name_;
  std::unique_ptr<golib::crypto::Digest> h_;
  std::unique_ptr<std::string> buf_; // what was written, in verify mode
};

std::unique_ptr<Hash> NewHash(std::string name);
// An action ID derived from parent and desc.
ActionID Subkey(const ActionID& parent, std::string_view desc);
// The SHA-256 of the file's bytes, remembered per name.
golib::Result<std::array<uint8_t, HashSize>> FileHash(std::string_view file);
void SetFileHash(std::string_view file, const std::array<uint8_t, HashSize>& sum);

} // namespace cache
