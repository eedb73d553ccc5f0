// What another local user can do to the program's files: tests that need a
// second user run where the tests run as root, and skip otherwise.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "test_support/test_environment.h"

namespace tarsel::test {

// Two ordinary users that are not root: an attacker and a victim.
inline constexpr uid_t kOtherUser = 65534;   // nobody
inline constexpr uid_t kSecondUser = 65533;  // no entry needed: ids are enough
// A group that users share a folder through, and one they are not in.
inline constexpr gid_t kSharedGroup = 65531;
inline constexpr gid_t kStrangersGroup = 65532;

bool RunningAsRoot();

// Runs `body` in a child process as `user` (its group the same number, and
// `groups` as its supplementary groups) and returns its result, or -1 when
// the child did not end normally. The child ends with _exit: no destructor of
// this process runs there.
int RunAsUser(uid_t user, const std::function<int()>& body, const std::vector<gid_t>& groups = {});

// A fresh folder that every user may create files in, sticky like /tmp, so
// that each may remove or rename only their own. The test sandbox is opened
// for passing through (not listing) while it exists.
class SharedFolder {
 public:
  SharedFolder();
  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

 private:
  ScratchFolder folder_{"shared"};
};

}  // namespace tarsel::test
