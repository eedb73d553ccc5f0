// Sending a photo to the maker's submission service: the photo as an 8-bit
// RGB PNG in a multipart form with the product text and the device id. The
// answer "ok" means the photo arrived; every failure comes back as the text
// to show. A transfer is bounded: it gives up on a server that cannot be
// reached or stops talking, its answer is capped, and the program's closing
// ends it at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "online/abortable_transfer.h"
#include "online/submission_photo.h"

namespace tarsel {

// The service's answer for a photo that arrived.
inline constexpr char kSubmissionAccepted[] = "ok";
// Results of a submission that did not reach the service's answer.
inline constexpr char kSubmissionEncodingFailed[] = "Encoding Failed";
inline constexpr char kSubmissionNoRequest[] = "Failed1";
inline constexpr char kSubmissionTransferFailed[] = "Failed";

// Photos of more pixels are not sent (61,000,001 and up).
inline constexpr std::int64_t kMaxSubmissionPixels = 61'000'000;
// PNGs of more bytes are not sent.
inline constexpr std::size_t kMaxSubmissionPngBytes = 70 * 1024 * 1024;
// A longer answer ends the transfer: no answer of the service is near it.
inline constexpr std::size_t kMaxSubmissionAnswerBytes = 100'000;

// "https://" + the product host + "/submitimage.php".
std::string SubmissionUrl();

// The refusal of a photo of more than kMaxSubmissionPixels pixels, which
// points to the support address.
std::string ImageTooBigMessage();
// The refusal of a PNG of more than kMaxSubmissionPngBytes bytes.
std::string DataTooBigMessage();

// Upper-case hexadecimal, two digits per byte, high nibble first.
std::string HexEncode(std::string_view bytes);

// Encodes `photo` as a PNG (freeing its pixels right after), then posts it
// with PostPhotoForm, the product text followed by " Win". The result is the
// service's answer or the failure's text: "Encoding Failed", the too-big
// message, or PostPhotoForm's failures. A URL whose host is never contacted
// fails at once with "Failed", before anything is encoded.
std::string PrepareAndPostPhoto(const std::string& productText, const std::string& url, const std::string& email,
                                SubmissionPhoto photo, const std::string& imageType, TransferAbort& abort);

// Posts the form to `url`: "userfile" (the PNG, file name "data", type
// image/png), "email", "product", "deviceid" (HexEncode of the device id)
// and, only when `imageType` is not empty, "imagetype". The result is the
// answer's body whatever the HTTP status; "Failed1" when no request can be
// made; "Failed" when the transfer fails: no connection within the connect
// time-out, a TLS failure, a server that stops talking for the low-speed
// time, an answer over kMaxSubmissionAnswerBytes, or the abort.
std::string PostPhotoForm(const std::vector<unsigned char>& png, const std::string& url, const std::string& email,
                          const std::string& product, const std::string& imageType, TransferAbort& abort);

}  // namespace tarsel
