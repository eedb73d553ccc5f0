/*
 * Derives two seeds from a key and XORs data with a xorshift keystream built from them. Each call
 * restarts the generator, so applying it twice restores the data.
 */
#include "online/keystream_scrambler.h"

namespace tarsel {

namespace {
constexpr std::uint64_t k63Bits = 0x7FFFFFFFFFFFFFFF;
}  // namespace

ScramblerSeeds DeriveScramblerSeeds(std::string_view key) {
  ScramblerSeeds seeds;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto byte = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(key[i])));
    std::uint64_t& seed = i % 3 == 0 ? seeds.t : seeds.s;
    // Shifts the seed left seven bits, folds its top bits back in and adds the sign-extended byte;
    // key "A" gives T = 456·128 + 65 = 58433.
    seed = seed * 128 + byte + (seed >> 57);
    seeds.s &= k63Bits;
    seeds.t &= k63Bits;
  }
  return seeds;
}

void ApplyKeystream(const std::uint8_t* source, std::uint8_t* destination, std::size_t count, std::string_view key) {
  const ScramblerSeeds seeds = DeriveScramblerSeeds(key);
  std::uint64_t state = seeds.s;
  for (std::size_t i = 0; i < count; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Only the low byte of the sum is used.
    const auto keystream = static_cast<std::uint8_t>(state + seeds.t + 362437 * (i + 1));
    destination[i] = source[i] ^ keystream;
  }
}

void ApplyKeystreamToText(std::string& text, std::string_view key) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
  ApplyKeystream(bytes, bytes, text.size(), key);
}

}  // namespace tarsel
