/*
 * Tests the prerequisite checks: which locales get Russian texts, the paragraph layout of the
 * OpenCL and GL help messages in both languages, and the check functions. These return true with
 * no box when their libraries load, and false with exactly one box otherwise. test::CapturedBoxes
 * records the boxes instead of showing them.
 */
#include "inference/prerequisites.h"

#include <gtest/gtest.h>

#include "inference/prerequisite_texts.h"
#include "inference_test_support.h"

namespace tarsel {
namespace {

// Splits at every occurrence of separator and keeps empty parts, so there is always one more part
// than occurrences: "a\n\nb" gives {"a", "b"} and "" gives {""}.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Each found separator closes a part and moves start past it; the text after the last one is
  // added below.
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

TEST(Prerequisites, RussianTextsOnlyForTheLanguageRu) {
  // "ru" is accepted alone or followed by a region, encoding or modifier.
  for (const char* name : {"ru-RU", "ru", "ru_RU.UTF-8", "ru_UA", "ru@latin"})
    EXPECT_TRUE(IsRussianLocale(name)) << name;
  // Case matters ("Ru", "RU-ru"), and "rus" is rejected even though it begins with "ru".
  for (const char* name : {"RU-ru", "uk-UA", "en-US", "en_US.UTF-8", "", "C", "POSIX", "rus", "Ru"})
    EXPECT_FALSE(IsRussianLocale(name)) << name;
}

TEST(Prerequisites, OpenClHelpHasEightParagraphsWithTheVendorLines) {
  for (const bool russian : {false, true}) {
    // The number 2 is the error number, shown in the caption as "Error 2".
    const PrerequisiteMessage message = OpenClMissingMessage(2, russian);
    const auto paragraphs = Split(message.text, "\n\n");
    ASSERT_EQ(paragraphs.size(), 8u) << message.text;
    // The text neither starts nor ends with a newline, so no paragraph is an empty leftover.
    EXPECT_NE(message.text.front(), '\n');
    EXPECT_NE(message.text.back(), '\n');
    // The fifth paragraph holds three vendor lines joined by single newlines, each starting with
    // the vendor's name.
    const auto vendors = Split(paragraphs[4], "\n");
    ASSERT_EQ(vendors.size(), 3u);
    // rfind(prefix, 0) == 0 is the test for "starts with prefix", used throughout.
    EXPECT_EQ(vendors[0].rfind("NVIDIA: https://", 0), 0u);
    EXPECT_EQ(vendors[1].rfind("AMD: https://", 0), 0u);
    EXPECT_EQ(vendors[2].rfind("Intel: https://", 0), 0u);
    // None of these strings from the help texts of other platforms may appear.
    for (const char* windowsOnly : {"Windows", "Device Manager", "Диспетчер", "DirectX", ".dll"})
      EXPECT_EQ(message.text.find(windowsOnly), std::string::npos) << windowsOnly;
    if (russian) {
      EXPECT_EQ(message.caption, "Ошибка 2: Отсутствие OpenCL драйверов!");
      EXPECT_EQ(paragraphs[2].rfind("- Определите", 0), 0u);
      EXPECT_EQ(paragraphs[3].rfind("- Загрузите", 0), 0u);
      EXPECT_EQ(paragraphs[5].rfind("\u2013 Установите", 0), 0u);
      EXPECT_EQ(paragraphs[6].rfind("\u2013 Перезагрузите", 0), 0u);
    } else {
      EXPECT_EQ(message.caption, "Error 2: The OpenCL driver is missing!");
      EXPECT_EQ(paragraphs[0],
                "Lumevo plugins require OpenCL drivers to run. Without OpenCL drivers, the plugins won't be able to "
                "process images.");
      EXPECT_EQ(paragraphs[2].back(), ' ');  // the paragraph ends with a blank
      EXPECT_EQ(paragraphs[7],
                "Once the OpenCL driver is correctly installed, you can use the Lumevo plugins to process images.");
    }
  }
}

TEST(Prerequisites, GlHelpNamesTheLibraryInThreeParagraphs) {
  // The library name appears in both the caption and the first paragraph.
  const PrerequisiteMessage english = GlLibraryMissingMessage("libGL.so.1", 2, false);
  EXPECT_EQ(english.caption, "Error 2: libGL.so.1 is missing!");
  const auto paragraphs = Split(english.text, "\n\n");
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[0], "The library libGL.so.1 is missing from your computer.");
  EXPECT_EQ(paragraphs[2], "After installation try to run the plugin again.");

