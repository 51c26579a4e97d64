#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/data_string.h"

namespace package {

// The number of leading bytes of an obfuscated font that are masked.
constexpr size_t kObfuscatedLength = 1040;

// The deobfuscation key of a package: the SHA-1 digest (20 bytes) of its
// unique identifier with every blank, tab, carriage return and line feed
// removed, fed to the digest one byte at a time. Empty when the crypto
// provider gives no digest.
[[nodiscard]] std::vector<uint8_t> deobfuscationKey(const std::string& uniqueIdentifier);

// A copy of the font bytes whose first kObfuscatedLength bytes are XORed
// with the key, repeated end to end (the same operation obfuscates and
// deobfuscates). The bytes unchanged when the key is empty.
[[nodiscard]] dp::Data deobfuscateFont(const dp::Data& bytes, const std::vector<uint8_t>& key);

}  // namespace package
