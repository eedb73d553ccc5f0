// The metadata of photos retouched by the real program from the command line,
// read back with ExifTool. Built with the sanitizers, a run that leaves
// anything allocated at its end fails with the leak checker's exit code.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/exit_codes.h"
#include "test_support/child_process.h"
#include "test_support/exiftool.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;

using test::PhotoLayout;
using test::TestPhoto;

// Retouches `input` at strength 0 into `output`; standard error apart.
test::ChildResult Retouch(const fs::path& input, const fs::path& output) {
  test::ChildOptions options;
  options.errorsApart = true;
  return test::RunChild(
      {(test::BinaryFolder() / "tarsel").string(), "-input", input.string(), "-o", output.string(), "-depth", "0"},
      options);
}

// A namespace the metadata library has never heard of is learnt from the
// photo; the program keeps the property and forgets the namespace at its end.
TEST(MetadataOfCopies, AnXmpNamespaceOfTheUsersOwnIsKeptAndNothingIsLeftAllocated) {
  test::ScratchFolder folder("namespace");
  TestPhoto photo;
  photo.xmpPacket =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:studio=\"http://ns.example.com/studio/1.0/\" "
      "studio:Session=\"Spring light\"/></rdf:RDF></x:xmpmeta>";
  test::WriteTestPhoto(folder / "a.jpg", photo);
  const test::ChildResult run = Retouch(folder / "a.jpg", folder / "b.jpg");
  EXPECT_EQ(run.exitCode, kExitOk) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
  const auto read = test::ReadTagsWithExifTool({folder / "b.jpg"}, {"XMP-studio:Session"});
  EXPECT_EQ(read[0].value("Session", ""), "Spring light") << read.dump();
}

}  // namespace
}  // namespace tarsel
