// ZIP archives through libzip. Reading opens the archive with consistency checks (central
// directory against local headers) and reads entries through libzip's decompressor, which
// checks the CRC at the end of an entry; the entry reader asks for no more than the
// recorded size and then probes for one byte more, so an entry whose size lies is an error
// either way. One mutex per archive serialises libzip calls (a libzip archive is not safe
// to use from several threads at once). libzip shows a NUL inside an entry name as a blank:
// such names are read again from the central directory, so a caller checks the name the
// archive holds. An archive naming one entry twice is refused with that name.
//
// Writing collects each entry in memory, hands it to libzip with its method, time, mode
// and extended-timestamp field, and at Close lets libzip write the archive into a memory
// source, which is then copied to the caller's writer.
#include "golib/archive/zip/zip.h"

#include "golib/archive/zip/libzip.h"
#include "golib/fmt/fmt.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <set>

namespace golib::zip {

const error ErrFormat = errors::New("zip: not a valid zip file");
const error ErrAlgorithm = errors::New("zip: unsupported compression algorithm");
const error ErrChecksum = errors::New("zip: checksum error");

namespace {

constexpr uint16_t ExtTimeID = 0x5455;
constexpr uint32_t S_IFMT_ = 0170000, S_IFSOCK_ = 0140000, S_IFLNK_ = 0120000, S_IFREG_ = 0100000,
                   S_IFBLK_ = 0060000, S_IFDIR_ = 0040000, S_IFCHR_ = 0020000, S_IFIFO_ = 0010000,
                   S_ISUID_ = 04000, S_ISGID_ = 02000, S_ISVTX_ = 01000;
constexpr uint32_t MsdosDir = 0x10, MsdosReadOnly = 0x01;

// A libzip error as ours: format problems wrap ErrFormat, the others keep libzip's text.
error FromLibzip(zip_error_t* ze, std::string_view what) {
  int code = libzip().zip_error_code_zip(ze);
  std::string text = libzip().zip_error_strerror(ze);
  switch (code) {
  case ZIP_ER_CRC:
    return ErrChecksum;
  case ZIP_ER_COMPNOTSUPP:
  case ZIP_ER_ENCRNOTSUPP:
    return fmt::Errorf("%w: %s", ErrAlgorithm, text);
  case ZIP_ER_NOZIP:
  case ZIP_ER_INCONS:
  case ZIP_ER_EOF:
  case ZIP_ER_COMPRESSED_DATA:
  case ZIP_ER_ZLIB:
  case ZIP_ER_MULTIDISK:
    return fmt::Errorf("%w (%s)", ErrFormat, text);
  default:
    return errors::New("zip: " + std::string(what) + ": " + text);
  }
}

error FromCode(int code, std::string_view what) {
  zip_error_t ze;
  libzip().zip_error_init_with_code(&ze, code);
  error err = FromLibzip(&ze, what);
  libzip().zip_error_fini(&ze);
  return err;
}

uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint64_t Le64(const uint8_t* p) {
  return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32;
}

// Reads n bytes at off of the archive into out; false when they are not all there.
using ReadAtFn = std::function<bool(uint64_t off, uint64_t n, std::string& out)>;

// An entry of the central directory as the archive holds it.
struct RawEntry {
  std::string name;
  uint64_t localOffset = 0;
};

// The entries of the central directory as the archive holds them, in its order; empty when
// the directory cannot be found.
std::vector<RawEntry> RawEntries(uint64_t size, const ReadAtFn& read) {
  constexpr uint32_t EndSig = 0x06054b50, End64LocSig = 0x07064b50, End64Sig = 0x06064b50,
                     DirSig = 0x02014b50;
  uint64_t tlen = std::min<uint64_t>(size, 22 + 65535);
  std::string tail;
  if (tlen < 22 || !read(size - tlen, tlen, tail))
    return {};
  auto at = [](const std::string& b, size_t i) {
    return reinterpret_cast<const uint8_t*>(b.data()) + i;
  };
  size_t e = tail.size() - 22 + 1;
  while (e-- > 0 && Le32(at(tail, e)) != EndSig) {
  }
  if (e == static_cast<size_t>(-1))
    return {};
  uint64_t count = Le16(at(tail, e + 10)), dirSize = Le32(at(tail, e + 12)),
           dirOff = Le32(at(tail, e + 16));
  uint64_t end = size - tlen + e;
  if (count == 0xffff || dirSize == 0xffffffff || dirOff == 0xffffffff) {
    std::string loc, rec;
    if (end < 20 || !read(end - 20, 20, loc) || Le32(at(loc, 0)) != End64LocSig ||
        !read(Le64(at(loc, 8)), 56, rec) || Le32(at(rec, 0)) != End64Sig)
      return {};
    count = Le64(at(rec, 32));
    dirSize = Le64(at(rec, 40));
    dirOff = Le64(at(rec, 48));
  }
  std::string dir;
  if (dirSize > size || !read(dirOff, dirSize, dir))
    return {};
  std::vector<RawEntry> entries;
  size_t pos = 0;
  while (entries.size() < count) {
    if (dir.size() - pos < 46 || Le32(at(dir, pos)) != DirSig)
      return {};
    size_t nameLen = Le16(at(dir, pos + 28)), extraLen = Le16(at(dir, pos + 30)),
           commentLen = Le16(at(dir, pos + 32));
    if (dir.size() - pos - 46 < nameLen)
      return {};
    RawEntry entry;
    entry.name = dir.substr(pos + 46, nameLen);
    entry.localOffset = Le32(at(dir, pos + 42));
    if (entry.localOffset == 0xffffffff) {
      // The offset is in the zip64 field, after the sizes that are there too.
      size_t x = pos + 46 + nameLen, xend = std::min(dir.size(), x + extraLen);
      bool found = false;
      while (x + 4 <= xend && !found) {
        uint16_t id = Le16(at(dir, x)), len = Le16(at(dir, x + 2));
        if (id == 0x0001) {
          size_t f = x + 4;
          f += Le32(at(dir, pos + 24)) == 0xffffffff ? 8 : 0;
          f += Le32(at(dir, pos + 20)) == 0xffffffff ? 8 : 0;
          if (f + 8 > x + 4 + len || f + 8 > xend)
            return {};
          entry.localOffset = Le64(at(dir, f));
          found = true;
        }
        x += 4 + len;
      }
      if (!found)
        return {};
    }
    entries.push_back(std::move(entry));
    pos += 46 + nameLen;
    pos = std::min(dir.size(), pos + extraLen + commentLen);
  }
  return entries;
}

// Gives every entry the name that the central directory's own name field holds, and refuses
// an entry whose local header names another. libzip takes a name from an Info-ZIP Unicode
// Path field when there is one, and writes a NUL inside a name as a blank: either would let
// an entry pass for one the archive's headers do not name, and tools that read the local
// headers would see the other name.
error UseDirectoryNames(Reader& r, uint64_t size, const ReadAtFn& read) {
  constexpr uint32_t LocalSig = 0x04034b50;
  std::vector<RawEntry> raw = RawEntries(size, read);
  if (raw.size() != r.Files.size())
    return ErrFormat;
  for (size_t i = 0; i < raw.size(); i++) {
    std::string head;
    if (raw[i].localOffset > size || !read(raw[i].localOffset, 30, head))
      return ErrFormat;
    const auto* h = reinterpret_cast<const uint8_t*>(head.data());
    std::string local;
    if (Le32(h) != LocalSig || !read(raw[i].localOffset + 30, Le16(h + 26), local))
      return ErrFormat;
    if (local != raw[i].name)
      return fmt::Errorf("%w (entry %q names %q in its local header)", ErrFormat, raw[i].name,
                         local);
    r.Files[i].Name = std::move(raw[i].name);
  }
  return nullptr;
}

// libzip refuses an archive that names one entry twice ("File already exists"): the name, read
// from the archive opened without its consistency checks, makes a clearer error.
error DuplicateName(zip_t* za, const error& otherwise) {
  if (!za)
    return otherwise;
  std::set<std::string> seen;
  std::string dup;
  zip_int64_t n = libzip().zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n && dup.empty(); ++i) {
    zip_stat_t st;
    libzip().zip_stat_init(&st);
    if (libzip().zip_stat_index(za, static_cast<uint64_t>(i), ZIP_FL_ENC_RAW, &st) == 0 &&
        (st.valid & ZIP_STAT_NAME) && !seen.insert(st.name).second)
      dup = st.name;
  }
  libzip().zip_discard(za);
  if (dup.empty())
    return otherwise;
  return fmt::Errorf("duplicate file name %q", dup);
}

// MS-DOS date and time fields of t in its location; years before 1980 are 1980-01-01.
void DosTime(const time::Time& t, uint16_t& dtime, uint16_t& ddate) {
  if (t.Year() < 1980) {
    dtime = 0;
    ddate = (1 << 5) | 1;
    return;
  }
  ddate =
      static_cast<uint16_t>((t.Year() - 1980) << 9 | static_cast<int>(t.Month()) << 5 | t.Day());
  dtime = static_cast<uint16_t>(t.Hour() << 11 | t.Minute() << 5 | t.Second() / 2);
}

os::FileMode UnixMode(uint32_t m) {
  uint32_t mode = m & 0777;
  switch (m & S_IFMT_) {
  case S_IFBLK_:
    mode |= os::ModeDevice;
    break;
  case S_IFCHR_:
    mode |= os::ModeDevice | os::ModeCharDevice;
    break;
  case S_IFDIR_:
    mode |= os::ModeDir;
    break;
  case S_IFIFO_:
    mode |= os::ModeNamedPipe;
    break;
  case S_IFLNK_:
    mode |= os::ModeSymlink;
    break;
  case S_IFSOCK_:
    mode |= os::ModeSocket;
    break;
  default:
    break;
  }
  if (m & S_ISGID_)
    mode |= os::ModeSetgid;
  if (m & S_ISUID_)
    mode |= os::ModeSetuid;
  if (m & S_ISVTX_)
    mode |= os::ModeSticky;
  return mode;
}

uint32_t ToUnixMode(os::FileMode mode) {
  uint32_t m = mode & 0777;
  uint32_t bits = mode;
  if (bits & os::ModeDir)
    m |= S_IFDIR_;
  else if (bits & os::ModeSymlink)
    m |= S_IFLNK_;
  else if (bits & os::ModeNamedPipe)
    m |= S_IFIFO_;
  else if (bits & os::ModeSocket)
    m |= S_IFSOCK_;
  else if (bits & os::ModeDevice)
    m |= (bits & os::ModeCharDevice) ? S_IFCHR_ : S_IFBLK_;
  else
    m |= S_IFREG_;
  if (bits & os::ModeSetuid)
    m |= S_ISUID_;
  if (bits & os::ModeSetgid)
    m |= S_ISGID_;
  if (bits & os::ModeSticky)
    m |= S_ISVTX_;
  return m;
}

} // namespace

