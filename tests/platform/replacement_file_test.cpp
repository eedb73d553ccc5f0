#include "platform/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/stale_temporary_files.h"
#include "platform/temporary_name_digits.h"
#include "test_support/file_size_limit.h"
#include "test_support/other_user.h"
#include "test_support/test_environment.h"

namespace tarsel::platform {
namespace {
namespace fs = std::filesystem;

std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets the umask for its lifetime.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ~ScopedUmask() { umask(previous_); }

 private:
  mode_t previous_;
};

constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

TEST(ReplaceFileContents, ReplacesWholeAndKeepsPermissions) {
  test::ScratchFolder folder("replace");
  const fs::path target = folder / "photo.jpg";
  test::WriteFile(target, "old");
  fs::permissions(target, kOwnerReadWrite | fs::perms::group_read);
  ASSERT_FALSE(ReplaceFileContents(target, "new"));
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), kOwnerReadWrite | fs::perms::group_read);
  EXPECT_EQ(EntriesIn(folder.path()), 1u);

  // New files: the usual permissions less the umask, or private ones.
  const ScopedUmask mask(022);
  EXPECT_FALSE(ReplaceFileContents(folder / "new.jpg", "x"));
  EXPECT_FALSE(ReplaceFileContents(folder / "private.json", "x", ReplacedPermissions::kPrivate));
  EXPECT_EQ(fs::status(folder / "new.jpg").permissions(), fs::perms(0644));
  EXPECT_EQ(fs::status(folder / "private.json").permissions(), kOwnerReadWrite);
}

TEST(ReplaceFileContents, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
  test::ScratchFolder folder("replace");
  const fs::path target = folder / "photo.jpg";
  test::WriteFile(target, "old");
  {
    // A full disk: the bytes cannot all be written.
    test::ScopedFileSizeLimit fullDisk(16);
    EXPECT_EQ(ReplaceFileContents(target, std::string(100000, 'x')), std::errc::file_too_large);
  }
  EXPECT_EQ(test::ReadFile(target), "old");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);

  // A folder in the target's place cannot be replaced by a file.
  fs::create_directory(folder / "occupied.jpg");
  EXPECT_TRUE(ReplaceFileContents(folder / "occupied.jpg", "new"));
  EXPECT_TRUE(fs::is_directory(folder / "occupied.jpg"));
  EXPECT_EQ(EntriesIn(folder.path()), 2u);

  EXPECT_EQ(ReplaceFileContents(folder / "missing" / "photo.jpg", "new"), std::errc::no_such_file_or_directory);
}

// A write the user gave up (a cancelled save) replaces nothing, new or old,
// and leaves no temporary file; one not given up writes as ever.
TEST(ReplaceFileContents, AnAbandonedWriteLeavesTheTargetAsItWas) {
  test::ScratchFolder folder("replace");
  const fs::path existing = folder / "photo_retouched.jpg";
  test::WriteFile(existing, "old");
  std::atomic<bool> abandon{true};
  const std::string_view pieces[] = {"new ", "result"};
  EXPECT_EQ(ReplaceFileContents(existing, pieces, ReplacedPermissions::kInherit, &abandon),
            std::errc::operation_canceled);
  EXPECT_EQ(ReplaceFileContents(folder / "fresh.jpg", pieces, ReplacedPermissions::kInherit, &abandon),
            std::errc::operation_canceled);
  EXPECT_EQ(test::ReadFile(existing), "old");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);

  abandon = false;
  EXPECT_FALSE(ReplaceFileContents(existing, pieces, ReplacedPermissions::kInherit, &abandon));
  EXPECT_EQ(test::ReadFile(existing), "new result");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

