#include "imagefiles/metadata_embedding.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "imagefiles/jpeg_markers.h"
#include "imagefiles/jpeg_metadata_segments.h"
#include "imagefiles/metadata_families.h"
#include "imagefiles/metadata_places.h"

namespace tarsel {

// The photo's metadata made fit for one copy's format.
struct MetadataEmbedding::Plan {
  PhotoKind format = PhotoKind::kJpeg;
  SavedPicture picture;
  Exiv2::ExifData exif;  // without what described the source file
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;  // describing the saved picture
  std::string standardXmp;  // a JPEG's: the packet of its one segment
  std::string extendedXmp;  // a JPEG's: the segments of the rest
  std::string comment;
  std::string photoshop;  // the resource blocks (JPEG, TIFF)
  std::string pngChunks;  // a PNG's text chunks
};

struct MetadataEmbedding::File {
  Exiv2::Image::AutoPtr image;  // the library's copy, when it wrote one
  std::string given;  // what the library was given, when not the encoder's bytes themselves
  std::string chunks;  // a PNG's text chunks, put after its header
  std::vector<std::span<const std::uint8_t>> pieces;
};

namespace {

constexpr const char* kOrientationKey = "Exif.Image.Orientation";
constexpr const char* kHasExtendedXmpKey = "Xmp.xmpNote.HasExtendedXMP";
constexpr const char* kXmpNoteNamespace = "http://ns.adobe.com/xmp/note/";
constexpr std::uint16_t kOrientationTag = 0x0112;
// What a JPEG's XMP segment holds after its signature.
constexpr std::size_t kMaxStandardXmp = kMaxJpegSegmentPayload - 29;
constexpr std::size_t kPngHeaderEnd = 8 + 25;  // the signature and the header chunk

// The parts of the metadata, each written or left out as a whole. Of the
// EXIF either all of it (the library itself leaves out entries too large
// for a JPEG's segment) or, when that cannot be written, the orientation
// alone.
enum Part : unsigned {
  kExif = 1,
  kExifOrientation = 2,
  kXmp = 4,
  kIptc = 8,
  kComment = 16,
  kPhotoshop = 32,
};
constexpr unsigned kAnyExif = kExif | kExifOrientation;

const char* NameOfFormat(PhotoKind format) {
  switch (format) {
    case PhotoKind::kJpeg: return "a JPEG";
    case PhotoKind::kPng: return "a PNG";
    case PhotoKind::kTiff: return "a TIFF";
    case PhotoKind::kBmp: return "a BMP";
  }
  return "the copy's format";
}

void Note(std::string& leftOut, const std::string& what) {
  if (!leftOut.empty()) leftOut += "; ";
  leftOut += what;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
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

// A DNG's own tags (its version, colour matrices, white balance, black
// levels, the raw data's digest and the like) and the sensor's colour
// filter pattern describe the raw file: kept, they would make a raw
// converter take the retouched copy for a raw file. The camera's serial
// number and the lens are the photo's, not the raw file's.
bool DescribesRawFile(const Exiv2::Exifdatum& datum) {
  if (datum.groupName() != "Image") return false;
  const std::uint16_t tag = datum.tag();
  if (tag == 0xC62F || tag == 0xC630) return false;  // camera serial number, lens
  return tag == 0x828D || tag == 0x828E || (tag >= 0xC612 && tag <= 0xC7FF) || (tag >= 0xCD00 && tag <= 0xCDFF);
}

// The photo's EXIF over what the encoder wrote: the encoder's own tags (the
// saved file's layout, profile and thumbnail) win.
Exiv2::ExifData MergeExif(const Exiv2::ExifData& photo, const Exiv2::ExifData& encoded) {
  std::set<std::string> encodedKeys;
  for (const auto& datum : encoded) encodedKeys.insert(datum.key());
  Exiv2::ExifData merged;
  for (const auto& datum : photo) {
    if (!encodedKeys.contains(datum.key())) merged.add(datum);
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

std::string EncodedXmp(const Exiv2::XmpData& xmp, std::uint16_t flags) {
  std::string packet;
  if (Exiv2::XmpParser::encode(packet, xmp, flags, 0) != 0) throw std::runtime_error("its XMP cannot be encoded");
  return packet;
}

// The top-level property that an XMP key belongs to: "Xmp.dc.creator" of
// "Xmp.dc.creator[1]", "Xmp.mwg-rs.Regions" of "Xmp.mwg-rs.Regions/...".
std::string TopLevelProperty(const std::string& key) {
  const std::size_t name = key.find('.', 4);
  if (name == std::string::npos) return key;
  return key.substr(0, key.find_first_of("[/", name));
}

// A JPEG's XMP as the packet of its one segment and, when it does not fit
// there, the extended segments of the rest: its largest properties move to
// the extension until the standard packet, which names the extension by
// its digest, fits.
void SplitXmpForJpeg(const Exiv2::XmpData& xmp, std::string& standard, std::string& extendedSegments) {
  const std::uint16_t compact = Exiv2::XmpParser::useCompactFormat;
  standard = EncodedXmp(xmp, compact);
  extendedSegments.clear();
  if (standard.size() <= kMaxStandardXmp) return;

  std::map<std::string, Exiv2::XmpData> properties;
  for (const Exiv2::Xmpdatum& datum : xmp) properties[TopLevelProperty(datum.key())].add(datum);
  std::vector<std::pair<std::size_t, std::string>> bySize;
  for (const auto& [name, data] : properties) bySize.emplace_back(EncodedXmp(data, compact).size(), name);
  std::sort(bySize.rbegin(), bySize.rend());

  Exiv2::XmpData kept = xmp, moved;
  Exiv2::XmpProperties::registerNs(kXmpNoteNamespace, "xmpNote");
  // The digest is not known before the extension is: a placeholder of its size.
  kept[kHasExtendedXmpKey] = std::string(32, '0');
  for (const auto& [size, name] : bySize) {
    for (const Exiv2::Xmpdatum& datum : properties[name]) moved.add(datum);
    for (auto it = kept.begin(); it != kept.end();) {
      it = TopLevelProperty(it->key()) == name ? kept.erase(it) : std::next(it);
    }
    if (EncodedXmp(kept, compact).size() <= kMaxStandardXmp) break;
  }
  const std::string extended = EncodedXmp(moved, compact | Exiv2::XmpParser::omitPacketWrapper);
  const std::string guid = ExtendedXmpGuid(extended);
  kept[kHasExtendedXmpKey] = guid;
  standard = EncodedXmp(kept, compact);
  extendedSegments = ExtendedXmpSegments(extended, guid);
}

// `encoded` with `segments` after its start marker and its JFIF segments
// (APP0), which must come first.
std::string WithSegments(std::span<const std::uint8_t> encoded, const std::string& segments) {
  std::size_t at = 2;
  while (at + 4 <= encoded.size() && encoded[at] == 0xFF && encoded[at + 1] == 0xE0)
    at += 2 + ((encoded[at + 2] << 8) | encoded[at + 3]);
  at = std::min(at, encoded.size());
  std::string bytes(reinterpret_cast<const char*>(encoded.data()), at);
  bytes += segments;
  bytes.append(reinterpret_cast<const char*>(encoded.data()) + at, encoded.size() - at);
  return bytes;
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::span<const std::uint8_t> BytesOf(const Exiv2::Image& image) {
  Exiv2::BasicIo& io = image.io();
  return {io.mmap(), static_cast<std::size_t>(io.size())};
}

std::optional<PhotoKind> FormatOf(std::span<const std::uint8_t> encoded) {
  return PhotoKindOfContent(encoded.first(std::min<std::size_t>(encoded.size(), 16)));
}

// The photo's metadata for a copy of `format`; what that format has no
// place for is noted in `leftOut`.
MetadataEmbedding::Plan MakePlan(const PhotoMetadata::Families& photo, PhotoKind format, const SavedPicture& picture,
                                 std::string& leftOut) {
  MetadataEmbedding::Plan plan;
  plan.format = format;
  plan.picture = picture;
  for (const Exiv2::Exifdatum& datum : photo.exif) {
    if (!DescribesSourceStorage(datum) && !DescribesRawFile(datum)) plan.exif.add(datum);
  }
  plan.iptc = photo.iptc;
  // A pointer at an extension that was not read would point at nothing; one
  // that was read is merged already. A JPEG copy that needs one gets its own.
  for (const Exiv2::Xmpdatum& datum : photo.xmp) {
    if (datum.key() != kHasExtendedXmpKey) plan.xmp.add(datum);
  }
  plan.comment = photo.comment;
  const std::string formatName = NameOfFormat(format);
  if (format == PhotoKind::kPng) {
    for (const PngMetadataChunk& chunk : photo.pngText) plan.pngChunks += PngChunkBytes(chunk.type, chunk.data);
    if (const int homeless = PhotoshopFieldsIntoXmp(photo.photoshop, plan.xmp); homeless > 0)
      Note(leftOut, "its " + std::to_string(homeless) + " Photoshop resource" + (homeless == 1 ? "" : "s") +
                        " (print settings, guides and the like): " + formatName + " has no place for " +
                        (homeless == 1 ? "it" : "them"));
  } else {
    plan.photoshop = JoinPhotoshopResources(photo.photoshop);
    std::vector<std::string> homeless;
    PngTextIntoXmp(photo.pngText, plan.xmp, homeless);
    if (!homeless.empty())
      Note(leftOut, "its PNG text " + Joined(homeless) + ": " + formatName + " has no place for " +
                        (homeless.size() == 1 ? "it" : "them"));
  }
  if (format == PhotoKind::kTiff && !plan.comment.empty()) {
    // A TIFF has no comment of its own: the EXIF's user comment holds it.
    const Exiv2::ExifKey userComment("Exif.Photo.UserComment");
    const auto present = plan.exif.findKey(userComment);
    if (present == plan.exif.end()) {
      plan.exif["Exif.Photo.UserComment"] = "charset=Unicode " + plan.comment;
    } else if (present->toString().find(plan.comment) == std::string::npos) {
      Note(leftOut, "its comment: " + formatName + " has no place for it besides the EXIF's user comment");
    }
    plan.comment.clear();
  }
  DescribeSavedPicture(plan.xmp, picture);
  if (format == PhotoKind::kJpeg && !plan.xmp.empty()) {
    try {
      SplitXmpForJpeg(plan.xmp, plan.standardXmp, plan.extendedXmp);
    } catch (const std::exception& e) {
      Note(leftOut, std::string("its XMP: ") + e.what());
      plan.xmp.clear();
    }
  }
  return plan;
}

// The parts of `plan` that hold something.
unsigned PartsOf(const MetadataEmbedding::Plan& plan) {
  unsigned parts = 0;
  if (!plan.exif.empty()) parts |= kExif;
  if (!plan.xmp.empty()) parts |= kXmp;
  if (!plan.iptc.empty()) parts |= kIptc;
  if (!plan.comment.empty()) parts |= kComment;
  if (!plan.photoshop.empty()) parts |= kPhotoshop;
  return parts;
}

// The EXIF of `parts` over what the library read of the encoded file.
Exiv2::ExifData ExifToWrite(const MetadataEmbedding::Plan& plan, unsigned parts, const Exiv2::ExifData& encoded) {
  Exiv2::ExifData exif = MergeExif((parts & kExif) ? plan.exif : Exiv2::ExifData(), encoded);
  if (plan.format == PhotoKind::kTiff && (parts & kPhotoshop)) {
    const Exiv2::DataValue resources(reinterpret_cast<const Exiv2::byte*>(plan.photoshop.data()),
                                     static_cast<long>(plan.photoshop.size()), Exiv2::invalidByteOrder,
                                     Exiv2::undefined);
    exif.add(Exiv2::ExifKey("Exif.Image.ImageResources"), &resources);
  }
  DescribeSavedPicture(exif, plan.picture);
  return exif;
}

// The library writes the parts into `given`; its copy, or an exception.
Exiv2::Image::AutoPtr WriteWithLibrary(const MetadataEmbedding::Plan& plan, unsigned parts,
                                       std::span<const std::uint8_t> given) {
  auto image = Exiv2::ImageFactory::open(given.data(), static_cast<long>(given.size()));
  if (image.get() == nullptr) throw std::runtime_error("the metadata library does not take the file");
  image->readMetadata();
  if ((parts & kAnyExif) || (parts & kPhotoshop && plan.format == PhotoKind::kTiff))
    image->setExifData(ExifToWrite(plan, parts, image->exifData()));
  if (parts & kIptc) image->setIptcData(plan.iptc);
  if (parts & kXmp) {
    if (plan.format == PhotoKind::kJpeg) {
      image->setXmpPacket(plan.standardXmp);
      image->writeXmpFromPacket(true);
    } else {
      image->setXmpData(plan.xmp);
    }
  }
  if (parts & kComment) image->setComment(plan.comment);
  image->writeMetadata();
  return image;
}

// The file with the parts of `plan`; none, with `failure`, when the library
// cannot write them.
std::unique_ptr<MetadataEmbedding::File> Write(const MetadataEmbedding::Plan& plan, unsigned parts,
                                               std::span<const std::uint8_t> encoded, std::string& failure) {
  auto file = std::make_unique<MetadataEmbedding::File>();
  try {
    if (plan.format == PhotoKind::kJpeg) {
      std::string segments;
      if (parts & kPhotoshop) segments += PhotoshopSegments(plan.photoshop);
      if (parts & kXmp) segments += plan.extendedXmp;
      // The library copies what it is given behind the metadata it writes. It
      // is first given only the segments before the first scan and the
      // scan's marker: everything from there on is the compressed picture
      // (tens of megabytes of a large photo), which it would copy unchanged.
      // Should it not end its copy with that marker, it is given the whole
      // file after all.
      if (const std::size_t scan = FirstScanOffset(encoded.data(), encoded.size()); scan != 0) {
        file->given = WithSegments(encoded.first(scan + 2), segments);
        try {
          file->image = WriteWithLibrary(plan, parts, BytesOf(file->given));
          const std::span<const std::uint8_t> written = BytesOf(*file->image);
          if (written.size() >= 2 && written[written.size() - 2] == 0xFF && written.back() == 0xDA) {
            file->pieces = {written.first(written.size() - 2), encoded.subspan(scan)};
            return file;
          }
        } catch (const std::exception&) {
          // tried again with the whole file, which tells the reason
        }
        file->image.reset();
      }
      file->given = segments.empty() ? std::string() : WithSegments(encoded, segments);
      file->image = WriteWithLibrary(plan, parts, file->given.empty() ? encoded : BytesOf(file->given));
      file->pieces = {BytesOf(*file->image)};
      return file;
    }
    if (parts != 0) file->image = WriteWithLibrary(plan, parts, encoded);
    const std::span<const std::uint8_t> written = file->image.get() != nullptr ? BytesOf(*file->image) : encoded;
    if (plan.format == PhotoKind::kPng && !plan.pngChunks.empty() && written.size() > kPngHeaderEnd) {
      file->chunks = plan.pngChunks;
      file->pieces = {written.first(kPngHeaderEnd), BytesOf(file->chunks), written.subspan(kPngHeaderEnd)};
    } else {
      file->pieces = {written};
    }
    return file;
  } catch (const std::exception& e) {
    failure = e.what();
    return nullptr;
  }
}

void NoteUnencoded(const UnencodedExifEntries& unencoded, PhotoKind format, std::string& leftOut) {
  if (unencoded.Keys().empty()) return;
  Note(leftOut, "its EXIF " + Joined(unencoded.Keys()) + ": too large for " + NameOfFormat(format) + "'s EXIF");
}

const char* NameOfPart(unsigned part) {
  switch (part) {
    case kExif: return "its EXIF";
    case kXmp: return "its XMP";
    case kIptc: return "its IPTC";
    case kComment: return "its comment";
    case kPhotoshop: return "its Photoshop resources";
    default: return "its metadata";
  }
}

}  // namespace

MetadataEmbedding::MetadataEmbedding() = default;
MetadataEmbedding::~MetadataEmbedding() = default;

MetadataEmbedding::Outcome MetadataEmbedding::Embed(const PhotoMetadata& metadata, const SavedPicture& picture,
                                                    std::span<const std::uint8_t> encoded, std::string& reason) {
  file_.reset();
  leftOut_.clear();
  if (metadata.Empty()) return Outcome::kNothingToWrite;
  const auto format = FormatOf(encoded);
  if (!format || *format == PhotoKind::kBmp) {
    leftOut_ = std::string(format ? NameOfFormat(*format) : "the copy's format") + " holds none";
    return Outcome::kNothingToWrite;
  }
  StartMetadataLibrary();
  Plan plan;
  try {
    plan = MakePlan(*metadata.families_, *format, picture, leftOut_);
  } catch (const std::exception& e) {
    Note(leftOut_, std::string("its metadata: ") + e.what());
    if (picture.orientation == 1) return Outcome::kNothingToWrite;
    reason = e.what();
    return Outcome::kFailed;
  }
  const unsigned parts = PartsOf(plan);
  if (parts == 0 && plan.pngChunks.empty()) return Outcome::kNothingToWrite;

  std::string failure;
  const UnencodedExifEntries unencoded;
  file_ = Write(plan, parts, encoded, failure);
  if (file_ != nullptr) {
    NoteUnencoded(unencoded, *format, leftOut_);
    return Outcome::kWritten;
  }

  // One part that cannot be written must not keep the others out: they are
  // added one at a time, the EXIF first for the orientation, and of the
  // EXIF as much as can be written.
  unsigned written = 0;
  for (const unsigned part : {kExif, kXmp, kIptc, kComment, kPhotoshop}) {
    if (!(parts & part)) continue;
    if (Write(plan, written | part, encoded, failure) != nullptr) {
      written |= part;
      continue;
    }
    const std::string why = failure;
    if (part == kExif && Write(plan, written | kExifOrientation, encoded, failure) != nullptr) {
      written |= kExifOrientation;
      Note(leftOut_, "its EXIF besides the orientation: " + why);
    } else {
      Note(leftOut_, std::string(NameOfPart(part)) + ": " + why);
      if (part == kExif && picture.orientation != 1) {
        // Without its orientation the copy would be shown turned.
        reason = why;
        return Outcome::kFailed;
      }
    }
  }
  if (written == 0 && plan.pngChunks.empty()) return Outcome::kNothingToWrite;
  const UnencodedExifEntries unencodedAtLast;
  file_ = Write(plan, written, encoded, failure);
  if (file_ == nullptr) {
    reason = failure;
    return Outcome::kFailed;
  }
  NoteUnencoded(unencodedAtLast, *format, leftOut_);
  return Outcome::kWritten;
}

std::vector<std::span<const std::uint8_t>> MetadataEmbedding::Pieces() const {
  if (file_ == nullptr) return {};
  return file_->pieces;
}

}  // namespace tarsel
