// Archive member lists.
//
// Common format: after the magic, members follow one another, each a 60-byte header
// (name 16, date 12, uid 6, gid 6, mode 8 in octal, size 10, then "`\n") and its data,
// padded with one byte to an even offset.
//
// AIX big format: a 128-byte fixed header (magic 8, then six 20-byte decimal offsets:
// member table, global symbol tables for 32 and 64 bits, first member, last member, free
// list); each member has a 112-byte header (size, next and previous member offsets of 20
// bytes, date, uid, gid and mode of 12, name length of 4), the name, a pad byte to an even
// offset, "`\n", then its data. The member table is a member without a name whose data is
// the count (20 bytes), that many 20-byte member offsets, and the names.
#include "golib/archive/ar/ar.h"

namespace golib::ar {

using debug::InRange;
using debug::TextNumber;

error Malformed(std::string what) {
  return MakeError<debug::FormatError>("archive", "*ar.FormatError", std::move(what));
}

namespace {

constexpr uint64_t CommonHeader = 60, BigFixed = 128, BigHeader = 112;

std::string_view Trim(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// Date, uid, gid and mode; an empty field is 0 (the symbol tables leave them blank).
error Attributes(Member& m, std::string_view date, std::string_view uid, std::string_view gid,
                 std::string_view mode) {
  auto num = [](std::string_view f, int base, uint64_t& out) {
    if (Trim(f).empty()) {
      out = 0;
      return true;
    }
    auto v = TextNumber(f, base);
    out = v.value_or(0);
    return v.has_value();
  };
  uint64_t d, u, g, md;
  if (!num(date, 10, d) || !num(uid, 10, u) || !num(gid, 10, g) || !num(mode, 8, md))
    return Malformed("bad number in the header of member " + m.Name);
  m.Date = static_cast<int64_t>(d);
  m.Uid = static_cast<uint32_t>(u);
  m.Gid = static_cast<uint32_t>(g);
  m.Mode = static_cast<uint32_t>(md);
  return nullptr;
}

error ParseCommon(Archive& a) {
  std::string_view data = a.Contents();
  std::string_view long_names;
  uint64_t off = Magic.size();
  while (off < data.size()) {
    if (!InRange(data.size(), off, CommonHeader))
      return Malformed("member header at offset " + std::to_string(off) + " is truncated");
    std::string_view h = data.substr(off, CommonHeader);
    if (h.substr(58, 2) != "`\n")
      return Malformed("member header at offset " + std::to_string(off) + " is not terminated");
    auto size = TextNumber(h.substr(48, 10), 10);
    if (!size)
      return Malformed("bad size in the member header at offset " + std::to_string(off));
    uint64_t start = off + CommonHeader;
    if (!InRange(data.size(), start, *size))
      return Malformed("member at offset " + std::to_string(off) +
                       " runs past the end of the archive");
    std::string_view body = data.substr(start, *size);
    off = start + *size + (*size & 1);
    std::string_view raw = Trim(h.substr(0, 16));

    Member m;
    if (raw == "/" || raw == "/SYM64/" || raw == "__.SYMDEF" || raw == "__.SYMDEF SORTED")
      continue;
    if (raw == "//") {
      long_names = body;
      continue;
    }
    if (raw.size() > 1 && raw[0] == '/') {
      auto at = TextNumber(raw.substr(1), 10);
      if (!at || *at >= long_names.size())
        return Malformed("long member name " + std::string(raw) + " is out of range");
      std::string_view rest = long_names.substr(*at);
      size_t end = rest.find('\n');
      if (end == std::string_view::npos)
        end = rest.size();
      rest = rest.substr(0, end);
      if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
      m.Name = std::string(rest);
    } else if (raw.substr(0, 3) == "#1/") {
      // BSD: the name is the start of the data.
      auto len = TextNumber(raw.substr(3), 10);
      if (!len || *len > body.size())
        return Malformed("long member name " + std::string(raw) + " is out of range");
      m.Name = std::string(debug::CString(body.substr(0, *len)));
      body = body.substr(*len);
      start += *len;
    } else {
      if (!raw.empty() && raw.back() == '/')
        raw.remove_suffix(1);
      m.Name = std::string(raw);
    }
    if (error err =
            Attributes(m, h.substr(16, 12), h.substr(28, 6), h.substr(34, 6), h.substr(40, 8)))
      return err;
    m.Offset = start;
    m.Size = body.size();
    m.Data = body;
    a.Members.push_back(std::move(m));
  }
  return nullptr;
}

// A 20-byte (or shorter) decimal field of the big format.
std::optional<uint64_t> BigNumber(std::string_view data, uint64_t off, uint64_t width) {
  if (!InRange(data.size(), off, width))
    return std::nullopt;
  return TextNumber(data.substr(off, width), 10);
}

// Reads the member whose header starts at off.
error BigMember(std::string_view data, uint64_t off, Member& m) {
  if (!InRange(data.size(), off, BigHeader))
    return Malformed("member header at offset " + std::to_string(off) +
                     " runs past the end of the archive");
  std::string_view h = data.substr(off, BigHeader);
  auto size = TextNumber(h.substr(0, 20), 10);
  auto namlen = TextNumber(h.substr(108, 4), 10);
  if (!size || !namlen)
    return Malformed("bad number in the member header at offset " + std::to_string(off));
  uint64_t name_at = off + BigHeader;
  if (!InRange(data.size(), name_at, *namlen))
    return Malformed("member name at offset " + std::to_string(off) +
                     " runs past the end of the archive");
  m.Name = std::string(data.substr(name_at, *namlen));
  uint64_t fmag = name_at + *namlen + (*namlen & 1);
  if (!InRange(data.size(), fmag, 2) || data.substr(fmag, 2) != "`\n")
    return Malformed("member header at offset " + std::to_string(off) + " is not terminated");
  uint64_t start = fmag + 2;
  if (!InRange(data.size(), start, *size))
    return Malformed("member " + m.Name + " runs past the end of the archive");
  if (error err =
          Attributes(m, h.substr(60, 12), h.substr(72, 12), h.substr(84, 12), h.substr(96, 12)))
    return err;
  m.Offset = start;
  m.Size = *size;
  m.Data = data.substr(start, *size);
  return nullptr;
}

error ParseBig(Archive& a) {
  std::string_view data = a.Contents();
  if (data.size() < BigFixed)
    return Malformed("big archive header is truncated");
  auto memoff = BigNumber(data, 8, 20);
  if (!memoff)
    return Malformed("bad member table offset");
  if (*memoff == 0)
    return nullptr; // an empty archive
  Member table;
  if (error err = BigMember(data, *memoff, table))
    return err;
  std::string_view t = table.Data;
  auto count = BigNumber(t, 0, 20);
  if (!count)
    return Malformed("bad member count");
  if (*count > (t.size() - 20) / 20)
    return Malformed("member table holds fewer offsets than its count");
  for (uint64_t i = 0; i < *count; ++i) {
    auto at = BigNumber(t, 20 + 20 * i, 20);
    if (!at)
      return Malformed("bad member offset in the member table");
    Member m;
    if (error err = BigMember(data, *at, m))
      return err;
    a.Members.push_back(std::move(m));
  }
  return nullptr;
}

error Parse(Archive& a) {
  std::string_view data = a.Contents();
  if (data.substr(0, Magic.size()) == Magic) {
    a.Kind = Format::Common;
    return ParseCommon(a);
  }
  if (data.substr(0, BigMagic.size()) == BigMagic) {
    a.Kind = Format::Big;
    return ParseBig(a);
  }
  return Malformed("bad magic number");
}

} // namespace

const Member* Archive::Find(std::string_view name) const {
  for (const Member& m : Members)
    if (m.Name == name)
      return &m;
  return nullptr;
}

Result<std::unique_ptr<Archive>> NewArchive(std::string_view data) {
  return debug::NewFile<Archive>(data, Parse);
}

Result<std::unique_ptr<Archive>> Open(std::string_view name) {
  return debug::OpenFile<Archive>(name, Parse);
}

} // namespace golib::ar
