/*
 * Splits a recorded multipart/form-data body into its parts. The boundary is taken from the
 * Content-Type line of the request head, and the body must begin with "--" plus that boundary.
 * Each part runs from its header block to the CRLF before the next delimiter. A part's name and
 * file name come from the quoted values of its Content-Disposition header, and its content type
 * from its own Content-Type header. Parsing stops at the first delimiter followed by "--", so
 * anything after the closing delimiter is ignored.
 */
#include "test_support/multipart_form.h"

#include <stdexcept>

namespace tarsel::test {

namespace {

// The quoted value of `key` (as in name="userfile") in a header line.
std::string QuotedValue(const std::string& line, const std::string& key) {
  // The leading space stops "name" from matching inside filename="...". In `form-data;
  // filename="a.jpg"; name="f"`, the pattern ` name="` skips `filename="` and finds the name.
  const std::string pattern = " " + key + "=\"";
  const std::size_t begin = line.find(pattern);
  if (begin == std::string::npos) return {};
  const std::size_t valueBegin = begin + pattern.size();
  // Without a closing quote, find returns npos and the rest of the line becomes the value.
  return line.substr(valueBegin, line.find('"', valueBegin) - valueBegin);
}

// The value of header `name` among the part's header lines, or "".
std::string PartHeader(const std::string& headers, const std::string& name) {
  // Lines are split on CRLF, and the last one may have none. A header matches only with this exact
  // case and exactly one space after the colon.
  for (std::size_t begin = 0; begin < headers.size();) {
    std::size_t end = headers.find("\r\n", begin);
    if (end == std::string::npos) end = headers.size();
    const std::string line = headers.substr(begin, end - begin);
    if (line.starts_with(name + ": ")) return line.substr(name.size() + 2);
    begin = end + 2;
  }
  return {};
}

}  // namespace

std::vector<FormPart> ParseMultipartForm(const std::string& head, const std::string& body) {
  const std::size_t type = head.find("Content-Type: multipart/form-data; boundary=");
  if (type == std::string::npos) throw std::runtime_error("not a multipart form: " + head);
  const std::size_t boundaryBegin = head.find('=', type) + 1;
  // For `boundary=XYZ` followed by CRLF, the delimiter is "--XYZ". The boundary runs up to the end
  // of its head line.
  const std::string delimiter = "--" + head.substr(boundaryBegin, head.find("\r\n", boundaryBegin) - boundaryBegin);

  std::vector<FormPart> parts;
  std::size_t at = body.find(delimiter);
  // A body with a preamble before the first delimiter is rejected, as is one with no delimiter at
  // all.
  if (at != 0) throw std::runtime_error("the form does not start with its boundary");
  for (;;) {
    at += delimiter.size();
    if (body.compare(at, 2, "--") == 0) return parts;  // the closing delimiter
    if (body.compare(at, 2, "\r\n") != 0) throw std::runtime_error("malformed boundary line");
    const std::size_t headersBegin = at + 2;
    const std::size_t headersEnd = body.find("\r\n\r\n", headersBegin);
    // The data ends at the CRLF that comes before the next delimiter. That CRLF belongs to the
    // delimiter, so it is never part of the data. A missing header end gives npos here too, and
    // the check below catches it.
    const std::size_t next = body.find("\r\n" + delimiter, headersEnd);
    if (headersEnd == std::string::npos || next == std::string::npos)
      throw std::runtime_error("a part without its end");
    const std::string headers = body.substr(headersBegin, headersEnd - headersBegin);
    const std::string disposition = PartHeader(headers, "Content-Disposition");
    parts.push_back({QuotedValue(disposition, "name"), QuotedValue(disposition, "filename"),
                     PartHeader(headers, "Content-Type"), body.substr(headersEnd + 4, next - headersEnd - 4)});
    // Skipping only the CRLF leaves `at` on the delimiter, so the loop's `at += delimiter.size()`
    // lands just past it.
    at = next + 2;
  }
}

}  // namespace tarsel::test
