#include "ui/settings_parts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "engine/photo_engine.h"
#include "platform/plain_text.h"
#include "ui/button_colours.h"
#include "ui/item_notes.h"
#include "ui/own_widgets.h"
#include "ui/text_split.h"
#include "ui/ui_scale.h"

namespace tarsel {
namespace {

const ImVec4 kGreyText = Rgba(153, 153, 153, 255);

void TextCentredOn(float middle, const char* text) {
  ImGui::SetCursorPosX(middle - ImGui::CalcTextSize(text).x / 2);
  ImGui::TextUnformatted(text);
}

// `name` letter by letter in `font` at `size` pixels, from dark to light
// blue, at the cursor, which stays where it is.
void DrawGradientName(const std::string& name, ImFont* font, float size) {
  std::vector<unsigned int> letters;
  for (const char* p = name.c_str(); *p != 0;) {
    unsigned int c = 0;
    p += ImTextCharFromUtf8(&c, p, nullptr);
    letters.push_back(c);
  }
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  ImVec2 pen = ImGui::GetCursorScreenPos();
  const float scale = size / font->FontSize;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(letters.size());
    const ImVec4 colour(0.007843138f + t * 0.14509805f, 0.24705882f + t * 0.41176474f, 0.6117647f + t * 0.3098039f,
                        1.0f);
    if (i > 0) {
      const ImFontGlyph* previous = font->FindGlyph(static_cast<ImWchar>(letters[i - 1]));
      if (previous != nullptr) pen.x += previous->AdvanceX * scale;
    }
    font->RenderChar(drawList, size, pen, ImGui::GetColorU32(colour), static_cast<ImWchar>(letters[i]));
  }
}

// The names' column: as wide as the longest name of a row that has a value,
// but never more than a third of the table, so the values keep their room.
float NameColumnWidth(const TextTable& table, float width) {
  float widest = 0;
  for (const auto& cells : table.rows) {
    if (cells.size() > 1 && !cells[1].empty()) widest = std::max(widest, ImGui::CalcTextSize(cells[0].c_str()).x);
  }
  return std::min(widest, width / 3);
}

// Widens the current cell's clipping to `right` (never narrows it), for an
// item that reaches over the empty cells beside it; PopClipRect ends it.
void PushCellClipReaching(float right) {
  const ImRect cell = ImGui::GetCurrentWindow()->ClipRect;
  ImGui::PushClipRect(cell.Min, ImVec2(std::max(cell.Max.x, right), cell.Max.y), false);
}

// Draws one cell wrapped at the end of its column; a line of one cell (the
// model's description) wraps at the table's right end instead.
void DrawCell(const std::vector<std::string>& cells, std::size_t column, float tableRight) {
  const bool alone = column == 0 && std::all_of(cells.begin() + 1, cells.end(),
                                                [](const std::string& cell) { return cell.empty(); });
  const float right = alone ? tableRight : ImGui::GetContentRegionMaxAbs().x;
  // A lone line reaches over the empty cells beside it: its clipping must
  // reach as far, or the names' column cuts it off at its own edge.
  if (alone) PushCellClipReaching(right);
  // The wrap position is window-relative: a scrolling table is a window of its own.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + right - ImGui::GetCursorScreenPos().x);
  ImGui::TextUnformatted(cells[column].c_str());
  ImGui::PopTextWrapPos();
  if (alone) ImGui::PopClipRect();
}

}  // namespace

TextTable SplitTextTable(const std::string& text) {
  TextTable table;
  const std::string trimmed = platform::Trim(text);
  if (trimmed.empty()) return table;
  for (const std::string& line : SplitString(trimmed, '\n')) table.rows.push_back(SplitString(line, '\t'));
  table.columns = std::min(static_cast<int>(table.rows.front().size()), kMaxTableColumns);
  const auto columns = static_cast<std::size_t>(table.columns);
  for (auto& cells : table.rows) {
    if (cells.size() > columns) {
      for (std::size_t j = columns; j < cells.size(); ++j) cells[columns - 1] += " " + cells[j];
    }
    cells.resize(columns);
  }
  return table;
}