// The mode rule alone, over what lstat can find at the name.
TEST(ReplacementMode, OnlyTheOwnersRegularFilePassesOnItsPermissionBits) {
  constexpr uid_t kUser = 1000, kOther = 1001;
  struct Case {
    const char* what;
    bool exists;
    mode_t type;
    mode_t bits;
    uid_t owner;
    ReplacedPermissions permissions;
    std::optional<mode_t> mode;
  };
  const Case cases[] = {
      {"nothing", false, 0, 0, kUser, ReplacedPermissions::kInherit, std::nullopt},
      {"own file", true, S_IFREG, 0640, kUser, ReplacedPermissions::kInherit, 0640},
      {"own setuid file", true, S_IFREG, 04777, kUser, ReplacedPermissions::kInherit, 0777},
      {"own setgid file", true, S_IFREG, 02755, kUser, ReplacedPermissions::kInherit, 0755},
      {"own sticky file", true, S_IFREG, 01666, kUser, ReplacedPermissions::kInherit, 0666},
      {"another user's file", true, S_IFREG, 0666, kOther, ReplacedPermissions::kInherit, std::nullopt},
      {"own link", true, S_IFLNK, 0777, kUser, ReplacedPermissions::kInherit, std::nullopt},
      {"own FIFO", true, S_IFIFO, 0666, kUser, ReplacedPermissions::kInherit, std::nullopt},
      {"private, nothing", false, 0, 0, kUser, ReplacedPermissions::kPrivate, 0600},
      {"private, own open file", true, S_IFREG, 0666, kUser, ReplacedPermissions::kPrivate, 0600},
      {"private, another user's link", true, S_IFLNK, 0777, kOther, ReplacedPermissions::kPrivate, 0600},
  };
  for (const Case& c : cases) {
    struct stat status {};
    status.st_mode = c.type | c.bits;
    status.st_uid = c.owner;
    EXPECT_EQ(ReplacementMode(c.exists ? &status : nullptr, kUser, c.permissions), c.mode) << c.what;
  }
}

TEST(ReplaceFileContents, NoResultTakesSetuidSetgidOrWorldWriteFromALink) {
  test::ScratchFolder folder("modes");
  const ScopedUmask mask(022);
  test::WriteFile(folder / "setuid-target", "kept");
  ASSERT_EQ(chmod((folder / "setuid-target").c_str(), 04777), 0);
  test::WriteFile(folder / "open-target", "kept");
  ASSERT_EQ(chmod((folder / "open-target").c_str(), 0666), 0);
  fs::create_symlink(folder / "setuid-target", folder / "output.jpg");
  fs::create_symlink(folder / "open-target", folder / "settings.json");
  test::WriteFile(folder / "own.jpg", "old");
  ASSERT_EQ(chmod((folder / "own.jpg").c_str(), 06775), 0);

  ASSERT_FALSE(ReplaceFileContents(folder / "output.jpg", "new"));
  ASSERT_FALSE(ReplaceFileContents(folder / "settings.json", "{}", ReplacedPermissions::kPrivate));
  ASSERT_FALSE(ReplaceFileContents(folder / "own.jpg", "new"));

  // The links became files of their own; what they pointed at is untouched.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "output.jpg")));
  EXPECT_EQ(ModeOf(folder / "output.jpg"), 0644u);
  EXPECT_EQ(ModeOf(folder / "settings.json"), 0600u);
  EXPECT_EQ(ModeOf(folder / "own.jpg"), 0775u);
  EXPECT_EQ(test::ReadFile(folder / "setuid-target"), "kept");
  EXPECT_EQ(ModeOf(folder / "setuid-target"), 04777u);
  EXPECT_EQ(test::ReadFile(folder / "open-target"), "kept");
}