os::FileMode FileHeader::Mode() const {
  uint32_t mode = 0;
  switch (CreatorOS) {
  case CreatorUnix:
  case CreatorMacOSX:
    mode = UnixMode(ExternalAttrs >> 16);
    break;
  case CreatorNTFS:
  case CreatorVFAT:
  case CreatorFAT:
    mode = (ExternalAttrs & MsdosDir) ? (os::ModeDir | 0777) : 0666;
    if (ExternalAttrs & MsdosReadOnly)
      mode &= ~0222u;
    break;
  default:
    break;
  }
  if (!Name.empty() && Name.back() == '/')
    mode |= os::ModeDir;
  return mode;
}

void FileHeader::SetMode(os::FileMode mode) {
  CreatorOS = CreatorUnix;
  ExternalAttrs = ToUnixMode(mode) << 16;
  if (mode.IsDir())
    ExternalAttrs |= MsdosDir;
  if ((mode & 0200) == 0)
    ExternalAttrs |= MsdosReadOnly;
}

struct Reader::State {
  std::mutex mu;
  zip_t* za = nullptr;
  ~State() {
    if (za)
      libzip().zip_discard(za);
  }
};

Reader::~Reader() = default;

namespace {

// Reads one entry; holds the archive's state so that a stray reader stays safe.
class EntryReader final : public io::Reader {
public:
  EntryReader(std::shared_ptr<void> state, std::mutex& mu, zip_file_t* zf, uint64_t size)
      : state_(std::move(state)), mu_(mu), zf_(zf), remaining_(size) {}
  ~EntryReader() override {
    std::lock_guard<std::mutex> lock(mu_);
    libzip().zip_fclose(zf_);
  }

