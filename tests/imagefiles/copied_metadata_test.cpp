// What a photographer put into a photo comes back in its saved copies, read
// back with ExifTool: the metadata the readers meet, in the copy's format
// where it has a place, else named in the save's warning; one part that
// cannot be written does not take the others with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagefiles/save_preparation_fixture.h"
#include "test_support/crafted_photos.h"
#include "test_support/exiftool.h"

namespace tarsel {
namespace {

using test::TestPhoto;

class CopiedMetadata : public SavePreparation {
 protected:
  // Writes a text file for ExifTool to take a long value from; its argument.
  std::string ValueFromFile(const std::string& tag, const std::string& text) {
    const auto path = folder / (std::to_string(texts_++) + ".txt");
    test::WriteFile(path, text);
    return "-" + tag + "<=" + path.string();
  }

  std::vector<std::filesystem::path> Paths(const std::vector<std::string>& names) const {
    std::vector<std::filesystem::path> paths;
    for (const std::string& name : names) paths.push_back(folder / name);
    return paths;
  }

  // SaveCopy into each of `targets`, each with `warningOf(target)`.
  void SaveCopies(const std::string& source, const std::vector<std::string>& targets) {
    for (const std::string& target : targets) {
      SCOPED_TRACE(target);
      SaveCopy(source, target);
      handler.ReleaseAll();
    }
  }

  // "Metadata of <source> left out of <target>: <what>", as a save says it.
  std::string LeftOut(const std::string& source, const std::string& target, const std::string& what) const {
    return "Metadata of " + (folder / source).string() + " left out of " + (folder / target).string() + ": " + what;
  }

