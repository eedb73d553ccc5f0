/*
 * Tests folder listing and photo stepping on a small scratch folder that SetUp rebuilds for each
 * test. ScanFolder sorts entries into folders, regular files and others and reports an errc when
 * the folder cannot be read. ListFolderFiles gives sub-folders and then files whose extension
 * matches, and ListFolderImages keeps only the files plus the place of the current name.
 * FindAdjacentImagePath steps from a path to the next or previous photo in that list.
 */
#include "platform/folder_listing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "test_support/test_environment.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A folder of B.jpg, a.PNG, c.bmp, x.txt, the sub-folders Sub and old.jpg,
// and a file inside Sub.
class FolderListing : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"B.jpg", "a.PNG", "c.bmp", "x.txt"}) test::WriteFile(folder / name, "x");
    fs::create_directory(folder / "Sub");
    fs::create_directory(folder / "old.jpg");
    test::WriteFile(folder / "Sub" / "inner.jpg", "x");
  }
  std::string In(const std::string& name) const { return (folder / name).string(); }

  test::ScratchFolder folder{"listing"};
};

TEST_F(FolderListing, ScanSortsEntriesByWhatTheyAreAndSaysWhetherItReadThemAll) {
  // Links are judged by their targets: the folder link counts as a folder and the file link as a
  // regular file, while the broken link and the fifo, despite their .jpg names, land among the
  // other entries.
  fs::create_directory_symlink(folder / "Sub", folder / "to-sub");
  fs::create_symlink(folder / "B.jpg", folder / "to-b.jpg");
  fs::create_symlink(folder / "gone.jpg", folder / "broken.jpg");
  ASSERT_EQ(mkfifo((folder / "fifo.jpg").c_str(), 0600), 0);
  FolderEntries entries = ScanFolder(folder.path().string());
  // The order ScanFolder returns is not checked, so each group is sorted first.
  for (auto* names : {&entries.folders, &entries.regularFiles, &entries.otherEntries})
    std::sort(names->begin(), names->end());
  EXPECT_EQ(entries.folders, (Names{"Sub", "old.jpg", "to-sub"}));
  EXPECT_EQ(entries.regularFiles, (Names{"B.jpg", "a.PNG", "c.bmp", "to-b.jpg", "x.txt"}));
  EXPECT_EQ(entries.otherEntries, (Names{"broken.jpg", "fifo.jpg"}));
  EXPECT_FALSE(entries.error);

  // A link to itself can never be resolved and gives ELOOP.
  fs::create_symlink(folder / "loop", folder / "loop");
  const std::pair<std::string, std::errc> unreadables[] = {
      {In("missing"), std::errc::no_such_file_or_directory},
      {In("B.jpg"), std::errc::not_a_directory},
      {In("loop"), std::errc::too_many_symbolic_link_levels},
  };
  for (const auto& [unreadable, reason] : unreadables) {
    const FolderEntries none = ScanFolder(unreadable);
    EXPECT_EQ(none.error, reason) << unreadable;
    EXPECT_TRUE(none.folders.empty() && none.regularFiles.empty() && none.otherEntries.empty()) << unreadable;
  }
}

TEST_F(FolderListing, ListsSubFoldersThenMatchingFilesEachSorted) {
  // Folders come first whatever their names, each group compared without case, so old.jpg precedes
  // Sub and a.PNG precedes B.jpg; c.bmp and x.txt match no navigation extension.
  EXPECT_EQ(ListFolderFiles(folder.path().string(), kNavigationExtensions),
            (Names{"old.jpg", "Sub", "a.PNG", "B.jpg"}));
  // A folder text ending in its separator reads the same folder.
  EXPECT_EQ(ListFolderFiles(folder.path().string() + "/", kNavigationExtensions),
            (Names{"old.jpg", "Sub", "a.PNG", "B.jpg"}));
  // Extensions match without case, so .BMP picks up c.bmp, and the folders are still listed.
  const std::string_view bmpOnly[] = {".BMP"};
  EXPECT_EQ(ListFolderFiles(folder.path().string(), bmpOnly), (Names{"old.jpg", "Sub", "c.bmp"}));
}