  io::IOResult Read(std::span<char> p) override {
    if (err_)
      return {0, err_};
    if (p.empty())
      return {0, nullptr};
    std::lock_guard<std::mutex> lock(mu_);
    if (remaining_ == 0) {
      // The recorded size is reached: the data must end here (which also lets libzip
      // check the CRC).
      char extra;
      zip_int64_t n = libzip().zip_fread(zf_, &extra, 1);
      if (n < 0)
        err_ = FromLibzip(libzip().zip_file_get_error(zf_), "read");
      else if (n > 0)
        err_ = fmt::Errorf("%w (entry holds more data than its recorded size)", ErrFormat);
      else
        err_ = io::ErrEOF;
      return {0, err_};
    }
    uint64_t want = std::min<uint64_t>(p.size(), remaining_);
    zip_int64_t n = libzip().zip_fread(zf_, p.data(), want);
    if (n < 0) {
      err_ = FromLibzip(libzip().zip_file_get_error(zf_), "read");
      return {0, err_};
    }
    if (n == 0) {
      err_ = io::ErrUnexpectedEOF;
      return {0, err_};
    }
    remaining_ -= static_cast<uint64_t>(n);
    return {static_cast<size_t>(n), nullptr};
  }

private:
  std::shared_ptr<void> state_;
  std::mutex& mu_;
  zip_file_t* zf_;
  uint64_t remaining_;
  error err_;
};

} // namespace

