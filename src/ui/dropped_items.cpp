#include "ui/dropped_items.h"

#include "engine/dropped_files.h"

namespace tarsel {

bool DropCollector::Take(PhotoEngine& engine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_DROPBEGIN:
      paths_.clear();
      break;
    case SDL_DROPFILE:
      if (event.drop.file != nullptr) paths_.emplace_back(event.drop.file);
      break;
    case SDL_DROPTEXT:
      break;
    case SDL_DROPCOMPLETE: {
      std::vector<std::filesystem::path> paths;
      paths.swap(paths_);
      OnDropFiles(engine, paths);
      break;
    }
    default:
      return false;
  }
  SDL_free(event.drop.file);  // the receiver's to free; none with the begin and the end
  return true;
}

}  // namespace tarsel