TEST(ReplaceFileContents, SpecialFilesNamedAsTargetAreRefusedBeforeAnythingIsWritten) {
  test::ScratchFolder folder("special");
  ASSERT_EQ(mkfifo((folder / "fifo.jpg").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", folder / "null.jpg");
  fs::create_directory(folder / "folder.jpg");
  for (const char* name : {"fifo.jpg", "null.jpg", "folder.jpg"})
    EXPECT_EQ(ReplaceFileContents(folder / name, "new"), NotARegularFileError()) << name;
  EXPECT_EQ(NotARegularFileError().message(), "not a regular file");
  EXPECT_TRUE(fs::is_fifo(folder / "fifo.jpg"));
  EXPECT_TRUE(fs::is_symlink(folder / "null.jpg"));
  EXPECT_EQ(EntriesIn(folder.path()), 3u);

  // A name of the program's own is replaced whatever lies there.
  EXPECT_FALSE(ReplaceFileContents(folder / "fifo.jpg", "new", ReplacedPermissions::kPrivate));
  EXPECT_EQ(test::ReadFile(folder / "fifo.jpg"), "new");
}

TEST(ReplaceFileContents, TheFirstWriteIntoAFolderRemovesOwnTemporaryFilesOlderThanADay) {
  test::ScratchFolder folder("stale");
  const auto now = std::chrono::system_clock::now();
  auto plant = [&](const std::string& name, std::chrono::hours age) {
    test::WriteFile(folder / name, std::string(1000, 'x'));
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - age);
  };
  const std::string killed = ".a.jpg.tmp-" + TemporaryNameDigits(0x5a17e5);
  plant(killed, std::chrono::hours(25));                                     // a killed run's
  plant(".b.tif.tmp-" + TemporaryNameDigits(0xb0), std::chrono::hours(22));  // perhaps still being written
  plant(".c.jpg.tmp-0123456789aX", std::chrono::hours(48));                  // not the program's pattern
  plant(".mynotes.tmp-0123456789ab", std::chrono::hours(48));  // the pattern, but digits the program never makes
  plant("d.jpg.tmp-" + TemporaryNameDigits(0xd), std::chrono::hours(48));  // not hidden
  const std::string folderName = ".e.jpg.tmp-" + TemporaryNameDigits(0xe);
  const std::string linkName = ".f.jpg.tmp-" + TemporaryNameDigits(0xf);
  fs::create_directory(folder / folderName);
  fs::last_write_time(folder / folderName, fs::file_time_type::clock::now() - std::chrono::hours(48));
  fs::create_symlink(folder / ".c.jpg.tmp-0123456789aX", folder / linkName);
  EXPECT_EQ(RemoveStaleTemporaryFiles(folder.path(), now + std::chrono::hours(1)), 1);
  EXPECT_FALSE(fs::exists(folder / killed));

  plant(killed, std::chrono::hours(25));
  ASSERT_FALSE(ReplaceFileContents(folder / "new.jpg", "x"));
  EXPECT_FALSE(fs::exists(folder / killed));
  EXPECT_EQ(EntriesIn(folder.path()), 7u) << "new.jpg and all but the killed run's leftover";
  EXPECT_TRUE(fs::exists(folder / ".mynotes.tmp-0123456789ab"));
  // Only once per folder and process: a later leftover waits for the next run.
  plant(killed, std::chrono::hours(25));
  ASSERT_FALSE(ReplaceFileContents(folder / "new.jpg", "y"));
  EXPECT_TRUE(fs::exists(folder / killed));
}

TEST(ReplaceFileContents, AnotherUsersFilesGiveNothingAndAreNotRemoved) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to act as two other users";
  test::SharedFolder shared;
  const ScopedUmask mask(022);
  // The attacker plants a setuid, world-writable file and a link to it, and
  // an old leftover under a name the program makes.
  const std::string leftover = ".x.jpg.tmp-" + TemporaryNameDigits(0x7e);
  ASSERT_EQ(test::RunAsUser(test::kOtherUser, [&] {
              test::WriteFile(shared / "bait", "bait");
              chmod((shared / "bait").c_str(), 04777);
              symlink((shared / "bait").c_str(), (shared / "endpoints_cache.txt").c_str());
              test::WriteFile(shared / "theirs.jpg", "theirs");
              chmod((shared / "theirs.jpg").c_str(), 0666);
              test::WriteFile(shared / leftover, "theirs");
              return 0;
            }),
            0);
  fs::last_write_time(shared / leftover, fs::file_time_type::clock::now() - std::chrono::hours(48));

  // The victim cannot replace the attacker's link in a sticky folder; nothing
  // of the victim is left behind, and the bait is as it was.
  EXPECT_EQ(test::RunAsUser(test::kSecondUser, [&] {
              return ReplaceFileContents(shared / "endpoints_cache.txt", "secret", ReplacedPermissions::kPrivate) ==
                             std::errc::operation_not_permitted
                         ? 0
                         : 1;
            }),
            0);
  EXPECT_EQ(EntriesIn(shared.path()), 4u);
  EXPECT_EQ(test::ReadFile(shared / "bait"), "bait");
  EXPECT_EQ(ModeOf(shared / "bait"), 04777u);
  EXPECT_TRUE(fs::exists(shared / leftover));

  // Where the replacement succeeds (root may rename in a sticky folder),
  // another user's file passes on neither its mode nor its owner.
  ASSERT_FALSE(ReplaceFileContents(shared / "theirs.jpg", "mine"));
  EXPECT_EQ(ModeOf(shared / "theirs.jpg"), 0644u);
  struct stat status {};
  ASSERT_EQ(stat((shared / "theirs.jpg").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_TRUE(fs::exists(shared / leftover));
}

struct Ownership {
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool operator==(const Ownership&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ownership& o) {
  return out << o.owner << ":" << o.group << " " << std::oct << o.mode << std::dec;
}

Ownership OwnershipOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

void Plant(const fs::path& path, Ownership ownership) {
  test::WriteFile(path, "old");
  ASSERT_EQ(chown(path.c_str(), ownership.owner, ownership.group), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), ownership.mode), 0) << path;
}

// As cp would have it: a file the user may not write is not replaced, and a
// replaced file stays in its group where the user may give it that group, so
// that a shared folder's group keeps its access.
TEST(ReplaceFileContents, AReadOnlyFileIsRefusedAndAReplacedFileKeepsItsGroup) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to give files groups and to act as another user";
  test::SharedFolder shared;
  const ScopedUmask mask(022);
  const Ownership rootShared{0, test::kSharedGroup, 0660};
  Plant(shared / "root-shared.jpg", rootShared);
  ASSERT_FALSE(ReplaceFileContents(shared / "root-shared.jpg", "new"));
  EXPECT_EQ(OwnershipOf(shared / "root-shared.jpg"), rootShared);

  // The second user is in the shared group, not in the strangers' one.
  const uid_t user = test::kSecondUser;
  const Ownership mineShared{user, test::kSharedGroup, 0660}, mineStrangers{user, test::kStrangersGroup, 0640},
      readOnly{user, user, 0444}, othersWritable{test::kOtherUser, test::kSharedGroup, 0664};
  Plant(shared / "mine-shared.jpg", mineShared);
  Plant(shared / "mine-strangers.jpg", mineStrangers);
  Plant(shared / "read-only.jpg", readOnly);
  Plant(shared / "others.jpg", othersWritable);
  const int failures = test::RunAsUser(
      user,
      [&] {
        int failed = 0;
        if (ReplaceFileContents(shared / "mine-shared.jpg", "new")) failed |= 1;
        if (ReplaceFileContents(shared / "mine-strangers.jpg", "new")) failed |= 2;
        if (ReplaceFileContents(shared / "read-only.jpg", "new") != std::errc::permission_denied) failed |= 4;
        if (ReplacementRefusal(shared / "read-only.jpg") != std::errc::permission_denied) failed |= 8;
        // Writable, but in a sticky folder only its owner may replace it.
        if (ReplaceFileContents(shared / "others.jpg", "new") != std::errc::operation_not_permitted) failed |= 16;
        return failed;
      },
      {test::kSharedGroup});
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(OwnershipOf(shared / "mine-shared.jpg"), mineShared);
  EXPECT_EQ(test::ReadFile(shared / "mine-shared.jpg"), "new");
  // A group the user may not give a file: the new one has the user's own.
  EXPECT_EQ(OwnershipOf(shared / "mine-strangers.jpg"), (Ownership{user, user, 0640}));
  EXPECT_EQ(test::ReadFile(shared / "mine-strangers.jpg"), "new");
  EXPECT_EQ(OwnershipOf(shared / "read-only.jpg"), readOnly);
  EXPECT_EQ(test::ReadFile(shared / "read-only.jpg"), "old");
  EXPECT_EQ(test::ReadFile(shared / "others.jpg"), "old");
  EXPECT_EQ(EntriesIn(shared.path()), 5u);  // no temporary file left
}

