// The keyed keystream that scrambles the cloud cache's files: a xorshift
// generator seeded from a key text. Scrambling and unscrambling are the same
// operation, and the stream starts afresh for every block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarsel {

// Scrambles the data of every record of the cloud cache's files.
inline constexpr std::string_view kCacheRecordKey = "quorbean";
// Scrambles the 256-byte name fields of the icon file.
inline constexpr std::string_view kCacheNameKey = "vexolandrium";

struct ScramblerSeeds {
  std::uint64_t s = 123;  // the generator's start state
  std::uint64_t t = 456;  // added to every output
};

// The two 63-bit seeds of `key`: bytes at indexes divisible by 3 feed T, the
// others S, each as a signed byte.
ScramblerSeeds DeriveScramblerSeeds(std::string_view key);

// destination[i] = source[i] XOR keystream byte i, for i below `count`.
// Source and destination may be the same.
void ApplyKeystream(const std::uint8_t* source, std::uint8_t* destination, std::size_t count, std::string_view key);

// Scrambles `text` in place.
void ApplyKeystreamToText(std::string& text, std::string_view key);

}  // namespace tarsel
