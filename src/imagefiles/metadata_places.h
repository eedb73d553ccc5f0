// Where a field that one format keeps in a place of its own goes in a copy
// of another format: a PNG's text fields and Photoshop's copyright flag and
// URL into the XMP, which every format that holds metadata keeps. For the
// files of this folder only (the metadata library's types).
#pragma once

#include <exiv2/exiv2.hpp>

#include <string>
#include <vector>

#include "imagefiles/photoshop_resources.h"
#include "imagefiles/png_metadata_chunks.h"

namespace tarsel {

// Puts the fields of a PNG's text chunks that have a place in the XMP (Title,
// Author, Copyright, Creation Time, Software, Comment) into `xmp`, unless it
// holds that property with another value already. The keywords of the
// fields that found no place (or do not decode) are added to `homeless`,
// quoted.
void PngTextIntoXmp(const std::vector<PngMetadataChunk>& chunks, Exiv2::XmpData& xmp,
                    std::vector<std::string>& homeless);

// Puts Photoshop's copyright flag and URL into the XMP's rights (unless the
// XMP says otherwise already); returns how many resources found no place
// (its resolution, which the copy states itself, is not counted).
int PhotoshopFieldsIntoXmp(const std::vector<PhotoshopResource>& resources, Exiv2::XmpData& xmp);

// A date as a PNG's "Creation Time" holds it, in the XMP's form
// ("2024-01-02T03:04:05"); empty for a text that is no such date (the field
// is free text).
std::string XmpDateOfPngTime(const std::string& text);

}  // namespace tarsel
