// Mutations of photo files that know their structure: besides flipped bits,
// set bytes and cut files, the segment lengths and SOF sizes of a JPEG, the
// directories of its EXIF, the chunks of a PNG (their lengths, types and
// order, their content with the checksum made right, so that the decoder
// reads on), the directory entries of a TIFF (tag numbers, types, counts,
// values), and the header fields of a BMP.
#pragma once

#include <random>
#include <string>

#include "imagefiles/photo_probe.h"

namespace tarsel::test {

// `bytes` mutated one to three times, each mutation drawn from `random`;
// `description` gets a word for each, for naming a finding.
std::string MutatePhoto(const std::string& bytes, PhotoKind kind, std::mt19937& random, std::string& description);

}  // namespace tarsel::test
