/*
 * Reads and writes the JPEG metadata segments the metadata library leaves alone. Reading walks the
 * header twice with FirstScanOffset: first over ever larger reads until the walk reaches the first
 * scan or can go no further, then over the final read to gather the Photoshop APP13 payloads and
 * the extended-XMP APP1 payloads. AssembleExtendedXmp joins the extension parts of one GUID in
 * offset order. ExtendedXmpGuid, ExtendedXmpSegments and PhotoshopSegments build the segments for
 * writing, each cut into parts that fit one segment.
 */
#include "imagefiles/jpeg_metadata_segments.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "imagefiles/jpeg_markers.h"
#include "imagefiles/xmp_packet_bounds.h"
#include "platform/byte_order.h"

namespace tarsel {
namespace {

constexpr unsigned kApp1 = 0xE1, kApp13 = 0xED;
constexpr std::size_t kFirstHeaderRead = 256 * 1024;
constexpr std::size_t kLargestHeader = std::size_t{32} << 20;
constexpr std::size_t kGuidSize = 32;
// Of a segment's payload, what an extension part leaves for the packet: the
// signature, the digest, the packet's full length and the part's offset go
// first. Parts are cut a little shorter, as the XMP toolkit does.
constexpr std::size_t kExtensionPart = 65400;

// The two-byte length counts itself, so a 100-byte payload gets length 102; callers keep payloads
// within kMaxJpegSegmentPayload so the length fits.
std::string Segment(unsigned marker, std::string_view payload) {
  std::string bytes = {'\xFF', static_cast<char>(marker)};
  AppendBigEndian(bytes, static_cast<std::uint32_t>(payload.size() + 2), 2);
  bytes += payload;
  return bytes;
}

}  // namespace

JpegMetadataSegments ReadJpegMetadataSegments(const platform::ReadOnlyFile& file, std::string& problems) {
  problems.clear();
  JpegMetadataSegments found;
  const auto fileSize = static_cast<std::size_t>(std::max<std::int64_t>(file.Size(), 0));
  // The header is read in growing parts until its walk reaches the first
  // scan, or stops where the header is broken.
  std::string head;
  // Reads 256 KB, then 512 KB and so on, each capped at the file's size.
  for (std::size_t read = std::min(kFirstHeaderRead, fileSize);; read = std::min(read * 2, fileSize)) {
    head.resize(read);
    if (!file.ReadAt(0, head.data(), read)) return found;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.data());
    std::size_t walked = 2;  // where the segment after the last one walked begins
    // Records where the last segment the walk reached ends.
    const std::size_t scan = FirstScanOffset(bytes, read, [&](unsigned, std::size_t at) {
      walked = at + 2 + ((std::size_t{bytes[at + 2]} << 8) | bytes[at + 3]);
    });
    // Reading more cannot help once a scan is found or the whole file is read. It also cannot help
    // when the walk stopped at least four bytes short of the end of the read, since the header is
    // then broken inside what was read.
    if (scan != 0 || read == fileSize || walked + 4 <= read) break;
    if (read >= kLargestHeader) {
      problems = "its segments beyond the first 32 MB are not read";
      break;
    }
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.data());
  std::size_t extensionBytes = 0;
  std::set<std::string> toldTooMuch;
  const auto tooMuch = [&](const std::string& what) {
    if (!toldTooMuch.insert(what).second) return;
    problems += (problems.empty() ? "its " : "; its ") + what + " beyond 16 MB not read";
  };
  // The callback also sees the SOS segment, which matches neither marker, and it skips segments
  // that run past the end of the read.
  FirstScanOffset(bytes, head.size(), [&](unsigned marker, std::size_t at) {
    const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    if (at + 2 + length > head.size()) return;
    const std::string_view payload(head.data() + at + 4, length - 2);
    if (marker == kApp13 && payload.starts_with(kPhotoshopSignature)) {
      // The size is checked before appending, so the total can pass the limit by up to one
      // segment; toldTooMuch names each kind only once.
      if (found.photoshop.size() > kMaxXmpPacketBytes) return tooMuch("Photoshop resources");
      found.photoshop += payload.substr(kPhotoshopSignature.size());
    } else if (marker == kApp1 && payload.starts_with(kXmpExtensionSignature)) {
      if (extensionBytes > kMaxXmpPacketBytes) return tooMuch("extended XMP");
      // This counts whole payloads, signature included.
      extensionBytes += payload.size();
      found.xmpExtensions.emplace_back(payload.substr(kXmpExtensionSignature.size()));
    }
  });
  return found;
}

