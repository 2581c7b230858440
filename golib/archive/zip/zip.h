// Go's archive/zip over libzip: reading the central directory (names, sizes, modes, times,
// comments), stored and deflated entry data checked against the recorded size and CRC,
// and writing entry by entry with deterministic output: times and modes are what the
// caller gives, entries are written in the order created.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/os/os.h"
#include "golib/time/time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golib::zip {

inline constexpr uint16_t Store = 0, Deflate = 8;
inline constexpr uint8_t CreatorFAT = 0, CreatorUnix = 3, CreatorNTFS = 11, CreatorVFAT = 14,
                         CreatorMacOSX = 19;

extern const error ErrFormat;    // "zip: not a valid zip file"
extern const error ErrAlgorithm; // "zip: unsupported compression algorithm"
extern const error ErrChecksum;  // "zip: checksum error"

struct FileHeader {
  std::string Name;
  std::string Comment;
  uint16_t Method = 0;
  // From the extended-timestamp field when there is one, else the MS-DOS date and time
  // taken as UTC. Writing: the MS-DOS fields are the time's own (in its location); a
  // non-zero time also gets an extended-timestamp field.
  time::Time Modified;
  uint32_t CRC32 = 0;
  uint64_t CompressedSize64 = 0;
  uint64_t UncompressedSize64 = 0;
  // MS-DOS attributes unless SetMode is called: an entry without a mode reads as 0666 and
  // extracts with the extractor's default permissions.
  uint8_t CreatorOS = CreatorFAT;
  uint32_t ExternalAttrs = 0;

  // The mode from the external attributes (Unix or MS-DOS ones); a name ending in "/" is a
  // directory.
  os::FileMode Mode() const;
  // Unix attributes for mode (and the MS-DOS directory and read-only bits).
  void SetMode(os::FileMode mode);
};

class Reader;
struct Opened;

// An entry of a Reader; valid while the Reader is.
class File : public FileHeader {
public:
  // A reader of the entry's data, which gives at most UncompressedSize64 bytes: data beyond
  // them is ErrFormat, less is io::ErrUnexpectedEOF, a CRC that does not match
  // ErrChecksum. Readers of one archive may be used from several threads.
  Result<std::unique_ptr<io::Reader>> Open() const;
  // The whole entry, checked as Open checks it.
  Result<std::string> ReadAll() const;

private:
  friend struct Opened;
  const Reader* reader_ = nullptr;
  uint64_t index_ = 0;
};

class Reader {
public:
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::vector<File> Files;
  std::string Comment;

private:
  friend class File;
  friend struct Opened;
  Reader() = default;
  struct State;
  std::shared_ptr<State> state_;
};

// Reads the central directory of the archive in data, which must outlive the Reader.
Result<std::unique_ptr<Reader>> NewReader(std::string_view data);
// Opens the archive file name.
Result<std::unique_ptr<Reader>> OpenReader(std::string_view name);

// Writes an archive to w: each Create or CreateHeader starts an entry, whose data is
// written to the writer it returns until the next call; Close writes the archive.
class Writer {
public:
  explicit Writer(io::Writer& w);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // An entry compressed with Deflate, without time or mode.
  Result<io::Writer*> Create(std::string_view name);
  // An entry as fh says: Name, Comment, Method (Store or Deflate), Modified, and
  // CreatorOS with ExternalAttrs (SetMode). Sizes and the CRC are computed.
  Result<io::Writer*> CreateHeader(const FileHeader& fh);
  // Writes the archive comment at Close.
  error SetComment(std::string_view comment);
  // Adds the last entry and writes the whole archive to w. The first error is kept.
  error Close();

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace golib::zip
