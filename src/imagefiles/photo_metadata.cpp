#include "imagefiles/photo_metadata.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "imagefiles/bigtiff_metadata.h"
#include "imagefiles/jpeg_metadata_segments.h"
#include "imagefiles/metadata_families.h"
#include "imagefiles/xmp_packet_bounds.h"

namespace tarsel {
namespace {

constexpr const char* kOrientationKey = "Exif.Image.Orientation";
constexpr const char* kHasExtendedXmpKey = "Xmp.xmpNote.HasExtendedXMP";

void LockXmpToolkit(void* lock, bool lockNotUnlock) {
  auto* mutex = static_cast<std::mutex*>(lock);
  if (lockNotUnlock) {
    mutex->lock();
  } else {
    mutex->unlock();
  }
}

// The problems the library reports while the current thread reads a file;
// none when no read is collecting them.
thread_local std::string* problemsOfThisThread = nullptr;

// The directory (the library's group) that one of its messages is about:
// "Directory Canon with 65535 entries considered invalid; not read.",
// "Offset of directory Sony1, entry 0x2000 is out of bounds: ...", "Failed to
// read Nikon3 IFD Makernote header."; empty for a message about none.
std::string_view GroupOfMessage(std::string_view text) {
  for (const std::string_view prefix :
       {"Directory ", "Offset of directory ", "Upper boundary of data for directory ", "Failed to read "}) {
    if (!text.starts_with(prefix)) continue;
    const std::string_view rest = text.substr(prefix.size());
    return rest.substr(0, rest.find_first_of(" ,:;."));
  }
  return {};
}

// A fault in what saved copies do not carry as the library read it: a
// camera's maker note (the library keeps its bytes whole, or leaves out the
// entries it could not read, and cameras often write notes it does not
// fully read) and the source file's own thumbnail. Told for every photo of
// some cameras, it would only teach the user to ignore the warning.
bool IsFaultOfUncarriedMetadata(std::string_view text) {
  if (text.starts_with("Makernote entry")) return true;
  const std::string group(GroupOfMessage(text));
  return !group.empty() && (Exiv2::ExifTags::isMakerGroup(group) || IsSourcePictureGroup(group));
}

// The EXIF entries the library leaves out of the file the current thread
// writes; none when no write is collecting them.
thread_local std::vector<std::string>* unencodedOfThisThread = nullptr;

// Errors are parts of a file the library could not read; of its warnings
// only those that say a whole family could not be decoded count: the others
// are about oddities it reads past (a maker note's unusual layout). While a
// file is written, the entries it says it leaves out are kept.
void KeepLibraryError(int level, const char* message) {
  if (message == nullptr) return;
  std::string_view text(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  constexpr std::string_view kUnencoded[2] = {"Exif tag ", " not encoded"};
  if (unencodedOfThisThread != nullptr && text.starts_with(kUnencoded[0]) && text.ends_with(kUnencoded[1])) {
    text.remove_prefix(kUnencoded[0].size());
    text.remove_suffix(kUnencoded[1].size());
    unencodedOfThisThread->emplace_back(text);
    return;
  }
  if (problemsOfThisThread == nullptr) return;
  if (text.empty() || (level < Exiv2::LogMsg::error && !text.starts_with("Failed to decode"))) return;
  if (IsFaultOfUncarriedMetadata(text)) return;
  if (!problemsOfThisThread->empty()) *problemsOfThisThread += "; ";
  *problemsOfThisThread += text;
}

}  // namespace

UnencodedExifEntries::UnencodedExifEntries() : outer_(unencodedOfThisThread) { unencodedOfThisThread = &keys_; }
UnencodedExifEntries::~UnencodedExifEntries() { unencodedOfThisThread = outer_; }

bool IsSourcePictureGroup(std::string_view group) {
  if (group == "Thumbnail" || group.starts_with("SubImage") || group.starts_with("SubThumb")) return true;
  return group.starts_with("Image") && group != "Image";
}

// The library's XMP part is not thread-safe: photos and thumbnails are read
// on several threads at once, so every XMP call goes through one lock. Its
// messages would reach standard error: those about damage are kept for the
// read that caused them instead. Failures arrive as exceptions.
void StartMetadataLibrary() {
  static std::mutex xmpLock;
  static std::once_flag started;
  std::call_once(started, [] {
    Exiv2::LogMsg::setHandler(KeepLibraryError);
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
    Exiv2::XmpParser::initialize(LockXmpToolkit, &xmpLock);
  });
}


namespace {

void Tell(std::string& problems, const std::string& problem) {
  if (problem.empty()) return;
  if (!problems.empty()) problems += "; ";
  problems += problem;
}

// The library's messages name the file by the path it was given.
std::string NamingTheFile(std::string text, const std::string& given, const std::string& shown) {
  if (given.empty()) return text;
  for (std::size_t at = 0; (at = text.find(given, at)) != std::string::npos; at += shown.size())
    text.replace(at, given.size(), shown);
  return text;
}

// The keywords of a PNG's text chunks that the library reads itself, and
// those of a profile that the copy carries from its own data.
bool IsLibrarysPngText(std::string_view keyword) {
  return keyword == "XML:com.adobe.xmp" || keyword == "Description" || keyword == "Raw profile type exif" ||
         keyword == "Raw profile type APP1" || keyword == "Raw profile type iptc" ||
         keyword == "Raw profile type xmp";
}
bool IsProfileText(std::string_view keyword) {
  return keyword == "Raw profile type icc" || keyword == "Raw profile type icm";
}

// What the library read of `image` into `families` and `metadata`.
void TakeFamilies(Exiv2::Image& image, PhotoMetadata::Families& families, std::vector<std::uint8_t>& iccProfile,
                  std::string& xmpPacket) {
  families.exif = image.exifData();
  families.iptc = image.iptcData();
  families.xmp = image.xmpData();
  families.comment = image.comment();
  if (image.iccProfileDefined()) {
    const Exiv2::DataBuf* profile = image.iccProfile();
    iccProfile.assign(profile->pData_, profile->pData_ + profile->size_);
  }
  xmpPacket = image.xmpPacket();
  // A TIFF holds its packet in a tag of its directory, which the library
  // decodes without keeping the packet itself.
  const auto tag = families.exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
  if (xmpPacket.empty() && tag != families.exif.end()) {
    std::string packet(static_cast<std::size_t>(tag->size()), '\0');
    tag->copy(reinterpret_cast<Exiv2::byte*>(packet.data()), Exiv2::littleEndian);
    xmpPacket = std::move(packet);
  }
}

int OrientationOf(const Exiv2::ExifData& exif) {
  const auto orientation = exif.findKey(Exiv2::ExifKey(kOrientationKey));
  if (orientation == exif.end() || orientation->count() == 0) return 1;
  const long value = orientation->toLong(0);
  return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

// A PNG of `header` that holds only `chunk`, for the library to read alone.
std::string PngOfOneChunk(const std::string& header, const PngMetadataChunk& chunk) {
  return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunkBytes("IHDR", header) + PngChunkBytes(chunk.type, chunk.data) +
         PngChunkBytes("IEND", "");
}

// A PNG whose metadata the library could not read as a whole (one damaged
// chunk throws it all away): each chunk that it reads, on its own, so that
// one damaged family leaves the others. Each family from the first chunk
// that gives it.
void ReadPngChunkByChunk(const PngMetadataChunks& png, PhotoMetadata::Families& families,
                         std::vector<std::uint8_t>& iccProfile, std::string& xmpPacket, std::string& problems) {
  for (const PngMetadataChunk& chunk : png.chunks) {
    const std::string_view keyword = PngTextKeyword(chunk);
    if (chunk.type != "eXIf" && !IsLibrarysPngText(keyword)) continue;
    const std::string single = PngOfOneChunk(png.header, chunk);
    try {
      auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(single.data()),
                                            static_cast<long>(single.size()));
      if (image.get() == nullptr) continue;
      image->readMetadata();
      PhotoMetadata::Families one;
      std::string packet;
      TakeFamilies(*image, one, iccProfile, packet);
      if (families.exif.empty()) families.exif = std::move(one.exif);
      if (families.iptc.empty()) families.iptc = std::move(one.iptc);
      if (families.xmp.empty()) families.xmp = std::move(one.xmp);
      if (families.comment.empty()) families.comment = std::move(one.comment);
      if (xmpPacket.empty()) xmpPacket = std::move(packet);
    } catch (const std::exception& e) {
      const std::string name = keyword.empty() ? chunk.type : "\"" + std::string(keyword) + "\"";
      Tell(problems, "its " + chunk.type + " chunk " + name + " cannot be read: " + e.what());
    }
  }
}

// Photoshop's resources of `bytes` that describe the photo, not its file.
std::vector<PhotoshopResource> PhotoResources(std::span<const std::uint8_t> bytes, std::string& problems) {
  std::string problem;
  std::vector<PhotoshopResource> resources = ParsePhotoshopResources(bytes, problem);
  Tell(problems, problem);
  std::erase_if(resources, [](const PhotoshopResource& r) { return DescribesPhotoshopSourceFile(r.id); });
  return resources;
}

// Merges a JPEG's extended XMP, which the library does not read, into the
// standard packet's properties.
void MergeExtendedXmp(const std::vector<std::string>& extensions, Exiv2::XmpData& xmp, std::string& problems) {
  // Looked up by its text: the library knows the namespace only once a
  // packet has taught it.
  const auto named = std::find_if(xmp.begin(), xmp.end(),
                                  [](const Exiv2::Xmpdatum& datum) { return datum.key() == kHasExtendedXmpKey; });
  if (named == xmp.end()) return;
  std::string problem;
  const auto packet = AssembleExtendedXmp(extensions, named->toString(), problem);
  if (!packet) return Tell(problems, problem);
  if (auto outOfBounds = XmpPacketOutOfBounds(*packet)) {
    // "its XMP packet is ..." of the extension
    return Tell(problems, outOfBounds->replace(0, std::string_view("its XMP").size(), "its extended XMP"));
  }
  Exiv2::XmpData extended;
  if (Exiv2::XmpParser::decode(extended, *packet) != 0) return Tell(problems, "its extended XMP cannot be decoded");
  xmp.erase(named);
  for (const Exiv2::Xmpdatum& datum : extended) {
    if (xmp.findKey(Exiv2::XmpKey(datum.key())) == xmp.end()) xmp.add(datum);
  }
}

// What the library does not read: a JPEG's Photoshop resources and extended
// XMP, a TIFF's Photoshop resources, a PNG's text fields.
void ReadBesideTheLibrary(const platform::ReadOnlyFile& file, PhotoKind kind, std::optional<PngMetadataChunks>& png,
                          PhotoMetadata::Families& families, std::string& problems) {
  if (kind == PhotoKind::kJpeg) {
    std::string problem;
    const JpegMetadataSegments segments = ReadJpegMetadataSegments(file, problem);
    Tell(problems, problem);
    const auto* resources = reinterpret_cast<const std::uint8_t*>(segments.photoshop.data());
    families.photoshop = PhotoResources({resources, segments.photoshop.size()}, problems);
    MergeExtendedXmp(segments.xmpExtensions, families.xmp, problems);
  } else if (kind == PhotoKind::kTiff) {
    const auto tag = families.exif.findKey(Exiv2::ExifKey("Exif.Image.ImageResources"));
    if (tag != families.exif.end()) {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(tag->size()));
      tag->copy(bytes.data(), Exiv2::littleEndian);
      families.photoshop = PhotoResources(bytes, problems);
    }
  } else if (png) {
    for (PngMetadataChunk& chunk : png->chunks) {
      const std::string_view keyword = PngTextKeyword(chunk);
      if (chunk.type != "eXIf" && !IsLibrarysPngText(keyword) && !IsProfileText(keyword))
        families.pngText.push_back(std::move(chunk));
    }
  }
}

}  // namespace

PhotoMetadata::PhotoMetadata() = default;
PhotoMetadata::~PhotoMetadata() = default;
PhotoMetadata::PhotoMetadata(PhotoMetadata&&) noexcept = default;
PhotoMetadata& PhotoMetadata::operator=(PhotoMetadata&&) noexcept = default;

bool PhotoMetadata::Empty() const {
  return families_ == nullptr || (families_->exif.empty() && families_->iptc.empty() && families_->xmp.empty() &&
                                  families_->comment.empty() && families_->photoshop.empty() &&
                                  families_->pngText.empty());
}

PhotoMetadata ReadPhotoMetadata(const platform::ReadOnlyFile& file, PhotoKind kind, const std::string& shownPath,
                                std::string& problems) {
  StartMetadataLibrary();
  problems.clear();
  PhotoMetadata metadata;
  metadata.source_ = shownPath;
  if (kind == PhotoKind::kBmp) return metadata;  // a BMP holds none
  problemsOfThisThread = &problems;
  struct StopCollecting {
    ~StopCollecting() { problemsOfThisThread = nullptr; }
  } stop;
  const std::string libraryPath = file.PathOfOpenFile();
  auto families = std::make_unique<PhotoMetadata::Families>();
  std::optional<PngMetadataChunks> png;
  if (kind == PhotoKind::kPng) {
    std::string problem;
    png = ReadPngMetadataChunks(file, problem);
    Tell(problems, problem);
  }
  try {
    std::string classic;  // a BigTIFF's metadata as the library reads it, in place
    Exiv2::Image::AutoPtr image;
    if (kind == PhotoKind::kTiff && IsBigTiff(file)) {
      std::string problem;
      if (auto bytes = ClassicTiffOfBigTiff(file, problem)) classic = std::move(*bytes);
      Tell(problems, problem);
      if (!classic.empty())
        image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(classic.data()),
                                          static_cast<long>(classic.size()));
    } else {
      image = Exiv2::ImageFactory::open(libraryPath, false);
    }
    if (image.get() != nullptr) {
      image->readMetadata();
      TakeFamilies(*image, *families, metadata.iccProfile_, metadata.xmpPacket_);
    }
  } catch (const std::exception& e) {
    if (!png) {
      // Damaged beyond what the library reads past: the photo has none.
      Tell(problems, e.what());
      problems = NamingTheFile(problems, libraryPath, shownPath);
      metadata.iccProfile_.clear();
      metadata.xmpPacket_.clear();
      return metadata;
    }
    *families = PhotoMetadata::Families();
    ReadPngChunkByChunk(*png, *families, metadata.iccProfile_, metadata.xmpPacket_, problems);
  }
  metadata.orientation_ = OrientationOf(families->exif);
  try {
    ReadBesideTheLibrary(file, kind, png, *families, problems);
  } catch (const std::exception& e) {  // no memory for it
    Tell(problems, e.what());
  }
  problems = NamingTheFile(problems, libraryPath, shownPath);
  metadata.families_ = std::move(families);
  return metadata;
}

PhotoMetadata ReadPhotoMetadata(const std::filesystem::path& path, std::string& problems) {
  problems.clear();
  platform::ReadOnlyFile file;
  std::uint8_t head[16] = {};
  if (!file.Open(path) || !file.ReadAt(0, head, std::min<std::int64_t>(file.Size(), sizeof head))) {
    problems = "cannot read " + path.string();
    return PhotoMetadata();
  }
  const auto kind = PhotoKindOfContent(std::span(head, std::min<std::size_t>(file.Size(), sizeof head)));
  if (!kind) return PhotoMetadata();
  return ReadPhotoMetadata(file, *kind, path.string(), problems);
}

void ForgetLearntXmpNamespaces() { Exiv2::XmpProperties::unregisterNs(); }

}  // namespace tarsel
