// Heads of Go files kept between the two readers that each read every file's start: the
// module loader, scanning a package's imports, and go/build, loading the same package next.
#include "cmd/go/internal/fsys/fsys.h"

#include "golib/go/build/build.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace fsys {

namespace os = golib::os;
namespace io = golib::io;
using golib::error;
using golib::Result;

namespace {

struct KeptHead {
  std::shared_ptr<char[]> chunk; // which holds bytes
  std::string_view bytes;
  bool whole;      // the file ends after bytes
  bool only_start; // cut by KeepOnlyStart: the file goes on, but its reader needs no more
};

// The workers of both loaders keep and take heads at once: one lock per shard, held only
// for the map. The heads lie in chunks of each keeping thread's own (a head each from the
// allocator, kept on one thread and let go on another, cost more than the reads they spare),
// each chunk let go with the last head in it.
constexpr size_t kShards = 32;
constexpr size_t kChunk = 16 * kHeadSize;
struct Shard {
  std::mutex mu;
  std::unordered_map<std::string, KeptHead> heads;
};
Shard shards[kShards];
std::atomic<int> keeping{0};

// This thread's chunk, and room in it for a head.
struct Chunk {
  std::shared_ptr<char[]> bytes;
  size_t used = kChunk;

  char* room() {
    if (kChunk - used < kHeadSize) {
      bytes = std::make_shared_for_overwrite<char[]>(kChunk);
      used = 0;
    }
    return bytes.get() + used;
  }
};
thread_local Chunk chunk;

Shard& shardOf(std::string_view path) {
  return shards[std::hash<std::string_view>{}(path) % kShards];
}

// The head first, then the rest of the file, opened only when asked for (most readers stop
// within the head). A read error met while reading the head comes after its bytes.
class HeadReader final : public io::Reader {
public:
  // A head read for this reader, and the error that ended the read.
  HeadReader(std::string_view path, std::string head, error err)
      : path_(path), owned_(std::move(head)), head_(owned_), whole_(false), err_(std::move(err)) {}
  // A kept head; file is open past it, or null.
  HeadReader(std::string_view path, KeptHead kept, std::unique_ptr<os::File> file = nullptr)
      : path_(path), chunk_(std::move(kept.chunk)), head_(kept.bytes), whole_(kept.whole),
        file_(std::move(file)) {}

  const std::string& path() const { return path_; }

  io::IOResult Read(std::span<char> p) override {
    if (off_ < head_.size()) {
      size_t n = std::min(p.size(), head_.size() - off_);
      std::copy_n(head_.data() + off_, n, p.data());
      off_ += n;
      return {n, nullptr};
    }
    if (err_)
      return {0, err_};
    if (whole_)
      return {0, io::ErrEOF};
    if (!file_) {
      auto [f, err] = Open(path_);
      if (!err) {
        if (auto [at, serr] = f->Seek(static_cast<int64_t>(head_.size()), 0); serr)
          err = serr;
      }
      if (err) {
        err_ = err;
        return {0, err};
      }
      file_ = std::move(f);
    }
    return file_->Read(p);
  }

private:
  std::string path_;
  std::string owned_;
  std::shared_ptr<char[]> chunk_;
  std::string_view head_;
  size_t off_ = 0;
  bool whole_;
  std::unique_ptr<os::File> file_;
  error err_;
};

// A head cut to the start its next reader needs, which says that it holds only that start:
// its bytes, then the end.
class KeptStart final : public golib::build::HeaderReader {
public:
  explicit KeptStart(KeptHead kept) : chunk_(std::move(kept.chunk)), head_(kept.bytes) {}

  io::IOResult Read(std::span<char> p) override {
    size_t n = std::min(p.size(), head_.size() - off_);
    if (n == 0)
      return {0, io::ErrEOF};
    std::copy_n(head_.data() + off_, n, p.data());
    off_ += n;
    return {n, nullptr};
  }

private:
  std::shared_ptr<char[]> chunk_;
  std::string_view head_;
  size_t off_ = 0;
};

} // namespace

KeepHeads::KeepHeads() {
  keeping.fetch_add(1, std::memory_order_relaxed);
}

KeepHeads::~KeepHeads() {
  if (keeping.fetch_sub(1, std::memory_order_relaxed) != 1)
    return;
  for (Shard& sh : shards) {
    std::unordered_map<std::string, KeptHead> gone;
    std::lock_guard lock(sh.mu);
    gone.swap(sh.heads);
  }
}

Result<std::unique_ptr<io::Reader>> OpenKeepingHead(std::string_view path) {
  auto [f, err] = Open(path);
  if (err)
    return {nullptr, err};
  if (keeping.load(std::memory_order_relaxed) == 0)
    return {std::move(f), nullptr};
  // The head is read straight into this thread's chunk and kept there.
  char* buf = chunk.room();
  auto [got, rerr] = io::ReadFull(*f, std::span<char>(buf, kHeadSize));
  if (rerr == io::ErrEOF || rerr == io::ErrUnexpectedEOF)
    rerr = nullptr;
  if (rerr) // what was read, then the error, for the caller to report; nothing kept
    return {std::make_unique<HeadReader>(path, std::string(buf, got), rerr), nullptr};
  bool whole = got < kHeadSize;
  if (whole)
    f.reset();
  chunk.used += got;
  KeptHead kept{chunk.bytes, {buf, got}, whole, false};
  std::string key(path);
  Shard& sh = shardOf(path);
  {
    std::lock_guard lock(sh.mu);
    sh.heads.insert_or_assign(std::move(key), kept);
  }
  return {std::make_unique<HeadReader>(path, std::move(kept), std::move(f)), nullptr};
}

void KeepOnlyStart(std::unique_ptr<io::Reader> reader, size_t n) {
  auto* head = dynamic_cast<const HeadReader*>(reader.get());
  if (head == nullptr || keeping.load(std::memory_order_relaxed) == 0)
    return;
  // The reader goes first: it may view the bytes past n, whose room is given back below.
  const std::string path = head->path();
  reader.reset();
  Shard& sh = shardOf(path);
  std::lock_guard lock(sh.mu);
  auto it = sh.heads.find(path);
  if (it == sh.heads.end() || n >= it->second.bytes.size())
    return;
  KeptHead& kept = it->second;
  // The head last put in this thread's chunk gives back the room it no longer needs.
  const char* end = kept.bytes.data() + kept.bytes.size();
  if (kept.chunk == chunk.bytes && end == chunk.bytes.get() + chunk.used)
    chunk.used -= kept.bytes.size() - n;
  kept.bytes = kept.bytes.substr(0, n);
  kept.only_start = true;
}

Result<std::unique_ptr<io::Reader>> OpenKeptHead(std::string_view path) {
  if (keeping.load(std::memory_order_relaxed) > 0) {
    std::string key(path);
    Shard& sh = shardOf(path);
    std::unique_lock lock(sh.mu);
    if (auto it = sh.heads.find(key); it != sh.heads.end()) {
      KeptHead kept = std::move(it->second);
      sh.heads.erase(it);
      lock.unlock();
      if (kept.only_start)
        return {std::make_unique<KeptStart>(std::move(kept)), nullptr};
      return {std::make_unique<HeadReader>(path, std::move(kept)), nullptr};
    }
  }
  auto [f, err] = Open(path);
  if (err)
    return {nullptr, err};
  return {std::move(f), nullptr};
}

} // namespace fsys
