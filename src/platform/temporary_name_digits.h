// The hex digits that end the name of a temporary file the program writes
// (".<name>.tmp-<digits>"). Half of them are random, half are derived from
// those with a key of the program's own, so that a sweep of leftovers can
// tell the program's temporary files from anyone else's file of the same
// pattern: a user's ".notes.tmp-0123456789ab" has one chance in 16.7 million
// of carrying digits the program would have made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarsel::platform {

inline constexpr std::size_t kTemporaryNameDigits = 12;

// The digits for `random`, of which the low 24 bits are used.
std::string TemporaryNameDigits(std::uint64_t random);

// True for 12 lower-case hex digits that TemporaryNameDigits makes.
bool AreTemporaryNameDigits(std::string_view digits);

}  // namespace tarsel::platform
