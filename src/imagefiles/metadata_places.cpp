/*
 * Moves fields that a PNG's text chunks or Photoshop's resources hold into XMP properties, for
 * copies whose format keeps those fields nowhere else. Every field goes through PlaceInXmp, which
 * adds a property only when its key is absent and the text is UTF-8, and counts an existing
 * property as placed only when one of its values equals the text. The PNG path decodes each chunk
 * under one shared byte budget, finds its keyword in kPngTextPlaces and rewrites Creation Time
 * into the XMP date form. Each path reports what found no place: the PNG path by quoted keyword,
 * the Photoshop path by count.
 */
#include "imagefiles/metadata_places.h"

#include <cstdio>
#include <cstring>

#include "platform/text_conversion.h"

namespace tarsel {
namespace {

// How the property's value is built: one plain text, a language alternative under "x-default", or
// an ordered array.
enum class XmpKind { kText, kLanguageAlternatives, kSequence };

struct XmpPlace {
  const char* keyword;
  const char* key;
  XmpKind kind;
};

// Keywords match exactly and case-sensitively, and each appears once, so a chunk matches at most
// one place.
constexpr XmpPlace kPngTextPlaces[] = {
    {"Title", "Xmp.dc.title", XmpKind::kLanguageAlternatives},
    {"Author", "Xmp.dc.creator", XmpKind::kSequence},
    {"Copyright", "Xmp.dc.rights", XmpKind::kLanguageAlternatives},
    {"Creation Time", "Xmp.xmp.CreateDate", XmpKind::kText},
    {"Software", "Xmp.xmp.CreatorTool", XmpKind::kText},
    {"Comment", "Xmp.exif.UserComment", XmpKind::kLanguageAlternatives},
};

// Photoshop's resolution resource, which PhotoshopFieldsIntoXmp skips without counting it as
// homeless.
constexpr std::uint16_t kResolutionInfo = 0x03ED;

// Puts `text` at `key` unless the XMP holds something else there; false
// when it does, or when `text` is not UTF-8: the XMP holds only UTF-8, and a
// packet with such a text in it could not be written at all.
bool PlaceInXmp(Exiv2::XmpData& xmp, const char* key, XmpKind kind, const std::string& text) {
  // A text that sanitizing would change is refused before anything is added to the XMP.
  if (SanitizeUtf8(text) != text) return false;
  const Exiv2::XmpKey xmpKey(key);
  const auto present = xmp.findKey(xmpKey);
  // An existing property is never overwritten: a PNG field that differs from it becomes homeless
  // instead.
  if (present != xmp.end()) return HoldsText(present->value(), text);
  switch (kind) {
    case XmpKind::kText: {
      const Exiv2::XmpTextValue value(text);
      xmp.add(xmpKey, &value);
      break;
    }
    case XmpKind::kLanguageAlternatives: {
      Exiv2::LangAltValue value;
      // Only the default language is written; the PNG field carries none of its own.
      value.value_["x-default"] = text;
      xmp.add(xmpKey, &value);
      break;
    }
    case XmpKind::kSequence: {
      Exiv2::XmpArrayValue value(Exiv2::xmpSeq);
      // The whole text becomes a single item of the sequence, so a list of several authors is not
      // split.
      value.read(text);
      xmp.add(xmpKey, &value);
      break;
    }
  }
  return true;
}

// Compares only the first three characters, case-sensitively: "January" gives 1, "jan" gives 0,
// and 0 means no month.
int MonthOf(const char* name) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i) {
    if (std::strncmp(name, kMonths[i], 3) == 0) return i + 1;
  }
  return 0;
}

// Checks ranges only, not days per month, so 31 February passes; a second of 60 allows a leap
// second.
bool IsDate(int year, int month, int day, int hour, int minute, int second) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
         hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60;
}

}  // namespace

bool HoldsText(const Exiv2::Value& value, const std::string& text) {
  // A comment value is compared by its comment text alone.
  if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&value)) return comment->comment() == text;
  if (const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&value)) {
    // Any one language alternative equal to the text is enough.
    for (const auto& [language, alternative] : alternatives->value_)
      if (alternative == text) return true;
    return false;
  }
  if (const auto* items = dynamic_cast<const Exiv2::XmpArrayValue*>(&value)) {
    for (long i = 0; i < items->count(); ++i)
      if (items->toString(i) == text) return true;
    return false;
  }
  // Any other kind of value is compared in its string form.
  return value.toString() == text;
}

