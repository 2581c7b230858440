// A streaming message digest over libcrypto, shared by sha256 and sha1: Go's hash.Hash.
#pragma once

#include "golib/io/io.h"

#include <memory>
#include <string>
#include <string_view>

namespace golib::crypto {

class Digest final : public io::Writer {
public:
  // algorithm: "SHA256" or "SHA1".
  explicit Digest(const char* algorithm);
  ~Digest() override;
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  io::IOResult Write(std::string_view p) override;
  // The digest of what was written so far, appended to prefix; writing may go on.
  std::string Sum(std::string prefix = "") const;
  void Reset();
  size_t Size() const;
  size_t BlockSize() const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of data in one call.
std::string DigestOf(const char* algorithm, std::string_view data);

} // namespace golib::crypto
