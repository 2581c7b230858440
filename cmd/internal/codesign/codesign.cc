/*
 * Lays out an ad-hoc signature as one contiguous run of big-endian fields: a super blob header,
 * one index entry, a code directory, the identifier with its NUL, then a SHA-256 hash for each
 * page of code. Size adds up that layout and Sign fills it front to back through a moving pointer,
 * so the two must agree on every field and on the page count. FindCodeSigCmd stands apart and only
 * reads the load commands of a parsed file.
 */
#include "cmd/internal/codesign/codesign.h"

#include "golib/crypto/sha256/sha256.h"
#include "golib/runtime/panic.h"

#include <cstring>
#include <string>

namespace codesign {

namespace {

// These must match the bytes Sign emits before the identifier; a field added there needs its width
// added here, or the offsets and the total drift.
constexpr int64_t superBlobSize = 12, blobSize = 8, codeDirectorySize = 88;

// Returns the position after the written bytes so that calls chain; 0x20400 comes out as 00 02 04
// 00.
char* put32(char* p, uint32_t v) {
  for (int i = 3; i >= 0; i--)
    *p++ = static_cast<char>(v >> (8 * i));
  return p;
}
char* put64(char* p, uint64_t v) {
  for (int i = 7; i >= 0; i--)
    *p++ = static_cast<char>(v >> (8 * i));
  return p;
}

} // namespace

int64_t Size(int64_t codeSize, std::string_view id) {
  // Rounds up, so a partial page gets its own hash: 4097 bytes count as 2 pages, and 0 bytes as
  // none.
  int64_t nhashes = (codeSize + pageSize - 1) / pageSize;
  int64_t idOff = superBlobSize + blobSize + codeDirectorySize;
  return idOff + static_cast<int64_t>(id.size()) + 1 + 32 * nhashes;
}

void Sign(std::span<char> out, golib::io::Reader& data, std::string_view id, int64_t codeSize,
          int64_t textOff, int64_t textSize, bool isMain) {
  int64_t nhashes = (codeSize + pageSize - 1) / pageSize;
  int64_t total = Size(codeSize, id);
  if (static_cast<int64_t>(out.size()) < total)
    golib::runtime::Panic("codesign: signature area too small");
  char* p = out.data();
  p = put32(p, CSMAGIC_EMBEDDED_SIGNATURE);
  p = put32(p, static_cast<uint32_t>(total));
  p = put32(p, 1);
  p = put32(p, CSSLOT_CODEDIRECTORY);
  p = put32(p, static_cast<uint32_t>(superBlobSize + blobSize));
  p = put32(p, CSMAGIC_CODEDIRECTORY);
  p = put32(p, static_cast<uint32_t>(total - superBlobSize - blobSize));
  p = put32(p, 0x20400);
  p = put32(p, 0x20002);
  // Offsets inside the code directory count from its own start, not from out: for "a.out" the
  // hashes begin at 88 + 5 + 1 = 94.
  p = put32(p, static_cast<uint32_t>(codeDirectorySize + static_cast<int64_t>(id.size()) + 1));
  p = put32(p, static_cast<uint32_t>(codeDirectorySize));
  p = put32(p, 0);
  p = put32(p, static_cast<uint32_t>(nhashes));
  p = put32(p, static_cast<uint32_t>(codeSize));
  *p++ = 32;
  *p++ = static_cast<char>(CS_HASHTYPE_SHA256);
  *p++ = 0;
  *p++ = static_cast<char>(pageSizeBits);
  for (int i = 0; i < 4; i++)
    p = put32(p, 0);
  p = put64(p, 0);
  p = put64(p, static_cast<uint64_t>(textOff));
  p = put64(p, static_cast<uint64_t>(textSize));
  p = put64(p, isMain ? CS_EXECSEG_MAIN_BINARY : 0);
  std::memcpy(p, id.data(), id.size());
  p += id.size();
  *p++ = 0;

  std::string page(static_cast<size_t>(pageSize), '\0');
  for (int64_t done = 0; done < codeSize;) {
    // The last page is hashed at its real length without padding; for 8193 bytes the third read
    // asks for 1 byte.
    size_t want = static_cast<size_t>(std::min<int64_t>(pageSize, codeSize - done));
    auto r = golib::io::ReadFull(data, std::span<char>(page.data(), want));
    if (r.err && r.err != golib::io::ErrUnexpectedEOF && r.err != golib::io::ErrEOF)
      golib::runtime::Panic(r.err);
    if (r.n == 0)
      break;
    auto h = golib::sha256::Sum256(std::string_view(page.data(), r.n));
    std::memcpy(p, h.data(), h.size());
    p += h.size();
    done += static_cast<int64_t>(r.n);
    if (r.n < want)
      break;
  }
}

bool FindCodeSigCmd(const golib::macho::File& f, CodeSigCmd* cmd) {
  for (const auto& l : f.Loads) {
    if (l.Word(0) != LC_CODE_SIGNATURE)
      continue;
    // A command too short to hold all four words is passed over and the search goes on; cmd is
    // written only when true is returned.
    auto w1 = l.Word(1), w2 = l.Word(2), w3 = l.Word(3);
    if (!w1 || !w2 || !w3)
      continue;
    *cmd = {LC_CODE_SIGNATURE, *w1, *w2, *w3};
    return true;
  }
  return false;
}

} // namespace codesign
