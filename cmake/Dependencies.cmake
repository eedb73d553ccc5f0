# Every library Tarsel uses comes from Debian's packages (tools/install_packages.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(EXEMPI REQUIRED IMPORTED_TARGET exempi-2.0)
# EXIF, IPTC and XMP carried from a photo into its saved copies.
pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
# The photo decoders: libjpeg-turbo, libpng and libtiff read the pixels of
# JPEG, PNG and TIFF photos (FreeImage only holds and writes bitmaps).
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# Dear ImGui with its SDL2 and OpenGL3 back ends, all in Debian's libimgui.a.
# OpenGL itself is not linked: SDL and the back end's loader open libGL.so.1
# when a window opens, so the command line runs where there is none.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
find_package(X11 REQUIRED)

find_library(FREEIMAGE_LIBRARY NAMES freeimage REQUIRED)
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
add_library(FreeImage::FreeImage UNKNOWN IMPORTED)
set_target_properties(FreeImage::FreeImage PROPERTIES
  IMPORTED_LOCATION ${FREEIMAGE_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${FREEIMAGE_INCLUDE_DIR})

find_library(LODEPNG_LIBRARY NAMES lodepng REQUIRED)
find_path(LODEPNG_INCLUDE_DIR lodepng.h REQUIRED)
add_library(LodePNG::LodePNG UNKNOWN IMPORTED)
set_target_properties(LodePNG::LodePNG PROPERTIES
  IMPORTED_LOCATION ${LODEPNG_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${LODEPNG_INCLUDE_DIR})
