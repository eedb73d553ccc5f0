/*
 * Tests LumevoPredictor's stored settings. Init reads modelrevision, onlinemodel and scaleFactor
 * from a registry folder, replaces bad values with defaults or range limits, and writes them back.
 * The setters store only changed values and raise the reload, dirty and re-run flags. Attached
 * ObservableFlags can also request a reload. Each test uses its own folder name, so stored values
 * never reach another test.
 */
#include "inference/lumevo_predictor.h"

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/registry.h"

namespace tarsel {
namespace {

std::string Stored(const std::wstring& folder, const std::string& name) {
  // "<missing>" as the fallback tells a value that was never written apart from an empty one.
  return ReadRegistryStringW(folder, name, "<missing>", false, false);
}

TEST(LumevoPredictor, StartsUnsetAndReadsItsDefaultsAtInit) {
  const std::wstring folder = L"Predictor Defaults";
  LumevoPredictor predictor;
  EXPECT_EQ(predictor.modelRevision, -1);
  EXPECT_EQ(predictor.modelLoadState, -1);
  EXPECT_EQ(predictor.tileCount, -1);
  EXPECT_FALSE(predictor.onlineModel);
  // Before Init nothing is read: the scale factor is the default.
  EXPECT_FLOAT_EQ(predictor.ScaleFactor(), 100.0f);
  // Before Init nothing is written either: the config folder has no entry under this name.
  EXPECT_FALSE(std::filesystem::exists(platform::GetConfigFolder() / "Predictor Defaults"));

  predictor.Init(folder);
  EXPECT_EQ(predictor.registryFolder, folder);
  // Init fills the defaults (revision 1, online true, scale 100) and writes all three back as
  // text.
  EXPECT_EQ(predictor.modelRevision, 1);
  EXPECT_TRUE(predictor.onlineModel);
  EXPECT_FLOAT_EQ(predictor.ScaleFactor(), 100.0f);
  EXPECT_EQ(Stored(folder, "modelrevision"), "1");
  EXPECT_EQ(Stored(folder, "onlinemodel"), "1");
  EXPECT_EQ(Stored(folder, "scaleFactor"), "100");
  EXPECT_FALSE(predictor.reloadRequested);
}

struct StoredSetting {
  std::string name;
  std::string text;
};

TEST(LumevoPredictor, StoredValuesAreReadWithinTheirRanges) {
  struct Case {
    StoredSetting stored;
    int revision;
    bool online;
    float scale;
  };
  // Revisions land in 1..10 ("0" gives 1, "15" gives 10) and non-numbers give 1. Online "2" reads
  // true, while "0" and "-1" read false. Scale lands in 5..400 ("1" gives 5, "1000" gives 400).
  const Case cases[] = {
      {{"modelrevision", "0"}, 1, true, 100},  {{"modelrevision", "15"}, 10, true, 100},
      {{"modelrevision", "7"}, 7, true, 100},  {{"modelrevision", "seven"}, 1, true, 100},
      {{"onlinemodel", "2"}, 1, true, 100},    {{"onlinemodel", "0"}, 1, false, 100},
      {{"onlinemodel", "-1"}, 1, false, 100},  {{"scaleFactor", "1"}, 1, true, 5},
      {{"scaleFactor", "1000"}, 1, true, 400}, {{"scaleFactor", "250"}, 1, true, 250},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh folder per case keeps one case's stored value from affecting the next.
    const std::wstring folder = L"Predictor Ranges " + std::to_wstring(n++);
    WriteRegistryStringW(folder, c.stored.name, c.stored.text);
    LumevoPredictor predictor;
    predictor.Init(folder);
    EXPECT_EQ(predictor.modelRevision, c.revision) << c.stored.name << "=" << c.stored.text;
    EXPECT_EQ(predictor.onlineModel, c.online) << c.stored.name << "=" << c.stored.text;
    EXPECT_FLOAT_EQ(predictor.ScaleFactor(), c.scale) << c.stored.name << "=" << c.stored.text;
  }
}

TEST(LumevoPredictor, TheScaleFactorIsReadOncePerRun) {
  const std::wstring folder = L"Predictor Scale Once";
  WriteRegistryStringW(folder, "scaleFactor", "250");
  LumevoPredictor predictor;
  predictor.Init(folder);
  // The stored value changes after Init but ScaleFactor stays 250, because the value is cached at
  // Init.
  WriteRegistryStringW(folder, "scaleFactor", "50");
  EXPECT_FLOAT_EQ(predictor.ScaleFactor(), 250.0f);
}

TEST(LumevoPredictor, ANewModelRevisionIsStoredAndAsksForAReload) {
  const std::wstring folder = L"Predictor Revision";
  LumevoPredictor predictor;
  predictor.Init(folder);
  // resultValid is set first so the test can see SetModelRevision clear it.
  predictor.resultValid = true;

  predictor.SetModelRevision(0);  // stored as given, even outside 1..10
  EXPECT_EQ(predictor.modelRevision, 0);
  EXPECT_EQ(Stored(folder, "modelrevision"), "0");
  EXPECT_TRUE(predictor.reloadRequested);
  EXPECT_TRUE(predictor.imageDirty);
  EXPECT_FALSE(predictor.resultValid);
  // A new revision asks for a reload but not processAgain, unlike SetOnlineModel.
  EXPECT_FALSE(predictor.processAgain);

  // The same revision again: nothing raised, nothing written.
  predictor.reloadRequested = false;
  predictor.imageDirty = false;
  // The stored text is overwritten so the repeated call shows whether it writes; it stays
  // "edited", so an unchanged value is not written.
  WriteRegistryStringW(folder, "modelrevision", "edited");
  predictor.SetModelRevision(0);
  EXPECT_FALSE(predictor.reloadRequested);
  EXPECT_FALSE(predictor.imageDirty);
  EXPECT_EQ(Stored(folder, "modelrevision"), "edited");
}

TEST(LumevoPredictor, AChangedOnlineSettingIsStoredAndAsksForAReRun) {
  const std::wstring folder = L"Predictor Online";
  LumevoPredictor predictor;
  predictor.Init(folder);
  ASSERT_TRUE(predictor.onlineModel);

  predictor.SetOnlineModel(false);
  EXPECT_FALSE(predictor.onlineModel);
  EXPECT_EQ(Stored(folder, "onlinemodel"), "0");
  EXPECT_TRUE(predictor.reloadRequested);
  EXPECT_TRUE(predictor.imageDirty);
  // A changed online setting raises processAgain as well as the reload and dirty flags.
  EXPECT_TRUE(predictor.processAgain);

  predictor.reloadRequested = false;
  predictor.processAgain = false;
  WriteRegistryStringW(folder, "onlinemodel", "edited");
  predictor.SetOnlineModel(false);
  EXPECT_FALSE(predictor.reloadRequested);
  EXPECT_FALSE(predictor.processAgain);
  EXPECT_EQ(Stored(folder, "onlinemodel"), "edited");

  predictor.SetOnlineModel(true);
  // Going back to true after "edited" stores "1", so the setter compares with the member, not the
  // stored text.
  EXPECT_EQ(Stored(folder, "onlinemodel"), "1");
}

TEST(LumevoPredictor, ObserversCallTheirChangeFunctionsAndLetGoOfTheirFlags) {
  ObservableFlag flag;
  ObservableFlag otherFlag;
  {
    LumevoPredictor predictor;
    predictor.Init(L"Predictor Observers");
    // onModelChangedNoop's change function leaves reloadRequested alone, while onModelUpdated's
    // sets it.
    predictor.onModelChangedNoop.Attach(&flag);
    predictor.onModelUpdated.Attach(&otherFlag);
    flag.Set(true);
    EXPECT_FALSE(predictor.reloadRequested);  // the no-op observer
    otherFlag.Set(true);
    EXPECT_TRUE(predictor.reloadRequested);
  }
  // The predictor is gone; its observers must be too.
  flag.Set(false);
  otherFlag.Set(false);
}

}  // namespace
}  // namespace tarsel
