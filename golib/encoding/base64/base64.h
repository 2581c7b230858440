// Go's encoding/base64: the standard alphabet with padding (StdEncoding), its URL-safe
// sibling, and both without padding. Decoding skips "\r" and "\n", as Go's does.
#pragma once

#include "golib/errors/errors.h"

#include <string>
#include <string_view>

namespace golib::base64 {

// base64.CorruptInputError: "illegal base64 data at input byte N".
class CorruptInputError final : public ErrorValue {
public:
  explicit CorruptInputError(int64_t offset) : offset_(offset) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "base64.CorruptInputError"; }
  bool SameValue(const ErrorValue& o) const override {
    return static_cast<const CorruptInputError&>(o).offset_ == offset_;
  }
  int64_t Offset() const { return offset_; }

private:
  int64_t offset_;
};

class Encoding {
public:
  constexpr Encoding(const char* alphabet, bool padding) : alphabet_(alphabet), padding_(padding) {}
  std::string EncodeToString(std::string_view src) const;
  // The decoded bytes; on an error, what was decoded before the bad byte.
  Result<std::string> DecodeString(std::string_view s) const;
  size_t EncodedLen(size_t n) const;

private:
  const char* alphabet_;
  bool padding_;
};

extern const Encoding StdEncoding;
extern const Encoding URLEncoding;
extern const Encoding RawStdEncoding;
extern const Encoding RawURLEncoding;

} // namespace golib::base64
