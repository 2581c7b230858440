#include "cmd/internal/buildid/buildid.h"

#include "cmd/internal/codesign/codesign.h"
#include "golib/archive/ar/ar.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/debug/elf/elf.h"
#include "golib/debug/macho/macho.h"
#include "golib/debug/xcoff/xcoff.h"
#include "golib/fmt/fmt.h"
#include "golib/strconv/strconv.h"

#include <algorithm>
#include <cstring>

namespace buildid {

namespace {

using golib::error;
using golib::Result;

constexpr std::string_view goBuildPrefix = "\xff Go build ID: \"";
constexpr std::string_view goBuildEnd = "\"\n \xff";
constexpr std::string_view elfPrefix = "\x7f"
                                       "ELF";
constexpr size_t readSize = 32 * 1024;
constexpr int defaultBufSize = 31 * 1024;

const error errMalformed = golib::errors::New("malformed object file");

error malformed(std::string_view name) {
  return golib::os::MakePathError("parse", std::string(name), errMalformed);
}

bool isMachO(std::string_view data) {
  static const char* const magics[] = {"\xfe\xed\xfa\xce", "\xfe\xed\xfa\xcf", "\xce\xfa\xed\xfe",
                                       "\xcf\xfa\xed\xfe"};
  if (data.size() < 4)
    return false;
  for (const char* m : magics)
    if (data.substr(0, 4) == std::string_view(m, 4))
      return true;
  return false;
}

// Up to n bytes at off; a short file gives fewer.
Result<std::string> readAt(golib::os::File& f, int64_t off, size_t n) {
  std::string buf(n, '\0');
  size_t got = 0;
  while (got < n) {
    auto r = f.ReadAt(std::span<char>(buf.data() + got, n - got), off + static_cast<int64_t>(got));
    got += r.n;
    if (r.err) {
      if (r.err == golib::io::ErrEOF)
        break;
      return {{}, r.err};
    }
    if (r.n == 0)
      break;
  }
  buf.resize(got);
  return {std::move(buf), nullptr};
}

Result<int64_t> fileSize(golib::os::File& f) {
  auto [fi, err] = f.Stat();
  if (err)
    return {0, err};
  return {fi.Size(), nullptr};
}

// The ID of a raw marker in data; "" without one.
Result<std::string> readRaw(std::string_view name, std::string_view data) {
  size_t i = data.find(goBuildPrefix);
  if (i == std::string_view::npos)
    return {"", nullptr};
  std::string_view rest = data.substr(i + goBuildPrefix.size());
  size_t j = rest.find(goBuildEnd);
  if (j == std::string_view::npos)
    return {{}, malformed(name)};
  // The quoted text with both of its quotes.
  std::string_view quoted = data.substr(i + goBuildPrefix.size() - 1, j + 2);
  auto [id, err] = golib::strconv::Unquote(quoted);
  if (err)
    return {{}, malformed(name)};
  return {std::move(id), nullptr};
}

uint64_t get(std::string_view b, size_t off, size_t n, bool big) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; i++) {
    auto c = static_cast<uint8_t>(b[off + (big ? i : n - 1 - i)]);
    v = v << 8 | c;
  }
  return v;
}

