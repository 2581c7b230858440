// Archives of object files in the two formats the go command reads: the common format
// ("!<arch>\n": 60-byte member headers, GNU names ending in "/", the "//" long-name table,
// BSD "#1/N" names, data padded to even offsets) and the AIX big format ("<bigaf>\n",
// whose member table lists every member). Each member is a byte range of the archive.
// Every number, offset and size is checked against the archive; a bad one is a
// *ar.FormatError ("malformed archive file: ...").
#pragma once

#include "golib/debug/format.h"
#include "golib/errors/errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golib::ar {

inline constexpr std::string_view Magic = "!<arch>\n", BigMagic = "<bigaf>\n";

enum class Format { Common, Big };

struct Member {
  std::string Name; // without the "/" that ends GNU names
  int64_t Date = 0;
  uint32_t Uid = 0;
  uint32_t Gid = 0;
  uint32_t Mode = 0;
  uint64_t Offset = 0; // of the data in the archive
  uint64_t Size = 0;
  std::string_view Data;
};

class Archive : public debug::Source {
public:
  Format Kind = Format::Common;
  // The members in archive order. The common format's symbol tables ("/", "/SYM64/") and
  // long-name table ("//") are not members.
  std::vector<Member> Members;

  const Member* Find(std::string_view name) const;
};

// Reads the member list of the archive in data, which must outlive the Archive.
Result<std::unique_ptr<Archive>> NewArchive(std::string_view data);
Result<std::unique_ptr<Archive>> Open(std::string_view name);

error Malformed(std::string what);

} // namespace golib::ar
