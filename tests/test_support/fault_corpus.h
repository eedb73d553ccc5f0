// One file per kind of fault that untrusted photos have shown: directories
// that contradict themselves, metadata that is broken or nested without end,
// other formats under photo names, files whose pixels are not in them, and
// profiles that cannot be used. Each comes with what opening it must give.
// The loader tests check those outcomes; the mutation run starts from them.
#pragma once

#include <string>
#include <vector>

namespace tarsel::test {

struct FaultFile {
  std::string name;  // the file name it is given, extension included
  std::string bytes;
  std::string fault;  // what is wrong with it
  bool opens = false;
  // The loader's whole message, "{path}" standing for the file's path: the
  // refusal, or the warnings of a photo that opens ("" for none).
  std::string message;
};

std::vector<FaultFile> FaultCorpus();

// `text` with every "{path}" replaced by `path`.
std::string WithPath(const std::string& text, const std::string& path);

// Files that decoding would take far more memory than their size: a picture
// of `width` × `height` whose file holds only a little of it.
std::string BmpBomb(int width, int height);
std::string TiffBomb(int width, int height);
// A 16-bit RGBA PNG of zeros, which compress to almost nothing.
std::string PngBomb(int width, int height);

}  // namespace tarsel::test