TEST_F(FolderListing, ImagesAreFilesOnlyWithThePlaceOfTheCurrentName) {
  FolderImages images = ListFolderImages(folder.path().string(), "B.jpg", kNavigationExtensions);
  EXPECT_EQ(images.names, (Names{"a.PNG", "B.jpg"}));  // the folder old.jpg is no photo
  EXPECT_EQ(images.index, 1);
  // The current name must match exactly: b.jpg finds nothing, and a name outside the list also
  // gives -1.
  EXPECT_EQ(ListFolderImages(folder.path().string(), "b.jpg", kNavigationExtensions).index, -1);  // exact name
  EXPECT_EQ(ListFolderImages(folder.path().string(), "c.bmp", kNavigationExtensions).index, -1);
}

TEST_F(FolderListing, AdjacentPhotoTable) {
  struct Case {
    std::string current;
    int step;
    bool wrap;
    std::string expected;  // a name in the folder; empty for no result
  };
  // With the photos a.PNG (0) and B.jpg (1): without wrap, a step past the end lands on the first
  // photo, but a step before the start gives nothing; with wrap the place is taken modulo two, so
  // a.PNG -3 gives 0-3 = -3, which is 1, and B.jpg +4 gives 5, also 1.
  const Case cases[] = {
      {"a.PNG", +1, false, "B.jpg"},
      {"B.jpg", +1, false, "a.PNG"},  // past the last photo: the first
      {"a.PNG", -1, false, ""},       // before the first: nothing
      {"B.jpg", -1, false, "a.PNG"},
      {"c.bmp", +1, false, "B.jpg"},  // not listed: counts as the first place
      {"c.bmp", -1, false, ""},
      {"gone.jpg", +1, false, "B.jpg"},
      {"a.PNG", -1, true, "B.jpg"},
      {"a.PNG", -3, true, "B.jpg"},
      {"B.jpg", +4, true, "B.jpg"},
      {"B.jpg", +1, true, "a.PNG"},
      {"a.PNG", 0, false, "a.PNG"},
  };
  for (const Case& c : cases) {
    // Results are full paths in the folder; an empty result stays empty.
    const std::string expected = c.expected.empty() ? "" : In(c.expected);
    EXPECT_EQ(FindAdjacentImagePath(In(c.current), kNavigationExtensions, c.step, c.wrap), expected)
        << c.current << " " << c.step << (c.wrap ? " wrap" : "");
  }
}

TEST_F(FolderListing, BareNamesListTheWorkingFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder.path());
  const std::string next = FindAdjacentImagePath("a.PNG", kNavigationExtensions, 1, false);
  const Names listed = ListFolderFiles("", kNavigationExtensions);
  // Put back before checking, so later tests do not run from the scratch folder.
  fs::current_path(previous);
  // A bare name gives a bare name back.
  EXPECT_EQ(next, "B.jpg");
  EXPECT_EQ(listed, (Names{"old.jpg", "Sub", "a.PNG", "B.jpg"}));
}

TEST_F(FolderListing, FoldersThatCannotBeReadListNothing) {
  EXPECT_TRUE(ListFolderFiles(In("missing"), kNavigationExtensions).empty());
  EXPECT_TRUE(ListFolderFiles(In("B.jpg"), kNavigationExtensions).empty());  // a file, not a folder
  EXPECT_EQ(FindAdjacentImagePath(In("missing/a.jpg"), kNavigationExtensions, 1, false), "");
  // inner.jpg is Sub's only photo, so a step past it goes to the first photo, which is itself.
  EXPECT_EQ(FindAdjacentImagePath((folder.path() / "Sub" / "inner.jpg").string(), kNavigationExtensions, 1, false),
            (folder.path() / "Sub" / "inner.jpg").string());  // the only photo steps onto itself
}

TEST_F(FolderListing, NamesDifferingOnlyInCaseHaveOneOrder) {
  test::WriteFile(folder / "b.jpg", "x");
  // Names that are equal without case fall back to byte order, so B.jpg comes before b.jpg.
  EXPECT_EQ(ListFolderImages(folder.path().string(), "", kNavigationExtensions).names,
            (Names{"a.PNG", "B.jpg", "b.jpg"}));
  EXPECT_EQ(FindAdjacentImagePath(In("B.jpg"), kNavigationExtensions, 1, false), In("b.jpg"));
}

}  // namespace
}  // namespace tarsel
