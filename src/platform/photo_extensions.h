// The endings of the photo files the program offers, one named list for each
// place that offers them. The lists differ on purpose: BMP photos open and are
// retouched from the command line, but the file dialog does not show them and
// adjacent-photo navigation steps over them.
#pragma once

#include <string_view>

namespace tarsel {

// The command line's photos (by the lower-cased extension of their name).
inline constexpr std::string_view kCommandLineExtensions[] = {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff"};

// What the adjacent-photo keys step through (by name ending, any case).
inline constexpr std::string_view kNavigationExtensions[] = {".jpg", ".jpeg", ".png", ".tif", ".tiff"};

// The image filter of the Open and Save As dialogs (any case).
inline constexpr std::string_view kFileDialogExtensions[] = {".jpg", ".jpeg", ".png", ".tif", ".tiff"};

}  // namespace tarsel
