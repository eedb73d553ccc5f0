#include "online/device_id.h"

#include <bit>

#include "platform/disk_serial.h"

namespace tarsel {

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKMNPQRSTUVWX";
constexpr int kEncodedLength = 13;

// Folds the processor words into one: A is rotated by B and B by A, seven
// times in turn, each by the other's current low four bits.
std::uint64_t ProcessorShare(const platform::CpuidWords& words) {
  // The top byte of EBX is the initial APIC id, which differs per core.
  std::uint64_t a = (std::uint64_t{words.eax} << 32) | (words.ebx & 0x00FFFFFFu);
  std::uint64_t b = (std::uint64_t{words.ecx} << 32) | words.edx;
  for (int step = 0; step < 7; ++step) {
    if (step % 2 == 0) {
      a = std::rotr(a, static_cast<int>(b & 15));
    } else {
      b = std::rotr(b, static_cast<int>(a & 15));
    }
  }
  return a;
}

}  // namespace

std::string NormalizeDriveSerial(std::string_view serial) {
  std::string normalized;
  for (char c : serial)
    if (c != ' ') normalized += c;
  return normalized;
}

std::uint64_t HashDriveSerial(std::string_view serial) {
  std::uint64_t h = 0x74C9E66832C33F03, m1 = 0x5B57A034A615871F, m2 = 0x06A5D392B2C594BB;
  for (char c : serial) {
    if (c == '\n' || c == '\r') continue;
    const auto byte = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    h = (h + byte) * m1 + m2;
    m1 *= 0x14A73F0057B0B19D;
    m2 *= 0x493B4657278EFEBD;
  }
  return h;
}

std::uint64_t ComputeDeviceHash(const platform::CpuidWords& processor, std::string_view normalizedSerial) {
  return ProcessorShare(processor) ^ HashDriveSerial(normalizedSerial);
}

std::string EncodeDeviceHash(std::uint64_t value) {
  std::string text(kEncodedLength, '0');
  for (int i = kEncodedLength - 1; i >= 0; --i, value >>= 5) text[i] = kAlphabet[value & 31];
  return text;
}

std::string FormatDeviceId(std::string_view encoded) {
  std::string id(encoded);
  if (id.size() > 8) id.insert(8, 1, '-');
  if (id.size() > 4) id.insert(4, 1, '-');
  return id;
}

std::string GetDeviceId(std::string_view prefix) {
  // Disk and processor are asked once per process; the static's initialisation
  // is safe when two threads make the first call together.
  static const std::string id = FormatDeviceId(EncodeDeviceHash(ComputeDeviceHash(
      platform::ReadCpuidLeaf1(), NormalizeDriveSerial(platform::ReadSystemDriveSerial()))));
  return std::string(prefix) + id;
}

}  // namespace tarsel
