// The image libraries run for the whole test process, as they do for the
// engine's lifetime in the program.
#include <gtest/gtest.h>

#include "imagefiles/xmp_toolkit.h"

namespace tarsel {
namespace {

class ImageLibraries : public ::testing::Environment {
 public:
  void SetUp() override { InitializeXmpToolkit(); }
  void TearDown() override { TerminateXmpToolkit(); }
};

const auto* const kImageLibraries = ::testing::AddGlobalTestEnvironment(new ImageLibraries);

}  // namespace
}  // namespace tarsel
