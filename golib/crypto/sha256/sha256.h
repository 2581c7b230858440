// Go's crypto/sha256: SHA-256, streaming (New) or in one call (Sum256).
#pragma once

#include "golib/crypto/digest.h"

#include <array>
#include <cstdint>

namespace golib::sha256 {

inline constexpr size_t Size = 32;
inline constexpr size_t BlockSize = 64;

std::unique_ptr<crypto::Digest> New();
std::array<uint8_t, Size> Sum256(std::string_view data);

} // namespace golib::sha256