  const PrerequisiteMessage russian = GlLibraryMissingMessage("libGL.so.1", 2, true);
  EXPECT_EQ(russian.caption, "Ошибка 2: отсутствует libGL.so.1!");
  ASSERT_EQ(Split(russian.text, "\n\n").size(), 3u);
  EXPECT_EQ(Split(russian.text, "\n\n")[0], "Библиотека libGL.so.1 отсутствует на Вашем компьютере.");
}

TEST(Prerequisites, LibrariesPresentShowNothing) {
  test::CapturedBoxes boxes;
  // Default library names pass both the start check and the window check.
  EXPECT_TRUE(CheckPrerequisites(PrerequisiteLibraries{}, "en_US.UTF-8"));
  EXPECT_TRUE(CheckWindowPrerequisites(PrerequisiteLibraries{}, "en_US.UTF-8"));
  // A loader without a platform is enough: the inference library then runs
  // on the processor and reports the missing devices itself.
  const std::string noPlatform = (test::FixtureFolder("opencl_without_platform") / "libfakeopencl.so").string();
  // Here the loader at noPlatform loads but offers no platform, and the check still passes.
  EXPECT_TRUE(CheckPrerequisites({noPlatform, "libGL.so.1"}, "C"));
  // The start of the program needs no OpenGL; only the window does.
  EXPECT_TRUE(CheckPrerequisites({"libOpenCL.so.1", "libtarsel-no-gl.so.1"}, "C"));
  EXPECT_TRUE(boxes.shown().empty());
}

TEST(Prerequisites, AMissingLibraryCostsOneBox) {
  struct Case {
    PrerequisiteLibraries libraries;
    bool window;  // the window's check, else the start's
    std::string locale;
    std::string caption;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"libtarsel-no-opencl.so.1", "libGL.so.1"},
       false,
       "en_US.UTF-8",
       "Error 2: The OpenCL driver is missing!",
       "Lumevo plugins require OpenCL drivers to run."},
      {{"libtarsel-no-opencl.so.1", "libGL.so.1"},
       false,
       "ru_RU.UTF-8",
       "Ошибка 2: Отсутствие OpenCL драйверов!",
       "Плагинам Lumevo необходимы драйверы OpenCL."},
      {{"libOpenCL.so.1", "libtarsel-no-gl.so.1"},
       true,
       "en_US.UTF-8",
       "Error 2: libtarsel-no-gl.so.1 is missing!",
       "The library libtarsel-no-gl.so.1 is missing from your computer."},
  };
  for (const Case& c : cases) {
    test::CapturedBoxes boxes;
    // Each case runs only the check it names, with its own capture, so boxes never carry over
    // between cases.
    const bool passed = c.window ? CheckWindowPrerequisites(c.libraries, c.locale)
                                 : CheckPrerequisites(c.libraries, c.locale);
    EXPECT_FALSE(passed) << c.caption;
    // Each failing check shows exactly one box, never a second for the same failure.
    ASSERT_EQ(boxes.shown().size(), 1u) << c.caption;
    EXPECT_EQ(boxes.shown()[0].caption, c.caption);
    EXPECT_EQ(boxes.shown()[0].text.rfind(c.firstLine, 0), 0u) << boxes.shown()[0].text;
    // Every case shows its box with icon kind 0 and button kind 0.
    EXPECT_EQ(boxes.shown()[0].iconKind, 0);
    EXPECT_EQ(boxes.shown()[0].buttonKind, 0);
  }
}

}  // namespace
}  // namespace tarsel