// The ELF executable's Go note, else its Olm note, from its note segments.
Result<std::string> readELF(std::string_view name, golib::os::File& f, std::string_view data) {
  if (data.size() < 52)
    return {{}, malformed(name)};
  bool is64 = data[4] == 2;
  bool big = data[5] == 2;
  if ((data[4] != 1 && data[4] != 2) || (data[5] != 1 && data[5] != 2))
    return {{}, malformed(name)};
  uint64_t phoff;
  size_t phentsize, phnum;
  if (is64) {
    if (data.size() < 64)
      return {{}, malformed(name)};
    phoff = get(data, 32, 8, big);
    phentsize = get(data, 54, 2, big);
    phnum = get(data, 56, 2, big);
  } else {
    phoff = get(data, 28, 4, big);
    phentsize = get(data, 42, 2, big);
    phnum = get(data, 44, 2, big);
  }
  size_t need = is64 ? 56 : 32;
  if (phnum > 0 && phentsize < need)
    return {{}, malformed(name)};
  auto [size, serr] = fileSize(f);
  if (serr)
    return {{}, serr};
  std::optional<std::string> olm;
  for (size_t k = 0; k < phnum; k++) {
    uint64_t at = phoff + k * phentsize;
    if (phoff > data.size() || at + need > data.size())
      return {{}, malformed(name)};
    std::string_view ph = data.substr(at, need);
    if (get(ph, 0, 4, big) != golib::elf::PT_NOTE)
      continue;
    uint64_t off, filesz, align;
    if (is64) {
      off = get(ph, 8, 8, big);
      filesz = get(ph, 32, 8, big);
      align = get(ph, 48, 8, big);
    } else {
      off = get(ph, 4, 4, big);
      filesz = get(ph, 16, 4, big);
      align = get(ph, 28, 4, big);
    }
    if (filesz < 16)
      continue;
    if (off > static_cast<uint64_t>(size) || filesz > static_cast<uint64_t>(size) - off)
      return {{}, malformed(name)};
    std::string seg;
    if (off + filesz <= data.size()) {
      seg.assign(data.substr(off, filesz));
    } else {
      auto [d, err] = readAt(f, static_cast<int64_t>(off), filesz);
      if (err)
        return {{}, err};
      seg = std::move(d);
    }
    if (align < 4)
      align = 4;
    std::string_view s = seg;
    size_t pos = 0;
    while (s.size() - pos >= 12) {
      uint64_t namesz = get(s, pos, 4, big), descsz = get(s, pos + 4, 4, big);
      uint64_t type = get(s, pos + 8, 4, big);
      uint64_t npad = (namesz + 3) & ~uint64_t{3}, dpad = (descsz + 3) & ~uint64_t{3};
      size_t body = pos + 12;
      if (npad > s.size() - body || dpad > s.size() - body - npad)
        break;
      std::string_view nm = s.substr(body, namesz);
      std::string_view desc = s.substr(body + npad, descsz);
      if (namesz == 4 && nm == std::string_view("Go\0\0", 4) && type == 4)
        return {std::string(desc), nullptr};
      if (!olm && nm == std::string_view("Olm\0", 4) && type == 3)
        olm = std::string(desc);
      uint64_t next = body + npad + dpad;
      next = (next + align - 1) / align * align;
      if (next <= pos || next > s.size())
        break;
      pos = next;
    }
  }
  return {olm.value_or(""), nullptr};
}

// The raw marker at the start of the Mach-O executable's text section.
Result<std::string> readMachO(std::string_view name, golib::os::File& f, std::string_view data) {
  auto [mf, err] = golib::macho::NewFile(data);
  if (err)
    return readRaw(name, data);
  const golib::macho::Section* text = nullptr;
  for (const auto& s : mf->Sections)
    if (s.Name == "__text" && s.Seg == "__TEXT")
      text = &s;
  if (!text)
    return readRaw(name, data);
  auto [d, rerr] =
      readAt(f, text->Offset, static_cast<size_t>(std::min<uint64_t>(text->Size, readSize)));
  if (rerr)
    return {{}, rerr};
  return readRaw(name, d);
}

// The contents of .go.buildid in the member _buildid.o of a common-format archive.
Result<std::string> readDriverArchive(std::string_view name, golib::os::File& f) {
  auto [size, serr] = fileSize(f);
  if (serr)
    return {{}, serr};
  int64_t off = 8;
  for (;;) {
    auto [hdr, err] = readAt(f, off, 60);
    if (err)
      return {{}, err};
    if (hdr.size() < 60)
      return {"", nullptr};
    off += 60;
    std::string_view sz = hdr;
    sz = sz.substr(48, 10);
    while (!sz.empty() && sz.back() == ' ')
      sz.remove_suffix(1);
    while (!sz.empty() && sz.front() == ' ')
      sz.remove_prefix(1);
    auto [n, perr] = golib::strconv::ParseInt(sz, 10, 64);
    if (perr || n < 0 || n > size - off)
      return {{}, malformed(name)};
    std::string_view nm = std::string_view(hdr).substr(0, 16);
    while (!nm.empty() && nm.back() == ' ')
      nm.remove_suffix(1);
    if (nm == "_buildid.o/") {
      auto [member, rerr] = readAt(f, off, static_cast<size_t>(n));
      if (rerr)
        return {{}, rerr};
      auto [ef, eerr] = golib::elf::NewFile(member);
      if (eerr)
        return {{}, malformed(name)};
      auto [sec, secerr] = ef->SectionData(".go.buildid");
      if (secerr)
        return {{}, malformed(name)};
      return {std::string(sec), nullptr};
    }
    off += n;
    if (off & 1)
      off++;
  }
}

