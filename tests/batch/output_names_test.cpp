/*
 * Table tests for the batch's result names: ReplaceExtensionByMap swaps only a name's last
 * extension through a map whose keys compare regardless of case, with "*" as the fallback and the
 * later of two equal keys winning. AssignOutputPaths puts each photo's mapped name into one output
 * folder, adding " (2)", " (3)" where a name, compared regardless of case, is already taken.
 * DefaultBatchOutputFolder places a "Retouched" folder beside a photo.
 */
#include "batch/output_names.h"

#include <gtest/gtest.h>

namespace tarsel {
namespace {

TEST(ReplaceExtensionByMap, Table) {
  struct Case {
    std::string name;
    ExtensionMap map;
    std::string expected;
  };
  const Case cases[] = {
      {"a.JPG", {}, "a.JPG"},                              // no map: names are kept
      {"a.JPG", {{"jpg", "png"}}, "a.png"},
      {"b.jpeg", {{"*", "tif"}}, "b.tif"},
      {"b.jpeg", {{"jpg", "png"}}, "b.jpeg"},              // not in the map and no "*"
      {"b.jpeg", {{"jpeg", "PNG"}, {"*", "tif"}}, "b.PNG"},  // values are used as stored
      {"README", {{"*", "png"}}, "README"},                // no dot: never changed
      {"c.", {{"*", "png"}}, "c.png"},                     // an empty extension matches "*"
      {"", {{"*", "png"}}, ""},
      {"x.tar.gz", {{"gz", "zst"}}, "x.tar.zst"},          // only the last extension
      {"p.Tif", {{"TIF", "jpg"}}, "p.jpg"},                // keys compare folded too
      {"p.tif", {{"TIF", "first"}, {"tif", "second"}}, "p.second"},  // the later of two equal keys
      {".hidden", {{"hidden", "x"}}, ".x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceExtensionByMap(c.name, c.map), c.expected) << c.name;
}

TEST(AssignOutputPaths, ResultsNeverShareANameWithinOneBatch) {
  using Paths = std::vector<std::filesystem::path>;
  struct Case {
    Paths photos;
    ExtensionMap map;
    std::vector<std::string> names;
  };
  // Names are given in list order: "/c/x (2).jpg" meets "x (2).jpg", already given to the second
  // photo, so it becomes "x (2) (2).jpg". A name without a dot, or with only a leading one, takes
  // its suffix at the very end.
  const Case cases[] = {
      {{"/in/a.JPG", "/in/b.png"}, {}, {"a.JPG", "b.png"}},
      {{"/one/x.jpg", "/two/x.jpg", "/three/x.jpg"}, {}, {"x.jpg", "x (2).jpg", "x (3).jpg"}},
      {{"/in/A.JPG", "/in/a.jpg"}, {}, {"A.JPG", "a (2).jpg"}},  // a folder that ignores case
      {{"/in/a.jpg", "/in/a.png"}, {{"*", "tif"}}, {"a.tif", "a (2).tif"}},
      {{"/a/x.jpg", "/b/x.jpg", "/c/x (2).jpg"}, {}, {"x.jpg", "x (2).jpg", "x (2) (2).jpg"}},
      {{"/a/README", "/b/README"}, {}, {"README", "README (2)"}},
      {{"/a/.hidden", "/b/.hidden"}, {}, {".hidden", ".hidden (2)"}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    const Paths outputs = AssignOutputPaths(c.photos, "/out", c.map);
    ASSERT_EQ(outputs.size(), c.names.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(outputs[i], std::filesystem::path("/out") / c.names[i]);
  }
  // A relative folder with a trailing slash is joined without a doubled separator, giving
  // "out/a.jpg".
  EXPECT_EQ(AssignOutputPaths({"in/a.jpg"}, "out/", {}).front(), "out/a.jpg");
}

TEST(AssignOutputPaths, DefaultFolderLiesBesideTheFirstPhoto) {
  EXPECT_EQ(DefaultBatchOutputFolder("/home/ann/shoot/a.jpg"), "/home/ann/shoot/Retouched");
  // A bare file name has an empty parent folder, so the result is just "Retouched".
  EXPECT_EQ(DefaultBatchOutputFolder("a.jpg"), "Retouched");
}

}  // namespace
}  // namespace tarsel
