// Bounds-checked byte reads and the malformed-file error shared by the object readers.
#include "golib/debug/format.h"

namespace golib::debug {

std::string FormatError::Error() const {
  return "malformed " + kind_ + " file: " + what_;
}

// Does no range check of its own, so each caller tests InRange for the same width first. The bytes
// 01 02 read with width 2 give 0x0102 in big-endian order and 0x0201 in little-endian.
uint64_t Bytes::Load(uint64_t off, int width) const {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) {
    uint64_t b = static_cast<unsigned char>(data_[off + i]);
    v |= big_ ? b << (8 * (width - 1 - i)) : b << (8 * i);
  }
  return v;
}

std::optional<uint8_t> Bytes::U8(uint64_t off) const {
  if (!InRange(size(), off, 1))
    return std::nullopt;
  return static_cast<uint8_t>(data_[off]);
}

std::optional<uint16_t> Bytes::U16(uint64_t off) const {
  if (!InRange(size(), off, 2))
    return std::nullopt;
  return static_cast<uint16_t>(Load(off, 2));
}

std::optional<uint32_t> Bytes::U32(uint64_t off) const {
  if (!InRange(size(), off, 4))
    return std::nullopt;
  return static_cast<uint32_t>(Load(off, 4));
}

std::optional<uint64_t> Bytes::U64(uint64_t off) const {
  if (!InRange(size(), off, 8))
    return std::nullopt;
  return Load(off, 8);
}

std::optional<std::string_view> Bytes::Slice(uint64_t off, uint64_t len) const {
  if (!InRange(size(), off, len))
    return std::nullopt;
  return data_.substr(off, len);
}

std::string_view CString(std::string_view field) {
  size_t nul = field.find('\0');
  return nul == std::string_view::npos ? field : field.substr(0, nul);
}

// Only the spaces at the two ends are dropped, so one between digits fails as a non-digit. "17 "
// gives 15 in base 8, and "18" gives nothing there.
std::optional<uint64_t> TextNumber(std::string_view field, int base) {
  size_t b = field.find_first_not_of(' ');
  if (b == std::string_view::npos)
    return std::nullopt;
  size_t e = field.find_last_not_of(' ');
  field = field.substr(b, e - b + 1);
  uint64_t v = 0;
  for (char c : field) {
    if (c < '0' || c >= '0' + base)
      return std::nullopt;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, because unsigned arithmetic would wrap silently: v * base + d fits
    // exactly when v is at most (UINT64_MAX - d) / base, rounded down.
    if (v > (UINT64_MAX - d) / static_cast<uint64_t>(base))
      return std::nullopt;
    v = v * static_cast<uint64_t>(base) + d;
  }
  return v;
}

} // namespace golib::debug
