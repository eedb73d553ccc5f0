#include "online/photo_submission.h"

#include <lodepng.h>

#include <algorithm>
#include <memory>

#include "online/device_id.h"
#include "online/https_request.h"
#include "online/service_hosts.h"

namespace tarsel {

namespace {

// Reaching the server; the transfer itself may take as long as it moves.
constexpr long kConnectTimeoutMs = 15000;
// Slower than this for the whole low-speed time ends the transfer: a server
// that takes the photo and never answers (or a dead link) cannot keep the
// upload, and the "Sending..." dialog, alive for ever.
constexpr long kLowSpeedBytesPerSecond = 1024;
constexpr long kLowSpeedTimeSeconds = 60;

// The PNG, read by the HTTP library from our buffer without a copy of it.
struct PngSource {
  const std::vector<unsigned char>* png = nullptr;
  std::size_t offset = 0;
};

std::size_t ReadPng(char* buffer, std::size_t size, std::size_t count, void* source) {
  auto* png = static_cast<PngSource*>(source);
  const std::size_t chunk = std::min(size * count, png->png->size() - png->offset);
  std::copy_n(png->png->data() + png->offset, chunk, buffer);
  png->offset += chunk;
  return chunk;
}

// The library rewinds the part when it must send the body again.
int SeekPng(void* source, curl_off_t offset, int origin) {
  auto* png = static_cast<PngSource*>(source);
  if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > png->png->size())
    return CURL_SEEKFUNC_CANTSEEK;
  png->offset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

struct AnswerSink {
  std::string body;
};

// The HTTP library's write callback: collects the answer up to its cap and
// ends the transfer past it.
std::size_t OnUploadResponseData(char* data, std::size_t size, std::size_t count, void* target) {
  auto* sink = static_cast<AnswerSink*>(target);
  const std::size_t total = size * count;
  if (data == nullptr || sink == nullptr) return total;
  if (total > kMaxSubmissionAnswerBytes - sink->body.size()) return 0;
  sink->body.append(data, total);
  return total;
}

struct MimeDeleter {
  void operator()(curl_mime* form) const { curl_mime_free(form); }
};

void AddTextPart(curl_mime* form, const char* name, const std::string& text) {
  curl_mimepart* part = curl_mime_addpart(form);
  curl_mime_name(part, name);
  curl_mime_data(part, text.c_str(), text.size());
}

std::string TooBigMessage(const char* what) {
  return std::string(what) + " Please, send it to our support email: " + SupportEmailAddress() + ".";
}

}  // namespace

std::string SubmissionUrl() { return HttpsUrl(ProductHost(), "/submitimage.php"); }

std::string ImageTooBigMessage() { return TooBigMessage("The image is too big."); }
std::string DataTooBigMessage() { return TooBigMessage("Data is too big."); }

std::string HexEncode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string PrepareAndPostPhoto(const std::string& productText, const std::string& url, const std::string& email,
                                SubmissionPhoto photo, const std::string& imageType, TransferAbort& abort) {
  // Nothing to wait for: a default build's host fails before the encoding.
  if (IsNeverContactedHost(UrlHost(url))) return kSubmissionTransferFailed;

  std::vector<unsigned char> png;
  const unsigned error = photo.rgb ? lodepng::encode(png, photo.rgb.get(), static_cast<unsigned>(photo.width),
                                                     static_cast<unsigned>(photo.height), LCT_RGB, 8)
                                   : 1;
  photo.rgb.reset();
  if (error != 0) return kSubmissionEncodingFailed;
  if (png.size() > kMaxSubmissionPngBytes) return DataTooBigMessage();
  return PostPhotoForm(png, url, email, productText + " Win", imageType, abort);
}

std::string PostPhotoForm(const std::vector<unsigned char>& png, const std::string& url, const std::string& email,
                          const std::string& product, const std::string& imageType, TransferAbort& abort) {
  const std::string deviceHex = HexEncode(GetDeviceId(""));
  CurlEasyHandle request = OpenHttpsRequest(url);
  if (!request) return kSubmissionNoRequest;
  CURL* curl = request.get();

  std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(curl));
  if (!form) return kSubmissionNoRequest;
  PngSource source{&png, 0};
  curl_mimepart* file = curl_mime_addpart(form.get());
  curl_mime_name(file, "userfile");
  curl_mime_data_cb(file, static_cast<curl_off_t>(png.size()), ReadPng, SeekPng, nullptr, &source);
  curl_mime_filename(file, "data");
  curl_mime_type(file, "image/png");
  AddTextPart(form.get(), "email", email);
  AddTextPart(form.get(), "product", product);
  AddTextPart(form.get(), "deviceid", deviceHex);
  if (!imageType.empty()) AddTextPart(form.get(), "imagetype", imageType);

  AnswerSink answer;
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, form.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnUploadResponseData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTimeSeconds);
  // An answer announced as longer than the cap is refused before its body.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxSubmissionAnswerBytes));

  if (PerformAbortableTransfer(curl, abort) != CURLE_OK) return kSubmissionTransferFailed;
  return std::move(answer.body);
}

}  // namespace tarsel