 private:
  int texts_ = 0;
};

// Words, as a long description is made of them.
std::string LongText(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "Light falls across the face of the sitter from the left. ";
  return text.substr(0, size);
}

// A description of 90 KB does not fit a JPEG's one XMP segment: ExifTool
// puts it into the extended XMP, which the copies carry.
TEST_F(CopiedMetadata, AJpegsExtendedXmpComesBackInEveryFormat) {
  const std::string description = LongText(90000);
  test::WriteTestPhoto(folder / "long.jpg", TestPhoto());
  test::WriteTagsWithExifTool(folder / "long.jpg",
                              {ValueFromFile("XMP-dc:Description", description), "-XMP-dc:Creator=Ann Example"});
  ASSERT_FALSE(test::ReadTagsWithExifTool({folder / "long.jpg"}, {"HasExtendedXMP"})[0].value("HasExtendedXMP", "").empty())
      << "the fixture is to hold extended XMP";
  const std::vector<std::string> copies = {"long_out.jpg", "long.tif", "long.png"};
  SaveCopies("long.jpg", copies);
  EXPECT_EQ(loadMessage, "");
  const auto read = test::ReadTagsWithExifTool(Paths(copies), {"XMP-dc:Description", "XMP-dc:Creator", "Warning"});
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(copies[i]);
    EXPECT_EQ(read[i].value("Description", ""), description);
    EXPECT_EQ(test::ValuesOf(read[i]["Creator"]), std::vector<std::string>{"Ann Example"});
    EXPECT_EQ(read[i].value("Warning", ""), "");
  }
}

// A large but valid XMP packet that the metadata library would write a
// little larger than the 65,535 bytes of one JPEG segment: the copy keeps it
// (part of it in the extended XMP), the picture turned as stored, and the
// other metadata with it.
TEST_F(CopiedMetadata, AnXmpPacketThatGrowsPastOneSegmentTakesNothingWithIt) {
  TestPhoto turned;
  turned.exifOrientation = 6;
  test::WriteTestPhoto(folder / "develop.jpg", turned);
  const std::string settings = LongText(63800);
  test::WriteTagsWithExifTool(folder / "develop.jpg", {ValueFromFile("XMP-dc:Description", settings), "-Make=Tarsel Optics",
                                                       "-IPTC:Keywords=studio", "-Comment=Shot in the studio"});
  ASSERT_EQ(test::ReadTagsWithExifTool({folder / "develop.jpg"}, {"HasExtendedXMP"})[0].value("HasExtendedXMP", ""), "")
      << "the fixture is to hold its XMP in one segment";
  const test::SavedPhoto saved = SaveCopy("develop.jpg", "develop_out.jpg");
  EXPECT_EQ(saved.exifOrientation, 6);
  EXPECT_EQ(saved.width, 64);
  const auto read = test::ReadTagsWithExifTool(
      {folder / "develop_out.jpg"}, {"XMP-dc:Description", "Make", "Keywords", "Comment", "Orientation"})[0];
  EXPECT_EQ(read.value("Description", ""), settings);
  EXPECT_EQ(read.value("Make", ""), "Tarsel Optics");
  EXPECT_EQ(test::ValuesOf(read["Keywords"]), std::vector<std::string>{"studio"});
  EXPECT_EQ(read.value("Comment", ""), "Shot in the studio");
}

// An EXIF too large for a JPEG's segment (a 70 KB user comment of a TIFF
// scan): the copy keeps the rest of the EXIF and the other families, and the
// warning names the photo and what was left out.
TEST_F(CopiedMetadata, AnExifTooLargeForAJpegLeavesOutOnlyWhatDoesNotFit) {
  test::WriteTestPhoto(folder / "scan.tif", TestPhoto(FIF_TIFF));
  test::WriteTagsWithExifTool(folder / "scan.tif", {ValueFromFile("UserComment", std::string(70000, 'U')),
                                                    "-Make=Tarsel Optics", "-XMP-dc:Creator=Ann Example",
                                                    "-IPTC:Keywords=studio"});
  expectedWarning = LeftOut("scan.tif", "scan.jpg", "its EXIF Exif.Photo.UserComment: too large for a JPEG's EXIF");
  SaveCopy("scan.tif", "scan.jpg");
  const auto read =
      test::ReadTagsWithExifTool({folder / "scan.jpg"}, {"Make", "XMP-dc:Creator", "Keywords", "UserComment"})[0];
  EXPECT_EQ(read.value("Make", ""), "Tarsel Optics");
  EXPECT_EQ(test::ValuesOf(read["Creator"]), std::vector<std::string>{"Ann Example"});
  EXPECT_EQ(test::ValuesOf(read["Keywords"]), std::vector<std::string>{"studio"});
  EXPECT_FALSE(read.contains("UserComment"));
}

// A PNG's description of 70 KB is more than a JPEG's comment segment holds:
// the JPEG copy is written without it and says so, and with everything else.
TEST_F(CopiedMetadata, ACommentThatNoJpegSegmentHoldsTakesNothingWithIt) {
  test::WriteTestPhoto(folder / "notes.png", TestPhoto(FIF_PNG));
  test::WriteTagsWithExifTool(folder / "notes.png", {ValueFromFile("PNG:Description", LongText(70000)),
                                                     "-EXIF:Make=Tarsel Optics", "-XMP-dc:Creator=Ann Example",
                                                     "-IPTC:Keywords=studio", "-PNG:Author=Ann Example"});
  expectedWarning = LeftOut("notes.png", "notes.jpg",
                            "its comment: Size of JPEG comment JPEG segment is larger than 65535 bytes");
  SaveCopy("notes.png", "notes.jpg");
  const auto read =
      test::ReadTagsWithExifTool({folder / "notes.jpg"}, {"Make", "XMP-dc:Creator", "Keywords", "Comment"})[0];
  EXPECT_EQ(read.value("Make", ""), "Tarsel Optics");
  EXPECT_EQ(test::ValuesOf(read["Creator"]), std::vector<std::string>{"Ann Example"});
  EXPECT_EQ(test::ValuesOf(read["Keywords"]), std::vector<std::string>{"studio"});
  EXPECT_FALSE(read.contains("Comment"));
}

// A PNG whose EXIF text chunk declares more bytes than it holds: its EXIF is
// named as unreadable, its XMP and IPTC still come back.
TEST_F(CopiedMetadata, APngWhoseExifChunkHasAWrongLengthKeepsItsOtherFamilies) {
  test::WriteTestPhoto(folder / "edit.png", TestPhoto(FIF_PNG));
  test::WriteTagsWithExifTool(folder / "edit.png", {"-XMP-dc:Creator=Ann Example", "-IPTC:Keywords=studio"});
  const std::string exif = test::ExifPayload(1, 1);
  std::string bytes = test::ReadFile(folder / "edit.png");
  bytes.insert(33, test::RawProfileChunk("exif", exif, exif.size() + 10));
  test::WriteFile(folder / "edit.png", bytes);
  SaveCopy("edit.png", "edit_out.png");
  EXPECT_EQ(loadMessage, "Metadata of " + (folder / "edit.png").string() +
                             " partly unreadable: its zTXt chunk \"Raw profile type exif\" cannot be read: corrupted "
                             "image metadata");
  const auto read = test::ReadTagsWithExifTool({folder / "edit_out.png"}, {"XMP-dc:Creator", "Keywords"})[0];
  EXPECT_EQ(test::ValuesOf(read["Creator"]), std::vector<std::string>{"Ann Example"});
  EXPECT_EQ(test::ValuesOf(read["Keywords"]), std::vector<std::string>{"studio"});
}

// A PNG's text fields come back in a PNG as they were; a JPEG or TIFF keeps
// those its XMP has a place for, and the warning names the others.
TEST_F(CopiedMetadata, APngsTextFieldsComeBackOrAreNamed) {
  test::WriteTestPhoto(folder / "portrait.png", TestPhoto(FIF_PNG));
  test::WriteTagsWithExifTool(folder / "portrait.png",
                              {"-PNG:Author=Ann Example", "-PNG:Copyright=(c) 2024 Ann Example",
                               "-PNG:CreationTime#=Mon, 06 May 2024 07:08:09 +0200", "-PNG:Title=Été au studio",
                               "-PNG:Source=Tarsel TX-1", "-PNG:Description=Window light"});
  SaveCopy("portrait.png", "portrait_out.png");
  const auto png = test::ReadTagsWithExifTool({folder / "portrait_out.png"},
                                              {"PNG:Author", "PNG:Copyright", "PNG:CreationTime", "PNG:Title",
                                               "PNG:Source", "PNG:Description"})[0];
  EXPECT_EQ(png.value("Author", ""), "Ann Example");
  EXPECT_EQ(png.value("Copyright", ""), "(c) 2024 Ann Example");
  EXPECT_EQ(png.value("CreationTime", ""), "2024:05:06 07:08:09+02:00");  // as ExifTool reads the PNG's own text
  EXPECT_EQ(png.value("Title", ""), "Été au studio");
  EXPECT_EQ(png.value("Source", ""), "Tarsel TX-1");
  EXPECT_EQ(png.value("Description", ""), "Window light");
  handler.ReleaseAll();

  for (const std::string target : {"portrait.jpg", "portrait.tif"}) {
    SCOPED_TRACE(target);
    expectedWarning = LeftOut("portrait.png", target,
                              "its PNG text \"Source\": a " + std::string(target.ends_with(".jpg") ? "JPEG" : "TIFF") +
                                  " has no place for it");
    SaveCopy("portrait.png", target);
    handler.ReleaseAll();
    const auto read = test::ReadTagsWithExifTool(
        {folder / target}, {"XMP-dc:Creator", "XMP-dc:Rights", "XMP-xmp:CreateDate", "XMP-dc:Title"})[0];
    EXPECT_EQ(test::ValuesOf(read["Creator"]), std::vector<std::string>{"Ann Example"});
    EXPECT_EQ(read.value("Rights", ""), "(c) 2024 Ann Example");
    EXPECT_EQ(read.value("CreateDate", ""), "2024:05:06 07:08:09+02:00");
    EXPECT_EQ(read.value("Title", ""), "Été au studio");
  }
}

// Photoshop's copyright flag and URL beside the IPTC: kept in JPEG and TIFF
// copies, and in a PNG's XMP rights.
TEST_F(CopiedMetadata, PhotoshopsCopyrightFlagAndUrlComeBack) {
  test::WriteTestPhoto(folder / "rights.jpg", TestPhoto());
  test::WriteTagsWithExifTool(folder / "rights.jpg", {"-Photoshop:CopyrightFlag=True",
                                                      "-Photoshop:URL=https://ann.example/rights",
                                                      "-IPTC:Keywords=studio"});
  const std::vector<std::string> copies = {"rights_out.jpg", "rights.tif"};
  SaveCopies("rights.jpg", copies);
  const auto read = test::ReadTagsWithExifTool(Paths(copies), {"Photoshop:CopyrightFlag", "Photoshop:URL", "Keywords"});
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(copies[i] + " " + read[i].dump());
    EXPECT_EQ(read[i].value("CopyrightFlag", 0), 1);
    EXPECT_EQ(read[i].value("URL", ""), "https://ann.example/rights");
    EXPECT_EQ(test::ValuesOf(read[i]["Keywords"]), std::vector<std::string>{"studio"});
  }
  SaveCopy("rights.jpg", "rights.png");
  const auto png = test::ReadTagsWithExifTool({folder / "rights.png"}, {"XMP-xmpRights:Marked", "WebStatement"})[0];
  EXPECT_EQ(png.value("Marked", false), true) << png.dump();
  EXPECT_EQ(png.value("WebStatement", ""), "https://ann.example/rights");
}

