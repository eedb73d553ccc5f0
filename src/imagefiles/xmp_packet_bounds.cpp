/*
 * Checks an XMP packet against a size limit and a nesting limit before it is parsed, and returns
 * the reason as text when it breaks one. XmpPacketOutOfBounds tests the byte size, then the depth
 * that XmlNestingDepth reports. XmlNestingDepth scans from one '<' to the next, passing over
 * comments, CDATA, processing instructions and declarations with After. It reads start tags with
 * AfterTag, which also says whether the tag closes itself.
 */
#include "imagefiles/xmp_packet_bounds.h"

#include <algorithm>

namespace tarsel {
namespace {

// The position after `end` from `from`, or the text's end.
std::size_t After(std::string_view xml, std::size_t from, std::string_view end) {
  const std::size_t at = xml.find(end, from);
  return at == std::string_view::npos ? xml.size() : at + end.size();
}

// The position after the '>' that closes a tag starting at `from`; quoted
// attribute values may hold '>'.
std::size_t AfterTag(std::string_view xml, std::size_t from, bool& closesItself) {
  char quote = 0;
  for (std::size_t at = from; at < xml.size(); ++at) {
    const char c = xml[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      // A tag such as <a/> ends in "/>" and so opens no level.
      closesItself = at > from && xml[at - 1] == '/';
      return at + 1;
    }
  }
  // A tag left open at the text's end counts as closing itself, so it adds no level.
  closesItself = true;
  return xml.size();
}

}  // namespace

int XmlNestingDepth(std::string_view xml) {
  int depth = 0, deepest = 0;
  std::size_t at = 0;
  while ((at = xml.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = xml.substr(at);
    if (rest.starts_with("<!--")) {
      at = After(xml, at + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      at = After(xml, at + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      at = After(xml, at + 2, "?>");
    } else if (rest.starts_with("<!")) {
      at = After(xml, at + 2, ">");
    } else if (rest.starts_with("</")) {
      // Clamped at zero, so stray closing tags cannot hide later depth: "</a><b><c>" gives 2, not
      // 1.
      depth = std::max(0, depth - 1);
      at = After(xml, at + 2, ">");
    } else {
      bool closesItself = false;
      at = AfterTag(xml, at + 1, closesItself);
      // Depth counts opened elements even if they are never closed: "<a><b>" gives 2.
      if (!closesItself) deepest = std::max(deepest, ++depth);
    }
  }
  return deepest;
}

std::optional<std::string> XmpPacketOutOfBounds(std::string_view packet) {
  // Size is checked first, so an oversized packet is never scanned.
  if (packet.size() > kMaxXmpPacketBytes)
    return "its XMP packet of " + std::to_string(packet.size()) + " bytes is over the limit of " +
           std::to_string(kMaxXmpPacketBytes) + " bytes";
  if (XmlNestingDepth(packet) > kMaxXmpNesting)
    return "its XMP packet is nested deeper than " + std::to_string(kMaxXmpNesting) + " levels";
  return std::nullopt;
}

}  // namespace tarsel