Result<std::unique_ptr<io::Reader>> File::Open() const {
  auto state = reader_->state_;
  std::lock_guard<std::mutex> lock(state->mu);
  if (Method != Store && Method != Deflate)
    return {nullptr, ErrAlgorithm};
  zip_file_t* zf = libzip().zip_fopen_index(state->za, index_, 0);
  if (!zf)
    return {nullptr, FromLibzip(libzip().zip_get_error(state->za), "open " + Name)};
  return {std::make_unique<EntryReader>(state, state->mu, zf, UncompressedSize64), nullptr};
}

Result<std::string> File::ReadAll() const {
  auto [r, err] = Open();
  if (err)
    return {{}, err};
  std::string out;
  // The recorded size is only a bound on what is read, never an allocation.
  out.reserve(std::min<uint64_t>(UncompressedSize64, 1 << 20));
  char buf[1 << 15];
  for (;;) {
    auto [n, rerr] = r->Read(buf);
    out.append(buf, n);
    if (rerr == io::ErrEOF)
      return {std::move(out), nullptr};
    if (rerr)
      return {{}, rerr};
  }
}

// Builds a Reader over an archive libzip has opened (or failed to open).
struct Opened {
  static error ReadDirectory(Reader& r, zip_t* za) {
    zip_int64_t n = libzip().zip_get_num_entries(za, 0);
    if (n < 0)
      return ErrFormat;
    int clen = 0;
    if (const char* c = libzip().zip_get_archive_comment(za, &clen, ZIP_FL_ENC_RAW))
      r.Comment.assign(c, static_cast<size_t>(clen));
    r.Files.reserve(static_cast<size_t>(n));
    for (zip_int64_t i = 0; i < n; ++i) {
      uint64_t idx = static_cast<uint64_t>(i);
      zip_stat_t st;
      libzip().zip_stat_init(&st);
      if (libzip().zip_stat_index(za, idx, ZIP_FL_ENC_RAW, &st) != 0)
        return FromLibzip(libzip().zip_get_error(za), "stat");
      File f;
      if (st.valid & ZIP_STAT_NAME)
        f.Name = st.name;
      if (st.valid & ZIP_STAT_SIZE)
        f.UncompressedSize64 = st.size;
      if (st.valid & ZIP_STAT_COMP_SIZE)
        f.CompressedSize64 = st.comp_size;
      if (st.valid & ZIP_STAT_CRC)
        f.CRC32 = st.crc;
      if (st.valid & ZIP_STAT_COMP_METHOD)
        f.Method = st.comp_method;
      uint32_t clen32 = 0;
      if (const char* c = libzip().zip_file_get_comment(za, idx, &clen32, ZIP_FL_ENC_RAW))
        f.Comment.assign(c, clen32);
      zip_uint8_t opsys = 0;
      zip_uint32_t attrs = 0;
      if (libzip().zip_file_get_external_attributes(za, idx, 0, &opsys, &attrs) == 0) {
        f.CreatorOS = opsys;
        f.ExternalAttrs = attrs;
      }
      zip_uint16_t len = 0;
      const zip_uint8_t* ext = libzip().zip_file_extra_field_get_by_id(
          za, idx, ExtTimeID, 0, &len, ZIP_FL_CENTRAL | ZIP_FL_LOCAL);
      if (ext && len >= 5 && (ext[0] & 1)) {
        f.Modified = time::Unix(Le32(ext + 1), 0).In(time::UTC);
      } else if (st.valid & ZIP_STAT_MTIME) {
        // libzip turned the MS-DOS fields into a local time; take them back as they were.
        struct tm tm {};
        time_t t = st.mtime;
        if (localtime_r(&t, &tm))
          f.Modified = time::Date(tm.tm_year + 1900, static_cast<time::Month>(tm.tm_mon + 1),
                                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0, time::UTC);
      }
      f.reader_ = &r;
      f.index_ = idx;
      r.Files.push_back(std::move(f));
    }
    return nullptr;
  }

