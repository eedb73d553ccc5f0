// The pieces of the settings dialog: the About form, the system information
// as a table with the device chooser in its first row, and the texts they
// show.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

namespace tarsel {

class PhotoEngine;

// The most columns a table may have (more aborts the program).
inline constexpr int kMaxTableColumns = 64;

// `text` split into the rows of a table: trimmed of blanks and line ends at
// both ends, one row per line, cells cut at tabs. As many columns as the
// first line has cells, at most kMaxTableColumns; a row with more cells
// keeps the rest, blank-separated, in its last column, and one with fewer is
// padded with empty cells. No rows for a text of nothing but blanks.
struct TextTable {
  int columns = 0;
  std::vector<std::vector<std::string>> rows;
};
TextTable SplitTextTable(const std::string& text);

// The inference library's engine text as name-value cells: every ": "
// becomes a tab.
std::string ColonsToTabs(std::string text);

// The system information: lines of name, tab, value, the first one empty.
struct SystemInfo {
  std::string deviceText = "No data";
  std::size_t modelBytes = 0;
  std::string modelText = "No data";
  // The second model, when there is a second library instance.
  std::optional<std::pair<std::size_t, std::string>> secondModel;
  std::string gpuIndexText;
};
std::string FormatSystemInfo(const SystemInfo& info);

// The About form, `width` wide: the maker, the tool's name (`productName`
// without its first word) in a blue gradient in `bigFont`, and `version` in
// `smallFont`.
void DrawAboutForm(float width, const std::string& productName, const std::string& version, ImFont* bigFont,
                   ImFont* smallFont);

// `text` (SplitTextTable) as a table `width` wide; `beforeRow` runs before
// each row is begun, with the row's index. With `maxHeight` above 0 the table
// is never higher and scrolls what does not fit.
void DrawTextAsTable(const std::string& text, float width, const std::function<void(int row)>& beforeRow,
                     float maxHeight = 0);

// The device row before the table's first row: "Device" and the chooser of
// the engine's GPU index, filling the rest of `formWidth`.
void DrawDeviceSettings(int row, PhotoEngine& engine, float formWidth);

// A combo box of `items` with `index` selected (an index outside the list
// previews nothing). True when the user chose an item; `index` is then it.
bool DrawDeviceCombo(const std::string& label, const std::vector<std::string>& items, int& index, const ImVec2& size);

}  // namespace tarsel