// The metadata library reads no BigTIFF: its description, camera, date and
// XMP are read all the same, and the copy keeps them.
TEST_F(CopiedMetadata, ABigTiffsMetadataIsReadAndKept) {
  const std::string packet = test::XmpPacketWithCreatorTool("Scanner Z");
  test::WriteFile(folder / "big.tif",
                  test::BigTiffFile(16, 8,
                                    {{270, {2, std::string("A portrait in the studio\0", 25)}},
                                     {271, {2, std::string("Tarsel Optics\0", 14)}},
                                     {700, {1, packet}}},
                                    {{36867, {2, std::string("2024:05:06 07:08:09\0", 20)}}}));
  SaveCopy("big.tif", "big_out.tif");
  EXPECT_EQ(loadMessage, "");
  const auto read = test::ReadTagsWithExifTool(
      {folder / "big_out.tif"}, {"ImageDescription", "Make", "DateTimeOriginal", "XMP-xmp:CreatorTool"})[0];
  EXPECT_EQ(read.value("ImageDescription", ""), "A portrait in the studio");
  EXPECT_EQ(read.value("Make", ""), "Tarsel Optics");
  EXPECT_EQ(read.value("DateTimeOriginal", ""), "2024:05:06 07:08:09");
  EXPECT_EQ(read.value("CreatorTool", ""), "Scanner Z");
}