// The same search through an AIX big archive, in the XCOFF member _buildid.o.
Result<std::string> readBigArchive(std::string_view name) {
  auto [a, err] = golib::ar::Open(name);
  if (err)
    return {{}, malformed(name)};
  const golib::ar::Member* m = a->Find("_buildid.o");
  if (!m)
    return {"", nullptr};
  auto [xf, xerr] = golib::xcoff::NewFile(m->Data);
  if (xerr)
    return {{}, malformed(name)};
  auto [d, derr] = xf->CSect(".go.buildid");
  if (derr)
    return {{}, malformed(name)};
  return {std::string(d), nullptr};
}

Result<std::string> readArchive(std::string_view name, golib::os::File& f) {
  auto [data, err] = readAt(f, 0, 1024);
  if (err)
    return {{}, err};
  std::vector<std::string_view> lines;
  std::string_view rest = data;
  for (int i = 0; i < 4; i++) {
    size_t nl = rest.find('\n');
    if (nl == std::string_view::npos)
      return readDriverArchive(name, f);
    lines.push_back(rest.substr(0, nl));
    rest.remove_prefix(nl + 1);
  }
  if (lines[0] != "!<arch>" || !lines[1].starts_with("__.PKGDEF") ||
      !lines[2].starts_with("go object "))
    return readDriverArchive(name, f);
  if (!lines[3].starts_with("build id "))
    return {"", nullptr};
  auto [id, uerr] = golib::strconv::Unquote(lines[3].substr(9));
  if (uerr)
    return readDriverArchive(name, f);
  return {std::move(id), nullptr};
}

// The header and load commands of a Mach-O file with a code-signature command.
struct machoHead {
  std::string data; // what mf reads from
  std::unique_ptr<golib::macho::File> mf;
  codesign::CodeSigCmd sig;
};

// Null when f is no Mach-O file or has no signature command; read errors are returned.
Result<std::unique_ptr<machoHead>> readMachOHead(golib::os::File& f) {
  auto [head, err] = readAt(f, 0, 32);
  if (err)
    return {nullptr, err};
  if (head.size() < 32 || !isMachO(head))
    return {nullptr, nullptr};
  bool big = head[0] == '\xfe';
  size_t hdr = head[3] == '\xcf' || head[0] == '\xcf' ? 32 : 28;
  uint64_t cmdsz = get(head, 20, 4, big);
  auto h = std::make_unique<machoHead>();
  auto [data, rerr] = readAt(f, 0, static_cast<size_t>(hdr + std::min<uint64_t>(cmdsz, 1 << 24)));
  if (rerr)
    return {nullptr, rerr};
  h->data = std::move(data);
  auto [mf, merr] = golib::macho::NewFile(h->data);
  if (merr || !codesign::FindCodeSigCmd(*mf, &h->sig))
    return {nullptr, nullptr};
  h->mf = std::move(mf);
  return {std::move(h), nullptr};
}

// The range [start, end) of a Mach-O file's code signature, or an empty one.
std::pair<int64_t, int64_t> machoSignatureRange(golib::os::File& f) {
  auto [h, err] = readMachOHead(f);
  if (!h)
    return {0, 0};
  return {h->sig.Dataoff, int64_t{h->sig.Dataoff} + h->sig.Datasize};
}

// A reader that gives zeros for the bytes of one range.
class excludedReader final : public golib::io::Reader {
public:
  excludedReader(golib::io::Reader& r, int64_t start, int64_t end)
      : r_(r), start_(start), end_(end) {}
  golib::io::IOResult Read(std::span<char> p) override {
    auto res = r_.Read(p);
    int64_t lo = std::max(off_, start_), hi = std::min(off_ + static_cast<int64_t>(res.n), end_);
    if (lo < hi)
      std::memset(p.data() + (lo - off_), 0, static_cast<size_t>(hi - lo));
    off_ += static_cast<int64_t>(res.n);
    return res;
  }

private:
  golib::io::Reader& r_;
  int64_t start_, end_, off_ = 0;
};

} // namespace

