/*
 * Runs a function as another uid in a forked child and reports its exit code. It also opens a
 * sticky folder that every user may write to.
 */
#include "test_support/other_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarsel::test {
namespace fs = std::filesystem;

bool RunningAsRoot() { return geteuid() == 0; }

int RunAsUser(uid_t user, const std::function<int()>& body, const std::vector<gid_t>& groups) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The order is required: setgroups and setresgid need root, and setresuid gives root up. Exit
    // code 126 marks a failed switch.
    if (setgroups(groups.size(), groups.data()) != 0 || setresgid(user, user, user) != 0 ||
        setresuid(user, user, user) != 0)
      _exit(126);
    // 127 is the result when `body` throws.
    int result = 127;
    try {
      result = body();
    } catch (...) {
    }
    _exit(result);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  // Only the low 8 bits of the result survive, so a body returning 300 reads as 44.
  return WEXITSTATUS(status);
}

SharedFolder::SharedFolder() {
  // Group and others get search but not read on the sandbox: they can reach the shared folder by
  // its path without listing the sandbox.
  fs::permissions(ProcessSandbox(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(folder_.path(), fs::perms::all | fs::perms::sticky_bit);
}

}  // namespace tarsel::test