// A DNG's own tags would make raw converters take the retouched TIFF for a
// raw file: they are left out; what describes the camera stays.
TEST_F(CopiedMetadata, ADngsRawTagsAreNotCarriedIntoTheCopy) {
  test::WriteTestPhoto(folder / "raw.tif", TestPhoto(FIF_TIFF));
  test::WriteTagsWithExifTool(folder / "raw.tif",
                              {"-DNGVersion=1.4.0.0", "-ColorMatrix1=0.5 0 0 0 0.5 0 0 0 0.5", "-AsShotNeutral=0.5 1 0.7",
                               "-UniqueCameraModel=Tarsel TX-1", "-CameraSerialNumber=TX12345", "-Make=Tarsel Optics"});
  SaveCopy("raw.tif", "raw_out.tif");
  const auto read = test::ReadTagsWithExifTool({folder / "raw_out.tif"},
                                               {"FileType", "DNGVersion", "ColorMatrix1", "AsShotNeutral",
                                                "UniqueCameraModel", "CameraSerialNumber", "Make"})[0];
  EXPECT_EQ(read.value("FileType", ""), "TIFF");
  for (const char* tag : {"DNGVersion", "ColorMatrix1", "AsShotNeutral", "UniqueCameraModel"})
    EXPECT_FALSE(read.contains(tag)) << tag << " " << read.dump();
  EXPECT_EQ(read.value("CameraSerialNumber", ""), "TX12345");
  EXPECT_EQ(read.value("Make", ""), "Tarsel Optics");
}

}  // namespace
}  // namespace tarsel
