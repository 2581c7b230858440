// Go's crypto/sha1: SHA-1, streaming (New) or in one call (Sum).
#pragma once

#include "golib/crypto/digest.h"

#include <array>
#include <cstdint>

namespace golib::sha1 {

inline constexpr size_t Size = 20;
inline constexpr size_t BlockSize = 64;

std::unique_ptr<crypto::Digest> New();
std::array<uint8_t, Size> Sum(std::string_view data);

} // namespace golib::sha1
