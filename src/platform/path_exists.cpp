/*
 * stat follows links. ENOENT, ENOTDIR and ENAMETOOLONG count as absent; any other errno is thrown
 * instead.
 */
#include "platform/path_exists.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace tarsel::platform {

bool MeansNotFound(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG; }

bool PathExists(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return true;
  // errno is saved at once, before later calls can change it.
  const int error = errno;
  if (MeansNotFound(error)) return false;
  throw std::filesystem::filesystem_error("exists", path, std::error_code(error, std::generic_category()));
}

}  // namespace tarsel::platform
