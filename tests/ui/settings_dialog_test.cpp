// The settings dialog: the system information as a table (never more columns
// than ImGui allows), the device chooser, and what "Ok" stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/photo_creator.h"
#include "platform/settings_store.h"
#include "test_support/scoped_environment.h"
#include "test_support/screen_harness.h"
#include "test_support/test_environment.h"
#include "ui/settings_parts.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// The system information of one device text (and the stored device index).
SystemInfo InfoOf(const std::string& deviceText, const std::string& gpuIndexText = "") {
  SystemInfo info;
  info.deviceText = deviceText;
  info.gpuIndexText = gpuIndexText;
  return info;
}

TEST(SystemInfoTable, DeviceLinesBecomeRowsOfNameAndValueCells) {
  // A device text of a name line and a memory line, as the library gives it.
  const std::string text =
      FormatSystemInfo(InfoOf(ColonsToTabs("Name: Portable device\nMemory: 2048 MB"), "0"));
  const TextTable table = SplitTextTable(text);
  EXPECT_EQ(table.columns, 3);
  EXPECT_EQ(table.rows, (Rows{{"Device used", "Name", "Portable device"},
                              {"Memory", "2048 MB", ""},
                              {"Model memory", "0 (No data)", ""},
                              {"GPU device index", "0", ""}}));

  const TextTable plain = SplitTextTable(FormatSystemInfo(InfoOf("CPU only")));
  EXPECT_EQ(plain.columns, 2);
  EXPECT_EQ(plain.rows.front(), (std::vector<std::string>{"Device used", "CPU only"}));
  EXPECT_EQ(plain.rows.back(), (std::vector<std::string>{"GPU device index", ""}));

  SystemInfo withTwoModels;
  withTwoModels.modelBytes = 1234;
  withTwoModels.modelText = "retouch";
  withTwoModels.secondModel = {{56, "scale"}};
  const std::string two = FormatSystemInfo(withTwoModels);
  EXPECT_NE(two.find("Model memory\t1234 (retouch)\nModel2 memory\t56 (scale)\n"), std::string::npos);

  EXPECT_EQ(ColonsToTabs("a: b: c"), "a\tb\tc");
  EXPECT_EQ(ColonsToTabs("no colon here:"), "no colon here:");
  EXPECT_EQ(ColonsToTabs(":: x"), ":\tx");
  EXPECT_TRUE(SplitTextTable(" \r\n\t ").rows.empty());
}

TEST(SystemInfoTable, AFirstLineOfManyCellsGivesAtMost64Columns) {
  std::string device;
  for (int i = 0; i < 70; ++i) device += (i ? ": key" : "key") + std::to_string(i) + ": value" + std::to_string(i);
  const TextTable table = SplitTextTable(FormatSystemInfo(InfoOf(ColonsToTabs(device))));
  EXPECT_EQ(table.columns, kMaxTableColumns);
  for (const auto& row : table.rows) EXPECT_EQ(row.size(), 64u);
  // Nothing is lost: the cells beyond the last column join it.
  EXPECT_EQ(table.rows[0][62], "value30");
  EXPECT_EQ(table.rows[0][63].rfind("key31 value31 key32", 0), 0u) << table.rows[0][63];
  EXPECT_NE(table.rows[0][63].find("value69"), std::string::npos);
}

// An engine whose system information and devices the test chooses.
class SettingsEngine : public PhotoCreator {
 public:
  SettingsEngine() : PhotoCreator(true) {}
  std::string BuildSystemInfoText() override { return infoText; }
  std::string infoText = FormatSystemInfo(InfoOf(ColonsToTabs("Name: Test device"), "0"));
};

class SettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    environment.Set("XDG_CONFIG_HOME", config.path().string());
    Store("gpuIndex", "0");
    Store("DISABLE_GPU", "0");
    engine.deviceNames = {"Test device", "Second device"};
  }
  static void Store(const std::string& name, const std::string& value) {
    ASSERT_FALSE(platform::WriteSettingsValue("Lumevo Tarsel", name, value));
  }
  static std::string Stored(const std::string& name) {
    return platform::ReadSettingsValue("Lumevo Tarsel", name).value_or("<missing>");
  }
  fs::path SettingsFile() const { return config / "Lumevo Tarsel" / "settings.json"; }

  void Open() {
    ui.Frame();
    ASSERT_TRUE(ui.Click("##settings"));
    ui.Frames(2);  // a dialog that sizes itself shows from its second frame
    ASSERT_TRUE(test::ScreenHarness::WindowShown("##Settings"));
  }
  bool SettingsOpen() {
    for (const auto& name : test::ScreenHarness::OpenPopups())
      if (name == "##Settings") return true;
    return false;
  }

  test::ScratchFolder config{"settings-dialog"};
  test::ScopedEnvironment environment;
  SettingsEngine engine;
  test::ScreenHarness ui{engine};
};

// The table of the system information in the open dialog.
const ImGuiTable* InformationTable() {
  for (int i = 0; i < GImGui->Tables.GetMapSize(); ++i) {
    if (const ImGuiTable* t = GImGui->Tables.TryGetMapData(i); t != nullptr && t->OuterWindow != nullptr &&
                                                                std::string(t->OuterWindow->Name) == "##Settings")
      return t;
  }
  return nullptr;
}

TEST_F(SettingsDialog, TheSystemInformationIsATableWithTheDeviceChooserFirst) {
  Open();
  const ImGuiTable* table = InformationTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ColumnsCount, 3);
  // The dialog keeps its size and place from frame to frame.
  const ImVec2 position = test::ScreenHarness::Window("##Settings")->Pos;
  const ImVec2 size = test::ScreenHarness::Window("##Settings")->Size;
  ui.Frames(3);
  EXPECT_EQ(test::ScreenHarness::Window("##Settings")->Pos.x, position.x);
  EXPECT_EQ(test::ScreenHarness::Window("##Settings")->Size.x, size.x);

  ASSERT_TRUE(ui.FindItem("####GPUcombo"));
  ui.ClickAt(ui.ItemRect("####GPUcombo")->GetCenter());
  ui.Frames(2);
  ASSERT_TRUE(ui.Click("Second device####GPUcombo1"));
  EXPECT_EQ(engine.gpuIndex, 1);  // the engine's choice changes at once, the library's at the restart
  EXPECT_EQ(Stored("gpuIndex"), "0");
  EXPECT_EQ(ui.StackFailures(), 0);
}

// A device's long name, as real libraries report them, gets the room of the
// whole row beside "Device" (its row holds nothing else) and stays inside the
// table; the list shows every name whole.
TEST_F(SettingsDialog, TheDeviceChooserUsesTheWholeRowForLongNames) {
  const std::string longName = "pthread-skylake-avx512-Intel(R) Xeon(R) Processor";
  engine.deviceNames = {longName, "Second device"};
  engine.infoText = FormatSystemInfo(InfoOf(ColonsToTabs("Device 0: " + longName + ": 8 compute units"), "0"));
  Open();
  const ImGuiTable* table = InformationTable();
  ASSERT_NE(table, nullptr);
  ASSERT_GE(table->ColumnsCount, 3);
  const ImRect chooser = *ui.ItemRect("####GPUcombo");
  EXPECT_GT(chooser.Max.x, table->Columns[1].MaxX + 1);  // over the empty cell to its right
  EXPECT_LE(chooser.Max.x, table->WorkRect.Max.x + 1);

  ui.ClickAt(chooser.GetCenter());
  ui.Frames(2);
  const auto item = ui.ItemRect(longName + "####GPUcombo0");
  ASSERT_TRUE(item.has_value());
  EXPECT_GE(item->GetWidth(), ImGui::CalcTextSize(longName.c_str()).x);
  EXPECT_EQ(ui.StackFailures(), 0);
}