std::string XmpDateOfPngTime(const std::string& text) {
  // `used` receives how many characters the numeric pattern consumed, so that what follows it can
  // be read as a time zone.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  char zone[8] = {}, monthName[4] = {};
  // "2024:01:02 03:04:05" (EXIF) or "2024-01-02T03:04:05" (ISO 8601).
  if ((std::sscanf(text.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) == 6 ||
       std::sscanf(text.c_str(), "%4d-%2d-%2d%*1[T ]%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                   &used) == 6) &&
      IsDate(year, month, day, hour, minute, second)) {
    // For example "2024:01:02 03:04:05+01:00" consumes 19 characters, giving "2024-01-02T03:04:05"
    // and leaving "+01:00" as the rest.
    char date[40];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    const std::string rest = text.substr(static_cast<std::size_t>(used));
    if (rest.empty()) return date;
    int zoneHours = 0, zoneMinutes = 0;
    char sign[2] = {};
    if (rest == "Z") return std::string(date) + "Z";
    // Both "+01:00" and "+0100" are accepted and both are written as "+01:00"; offsets of more
    // than 14 hours are refused.
    if ((std::sscanf(rest.c_str(), "%1[+-]%2d:%2d", sign, &zoneHours, &zoneMinutes) == 3 ||
         std::sscanf(rest.c_str(), "%1[+-]%2d%2d", sign, &zoneHours, &zoneMinutes) == 3) &&
        zoneHours <= 14 && zoneMinutes <= 59) {
      char withZone[48];
      std::snprintf(withZone, sizeof withZone, "%s%c%02d:%02d", date, sign[0], zoneHours, zoneMinutes);
      return withZone;
    }
    // Any other trailing text rejects the whole date, so the field is left unplaced rather than
    // written with a wrong zone.
    return {};
  }
  // "Tue, 02 Jan 2024 03:04:05 +0000", the form the PNG standard suggests.
  const char* rfc = text.c_str();
  // The weekday before the comma is skipped; without a comma, parsing starts at the beginning of
  // the text.
  if (const char* comma = std::strchr(rfc, ',')) rfc = comma + 1;
  // Requiring only six fields lets the zone be missing. "Tue, 02 Jan 2024 03:04:05 +0000" gives
  // "2024-01-02T03:04:05+00:00".
  if (std::sscanf(rfc, " %2d %3s %4d %2d:%2d:%2d %7s", &day, monthName, &year, &hour, &minute, &second, zone) >= 6 &&
      (month = MonthOf(monthName)) != 0 && IsDate(year, month, day, hour, minute, second)) {
    char date[48];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    const std::string zoneText = zone;
    if (zoneText.empty()) return date;
    // Zone names other than these four and not numeric (such as "EST") fall through to the empty
    // result.
    if (zoneText == "GMT" || zoneText == "UT" || zoneText == "UTC" || zoneText == "Z") return std::string(date) + "Z";
    if (zoneText.size() == 5 && (zoneText[0] == '+' || zoneText[0] == '-'))
      return std::string(date) + zoneText.substr(0, 3) + ":" + zoneText.substr(3);
  }
  return {};
}

void PngTextIntoXmp(const std::vector<PngMetadataChunk>& chunks, Exiv2::XmpData& xmp,
                    std::vector<std::string>& homeless) {
  // The texts of all fields together are held to what one may hold: a
  // compressed chunk of some KB inflates to megabytes, and a photo may have
  // thousands of them.
  std::size_t textLeft = kMaxPngMetadataBytes;
  for (const PngMetadataChunk& chunk : chunks) {
    std::string problem;
    // The remaining budget is passed to the decoder and lowered by each text it yields, so the
    // limit covers all chunks together.
    const auto field = DecodePngText(chunk, problem, textLeft);
    bool placed = false;
    if (field) {
      textLeft -= field->text.size();
      for (const XmpPlace& place : kPngTextPlaces) {
        if (field->keyword != place.keyword) continue;
        // An empty result, for a Creation Time that is no date, leaves the field unplaced.
        const std::string text =
            std::strcmp(place.keyword, "Creation Time") == 0 ? XmpDateOfPngTime(field->text) : field->text;
        placed = !text.empty() && PlaceInXmp(xmp, place.key, place.kind, text);
      }
    }
    // A chunk that did not decode, has no place or conflicts with the XMP is reported by its
    // keyword in quotes, for example "\"Title\"".
    if (!placed) homeless.push_back('"' + std::string(PngTextKeyword(chunk)) + '"');
  }
}

int PhotoshopFieldsIntoXmp(const std::vector<PhotoshopResource>& resources, Exiv2::XmpData& xmp) {
  int homeless = 0;
  for (const PhotoshopResource& resource : resources) {
    if (resource.id == kPhotoshopCopyrightFlag) {
      // PhotoshopCopyrightFlag reads from a list, so the single resource is wrapped in one.
      const std::vector<PhotoshopResource> one = {resource};
      const auto flag = PhotoshopCopyrightFlag(one);
      // A flag that cannot be read, or an XMP that marks the rights the other way, counts as
      // homeless.
      if (!flag || !PlaceInXmp(xmp, "Xmp.xmpRights.Marked", XmpKind::kText, *flag ? "True" : "False")) ++homeless;
    } else if (resource.id == kPhotoshopUrl) {
      const std::string url = PhotoshopUrl({resource});
      // An empty URL is neither placed nor counted.
      if (!url.empty() && !PlaceInXmp(xmp, "Xmp.xmpRights.WebStatement", XmpKind::kText, url)) ++homeless;
    } else if (resource.id != kResolutionInfo) {
      // Every other resource except the resolution counts as homeless.
      ++homeless;
    }
  }
  return homeless;
}

}  // namespace tarsel