std::string ColonsToTabs(std::string text) {
  // Built in a new string: replacing in place moves the rest of the text at
  // every colon, a copy that GCC 12 at -O3 takes for an overlapping one
  // (-Wrestrict).
  std::string tabbed;
  tabbed.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 2, ": ") == 0) {
      tabbed += '\t';
      ++at;
    } else {
      tabbed += text[at];
    }
  }
  return tabbed;
}

std::string FormatSystemInfo(const SystemInfo& info) {
  std::string text = "\nDevice used\t" + info.deviceText + "\n";
  text += "Model memory\t" + std::to_string(info.modelBytes) + " (" + info.modelText + ")\n";
  if (info.secondModel) {
    text += "Model2 memory\t" + std::to_string(info.secondModel->first) + " (" + info.secondModel->second + ")\n";
  }
  text += "GPU device index\t" + info.gpuIndexText + "\n";
  return text;
}

void DrawAboutForm(float width, const std::string& productName, const std::string& version, ImFont* bigFont,
                   ImFont* smallFont) {
  const float s = CurrentUiScale();
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::PushStyleColor(ImGuiCol_ChildBg, Rgba(16, 16, 16, 255));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 12 * s);
  ImGui::BeginChild("##AboutForm", ImVec2(width, 153 * s), false, 0);
  const float middle = ImGui::GetWindowWidth() / 2;
  ImGui::Dummy(ImVec2(0, style.WindowPadding.y));

  ImGui::PushStyleColor(ImGuiCol_Text, kGreyText);
  TextCentredOn(middle, "Lumevo");
  ImGui::PopStyleColor();

  // The tool's name: the product name without the maker's.
  const std::size_t blank = productName.find(' ');
  const std::string name = blank == std::string::npos ? productName : productName.substr(blank + 1);
  ImFont* font = bigFont != nullptr ? bigFont : ImGui::GetFont();
  // At the size text is drawn at: the fonts are made at the desktop's DPI,
  // and a smaller UI scale (a small window) draws them smaller.
  const float bigSize = font->FontSize * ImGui::GetIO().FontGlobalScale * ImGui::GetCurrentWindow()->FontWindowScale;
  const ImVec2 big = font->CalcTextSizeA(bigSize, FLT_MAX, 0.0f, name.c_str());
  ImGui::SetCursorPosX(middle - big.x / 2);
  DrawGradientName(name, font, bigSize);
  // The name's own height: the version below must clear the big letters.
  ImGui::Dummy(ImVec2(big.x, big.y + 2 * style.ItemSpacing.y));

  ImGui::PushFont(smallFont);
  ImGui::SetWindowFontScale(0.75f);
  TextCentredOn(middle, version.c_str());
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();

  ImGui::NewLine();
  ImGui::PushStyleColor(ImGuiCol_Text, kGreyText);
  TextCentredOn(middle, "Copyright \u00a9 Lumevo. All rights reserved.");
  ImGui::PopStyleColor();
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