// Long device and model texts, as real libraries report them, wrap inside
// the dialog, short or scrolling, instead of being cut at its edge.
TEST_F(SettingsDialog, LongInformationWrapsInsideTheDialog) {
  const std::string longName = "pthread-x86_64-pc-linux-gnu-skylake-avx512, 8 compute units, 22055 MB of memory";
  for (int lines : {3, 60}) {
    SCOPED_TRACE(lines);
    std::string device = "Product: Lumevo Tarsel\nDevice 0: " + longName + ": " + longName + "\n";
    for (int i = 0; i < lines; ++i) device += "Selected device " + std::to_string(i) + ": 0 " + longName + "\n";
    SystemInfo info = InfoOf(ColonsToTabs(device), "0");
    info.modelText = "Model: Tarsel\nFormat: ONNX, IR version 7, opset 13, produced by a converter of some length";
    engine.infoText = FormatSystemInfo(info);
    Open();
    ui.Frames(2);
    const ImGuiTable* table = InformationTable();
    ASSERT_NE(table, nullptr);
    const ImGuiWindow* dialog = test::ScreenHarness::Window("##Settings");
    EXPECT_LE(table->OuterRect.Max.x, dialog->InnerRect.Max.x);
    for (int j = 0; j < table->ColumnsCount; ++j) {
      EXPECT_LE(table->Columns[j].ContentMaxXUnfrozen, table->OuterRect.Max.x + 1) << "column " << j;
    }
    ASSERT_TRUE(ui.Click("##CANCELCLOSESettings"));
  }
}

TEST_F(SettingsDialog, ManyColumnsOfInformationDoNotEndTheProgram) {
  std::string device;
  for (int i = 0; i < 70; ++i) device += (i ? ": key" : "key") + std::to_string(i) + ": value" + std::to_string(i);
  engine.infoText = FormatSystemInfo(InfoOf(ColonsToTabs(device)));
  Open();
  ui.Frames(3);
  EXPECT_TRUE(SettingsOpen());
  EXPECT_EQ(ui.StackFailures(), 0);
}

TEST_F(SettingsDialog, LongInformationScrollsAndOkStaysOnTheScreen) {
  std::string device;
  for (int i = 0; i < 60; ++i) device += "Line " + std::to_string(i) + ": some value\n";
  engine.infoText = FormatSystemInfo(InfoOf(ColonsToTabs(device)));
  Open();
  ui.Frames(2);
  const auto ok = ui.ItemRect("Ok", "##Settings");
  ASSERT_TRUE(ok);
  EXPECT_LE(ok->Max.y, 720);
  EXPECT_GE(test::ScreenHarness::Window("##Settings")->Pos.y, 0);

  // A short text gives a table as high as its rows: no empty space.
  engine.infoText = FormatSystemInfo(InfoOf("CPU"));
  ASSERT_TRUE(ui.Click("##CANCELCLOSESettings"));
  Open();
  ui.Frames(2);
  const float shortHeight = test::ScreenHarness::Window("##Settings")->Size.y;
  EXPECT_LT(shortHeight, 720 - 200);
}

TEST_F(SettingsDialog, OkStoresOnlyWhatChangedAndAsksForARestart) {
  struct Case {
    const char* what;
    int gpuIndex;
    bool useGpu;
    const char* storedDisable;
    std::string expectGpuIndex, expectDisable;
    bool toast;
  };
  const std::vector<Case> cases = {
      {"nothing changed", 0, true, "0", "0", "0", false},
      {"device changed", 1, true, "0", "1", "0", true},
      {"GPU switched off", 0, false, "0", "0", "1", true},
      {"a stored 2 means on", 0, true, "2", "0", "0", true},
      {"the device first", 1, false, "0", "1", "0", true},
  };
  for (const Case& c : cases) {
    Store("gpuIndex", "0");
    Store("DISABLE_GPU", c.storedDisable);
    const std::string before = test::ReadFile(SettingsFile());
    engine.toasts.Clear();
    engine.gpuIndex = c.gpuIndex;
    engine.useGpu = c.useGpu;
    Open();
    ASSERT_TRUE(ui.Click("Ok", "##Settings")) << c.what;

    EXPECT_FALSE(SettingsOpen()) << c.what;
    EXPECT_EQ(Stored("gpuIndex"), c.expectGpuIndex) << c.what;
    EXPECT_EQ(Stored("DISABLE_GPU"), c.expectDisable) << c.what;
    if (!c.toast) {
      EXPECT_EQ(test::ReadFile(SettingsFile()), before) << c.what;  // not even rewritten
    }
    const auto toasts = engine.toasts.Snapshot();
    ASSERT_EQ(toasts.size(), c.toast ? 1u : 0u) << c.what;
    if (c.toast) {
      EXPECT_EQ(toasts[0].text, "Please restart the program to implement changes");
      EXPECT_EQ(toasts[0].kind, kToastInfo);
      EXPECT_EQ(toasts[0].durationMs, 4000);
    }
  }
}