  static Result<std::unique_ptr<Reader>> Make(zip_t* za, zip_error_t* ze) {
    if (!za)
      return {nullptr, FromLibzip(ze, "open")};
    std::unique_ptr<Reader> r(new Reader);
    r->state_ = std::make_shared<Reader::State>();
    r->state_->za = za;
    if (error err = ReadDirectory(*r, za))
      return {nullptr, err};
    return {std::move(r), nullptr};
  }
};

Result<std::unique_ptr<Reader>> NewReader(std::string_view data) {
  zip_error_t ze;
  libzip().zip_error_init(&ze);
  zip_source_t* src = libzip().zip_source_buffer_create(data.data(), data.size(), 0, &ze);
  if (!src) {
    error err = FromLibzip(&ze, "open");
    libzip().zip_error_fini(&ze);
    return {nullptr, err};
  }
  zip_t* za = libzip().zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
  if (!za)
    libzip().zip_source_free(src);
  auto result = Opened::Make(za, &ze);
  bool duplicate = !za && libzip().zip_error_code_zip(&ze) == ZIP_ER_EXISTS;
  libzip().zip_error_fini(&ze);
  if (duplicate) {
    zip_error_t ze2;
    libzip().zip_error_init(&ze2);
    zip_t* plain = nullptr;
    if (zip_source_t* again =
            libzip().zip_source_buffer_create(data.data(), data.size(), 0, &ze2)) {
      plain = libzip().zip_open_from_source(again, ZIP_RDONLY, &ze2);
      if (!plain)
        libzip().zip_source_free(again);
    }
    libzip().zip_error_fini(&ze2);
    return {nullptr, DuplicateName(plain, result.err)};
  }
  if (result.value)
    if (error err = UseDirectoryNames(*result.value, data.size(),
                                      [&](uint64_t off, uint64_t n, std::string& out) {
                                        if (off > data.size() || data.size() - off < n)
                                          return false;
                                        out.assign(data.substr(off, n));
                                        return true;
                                      }))
      return {nullptr, err};
  return result;
}

