// Go's encoding/hex: lower-case hexadecimal encoding and decoding.
#pragma once

#include "golib/errors/errors.h"

#include <string>
#include <string_view>

namespace golib::hex {

extern const error ErrLength; // "encoding/hex: odd length hex string"

// "encoding/hex: invalid byte: U+0067 'g'"
class InvalidByteError final : public ErrorValue {
public:
  explicit InvalidByteError(unsigned char b) : b_(b) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "hex.InvalidByteError"; }
  bool SameValue(const ErrorValue& o) const override {
    return static_cast<const InvalidByteError&>(o).b_ == b_;
  }

private:
  unsigned char b_;
};

std::string EncodeToString(std::string_view src);
void AppendEncode(std::string& out, std::string_view src);
Result<std::string> DecodeString(std::string_view s);

} // namespace golib::hex