std::string HashToString(const std::array<uint8_t, 32>& h) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve(20);
  for (size_t i = 0; i < 15; i += 3) {
    uint32_t x = uint32_t{h[i]} << 16 | uint32_t{h[i + 1]} << 8 | h[i + 2];
    out += alphabet[(x >> 18) & 63];
    out += alphabet[(x >> 12) & 63];
    out += alphabet[(x >> 6) & 63];
    out += alphabet[x & 63];
  }
  return out;
}

Result<std::string> ReadFile(std::string_view name) {
  auto [f, err] = golib::os::Open(name);
  if (err)
    return {{}, err};
  auto [magic, rerr] = readAt(*f, 0, 8);
  if (rerr)
    return {{}, rerr};
  if (magic.size() < 8)
    return {{}, golib::os::MakePathError("read", std::string(name), golib::io::ErrEOF)};
  if (magic == "!<arch>\n")
    return readArchive(name, *f);
  if (magic == "<bigaf>\n")
    return readBigArchive(name);
  auto [data, derr] = readAt(*f, 0, readSize);
  if (derr)
    return {{}, derr};
  if (data.starts_with(elfPrefix))
    return readELF(name, *f, data);
  if (isMachO(data))
    return readMachO(name, *f, data);
  return readRaw(name, data);
}

FindResult FindAndHash(golib::io::Reader& input, std::string_view id, int bufSize) {
  FindResult res{};
  if (bufSize == 0)
    bufSize = defaultBufSize;
  if (id.empty()) {
    res.err = golib::errors::New("buildid.FindAndHash: no id specified");
    return res;
  }
  if (id.size() > static_cast<size_t>(bufSize)) {
    res.err = golib::errors::New("buildid.FindAndHash: buffer too small");
    return res;
  }
  golib::io::Reader* r = &input;
  std::optional<excludedReader> excluded;
  if (auto* f = dynamic_cast<golib::os::File*>(&input)) {
    auto [start, end] = machoSignatureRange(*f);
    if (start < end)
      r = &excluded.emplace(input, start, end);
  }
  golib::crypto::Digest h("SHA256");
  const std::string zeros(id.size(), '\0');
  size_t tiny = (id.size() + 127) & ~size_t{127};
  std::string buf(tiny + static_cast<size_t>(bufSize), '\0');
  int64_t base = 0; // file offset of the first unprocessed byte
  size_t have = 0;  // unprocessed bytes kept from the last round, right before tiny
  for (;;) {
    auto rd =
        golib::io::ReadFull(*r, std::span<char>(buf.data() + tiny, static_cast<size_t>(bufSize)));
    if (rd.err && rd.err != golib::io::ErrEOF && rd.err != golib::io::ErrUnexpectedEOF) {
      res.err = rd.err;
      return res;
    }
    bool last = rd.n < static_cast<size_t>(bufSize);
    // Bytes kept from the last round sit right before tiny.
    size_t begin = tiny - have;
    size_t end = tiny + rd.n;
    std::string_view data(buf.data() + begin, end - begin);
    size_t limit = last ? data.size() : (data.size() > tiny ? data.size() - tiny : 0);
    size_t pos = 0;
    for (;;) {
      size_t i = data.find(id, pos);
      if (i == std::string_view::npos || i >= limit) {
        // A match starting at or past the limit is found next round.
        break;
      }
      h.Write(data.substr(pos, i - pos));
      h.Write(zeros);
      res.matches.push_back(base + static_cast<int64_t>(i));
      pos = i + id.size();
    }
    if (last) {
      if (pos < data.size())
        h.Write(data.substr(pos));
      break;
    }
    size_t keepFrom = std::max(pos, limit);
    if (keepFrom > pos)
      h.Write(data.substr(pos, keepFrom - pos));
    size_t keep = data.size() - keepFrom;
    std::memmove(buf.data() + tiny - keep, data.data() + keepFrom, keep);
    base += static_cast<int64_t>(keepFrom);
    have = keep;
  }
  std::string sum = h.Sum();
  std::memcpy(res.hash.data(), sum.data(), std::min(sum.size(), res.hash.size()));
  return res;
}

