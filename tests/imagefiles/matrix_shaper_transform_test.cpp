/*
 * Checks a lookup-table transform between RGB profiles against the Little CMS float transform
 * between the same profiles, for every pair of test spaces. Pair opens two profiles, builds the
 * float transform between them and passes it to MatrixShaperTransform::Make, and its destructor
 * closes all of these. RgbaColours supplies values near black and white plus random ones, each
 * followed by an alpha that Apply must carry through unchanged. Make must return nothing when
 * there is no float transform, or when a profile holds a table that curves and a matrix cannot
 * express.
 */
#include "imagefiles/matrix_shaper_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "test_support/rgb_spaces.h"

namespace tarsel {
namespace {

// Only entries 0 and 1 are used by name below, so the list holds at least two spaces.
const std::vector<test::RgbSpace>& kSpaces = test::RgbSpaces();

// sRGB with a table for the perceptual intent that swaps red and blue on
// the way to the connection space: the float transform follows the table,
// which tone curves and a matrix cannot express.
cmsHPROFILE SrgbWithSwappingTable() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  cmsFloat64Number matrix[9];
  for (int column = 0; column < 3; ++column) {
    // The colorants are read blue, green, red, so column 0 of the matrix holds blue's XYZ: red
    // input lands where blue would.
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorants[2 - column]));
    matrix[column] = xyz->X;
    // The matrix is row-major, with rows X, Y and Z and one column per input channel.
    matrix[3 + column] = xyz->Y;
    matrix[6 + column] = xyz->Z;
  }
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsPipeline* table = cmsPipelineAlloc(nullptr, 3, 3);
  cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
  cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, matrix, nullptr));
  // AToB0 is the perceptual-intent table, the one used by the INTENT_PERCEPTUAL transforms built
  // in the tests.
  cmsWriteTag(profile, cmsSigAToB0Tag, table);
  cmsPipelineFree(table);
  cmsFreeToneCurve(gamma);
  return profile;
}

// Two profiles, the float RGB transform between them and the tables.
struct Pair {
  // floats is null when Little CMS cannot build the transform, and Make is given it as it is.
  Pair(cmsHPROFILE from, cmsHPROFILE to) : source(from), target(to) {
    floats = cmsCreateTransform(source, TYPE_RGB_FLT, target, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0);
    tables = MatrixShaperTransform::Make(source, target, floats);
  }
  ~Pair() {
    if (floats != nullptr) cmsDeleteTransform(floats);
    cmsCloseProfile(source);
    cmsCloseProfile(target);
  }
  cmsHPROFILE source, target;
  cmsHTRANSFORM floats;
  std::unique_ptr<MatrixShaperTransform> tables;
};

// Averaged colours as the processed view has them: every combination of
// values near black and white, then random ones, with an alpha after each.
std::vector<float> RgbaColours() {
  std::vector<float> edges;
  // Six values v and their 1 − v give 12 edge values and 12³ = 1728 combinations.
  for (float v : {0.0f, 0.0004f, 0.001f, 0.003f, 0.01f, 0.02f}) edges.insert(edges.end(), {v, 1.0f - v});
  std::vector<float> colours;
  for (float r : edges)
    for (float g : edges)
      for (float b : edges) colours.insert(colours.end(), {r, g, b, 0.5f});
  // The fixed seed makes the random colours the same on every run.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  for (int i = 0; i < 100000; ++i) colours.insert(colours.end(), {value(random), value(random), value(random), 0.25f});
  return colours;
}

TEST(MatrixShaperTransform, StaysWithinAThirdOfALevelOfTheClippedFloatTransformForEveryProfilePair) {
  const std::vector<float> colours = RgbaColours();
  const auto pixels = static_cast<std::int64_t>(colours.size() / 4);
  std::vector<float> rgb;
  // The float transform takes packed RGB, so the reference input leaves out the alpha.
  for (std::size_t i = 0; i < colours.size(); i += 4) rgb.insert(rgb.end(), {colours[i], colours[i + 1], colours[i + 2]});
  for (const test::RgbSpace& from : kSpaces) {
    for (const test::RgbSpace& to : kSpaces) {
      SCOPED_TRACE(from.name + " to " + to.name);
      Pair pair(from.make(), to.make());
      ASSERT_NE(pair.tables, nullptr);
      // copied starts at −1, so any value Apply does not write stands out against inPlace.
      std::vector<float> expected(rgb.size()), inPlace = colours, copied(colours.size(), -1.0f);
      cmsDoTransform(pair.floats, rgb.data(), expected.data(), static_cast<cmsUInt32Number>(pixels));
      // Apply runs once in place and once into a separate buffer, both with a stride of 4 floats.
      pair.tables->Apply(inPlace.data(), inPlace.data(), pixels, 4);
      pair.tables->Apply(colours.data(), copied.data(), pixels, 4);
      double worst = 0;
      for (std::int64_t p = 0; p < pixels; ++p) {
        for (int k = 0; k < 3; ++k) {
          // The float transform can go beyond 0..1 while the tables stay inside it, so the error
          // is measured against the clipped value, in 8-bit levels (difference × 255).
          const float clipped = std::clamp(expected[static_cast<std::size_t>(p * 3 + k)], 0.0f, 1.0f);
          worst = std::max(worst, std::fabs(inPlace[static_cast<std::size_t>(p * 4 + k)] - clipped) * 255.0);
        }
        // The alpha must pass through in place untouched.
        ASSERT_EQ(inPlace[static_cast<std::size_t>(p * 4 + 3)], colours[static_cast<std::size_t>(p * 4 + 3)]);
      }
      EXPECT_LE(worst, 1.0 / 3.0);
      EXPECT_EQ(copied, inPlace);  // alpha copied too
    }
  }
}

TEST(MatrixShaperTransform, TakesValuesBeyondTheRangeAtItsEdges) {
  Pair pair(kSpaces[1].make(), kSpaces[0].make());
  ASSERT_NE(pair.tables, nullptr);
  // Each value beyond the range must give what its edge gives: 1.5 and 2 act as 1, while −0.2, NaN
  // and −1 act as 0.
  const float beyond[] = {1.5f, -0.2f, std::nanf(""), -1.0f, 2.0f, 0.5f};
  const float edges[] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f};
  float fromBeyond[6], fromEdges[6];
  // A stride of 3 means there is no alpha in these pixels.
  pair.tables->Apply(beyond, fromBeyond, 2, 3);
  pair.tables->Apply(edges, fromEdges, 2, 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fromBeyond[i], fromEdges[i]) << i;
}

TEST(MatrixShaperTransform, NoneWhereTheFloatTransformDoesMoreThanCurvesAndAMatrix) {
  const struct {
    const char* name;
    cmsHPROFILE source, target;
    bool withFloats;
  } cases[] = {
      {"the photo's profile uses a table", SrgbWithSwappingTable(), kSpaces[1].make(), true},
      {"no float transform to check against", kSpaces[0].make(), kSpaces[1].make(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cmsHTRANSFORM floats =
        c.withFloats ? cmsCreateTransform(c.source, TYPE_RGB_FLT, c.target, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0) : nullptr;
    EXPECT_EQ(floats != nullptr, c.withFloats);
    // Make must return nothing in both cases; the profiles and any transform are then freed here,
    // since no Pair owns them.
    EXPECT_EQ(MatrixShaperTransform::Make(c.source, c.target, floats), nullptr);
    if (floats != nullptr) cmsDeleteTransform(floats);
    cmsCloseProfile(c.source);
    cmsCloseProfile(c.target);
  }
}

}  // namespace
}  // namespace tarsel
