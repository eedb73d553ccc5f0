#include "platform/path_functions.h"

#include <gtest/gtest.h>

namespace tarsel {
namespace {

TEST(PathFunctions, SplitPathAndFileNameTable) {
  struct Case {
    std::string path;
    SplitPathResult split;
    std::string fileName;
  };
  const Case cases[] = {
      {"/home/ann/photos/a.jpg", {"/home/ann/photos", "a.jpg"}, "a.jpg"},
      {"photos/b.png", {"photos", "b.png"}, "b.png"},
      {"a.jpg", {"", "a.jpg"}, "a.jpg"},              // a bare name: the working folder
      {"/a.jpg", {"/", "a.jpg"}, "a.jpg"},            // the root keeps its separator
      {"//a.jpg", {"/", "a.jpg"}, "a.jpg"},
      {"photos/", {"photos", ""}, ""},
      {"p//c.tif", {"p/", "c.tif"}, "c.tif"},         // only the last separator goes
      {"C:\\p\\a.jpg", {"", "C:\\p\\a.jpg"}, "C:\\p\\a.jpg"},  // a backslash is part of a name
      {"dir\\x/y.jpg", {"dir\\x", "y.jpg"}, "y.jpg"},
      {"", {"", ""}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitPath(c.path), c.split) << c.path;
    EXPECT_EQ(FileNameFromPath(c.path), c.fileName) << c.path;
  }
}

TEST(PathFunctions, CaseFoldedEndingsAndOrderTable) {
  struct Ending {
    std::string text, suffix;
    bool ends;
  };
  const Ending endings[] = {
      {"IMG.JPEG", ".jpeg", true},  {"IMG.JPEG", ".jpg", false}, {"img.jpg", ".JPG", true},
      {"x", "", true},              {"", "", true},              {"jpg", ".jpg", false},
      {"\xC3\x89T\xC3\x89.JPG", ".jpg", true},  // bytes of other letters are left alone
      {"\xC3\x89", "\xC3\xA9", false},          // É is not folded to é
  };
  for (const Ending& e : endings) EXPECT_EQ(EndsWithIgnoreCase(e.text, e.suffix), e.ends) << e.text << " " << e.suffix;

  struct Order {
    std::string a, b;
    bool less;
  };
  const Order orders[] = {
      {"abc", "ABD", true}, {"ABD", "abc", false}, {"ab", "AB1", true}, {"AB1", "ab", false},
      {"ABC", "abc", false}, {"abc", "ABC", false},  // equivalent: neither comes first
      {"", "a", true},      {"a", "", false},        {"a", "Z", true},  // folded, 'a' < 'z'
      {"_", "a", true},     {"Z", "_", false},       // letters compare folded, after '_'

      {"z", "\xC3\xA9", true},                     // bytes above 0x7F count as unsigned
  };
  for (const Order& o : orders) EXPECT_EQ(LessIgnoreCase(o.a, o.b), o.less) << o.a << " < " << o.b;

  EXPECT_TRUE(LessIgnoreCaseThenExact("ABC", "abc"));
  EXPECT_FALSE(LessIgnoreCaseThenExact("abc", "ABC"));
  EXPECT_FALSE(LessIgnoreCaseThenExact("abc", "abc"));
  EXPECT_TRUE(LessIgnoreCaseThenExact("abc", "ABD"));
  EXPECT_EQ(FoldCase("AbC-\xC3\x89z"), "abc-\xC3\x89z");
}

}  // namespace
}  // namespace tarsel
