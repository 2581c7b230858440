/*
 * Keeps build results on disk in two kinds of file: an index entry, found by the hash of an
 * action's inputs, gives the hash and size of the output, and a second file, named by that hash,
 * holds the output. A Hash turns the inputs into an action ID. Put hashes the content, stores it
 * and then writes the index entry; Get reads the entry, and GetFile and GetBytes go on to the
 * output. Modification times serve as use times, from which Trim picks the files to remove.
 * Default opens the cache for the whole process on first use.
 */
#include "cmd/go/internal/cache/cache.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/encoding/hex/hex.h"
#include "golib/fmt/fmt.h"
#include "golib/internal/buildcfg/buildcfg.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/panic.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <cstring>
#include <map>
#include <mutex>

namespace cache {

namespace os = golib::os;
namespace time = golib::time;
using golib::error;
using golib::Result;

namespace {

// The entry is one line: "v1", the action ID and the output ID in hex (64 digits each), the size
// and the time (20 columns each), with a space between fields and a newline at the end.
// putIndexEntry writes this layout and get checks it by offset, so the two must change together.
constexpr size_t kEntrySize = 2 + 1 + 64 + 1 + 64 + 1 + 20 + 1 + 20 + 1;
static_assert(kEntrySize == 175);
constexpr time::Duration kMtimeInterval = time::Hour;
constexpr time::Duration kTrimInterval{24 * time::Hour.Nanoseconds()};
constexpr time::Duration kTrimLimit{5 * 24 * time::Hour.Nanoseconds()};

struct DebugFlags {
  bool verify = false, hash = false, test = false;
};

// GODEBUG is read once, on the first call; later changes to the variable have no effect. Other
// words in the comma-separated list are ignored.
const DebugFlags& debug() {
  static const DebugFlags flags = [] {
    DebugFlags f;
    for (const std::string& s : golib::strings::Split(os::Getenv("GODEBUG"), ",")) {
      f.verify |= s == "gocacheverify=1";
      f.hash |= s == "gocachehash=1";
      f.test |= s == "gocachetest=1";
    }
    return f;
  }();
  return flags;
}

// Copies at most HashSize bytes. A shorter sum leaves zeros at the end, so nothing is read past
// it.
std::array<uint8_t, HashSize> toID(std::string_view sum) {
  std::array<uint8_t, HashSize> id{};
  std::memcpy(id.data(), sum.data(), std::min(sum.size(), id.size()));
  return id;
}

std::array<uint8_t, HashSize> sha256Of(std::string_view data) {
  return golib::sha256::Sum256(data);
}

// What went into each hash, in verify mode, so that a verify failure can show it.
std::mutex hash_debug_mu;
// Callers must hold hash_debug_mu while they use the map.
std::map<ActionID, std::string>& hashDebug() {
  static std::map<ActionID, std::string> m;
  return m;
}

// Gives a copy made under the lock, or an empty string when nothing was recorded for the ID.
std::string reverseHash(const ActionID& id) {
  std::lock_guard lock(hash_debug_mu);
  auto it = hashDebug().find(id);
  return it == hashDebug().end() ? "" : it->second;
}

void printStderr(const std::string& s) {
  golib::io::WriteString(os::Stderr(), s);
}

// Wraps the reason in one error type, so callers can tell a miss by its type whatever caused it.
error missing(error reason) {
  return golib::MakeError<EntryNotFoundError>(std::move(reason));
}

// Holds a view and not a copy: the string must outlive the reader, as it does in PutBytes and
// Trim.
class StringReadSeeker final : public ReadSeeker {
public:
  explicit StringReadSeeker(std::string_view s) : s_(s) {}
  golib::io::IOResult Read(std::span<char> p) override {
    if (off_ >= s_.size())
      return {0, golib::io::ErrEOF};
    size_t n = std::min(p.size(), s_.size() - off_);
    std::memcpy(p.data(), s_.data() + off_, n);
    off_ += n;
    return {n, nullptr};
  }
  Result<int64_t> Seek(int64_t offset, int whence) override {
    // whence 0 counts from the start, 1 from the current position and any other value from the
    // end. A position past the end is accepted; the next Read then reports end of file.
    int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t(off_) : int64_t(s_.size());
    if (base + offset < 0)
      return {0, golib::errors::New("Seek: negative position")};
    off_ = size_t(base + offset);
    return {int64_t(off_), nullptr};
  }

private:
  std::string_view s_;
  size_t off_ = 0;
};

// Reads exactly n bytes of r into w and h at once.
error copyN(golib::io::Writer& w, golib::crypto::Digest& h, golib::io::Reader& r, int64_t n) {
  char buf[32 * 1024];
  while (n > 0) {
    // Asks for no more than is still due, so r is not read past n: 40000 bytes take one read of
    // 32768 and one of 7232.
    size_t want = size_t(std::min<int64_t>(n, sizeof buf));
    auto [got, err] = golib::io::ReadFull(r, std::span(buf, want));
    if (got > 0) {
      std::string_view chunk(buf, got);
      h.Write(chunk);
      if (error werr = w.Write(chunk).err)
        return werr;
      n -= int64_t(got);
    }
    // The caller has promised n bytes, so an end of file before that is an error even when it
    // falls between two chunks.
    if (err)
      return err == golib::io::ErrEOF ? golib::io::ErrUnexpectedEOF : err;
  }
  return nullptr;
}

} // namespace

std::string HexID(const std::array<uint8_t, HashSize>& id) {
  return golib::hex::EncodeToString(
      std::string_view(reinterpret_cast<const char*>(id.data()), id.size()));
}

bool DebugTest() {
  return debug().test;
}

std::string EntryNotFoundError::Error() const {
  std::string s = "cache entry not found";
  if (Err)
    s += ": " + Err.Error();
  return s;
}

Cache::Cache(std::string dir) : now([] { return time::Now(); }), dir_(std::move(dir)) {}

// The directory itself must exist already; Open makes just the 256 subdirectories "00" to "ff".
// The writers rely on these and create none of their own.
Result<std::unique_ptr<Cache>> Open(std::string_view dir) {
  auto [info, err] = os::Stat(dir);
  if (err)
    return {nullptr, err};
  if (!info.IsDir())
    return {nullptr,
            os::MakePathError("open", std::string(dir), golib::errors::New("not a directory"))};
  for (int i = 0; i < 256; i++) {
    std::string name = golib::filepath::Join(dir, golib::fmt::Sprintf("%02x", i));
    if (error merr = os::MkdirAll(name, 0777))
      return {nullptr, merr};
  }
  return {std::make_unique<Cache>(std::string(dir)), nullptr};
}

// The first two hex digits choose the subdirectory: an ID starting with "3f" and the key "a" give
// "3f/3f...-a". Key "a" marks an index entry and "d" an output.
std::string Cache::fileName(const std::array<uint8_t, HashSize>& id, std::string_view key) const {
  std::string name = HexID(id);
  std::string sub = name.substr(0, 2);
  name += '-';
  name += key;
  return golib::filepath::Join(golib::filepath::Join(dir_, sub), name);
}

std::string Cache::FuzzDir() const {
  return golib::filepath::Join(dir_, "fuzz");
}

Result<Entry> Cache::Get(const ActionID& id) {
  // In verify mode each lookup is a miss, so the caller does the work again and putIndexEntry can
  // compare the new result with the stored one.
  if (debug().verify)
    return {Entry{}, missing(golib::errors::New("gocacheverify=1"))};
  return get(id);
}

// Does the real lookup, whatever the debug mode. A problem with the entry, from a missing file to
// a bad digit, is reported as a miss, so a damaged entry costs a rebuild and not a failure.
Result<Entry> Cache::get(const ActionID& id) {
  auto fail = [](error reason) { return Result<Entry>{Entry{}, missing(std::move(reason))}; };
  std::string name = fileName(id, "a");
  auto [f, err] = os::Open(name);
  if (err)
    return fail(err);
  // One byte more than an entry, to tell a file that is too long.
  char entry[kEntrySize + 1];
  auto [n, rerr] = golib::io::ReadFull(*f, std::span(entry, sizeof entry));
  // The use time comes from the open file: no second path lookup.
  auto [info, info_err] = f->Stat();
  f->Close();
  if (n > kEntrySize)
    return fail(golib::errors::New("too long"));
  // The buffer is one byte longer than an entry, so a good file of 175 bytes ends the read early:
  // ErrUnexpectedEOF is the expected result here, and a full read has already been turned away as
  // too long.
  if (rerr != golib::io::ErrUnexpectedEOF) {
    if (rerr == golib::io::ErrEOF)
      return fail(golib::errors::New("file is empty"));
    return fail(rerr);
  }
  if (n < kEntrySize)
    return fail(golib::errors::New("entry file incomplete"));
  // The separators sit at offsets 2, 67, 132 and 153, and the newline at 174. The fields cut out
  // below rely on these positions.
  if (entry[0] != 'v' || entry[1] != '1' || entry[2] != ' ' || entry[3 + 64] != ' ' ||
      entry[3 + 64 + 1 + 64] != ' ' || entry[kEntrySize - 22] != ' ' ||
      entry[kEntrySize - 1] != '\n')
    return fail(golib::errors::New("invalid header"));
  std::string_view line(entry, kEntrySize);
  // The ID is decoded just to choose the message: bad hex and a valid ID of another action are
  // both misses.
  if (line.substr(3, 64) != HexID(id)) {
    auto [eid, ierr] = golib::hex::DecodeString(line.substr(3, 64));
    if (ierr)
      return fail(golib::fmt::Errorf("decoding ID: %v", ierr));
    return fail(golib::errors::New("mismatched ID"));
  }
  auto [eout, oerr] = golib::hex::DecodeString(line.substr(3 + 64 + 1, 64));
  if (oerr)
    return fail(golib::fmt::Errorf("decoding output ID: %v", oerr));
  // The numbers are padded on the left to 20 columns, so 42 arrives as 18 spaces and two digits;
  // the spaces have to go before parsing.
  auto number = [](std::string_view field) {
    while (!field.empty() && field.front() == ' ')
      field.remove_prefix(1);
    return golib::strconv::ParseInt(field, 10, 64);
  };
  auto [size, serr] = number(line.substr(3 + 64 + 1 + 64 + 1, 20));
  if (serr)
    return fail(golib::fmt::Errorf("parsing size: %v", serr));
  if (size < 0)
    return fail(golib::errors::New("negative size"));
  auto [nsec, terr] = number(line.substr(3 + 64 + 1 + 64 + 1 + 20 + 1, 20));
  if (terr)
    return fail(golib::fmt::Errorf("parsing timestamp: %v", terr));
  if (nsec < 0)
    return fail(golib::errors::New("negative timestamp"));
  // Marks the entry as used only after all checks have passed. Without file information, used
  // looks it up itself.
  used(name, info_err ? nullptr : &info);
  return {Entry{toID(eout), size, time::Unix(0, nsec)}, nullptr};
}

// Checks the output by its size alone and does not read it. That is enough to spot an unfinished
// write, because copyFile adds the last byte at the very end; GetBytes checks the content too.
Cache::FileResult Cache::GetFile(const ActionID& id) {
  auto [entry, err] = Get(id);
  if (err)
    return {"", Entry{}, err};
  std::string file = fileName(entry.OutputID, "d");
  auto [info, serr] = os::Stat(file);
  if (serr)
    return {"", Entry{}, missing(serr)};
  used(file, &info);
  if (info.Size() != entry.Size)
    return {"", Entry{}, missing(golib::errors::New("file incomplete"))};
  return {file, entry, nullptr};
}

Cache::BytesResult Cache::GetBytes(const ActionID& id) {
  auto [entry, err] = Get(id);
  if (err)
    return {"", Entry{}, err};
  // An unreadable output leaves no data, which fails the checksum below.
  std::string data = os::ReadFile(OutputFile(entry.OutputID)).value;
  // A read racing with a rewrite of the index entry may see the new output ID beside the old
  // size: the size must agree as well as the checksum.
  if (int64_t(data.size()) != entry.Size)
    return {"", Entry{}, missing(golib::errors::New("file incomplete"))};
  // The output ID is the SHA-256 of the content, so the name of the file doubles as its checksum.
  if (sha256Of(data) != entry.OutputID)
    return {"", Entry{}, missing(golib::errors::New("bad checksum"))};
  return {std::move(data), entry, nullptr};
}

std::string Cache::OutputFile(const OutputID& out) {
  std::string file = fileName(out, "d");
  used(file);
  return file;
}

// Use times are kept to within an hour, so that reads cause at most one write an hour.
// known is the file's information when the caller has it already.
void Cache::used(const std::string& file, const os::FileInfo* known) {
  // A file marked 59 minutes ago is left alone; one marked 61 minutes ago gets the current time.
  // If the lookup fails, the time is set anyway and a failure of that is ignored, since a use time
  // is no more than a hint for Trim.
  time::Time t = now();
  Result<os::FileInfo> info;
  if (known)
    info.value = *known;
  else
    info = os::Stat(file);
  if (!info.err && t.Sub(info.value.ModTime()) < kMtimeInterval)
    return;
  os::Chtimes(file, t, t);
}

Cache::PutResult Cache::Put(const ActionID& id, ReadSeeker& file) {
  return put(id, file, true);
}

// Leaves out the comparison with the old entry in putIndexEntry, so an output that differs from
// the stored one does not cause a panic in verify mode.
Cache::PutResult Cache::PutNoVerify(const ActionID& id, ReadSeeker& file) {
  return put(id, file, false);
}

error Cache::PutBytes(const ActionID& id, std::string_view data) {
  StringReadSeeker r(data);
  return Put(id, r).err;
}

// Reads the file once to learn its hash and size, before anything is written; copyFile needs both
// and reads the file again from the start.
Cache::PutResult Cache::put(const ActionID& id, ReadSeeker& file, bool allow_verify) {
  PutResult res;
  if (error err = file.Seek(0, 0).err) {
    res.err = err;
    return res;
  }
  auto h = golib::sha256::New();
  auto [size, err] = golib::io::Copy(*h, file);
  if (err) {
    res.err = err;
    return res;
  }
  res.out = toID(h->Sum());
  res.size = size;
  // The output goes first and the index entry second, so a reader that finds the new entry also
  // finds the output it names. If the copy fails, no entry is written.
  if ((res.err = copyFile(file, res.out, size)))
    return res;
  res.err = putIndexEntry(id, res.out, size, allow_verify);
  return res;
}

error Cache::copyFile(ReadSeeker& file, const OutputID& out, int64_t size) {
  std::string name = fileName(out, "d");
  auto [info, serr] = os::Stat(name);
  if (!serr && info.Size() == size) {
    // Already there, unless it holds something else.
    if (auto [data, rerr] = os::ReadFile(name); !rerr && sha256Of(data) == out)
      return nullptr;
  }
  // The file reaches its full size only once its content is known to be right: readers in
  // other processes take the size as the sign of a complete output.
  auto [opened, err] = os::OpenFile(name, os::O_RDWR | os::O_CREATE, 0666);
  if (err)
    return err;
  std::unique_ptr<os::File> f = std::move(opened);
  if (!serr && info.Size() > size) {
    if (error terr = f->Truncate(size)) {
      f->Close();
      return terr;
    }
  }
  if (size == 0)
    return f->Close(); // the one file of size 0 is the right one
  // Writes all but the last byte, then checks the hash and only then adds that byte. For a size of
  // 5, four bytes are written and the fifth is held back until the hash of all five equals out.
  auto write = [&]() -> error {
    if (error e = file.Seek(0, 0).err)
      return e;
    if (error e = f->Seek(0, 0).err)
      return e;
    auto h = golib::sha256::New();
    if (error e = copyN(*f, *h, file, size - 1))
      return e;
    char last[1];
    if (error e = golib::io::ReadFull(file, std::span(last, 1)).err)
      return e;
    h->Write(std::string_view(last, 1));
    // put has hashed the same file before, so a different sum means that it changed between the
    // two reads.
    if (toID(h->Sum()) != out)
      return golib::errors::New("file content changed underfoot");
    return f->WriteAt(std::string_view(last, 1), size - 1).err;
  };
  if (error werr = write()) {
    // Leaves no partial content behind: an empty file cannot pass for this output, whose size is
    // at least 1 here.
    f->Truncate(0);
    f->Close();
    return werr;
  }
  // A failed close can mean that written data was lost although the size looks right, so the file
  // is removed.
  if (error cerr = f->Close()) {
    os::Remove(name);
    return cerr;
  }
  time::Time t = now();
  os::Chtimes(name, t, t);
  return nullptr;
}

error Cache::putIndexEntry(const ActionID& id, const OutputID& out, int64_t size,
                           bool allow_verify) {
  // Calls get and not Get, which reports a miss for everything in verify mode. If there is no old
  // entry, there is nothing to compare and the new one is simply written.
  if (debug().verify && allow_verify) {
    if (auto [old, err] = get(id); !err && (old.OutputID != out || old.Size != size)) {
      // The action ID missed an input that changes the output: show what went into it.
      golib::runtime::Panic(golib::fmt::Sprintf(
          "go: internal cache error: cache verify failed: id=%s changed:<<<\n%s\n>>>\nold: %s "
          "%d\nnew: %s %d",
          HexID(id), reverseHash(id), HexID(old.OutputID), old.Size, HexID(out), size));
    }
  }
  std::string name = fileName(id, "a");
  // The fixed widths give each entry the same length, kEntrySize. The largest 64-bit value has 19
  // digits, so neither number can overflow its 20 columns.
  std::string entry =
      golib::fmt::Sprintf("v1 %s %s %20d %20d\n", HexID(id), HexID(out), size, now().UnixNano());
  // Overwritten in place and only then cut to length: a repeated write of the same entry
  // never passes through a shorter or empty state.
  auto [f, err] = os::OpenFile(name, os::O_WRONLY | os::O_CREATE, 0666);
  if (err)
    return err;
  error werr = f->WriteAt(entry, 0).err;
  if (!werr)
    werr = f->Truncate(int64_t(entry.size()));
  // Closed even after a failed write; the first error is the one reported.
  error cerr = f->Close();
  if (!werr)
    werr = cerr;
  if (werr) {
    // An entry that may be half written is removed, which turns later lookups into plain misses.
    os::Remove(name);
    return werr;
  }
  // The use time is set from now(), the same clock that used and Trim compare it with.
  time::Time t = now();
  os::Chtimes(name, t, t);
  return nullptr;
}

// Does its work at most about once a day: trim.txt holds the time of the last run in Unix seconds.
// If that file is missing or unreadable, or holds no number, the cache is trimmed.
void Cache::Trim() {
  time::Time t = now();
  std::string trim_file = golib::filepath::Join(dir_, "trim.txt");
  // Trimmed recently (and not recorded too far in the future): nothing to do.
  if (auto [data, err] = lockedfile::Read(trim_file); !err) {
    if (auto [sec, perr] = golib::strconv::ParseInt(golib::strings::TrimSpace(data), 10, 64);
        !perr) {
      time::Duration d = t.Sub(time::Unix(sec, 0));
      // A stamp from 3 hours ago stops the run. One from 25 hours ago, or one 2 hours in the
      // future, does not; without the lower bound a clock once set far ahead would block trimming
      // until that time came.
      if (d < kTrimInterval && d > time::Duration{-kMtimeInterval.Nanoseconds()})
        return;
    }
  }
  // The cutoff lies 5 days and 1 hour back. The extra hour is needed because used lets a recorded
  // time lag by up to an hour, so a file used within the 5 days could look older than it is.
  time::Time cutoff =
      t.Add(time::Duration{-(kTrimLimit.Nanoseconds() + kMtimeInterval.Nanoseconds())});
  for (int i = 0; i < 256; i++)
    trimSubdir(golib::filepath::Join(dir_, golib::fmt::Sprintf("%02x", i)), cutoff);
  // A lost write only makes the cache look older: it is trimmed again next time.
  std::string stamp = golib::fmt::Sprintf("%d", t.Unix());
  StringReadSeeker r(stamp);
  lockedfile::Write(trim_file, r, 0666);
}

void Cache::trimSubdir(const std::string& subdir, const time::Time& cutoff) {
  // All names first, then the removals.
  auto [entries, err] = os::ReadDir(subdir);
  (void)err;
  for (const os::DirEntry& e : entries) {
    const std::string& name = e.Name();
    // Files with other endings are not the cache's own entries or outputs and stay.
    if (!golib::strings::HasSuffix(name, "-a") && !golib::strings::HasSuffix(name, "-d"))
      continue;
    std::string path = golib::filepath::Join(subdir, name);
    // The time is looked up just before the removal, so a use recorded since the listing still
    // counts. An entry and its output are judged separately; if the output goes first, the entry
    // left behind leads to a miss.
    if (auto [info, serr] = os::Stat(path); !serr && info.ModTime().Before(cutoff))
      os::Remove(path);
  }
}

namespace {

// dir is "off" when there is no cache. err then tells a failure from the user's own choice: it is
// null when GOCACHE itself says "off".
struct DefaultDirState {
  std::string dir;
  error err; // why there is none
};

// Worked out once per process. An absolute GOCACHE or "off" is taken as it is, a relative path is
// an error, and an unset one falls back to "go-build" in the user's cache directory.
const DefaultDirState& defaultDirState() {
  static const DefaultDirState state = [] {
    DefaultDirState s;
    s.dir = cfg::Getenv("GOCACHE");
    if (golib::filepath::IsAbs(s.dir) || s.dir == "off")
      return s;
    if (!s.dir.empty()) {
      s.dir = "off";
      s.err = golib::errors::New("GOCACHE is not an absolute path");
      return s;
    }
    auto [user, err] = os::UserCacheDir();
    if (err) {
      s.dir = "off";
      s.err = golib::fmt::Errorf("GOCACHE is not defined and %v", err);
      return s;
    }
    s.dir = golib::filepath::Join(user, "go-build");
    return s;
  }();
  return state;
}

constexpr std::string_view kReadme =
    "This directory holds cached build artifacts from the Go build system.\n"
    "Run \"go clean -cache\" if the directory is getting too large.\n"
    "Run \"go clean -fuzzcache\" to delete the fuzz cache.\n"
    "See " KOB_GO_DOC_URL " for more information.\n";

} // namespace

std::string DefaultDir() {
  return defaultDirState().dir;
}

// Ends the program when there is no usable cache, so callers need no error check. The first call
// does the setup; the object is released from its owner and lives until the process ends.
Cache& Default() {
  static Cache* c = [] {
    const DefaultDirState& s = defaultDirState();
    if (s.dir == "off") {
      if (s.err)
        base::Fatalf("go: build cache is required, but could not be located: %v", s.err);
      base::Fatalf("go: build cache is disabled by GOCACHE=off, but required as of Go 1.12");
    }
    // This has to come before Open, which fails on a directory that does not exist.
    if (error err = os::MkdirAll(s.dir, 0777))
      base::Fatalf("go: failed to initialize build cache at %s: %s\n", s.dir, err);
    std::string readme = golib::filepath::Join(s.dir, "README");
    if (os::Stat(readme).err)
      os::WriteFile(readme, kReadme, 0666); // a missing README is no reason to stop
    auto [opened, err] = Open(s.dir);
    if (err)
      base::Fatalf("go: failed to initialize build cache at %s: %s\n", s.dir, err);
    return opened.release();
  }();
  return *c;
}

namespace {

// The version the salt is made of, without the experiments suffix.
std::string_view salt() {
  std::string_view v = golib::buildcfg::Version;
  // A version such as "v X:name" gives "v", so the experiments do not change the salt.
  if (size_t i = v.find(" X:"); i != std::string_view::npos)
    v = v.substr(0, i);
  return v;
}

} // namespace

// The salt goes in before any data, so the same inputs give different IDs under different versions
// and one version does not pick up another's results.
Hash::Hash(std::string name) : name_(std::move(name)), h_(golib::sha256::New()) {
  if (debug().hash)
    printStderr(golib::fmt::Sprintf("HASH[%s]\n", name_));
  h_->Write(salt());
  // Starts with the salt as well, so that the recorded text matches what h_ was given. Outside
  // verify mode buf_ stays null and nothing is kept.
  if (debug().verify)
    buf_ = std::make_unique<std::string>(salt());
}

void Hash::Write(std::string_view data) {
  if (debug().hash)
    printStderr(golib::fmt::Sprintf("HASH[%s]: %q\n", name_, data));
  if (buf_)
    buf_->append(data);
  h_->Write(data);
}

ActionID Hash::Sum() {
  ActionID out = toID(h_->Sum());
  if (debug().hash)
    printStderr(golib::fmt::Sprintf("HASH[%s]: %s\n", name_, HexID(out)));
  if (buf_) {
    std::lock_guard lock(hash_debug_mu);
    // Filed under the finished ID, which is the key that reverseHash looks up when a verify fails.
    hashDebug()[out] = *buf_;
  }
  return out;
}

std::unique_ptr<Hash> NewHash(std::string name) {
  return std::make_unique<Hash>(std::move(name));
}

// Derives a further ID from a parent. The salt is not added again, since a parent made by Hash
// already depends on it. The parent has a fixed length, so desc cannot run into it and no
// separator is needed.
ActionID Subkey(const ActionID& parent, std::string_view desc) {
  auto h = golib::sha256::New();
  h->Write("subkey:");
  h->Write(std::string_view(reinterpret_cast<const char*>(parent.data()), parent.size()));
  h->Write(desc);
  ActionID out = toID(h->Sum());
  if (debug().hash)
    printStderr(golib::fmt::Sprintf("HASH subkey %s %q = %s\n", HexID(parent), desc, HexID(out)));
  if (debug().verify) {
    std::lock_guard lock(hash_debug_mu);
    hashDebug()[out] = golib::fmt::Sprintf("subkey %s %q", HexID(parent), desc);
  }
  return out;
}

namespace {

std::mutex file_hash_mu;
// std::less<> lets FileHash search with a string_view without first building a string. Callers
// must hold file_hash_mu.
std::map<std::string, std::array<uint8_t, HashSize>, std::less<>>& fileHashes() {
  static std::map<std::string, std::array<uint8_t, HashSize>, std::less<>> m;
  return m;
}

} // namespace

// The lock is not held while the file is read, so two threads may both hash the same file, and the
// later one stores its sum over the other's. A stored sum is reused without another look at the
// file; a failed read is not stored, so the next call tries again.
Result<std::array<uint8_t, HashSize>> FileHash(std::string_view file) {
  {
    std::lock_guard lock(file_hash_mu);
    if (auto it = fileHashes().find(file); it != fileHashes().end())
      return {it->second, nullptr};
  }
  auto [data, err] = os::ReadFile(file);
  if (err) {
    if (debug().hash)
      printStderr(golib::fmt::Sprintf("HASH %s: %v\n", file, err));
    return {{}, err};
  }
  std::array<uint8_t, HashSize> sum = sha256Of(data);
  if (debug().hash)
    printStderr(golib::fmt::Sprintf("HASH %s: %s\n", file, HexID(sum)));
  SetFileHash(file, sum);
  return {sum, nullptr};
}

void SetFileHash(std::string_view file, const std::array<uint8_t, HashSize>& sum) {
  std::lock_guard lock(file_hash_mu);
  // Replaces a sum stored earlier for the same path. Paths are compared as text, so two spellings
  // of one file have separate sums.
  fileHashes()[std::string(file)] = sum;
}

} // namespace cache