void DrawTextAsTable(const std::string& text, float width, const std::function<void(int row)>& beforeRow,
                     float maxHeight) {
  const TextTable table = SplitTextTable(text);
  if (table.rows.empty()) return;
  // The rows' height is measured the first time a text is drawn; a text too
  // high for `maxHeight` is drawn from then on in a scrolling table of that
  // height.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID heightKey = ImGui::GetID(text.c_str());
  const float natural = storage->GetFloat(heightKey, 0.0f);
  const bool scroll = maxHeight > 0 && natural > maxHeight;
  // As wide as asked: a table that took the room left in the dialog, which
  // sizes itself to what it holds, would widen and narrow it frame by frame.
  // Long names and values wrap instead of running past the dialog: the
  // columns share the table's width (the values' columns stretch), and a
  // line of one cell may use the whole width.
  const ImVec2 size(width, scroll ? maxHeight : 0.0f);
  const ImGuiTableFlags flags = ImGuiTableFlags_SizingFixedFit | (scroll ? ImGuiTableFlags_ScrollY : 0);
  if (!ImGui::BeginTable("##DisplayStringAsTable", table.columns, flags, size, width)) return;
  const float nameWidth = NameColumnWidth(table, width);
  for (int j = 0; j < table.columns; ++j) {
    if (j == 0 && table.columns > 1) {
      ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoClip, nameWidth);
    } else {
      // The first values' column (the device chooser's) gets the most room.
      ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthStretch, j == 1 ? 2.0f : 1.0f);
    }
  }
  const float tableRight = ImGui::GetCurrentTable()->WorkRect.Max.x;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    if (beforeRow) beforeRow(static_cast<int>(i));
    ImGui::TableNextRow();
    for (int j = 0; j < table.columns; ++j) {
      ImGui::TableSetColumnIndex(j);
      DrawCell(table.rows[i], static_cast<std::size_t>(j), tableRight);
    }
  }
  ImGui::EndTable();
  if (!scroll) storage->SetFloat(heightKey, ImGui::GetItemRectSize().y);
}

void DrawDeviceSettings(int row, PhotoEngine& engine, float formWidth) {
  if (row != 0) return;
  const float s = engine.uiScale;
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::Dummy(ImVec2(0, style.FramePadding.y));
  ImGui::TextUnformatted("Device");
  const int labelWidth = static_cast<int>(ImGui::GetContentRegionAvail().x);
  // A table of one column holds the chooser under the label.
  ImGui::TableSetColumnIndex(std::min(1, ImGui::TableGetColumnCount() - 1));

  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, style.FramePadding);  // the combo's list
  // The chooser's row holds nothing else: it reaches over the empty cells
  // to the table's right end, where a device's long name has room, and the
  // cell's own clipping is widened to match.
  const ImGuiTable* table = ImGui::GetCurrentTable();
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = table != nullptr ? std::min(table->WorkRect.Max.x, table->InnerClipRect.Max.x)
                                       : ImGui::GetCurrentWindow()->ClipRect.Max.x;
  const float width = formWidth - static_cast<float>(labelWidth) - 2 * style.FramePadding.x;
  const ImVec2 size(std::min(width, right - left), 28 * s);
  const std::vector<std::string> items =
      engine.deviceNames.empty() ? std::vector<std::string>{"No devices"} : engine.deviceNames;
  PushCellClipReaching(right);
  DrawDeviceCombo("##GPUcombo", items, engine.gpuIndex, size);
  ImGui::PopClipRect();
  ImGui::PopStyleVar();
  ImGui::Dummy(ImVec2(0, 12 * s));
  ImGui::TableNextRow();
}

bool DrawDeviceCombo(const std::string& label, const std::vector<std::string>& items, int& index, const ImVec2& size) {
  const std::size_t hidden = label.find("##");
  const std::string visible = label.substr(0, hidden);
  if (!visible.empty()) ImGui::TextUnformatted(visible.c_str());
  const bool inList = index >= 0 && static_cast<std::size_t>(index) < items.size();
  const char* preview = inList ? items[static_cast<std::size_t>(index)].c_str() : "";
  bool chosen = false;
  if (ComboBox(("##" + label).c_str(), preview, size, 0)) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const bool selected = static_cast<int>(i) == index;
      const std::string itemLabel = items[i] + "##" + label + std::to_string(i);
      if (ImGui::Selectable(itemLabel.c_str(), selected)) {
        index = static_cast<int>(i);
        chosen = true;
      }
      NoteItem(itemLabel.c_str());
      if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  return chosen;
}

}  // namespace tarsel
