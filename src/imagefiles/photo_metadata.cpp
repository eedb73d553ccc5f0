#include "imagefiles/photo_metadata.h"

#include <exiv2/exiv2.hpp>

#include <array>
#include <exception>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "imagefiles/jpeg_markers.h"

namespace tarsel {

struct PhotoMetadata::Families {
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;
  std::string comment;  // a JPEG's comment segment
};

struct MetadataEmbedding::File {
  Exiv2::Image::AutoPtr image;
  // The encoder's bytes from a JPEG's first scan on, when the library was
  // given only those before it and the scan's marker.
  std::span<const std::uint8_t> scan;
};

namespace {

constexpr const char* kOrientationKey = "Exif.Image.Orientation";
constexpr std::uint16_t kOrientationTag = 0x0112;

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

// Groups of the first directory's tags that told the source file's own
// thumbnail and further pictures: they do not show the result.
bool IsSourcePictureGroup(std::string_view group) {
  if (group == "Thumbnail" || group.starts_with("SubImage") || group.starts_with("SubThumb")) return true;
  return group.starts_with("Image") && group != "Image";
}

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

// Errors are parts of a file the library could not read; of its warnings
// only those that say a whole family could not be decoded count: the others
// are about oddities it reads past (a maker note's unusual layout).
void KeepLibraryError(int level, const char* message) {
  if (problemsOfThisThread == nullptr || message == nullptr) return;
  std::string_view text(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  if (text.empty() || (level < Exiv2::LogMsg::error && !text.starts_with("Failed to decode"))) return;
  if (IsFaultOfUncarriedMetadata(text)) return;
  if (!problemsOfThisThread->empty()) *problemsOfThisThread += "; ";
  *problemsOfThisThread += text;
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

// Tags of the first directory that describe how the source file stores its
// own pixels or point at data of that file; the saved file has its own.
const std::set<std::uint16_t>& StorageTags() {
  static const std::set<std::uint16_t> tags = {
      0x00FE, 0x00FF,                                  // (New)SubfileType
      0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107,  // size, bits, compression, photometric, thresholding
      0x010A, 0x0111, 0x0115, 0x0116, 0x0117, 0x011C,  // fill order, strips, samples, planar configuration
      0x0122, 0x0123, 0x0124, 0x0125, 0x012D, 0x013D,  // grey response, fax options, transfer, predictor
      0x0140, 0x0142, 0x0143, 0x0144, 0x0145, 0x014A,  // colour map, tiles, sub-directories
      0x0152, 0x0153, 0x0154, 0x0155, 0x015B,          // extra samples, sample format and range, JPEG tables
      0x0200, 0x0201, 0x0202,                          // old-style JPEG
      0x0211, 0x0212, 0x0213, 0x0214,                  // YCbCr, reference black and white
      0x02BC, 0x83BB, 0x8649,                          // XMP, IPTC and resource blocks: written from their own data
      0x8773,                                          // ICC profile: the saved file carries the photo's own
  };
  return tags;
}

bool DescribesSourceStorage(const Exiv2::Exifdatum& datum) {
  const std::string group = datum.groupName();
  if (IsSourcePictureGroup(group)) return true;
  return group == "Image" && StorageTags().contains(datum.tag());
}

// The photo's EXIF over what the encoder wrote: the encoder's own tags (the
// saved file's layout, profile and thumbnail) win.
Exiv2::ExifData MergeExif(const Exiv2::ExifData& photo, const Exiv2::ExifData& encoded) {
  std::set<std::string> encodedKeys;
  for (const auto& datum : encoded) encodedKeys.insert(datum.key());
  Exiv2::ExifData merged;
  for (const auto& datum : photo) {
    if (!DescribesSourceStorage(datum) && !encodedKeys.contains(datum.key())) merged.add(datum);
  }
  for (const auto& datum : encoded) merged.add(datum);
  return merged;
}

// The tags that describe the picture say what the saved file holds.
void DescribeSavedPicture(Exiv2::ExifData& exif, const SavedPicture& picture) {
  if (picture.orientation != 1 || exif.findKey(Exiv2::ExifKey(kOrientationKey)) != exif.end())
    exif[kOrientationKey] = static_cast<std::uint16_t>(picture.orientation);
  // The encoder's thumbnail was made from the saved pixels, as they lie.
  for (auto& datum : exif) {
    if (datum.tag() == kOrientationTag && datum.groupName().starts_with("SubImage"))
      datum = static_cast<std::uint16_t>(picture.orientation);
  }
  const std::pair<const char*, int> dimensions[] = {{"Exif.Photo.PixelXDimension", picture.width},
                                                    {"Exif.Photo.PixelYDimension", picture.height}};
  for (const auto& [key, value] : dimensions) {
    if (exif.findKey(Exiv2::ExifKey(key)) != exif.end()) exif[key] = static_cast<std::uint32_t>(value);
  }
}

void DescribeSavedPicture(Exiv2::XmpData& xmp, const SavedPicture& picture) {
  const std::pair<const char*, int> values[] = {{"Xmp.tiff.Orientation", picture.orientation},
                                                {"Xmp.tiff.ImageWidth", picture.width},
                                                {"Xmp.tiff.ImageLength", picture.height},
                                                {"Xmp.exif.PixelXDimension", picture.width},
                                                {"Xmp.exif.PixelYDimension", picture.height}};
  for (const auto& [key, value] : values) {
    const auto found = xmp.findKey(Exiv2::XmpKey(key));
    if (found != xmp.end()) found->setValue(std::to_string(value));
  }
}

bool Writes(const Exiv2::Image& image, Exiv2::MetadataId family) {
  return (image.checkMode(family) & Exiv2::amWrite) != 0;
}

}  // namespace

PhotoMetadata::PhotoMetadata() = default;
PhotoMetadata::~PhotoMetadata() = default;
PhotoMetadata::PhotoMetadata(PhotoMetadata&&) noexcept = default;
PhotoMetadata& PhotoMetadata::operator=(PhotoMetadata&&) noexcept = default;

bool PhotoMetadata::Empty() const {
  return families_ == nullptr ||
         (families_->exif.empty() && families_->iptc.empty() && families_->xmp.empty() && families_->comment.empty());
}

PhotoMetadata ReadPhotoMetadata(const std::string& path, std::string& problems) {
  StartMetadataLibrary();
  problems.clear();
  problemsOfThisThread = &problems;
  struct StopCollecting {
    ~StopCollecting() { problemsOfThisThread = nullptr; }
  } stop;
  PhotoMetadata metadata;
  try {
    const auto image = Exiv2::ImageFactory::open(path, false);
    if (image.get() == nullptr) return metadata;
    image->readMetadata();
    auto families = std::make_unique<PhotoMetadata::Families>();
    families->exif = image->exifData();
    families->iptc = image->iptcData();
    families->xmp = image->xmpData();
    families->comment = image->comment();
    const auto orientation = families->exif.findKey(Exiv2::ExifKey(kOrientationKey));
    if (orientation != families->exif.end() && orientation->count() > 0) {
      const long value = orientation->toLong(0);
      if (value >= 1 && value <= 8) metadata.orientation_ = static_cast<int>(value);
    }
    if (image->iccProfileDefined()) {
      const Exiv2::DataBuf* profile = image->iccProfile();
      metadata.iccProfile_.assign(profile->pData_, profile->pData_ + profile->size_);
    }
    metadata.xmpPacket_ = image->xmpPacket();
    // A TIFF holds its packet in a tag of its directory, which the library
    // decodes without keeping the packet itself.
    const auto tag = families->exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
    if (metadata.xmpPacket_.empty() && tag != families->exif.end()) {
      std::string packet(static_cast<std::size_t>(tag->size()), '\0');
      tag->copy(reinterpret_cast<Exiv2::byte*>(packet.data()), Exiv2::littleEndian);
      metadata.xmpPacket_ = std::move(packet);
    }
    metadata.families_ = std::move(families);
  } catch (const std::exception& e) {
    // Damaged beyond what the library reads past: the photo has none.
    if (!problems.empty()) problems += "; ";
    problems += e.what();
    return PhotoMetadata();
  }
  return metadata;
}

void ForgetLearntXmpNamespaces() { Exiv2::XmpProperties::unregisterNs(); }

MetadataEmbedding::MetadataEmbedding() = default;
MetadataEmbedding::~MetadataEmbedding() = default;

MetadataEmbedding::Outcome MetadataEmbedding::Embed(const PhotoMetadata& metadata, const SavedPicture& picture,
                                                    std::span<const std::uint8_t> encoded, std::string& reason) {
  file_.reset();
  if (metadata.Empty()) return Outcome::kNothingToWrite;
  // The library copies what it is given behind the metadata it writes. Of a
  // JPEG it is first given only the segments before the first scan and the
  // scan's marker: everything from there on is the compressed picture (tens
  // of megabytes of a large photo), which it would copy unchanged. Should it
  // not end its copy with that marker, it is given the whole file after all.
  const std::size_t scan = FirstScanOffset(encoded.data(), encoded.size());
  if (scan != 0) {
    std::string headerOnly;  // a failure here is tried again with the whole file
    const Outcome outcome = EmbedInto(metadata, picture, encoded.first(scan + 2), headerOnly);
    if (outcome == Outcome::kNothingToWrite) return outcome;
    const std::span<const std::uint8_t> written = Bytes();
    if (outcome == Outcome::kWritten && written.size() >= 2 && written[written.size() - 2] == 0xFF &&
        written[written.size() - 1] == 0xDA) {
      file_->scan = encoded.subspan(scan);
      return outcome;
    }
  }
  return EmbedInto(metadata, picture, encoded, reason);
}

MetadataEmbedding::Outcome MetadataEmbedding::EmbedInto(const PhotoMetadata& metadata, const SavedPicture& picture,
                                                        std::span<const std::uint8_t> given, std::string& reason) {
  file_.reset();
  const PhotoMetadata::Families& photo = *metadata.families_;
  StartMetadataLibrary();
  try {
    // The library reads the bytes in place and copies them when it writes.
    auto image = Exiv2::ImageFactory::open(given.data(), static_cast<long>(given.size()));
    if (image.get() == nullptr) return Outcome::kNothingToWrite;
    const bool exif = Writes(*image, Exiv2::mdExif) && !photo.exif.empty();
    const bool iptc = Writes(*image, Exiv2::mdIptc) && !photo.iptc.empty();
    const bool xmp = Writes(*image, Exiv2::mdXmp) && !photo.xmp.empty();
    const bool comment = Writes(*image, Exiv2::mdComment) && !photo.comment.empty();
    if (!exif && !iptc && !xmp && !comment) return Outcome::kNothingToWrite;

    image->readMetadata();
    if (exif) {
      Exiv2::ExifData merged = MergeExif(photo.exif, image->exifData());
      DescribeSavedPicture(merged, picture);
      image->setExifData(merged);
    }
    if (iptc) image->setIptcData(photo.iptc);
    if (xmp) {
      Exiv2::XmpData copy = photo.xmp;
      DescribeSavedPicture(copy, picture);
      image->setXmpData(copy);
    }
    if (comment) image->setComment(photo.comment);
    image->writeMetadata();
    file_ = std::make_unique<File>();
    file_->image = std::move(image);
    return Outcome::kWritten;
  } catch (const std::exception& e) {
    reason = e.what();
    return Outcome::kFailed;
  }
}

std::span<const std::uint8_t> MetadataEmbedding::Bytes() const {
  if (file_ == nullptr) return {};
  Exiv2::BasicIo& io = file_->image->io();
  return {io.mmap(), static_cast<std::size_t>(io.size())};
}

std::array<std::span<const std::uint8_t>, 2> MetadataEmbedding::Pieces() const {
  const std::span<const std::uint8_t> written = Bytes();
  if (file_ == nullptr || file_->scan.empty()) return {written, {}};
  // The library's copy ends with the scan marker that the picture begins with.
  return {written.first(written.size() - 2), file_->scan};
}

}  // namespace tarsel
