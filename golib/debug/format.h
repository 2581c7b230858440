// Shared by the object-file and archive readers: bounds-checked reads of fixed-width
// integers from bytes in either byte order, overflow-safe range checks, and the error
// value that every malformed file gives. Object files come from outside (downloads,
// caches, other toolchains), so every offset and size is checked before it is used.
#pragma once

#include "golib/errors/errors.h"
#include "golib/os/os.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace golib::debug {

// A malformed object file or archive. Error() reads "malformed KIND file: WHAT"; TypeName
// names the reader's package ("*elf.FormatError", ...).
class FormatError final : public ErrorValue {
public:
  FormatError(std::string_view kind, std::string_view type, std::string what)
      : kind_(kind), type_(type), what_(std::move(what)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return type_; }
  const std::string& What() const { return what_; }

private:
  std::string kind_, type_, what_;
};

// Whether [off, off+len) lies inside a buffer of `size` bytes, without overflowing.
constexpr bool InRange(uint64_t size, uint64_t off, uint64_t len) {
  return off <= size && len <= size - off;
}

// Little- or big-endian reads from a view; a read past the end gives nothing.
class Bytes {
public:
  Bytes() = default;
  Bytes(std::string_view data, bool big_endian) : data_(data), big_(big_endian) {}

  std::string_view data() const { return data_; }
  uint64_t size() const { return data_.size(); }
  bool big_endian() const { return big_; }

  std::optional<uint8_t> U8(uint64_t off) const;
  std::optional<uint16_t> U16(uint64_t off) const;
  std::optional<uint32_t> U32(uint64_t off) const;
  std::optional<uint64_t> U64(uint64_t off) const;
  // The `len` bytes at `off`, or nothing when they do not all lie inside.
  std::optional<std::string_view> Slice(uint64_t off, uint64_t len) const;

  // Unchecked forms for fields of a header already known to lie inside.
  uint16_t u16(uint64_t off) const { return *U16(off); }
  uint32_t u32(uint64_t off) const { return *U32(off); }
  uint64_t u64(uint64_t off) const { return *U64(off); }

private:
  uint64_t Load(uint64_t off, int width) const;
  std::string_view data_;
  bool big_ = false;
};

// A fixed-width text field: the bytes up to the first NUL.
std::string_view CString(std::string_view field);

// A decimal (base 10) or octal (base 8) number in a space-padded text field, as archive
// headers hold them; nothing for an empty field, a non-digit or an overflow.
std::optional<uint64_t> TextNumber(std::string_view field, int base);

// The bytes a reader's File reads from: the caller's, which must outlive it (NewFile), or
// its own copy of a file read whole (Open).
class Source {
public:
  std::string_view Contents() const { return data_; }
  // The len bytes at off, or nothing when they do not all lie inside.
  std::optional<std::string_view> Slice(uint64_t off, uint64_t len) const {
    if (!InRange(data_.size(), off, len))
      return std::nullopt;
    return data_.substr(off, len);
  }

private:
  template <typename F>
  friend Result<std::unique_ptr<F>> NewFile(std::string_view data, error (*parse)(F&));
  template <typename F>
  friend Result<std::unique_ptr<F>> OpenFile(std::string_view name, error (*parse)(F&));
  std::string owned_;
  std::string_view data_;
};

template <typename F>
Result<std::unique_ptr<F>> NewFile(std::string_view data, error (*parse)(F&)) {
  auto f = std::make_unique<F>();
  f->data_ = data;
  if (error err = parse(*f))
    return {nullptr, err};
  return {std::move(f), nullptr};
}

template <typename F>
Result<std::unique_ptr<F>> OpenFile(std::string_view name, error (*parse)(F&)) {
  auto [data, err] = os::ReadFile(name);
  if (err)
    return {nullptr, err};
  auto f = std::make_unique<F>();
  f->owned_ = std::move(data);
  f->data_ = f->owned_;
  if (error perr = parse(*f))
    return {nullptr, perr};
  return {std::move(f), nullptr};
}

} // namespace golib::debug
