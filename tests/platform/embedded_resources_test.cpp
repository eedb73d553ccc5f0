#include "platform/embedded_resources.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/resource_ids.h"
namespace tarsel::platform {
namespace {

// The UI fonts are TrueType files: they start with the sfnt version 0x00010000.
TEST(EmbeddedResources, FontsAreTheRealTrueTypeFiles) {
  for (int id : {resources::kRegularFont, resources::kBoldFont}) {
    auto bytes = FindEmbeddedResource(id);
    ASSERT_GT(bytes.size(), 100000u) << id;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 4), std::string("\0\1\0\0", 4)) << id;
  }
  EXPECT_NE(FindEmbeddedResource(resources::kRegularFont).data(), FindEmbeddedResource(resources::kBoldFont).data());
}

TEST(EmbeddedResources, UnknownIdIsEmpty) {
  EXPECT_TRUE(FindEmbeddedResource(999).empty());
  EXPECT_TRUE(FindEmbeddedResource(0).empty());
}

}  // namespace
}  // namespace tarsel::platform
