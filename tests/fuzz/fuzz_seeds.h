// The files the mutation run starts from: small photos of every layout the
// decoders read (and some they refuse), with the metadata, profiles and
// structures that mutations may damage, and the fault corpus.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "imagefiles/photo_probe.h"

namespace tarsel::test {

struct FuzzSeed {
  std::string name;  // with its extension
  std::string bytes;
  PhotoKind kind = PhotoKind::kJpeg;
};

// Made in `scratch` (some through encoders that write only to files).
std::vector<FuzzSeed> FuzzSeeds(const std::filesystem::path& scratch);

}  // namespace tarsel::test
