// The device id that names this machine towards the maker's services: 13
// base-32 characters written 4-4-5 with dashes, derived from the processor's
// identification words and the system disk's serial, so it stays the same
// across runs and reinstallations. Every step below decides which id a machine
// gets, and the services know machines by it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/processor_words.h"

namespace tarsel {

// The serial with every blank (0x20) removed; tabs, dashes and every other
// byte stay in their order.
std::string NormalizeDriveSerial(std::string_view serial);

// The serial's share of the hash. Line feeds and carriage returns take no
// part; bytes 0x80 to 0xFF count as negative numbers.
std::uint64_t HashDriveSerial(std::string_view serial);

// The device hash: the processor words, folded and without the core's APIC
// id (so the computing thread does not matter), XOR the serial's hash.
std::uint64_t ComputeDeviceHash(const platform::CpuidWords& processor, std::string_view normalizedSerial);

// The value as 13 characters of 0123456789ABCDEFGHIJKMNPQRSTUVWX, most
// significant first (the first carries bits 60 to 63 only).
std::string EncodeDeviceHash(std::uint64_t value);

// "XXXX-XXXX-XXXXX" from the 13 encoded characters.
std::string FormatDeviceId(std::string_view encoded);

// `prefix` followed by this machine's device id. The id is computed on the
// first call (any thread) and never again; it is never empty: without a
// readable disk serial it rests on the processor alone.
std::string GetDeviceId(std::string_view prefix);

}  // namespace tarsel