TEST_F(SettingsDialog, TheCloseButtonKeepsTheChoiceUnstored) {
  engine.gpuIndex = 1;
  Open();
  ASSERT_TRUE(ui.Click("##CANCELCLOSESettings"));
  EXPECT_FALSE(SettingsOpen());
  EXPECT_EQ(engine.gpuIndex, 1);
  EXPECT_EQ(Stored("gpuIndex"), "0");
}

// Escape closes the dialog as its cross does; with the device list open it
// is the list's, and the dialog stays.
TEST_F(SettingsDialog, EscapeClosesItAsTheCrossDoes) {
  engine.gpuIndex = 1;
  Open();
  ui.ClickAt(ui.ItemRect("####GPUcombo")->GetCenter());
  ui.Frames(2);
  ASSERT_EQ(test::ScreenHarness::OpenPopups().size(), 2u);
  ui.PressKey(SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(SettingsOpen());
  if (test::ScreenHarness::OpenPopups().size() > 1) {
    ASSERT_TRUE(ui.Click("Second device####GPUcombo1"));
  }
  ASSERT_EQ(test::ScreenHarness::OpenPopups().size(), 1u);
  ui.PressKey(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(SettingsOpen());
  EXPECT_EQ(engine.gpuIndex, 1);
  EXPECT_EQ(Stored("gpuIndex"), "0");
}

// The About form's version stands under the tool's name, never over its big
// letters, at every scale the fonts are drawn at.
TEST(AboutForm, TheVersionStandsUnderTheName) {
  struct Case {
    double dpi;
    int width, height;
  };
  for (const Case c : {Case{96, 1280, 720}, Case{144, 1920, 1080}, Case{192, 1280, 720}, Case{192, 2560, 1440}}) {
    PhotoEngine engine;
    test::ScreenHarness ui(engine, {.dpi = c.dpi, .width = c.width, .height = c.height});
    ui.WidgetFrame([&] { DrawAboutForm(520 * engine.uiScale, "Lumevo Tarsel", "1.200", engine.fonts[2], engine.fonts[1]); });
    ui.Frame();
    const ImGuiWindow* form = nullptr;
    for (ImGuiWindow* window : GImGui->Windows)
      if (std::string(window->Name).find("##AboutForm") != std::string::npos) form = window;
    ASSERT_NE(form, nullptr);
    // The name's letters are blue (blue well above red), the texts grey or white.
    float nameBottom = 0, versionTop = 1e9f, formBottom = form->Pos.y + form->Size.y;
    for (const ImDrawVert& vertex : form->DrawList->VtxBuffer) {
      const ImVec4 colour = ImGui::ColorConvertU32ToFloat4(vertex.col);
      if (colour.w == 0) continue;
      if (colour.z > colour.x + 0.3f) nameBottom = std::max(nameBottom, vertex.pos.y);
    }
    // The version: the text below the name and above the maker's line, the
    // first white glyphs after the name's top.
    for (const ImDrawVert& vertex : form->DrawList->VtxBuffer) {
      if (vertex.col == IM_COL32_WHITE && vertex.pos.y < formBottom) versionTop = std::min(versionTop, vertex.pos.y);
    }
    ASSERT_GT(nameBottom, 0) << c.dpi;
    EXPECT_GE(versionTop, nameBottom) << c.dpi << " dpi, " << c.width;
    EXPECT_LE(nameBottom, formBottom) << c.dpi;
  }
}

TEST(DeviceCombo, WithoutDevicesItOffersNoneAndKeepsTheFirstIndex) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  int index = 0;
  bool chosen = false;
  ui.WidgetFrame([&] { chosen = DrawDeviceCombo("##GPUcombo", {"No devices"}, index, ImVec2(300, 28)) || chosen; });
  ui.ClickAt(ui.ItemRect("####GPUcombo")->GetCenter());
  ui.Frames(2);
  ASSERT_TRUE(ui.Click("No devices####GPUcombo0"));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(index, 0);
}

}  // namespace
}  // namespace tarsel