Result<std::unique_ptr<Reader>> OpenReader(std::string_view name) {
  // libzip's own open error loses the system's reason; open the file ourselves first.
  auto [f, oerr] = os::Open(name);
  if (oerr)
    return {nullptr, oerr};
  f.reset();
  std::string path(name);
  int code = 0;
  zip_t* za = libzip().zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) {
    error err = FromCode(code, "open " + path);
    if (code == ZIP_ER_EXISTS)
      err = DuplicateName(libzip().zip_open(path.c_str(), ZIP_RDONLY, &code), err);
    return {nullptr, err};
  }
  auto result = Opened::Make(za, nullptr);
  if (!result.value)
    return result;
  auto opened = os::Open(path);
  if (opened.err)
    return {nullptr, opened.err};
  std::unique_ptr<os::File> file = std::move(opened.value);
  auto [info, serr] = file->Stat();
  if (serr)
    return {nullptr, serr};
  if (error err = UseDirectoryNames(*result.value, static_cast<uint64_t>(info.Size()),
                                    [&](uint64_t off, uint64_t n, std::string& out) {
                                      out.assign(n, '\0');
                                      auto [got, rerr] =
                                          file->ReadAt(std::span<char>(out.data(), n),
                                                       static_cast<int64_t>(off));
                                      return got == n;
                                    }))
    return {nullptr, err};
  return result;
}

// Writer.

namespace {

class EntryWriter final : public io::Writer {
public:
  io::IOResult Write(std::string_view p) override {
    if (closed)
      return {0, errors::New("zip: write to closed file")};
    data.append(p);
    return {p.size(), nullptr};
  }
  std::string data;
  bool closed = false;
};

} // namespace

struct Writer::State {
  io::Writer& out;
  zip_source_t* src = nullptr;
  zip_t* za = nullptr;
  error err;
  bool open = false; // an entry is being written
  FileHeader header;
  EntryWriter entry;
  bool closed = false;

  explicit State(io::Writer& w) : out(w) {}
  ~State() {
    if (za)
      libzip().zip_discard(za);
    if (src)
      libzip().zip_source_free(src);
  }

  error Fail(std::string_view what) {
    if (!err)
      err = FromLibzip(libzip().zip_get_error(za), what);
    return err;
  }

  // Hands the entry being written to libzip.
  error Flush() {
    if (!open)
      return nullptr;
    open = false;
    entry.closed = true;
    const FileHeader& h = header;
    bool dir = !h.Name.empty() && h.Name.back() == '/';
    if (dir && !entry.data.empty())
      return err = errors::New("zip: directory entry " + h.Name + " holds data");
    void* copy = nullptr;
    if (!entry.data.empty()) {
      copy = std::malloc(entry.data.size());
      if (!copy)
        return err = errors::New("zip: out of memory");
      std::memcpy(copy, entry.data.data(), entry.data.size());
    }
    zip_source_t* s = libzip().zip_source_buffer(za, copy, entry.data.size(), 1);
    if (!s) {
      std::free(copy);
      return Fail("add " + h.Name);
    }
    entry.data.clear();
    zip_int64_t idx = libzip().zip_file_add(za, h.Name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      libzip().zip_source_free(s);
      return Fail("add " + h.Name);
    }
    uint64_t i = static_cast<uint64_t>(idx);
    int method = dir || h.Method == Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (libzip().zip_set_file_compression(za, i, method, 0) != 0)
      return Fail("add " + h.Name);
    uint16_t dtime = 0, ddate = 0;
    if (!h.Modified.IsZero())
      DosTime(h.Modified, dtime, ddate);
    if (libzip().zip_file_set_dostime(za, i, dtime, ddate, 0) != 0)
      return Fail("add " + h.Name);
    if (libzip().zip_file_set_external_attributes(za, i, 0, h.CreatorOS, h.ExternalAttrs) != 0)
      return Fail("add " + h.Name);
    if (!h.Modified.IsZero() && h.Modified.Unix() >= 0 && h.Modified.Unix() <= UINT32_MAX) {
      uint32_t t = static_cast<uint32_t>(h.Modified.Unix());
      zip_uint8_t ext[5] = {1, static_cast<zip_uint8_t>(t), static_cast<zip_uint8_t>(t >> 8),
                            static_cast<zip_uint8_t>(t >> 16), static_cast<zip_uint8_t>(t >> 24)};
      if (libzip().zip_file_extra_field_set(za, i, ExtTimeID, ZIP_EXTRA_FIELD_NEW, ext, sizeof ext,
                                            ZIP_FL_LOCAL | ZIP_FL_CENTRAL) != 0)
        return Fail("add " + h.Name);
    }
    if (!h.Comment.empty() && libzip().zip_file_set_comment(za, i, h.Comment.data(),
                                                            static_cast<uint16_t>(h.Comment.size()),
                                                            ZIP_FL_ENC_UTF_8) != 0)
      return Fail("add " + h.Name);
    return nullptr;
  }
};