// Any name and path the file system takes can be written, though the
// temporary name beside it could not be 18 bytes longer.
TEST(ReplaceFileContents, NamesAndPathsAtTheirLimitsAreWritten) {
  test::ScratchFolder folder("limits");
  std::vector<fs::path> targets;
  for (const std::size_t length : {237, 238, 250, 255})
    targets.push_back(folder / (std::string(length - 4, 'n') + ".jpg"));
  // Two-byte characters: the temporary name is not cut inside one.
  std::string accents;
  for (int i = 0; i < 125; ++i) accents += "\u00e9";
  targets.push_back(folder / (accents + "a.jpg"));
  for (const std::size_t length : {4078, 4090, 4095})
    for (const std::size_t nameLength : {5, 100, 255})
      targets.push_back(test::MakePathOfLength(folder / (std::to_string(length) + "-" + std::to_string(nameLength)),
                                               length, nameLength));
  for (const fs::path& target : targets) {
    SCOPED_TRACE(std::to_string(target.native().size()) + " bytes, a name of " +
                 std::to_string(target.filename().native().size()));
    ASSERT_LE(target.filename().native().size(), 255u);
    ASSERT_LE(target.native().size(), 4095u);
    for (const char* bytes : {"new", "replaced"}) {
      EXPECT_FALSE(ReplaceFileContents(target, bytes));
      EXPECT_EQ(test::ReadFile(target), bytes);
    }
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
      EXPECT_FALSE(IsReplacementTemporaryName(entry.path().filename().native())) << "left " << entry.path();
  }
  EXPECT_EQ(EntriesIn(folder.path()), 5u + 9u);
}

}  // namespace
}  // namespace tarsel::platform