namespace {

// Reads a file sequentially through ReadAt, leaving its offset alone.
class fileReader final : public golib::io::Reader {
public:
  explicit fileReader(golib::os::File& f) : f_(f) {}
  golib::io::IOResult Read(std::span<char> p) override {
    auto r = f_.ReadAt(p, off_);
    off_ += static_cast<int64_t>(r.n);
    if (r.n > 0 && r.err == golib::io::ErrEOF)
      r.err = nullptr;
    return r;
  }

private:
  golib::os::File& f_;
  int64_t off_ = 0;
};

// Signs a Mach-O executable again when its signature is one the signer made.
error resign(golib::os::File& f) {
  auto [h, err] = readMachOHead(f);
  if (!h)
    return err;
  const codesign::CodeSigCmd& cmd = h->sig;
  const golib::macho::File* mf = h->mf.get();
  if (static_cast<int64_t>(cmd.Datasize) != codesign::Size(cmd.Dataoff, "a.out"))
    return nullptr;
  int64_t textOff = 0, textSize = 0;
  if (const auto* text = mf->SegmentByName("__TEXT")) {
    textOff = static_cast<int64_t>(text->Offset);
    textSize = static_cast<int64_t>(text->Filesz);
  }
  constexpr uint32_t MH_EXECUTE = 2;
  std::string sig(cmd.Datasize, '\0');
  fileReader in(f);
  codesign::Sign(sig, in, "a.out", cmd.Dataoff, textOff, textSize, mf->Header.Type == MH_EXECUTE);
  return f.WriteAt(sig, cmd.Dataoff).err;
}

} // namespace

error Rewrite(golib::os::File& w, const std::vector<int64_t>& pos, std::string_view id) {
  for (int64_t p : pos)
    if (auto r = w.WriteAt(id, p); r.err)
      return r.err;
  return resign(w);
}

Result<std::optional<std::string>> ReadELFNote(std::string_view filename, std::string_view name,
                                               int32_t typ) {
  auto [f, err] = golib::elf::Open(filename);
  if (err)
    return {std::nullopt, err};
  bool big = f->BigEndian();
  for (const auto& sect : f->Sections) {
    if (sect.Type != golib::elf::SHT_NOTE)
      continue;
    auto sd = f->SectionData(sect);
    if (sd.err)
      return {std::nullopt, sd.err};
    std::string_view data = sd.value;
    size_t pos = 0;
    auto field = [&](const char* what, int32_t* v) -> error {
      if (data.size() - pos < 4)
        return golib::fmt::Errorf("read %s failed: %v", what,
                                  pos == data.size() ? golib::io::ErrEOF
                                                     : golib::io::ErrUnexpectedEOF);
      *v = static_cast<int32_t>(get(data, pos, 4, big));
      pos += 4;
      return nullptr;
    };
    auto bytes = [&](const char* what, int32_t n, std::string_view* out) -> error {
      size_t padded = (static_cast<size_t>(n) + 3) & ~size_t{3};
      if (n < 0 || padded > data.size() - pos)
        return golib::fmt::Errorf("read %s failed: %v", what, golib::io::ErrUnexpectedEOF);
      *out = data.substr(pos, padded);
      pos += padded;
      return nullptr;
    };
    while (pos < data.size()) {
      int32_t namesize, descsize, ntype;
      std::string_view nm, desc;
      if (error e = field("namesize", &namesize))
        return {std::nullopt, e};
      if (error e = field("descsize", &descsize))
        return {std::nullopt, e};
      if (error e = field("type", &ntype))
        return {std::nullopt, e};
      if (error e = bytes("name", namesize, &nm))
        return {std::nullopt, e};
      if (error e = bytes("desc", descsize, &desc))
        return {std::nullopt, e};
      if (nm == name && ntype == typ)
        return {std::string(desc.substr(0, static_cast<size_t>(descsize))), nullptr};
    }
  }
  return {std::nullopt, nullptr};
}

} // namespace buildid