Writer::Writer(io::Writer& w) : state_(std::make_unique<State>(w)) {
  zip_error_t ze;
  libzip().zip_error_init(&ze);
  state_->src = libzip().zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (state_->src) {
    // The source outlives zip_close, which is where the archive's bytes are read from.
    libzip().zip_source_keep(state_->src);
    state_->za = libzip().zip_open_from_source(state_->src, ZIP_TRUNCATE, &ze);
  }
  if (!state_->za)
    state_->err = FromLibzip(&ze, "create");
  libzip().zip_error_fini(&ze);
}

Writer::~Writer() = default;

Result<io::Writer*> Writer::Create(std::string_view name) {
  FileHeader fh;
  fh.Name = std::string(name);
  fh.Method = Deflate;
  return CreateHeader(fh);
}

Result<io::Writer*> Writer::CreateHeader(const FileHeader& fh) {
  State& s = *state_;
  if (s.closed)
    return {nullptr, errors::New("zip: writer closed")};
  if (s.err)
    return {nullptr, s.err};
  if (error err = s.Flush())
    return {nullptr, err};
  if (fh.Method != Store && fh.Method != Deflate)
    return {nullptr, ErrAlgorithm};
  if (fh.Name.size() > UINT16_MAX || fh.Comment.size() > UINT16_MAX)
    return {nullptr, errors::New("zip: FileHeader.Name or Comment too long")};
  s.header = fh;
  s.entry.data.clear();
  s.entry.closed = false;
  s.open = true;
  return {&s.entry, nullptr};
}

error Writer::SetComment(std::string_view comment) {
  State& s = *state_;
  if (comment.size() > UINT16_MAX)
    return errors::New("zip: Writer.Comment too long");
  if (s.err)
    return s.err;
  if (libzip().zip_set_archive_comment(s.za, comment.data(),
                                       static_cast<uint16_t>(comment.size())) != 0)
    return s.Fail("comment");
  return nullptr;
}

error Writer::Close() {
  State& s = *state_;
  if (s.closed)
    return errors::New("zip: writer closed twice");
  s.closed = true;
  if (s.err)
    return s.err;
  if (error err = s.Flush())
    return err;
  if (libzip().zip_close(s.za) != 0)
    return s.Fail("write");
  s.za = nullptr;
  // An archive without entries: libzip writes nothing; the format's empty archive is the
  // end-of-central-directory record alone.
  zip_stat_t st;
  libzip().zip_stat_init(&st);
  if (libzip().zip_source_stat(s.src, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size == 0) {
    static constexpr char empty[22] = {'P', 'K', 5, 6};
    auto [n, werr] = s.out.Write(std::string_view(empty, sizeof empty));
    return s.err = werr;
  }
  if (libzip().zip_source_open(s.src) != 0)
    return s.err = errors::New("zip: cannot read the written archive");
  char buf[1 << 15];
  for (;;) {
    zip_int64_t n = libzip().zip_source_read(s.src, buf, sizeof buf);
    if (n < 0) {
      s.err = errors::New("zip: cannot read the written archive");
      break;
    }
    if (n == 0)
      break;
    auto [w, werr] = s.out.Write(std::string_view(buf, static_cast<size_t>(n)));
    if (werr) {
      s.err = werr;
      break;
    }
  }
  libzip().zip_source_close(s.src);
  return s.err;
}

} // namespace golib::zip