std::optional<std::string> AssembleExtendedXmp(const std::vector<std::string>& extensions, std::string_view guid,
                                               std::string& problem) {
  problem.clear();
  std::map<std::uint32_t, std::string_view> parts;  // by offset
  std::optional<std::uint32_t> fullLength;
  for (const std::string& extension : extensions) {
    // A part holds the 32-digit GUID, the full length and the part's offset (each four bytes,
    // big-endian), then its data. Shorter parts and parts of other GUIDs are skipped.
    if (extension.size() < kGuidSize + 8 || std::string_view(extension).substr(0, kGuidSize) != guid) continue;
    const auto* numbers = reinterpret_cast<const std::uint8_t*>(extension.data()) + kGuidSize;
    const std::uint32_t length = ReadBigEndian32(numbers), offset = ReadBigEndian32(numbers + 4);
    if (fullLength && *fullLength != length) {
      problem = "the parts of its extended XMP disagree on its length";
      return std::nullopt;
    }
    fullLength = length;
    // Of two parts at the same offset, emplace keeps the first.
    parts.emplace(offset, std::string_view(extension).substr(kGuidSize + 8));
  }
  if (!fullLength) {
    problem = "its extended XMP is missing";
    return std::nullopt;
  }
  if (*fullLength > kMaxXmpPacketBytes) {
    problem = "its extended XMP of " + std::to_string(*fullLength) + " bytes is larger than 16 MB";
    return std::nullopt;
  }
  std::string packet;
  packet.reserve(*fullLength);
  for (const auto& [offset, data] : parts) {
    // Parts at offsets 0 and 65400, holding 65400 and 34600 bytes, make a 100000-byte packet; a
    // part at 65000 following the first is rejected. The subtraction cannot wrap because
    // packet.size() never exceeds *fullLength.
    if (offset != packet.size() || data.size() > *fullLength - packet.size()) {
      problem = "the parts of its extended XMP leave gaps or overlap";
      return std::nullopt;
    }
    packet += data;
  }
  if (packet.size() != *fullLength) {
    problem = "its extended XMP is incomplete";
    return std::nullopt;
  }
  return packet;
}

// MD5 gives 16 bytes, so 32 digits; a byte 0x3A becomes "3A".
std::string ExtendedXmpGuid(std::string_view extended) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(extended.data(), extended.size(), digest, &size, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string guid;
  for (unsigned int i = 0; i < size; ++i) {
    guid += kHex[digest[i] >> 4];
    guid += kHex[digest[i] & 0xF];
  }
  return guid;
}

std::string ExtendedXmpSegments(std::string_view extended, std::string_view guid) {
  std::string segments;
  // A 100000-byte packet gives parts at 0 and 65400; each payload is 35 + 32 + 4 + 4 + 65400 =
  // 65475 bytes, within 65533. An empty packet gives no segments.
  for (std::size_t offset = 0; offset < extended.size(); offset += kExtensionPart) {
    std::string payload(kXmpExtensionSignature);
    payload += guid;
    AppendBigEndian(payload, static_cast<std::uint32_t>(extended.size()), 4);
    AppendBigEndian(payload, static_cast<std::uint32_t>(offset), 4);
    payload += extended.substr(offset, kExtensionPart);
    segments += Segment(kApp1, payload);
  }
  return segments;
}

std::string PhotoshopSegments(std::string_view resources) {
  // 65533 − 14 = 65519 bytes of resources per segment.
  constexpr std::size_t kPart = kMaxJpegSegmentPayload - kPhotoshopSignature.size();
  std::string segments;
  for (std::size_t offset = 0; offset < resources.size(); offset += kPart) {
    segments += Segment(kApp13, std::string(kPhotoshopSignature) + std::string(resources.substr(offset, kPart)));
  }
  return segments;
}

}  // namespace tarsel
