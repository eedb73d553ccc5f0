/*
 * Runs the program's ImGui screens without a window. It owns an ImGui context with a fixed display
 * size and a virtual clock (nowNs_) that the engine's toasts read. Mouse, key and text input are
 * held here and copied into ImGui at each BeginFrame. During a frame, OnItem records each item's
 * label, window and rectangle. EndFrame moves these records into lastItems_, so FindItem, Click
 * and Hold always search the previous frame's items. The constructor installs the item observer,
 * texture id source and toast clock, and the destructor removes them.
 */
#include "test_support/screen_harness.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ui/screen_state.h"
#include "ui/texture_ids.h"

namespace tarsel::test {
namespace {

// Textures are drawn by their own address: unique while they live, and no
// graphics context is needed.
ImTextureID TextureAddress(Texture* texture) { return texture; }

// The navigation keys as the SDL back end maps them.
void MapKeys(ImGuiIO& io) {
  // Scancodes serve as the KeysDown indices, so BeginFrame can mark `keys_` directly.
  const std::pair<ImGuiKey, SDL_Scancode> keys[] = {
      {ImGuiKey_Tab, SDL_SCANCODE_TAB},         {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
      {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
      {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},  {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
      {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
      {ImGuiKey_End, SDL_SCANCODE_END},         {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
      {ImGuiKey_Delete, SDL_SCANCODE_DELETE},   {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
      {ImGuiKey_Space, SDL_SCANCODE_SPACE},     {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
      {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},   {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
      {ImGuiKey_A, SDL_SCANCODE_A},             {ImGuiKey_C, SDL_SCANCODE_C},
      {ImGuiKey_V, SDL_SCANCODE_V},             {ImGuiKey_X, SDL_SCANCODE_X},
      {ImGuiKey_Y, SDL_SCANCODE_Y},             {ImGuiKey_Z, SDL_SCANCODE_Z},
  };
  for (const auto& [key, scancode] : keys) io.KeyMap[key] = scancode;
}

bool WindowMatches(const std::string& window, const std::string& wanted) {
  // With wanted "Editor", "Editor" and "Editor/Tools" match but "Editor2" does not. An empty name
  // matches every window.
  return wanted.empty() || window == wanted || window.rfind(wanted + "/", 0) == 0;
}

}  // namespace

ScreenHarness::ScreenHarness(PhotoEngine& engine, ScreenOptions options)
    : engine_(engine), options_(options), frameStep_(options.frameStep) {
  context_ = ImGui::CreateContext();
  engine_.imguiContext = context_;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(static_cast<float>(options_.width), static_cast<float>(options_.height));
  MapKeys(io);
  ImGui::StyleColorsDark();
  SetItemObserver(this);
  SetTextureIdSource(TextureAddress);
  // Toasts age only as frame steps or Advance move this clock, never by wall time.
  engine_.toasts.SetClock([this] { return nowNs_.load(); });
  screen_ = [this] { engine_.DrawMainWindow(options_.width, options_.height); };
  engine_.windowSettings.width = engine_.windowSettings.clientWidth = options_.width;
  engine_.windowSettings.height = engine_.windowSettings.clientHeight = options_.height;

  // Icons are loaded only while something can show them.
  engine_.textureUploadsEnabled = true;
  engine_.LoadUiResourcesAtDpi(options_.dpi);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  // The font atlas must be built before the first NewFrame. Nothing uploads its pixels, so a fixed
  // id of 1 stands for it.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
  // The first frame's DeltaTime is measured from construction.
  lastFrameNs_ = nowNs_.load();
}

ScreenHarness::~ScreenHarness() {
  // Uploads are switched off before textures are released. Resetting uiResourcesLoaded makes a
  // later harness load the resources again.
  engine_.textureUploadsEnabled = false;
  engine_.ReleaseTextures();
  engine_.toasts.SetClock({});
  SetTextureIdSource(nullptr);
  SetItemObserver(nullptr);
  ImGui::DestroyContext(context_);
  engine_.imguiContext = nullptr;
  engine_.fonts.clear();
  Screens(engine_).uiResourcesLoaded = false;
}

void ScreenHarness::Frame() {
  BeginFrame();
  screen_();
  EndFrame();
}

void ScreenHarness::Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

void ScreenHarness::Frame(std::function<void()> draw) {
  // The new draw replaces `screen_`, so later plain Frame() calls keep drawing it.
  screen_ = std::move(draw);
  Frame();
}

void ScreenHarness::WidgetFrame(std::function<void()> draw) {
  Frame([draw = std::move(draw)] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin(kWidgetWindow, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    draw();
    ImGui::End();
  });
}

void ScreenHarness::Advance(std::chrono::nanoseconds time) { nowNs_ += time.count(); }

void ScreenHarness::BeginFrame() {
  nowNs_ += frameStep_.count();
  ImGuiIO& io = ImGui::GetIO();
  // ImGui needs time to pass between frames; a frame step of 0 stands still
  // for the program's clock only.
  io.DeltaTime = std::max(static_cast<float>(nowNs_.load() - lastFrameNs_) / 1e9f, 1e-6f);
  lastFrameNs_ = nowNs_.load();
  io.MousePos = mouse_;
  for (int i = 0; i < 5; ++i) io.MouseDown[i] = buttons_[i];
  io.MouseWheel = wheel_;
  io.MouseWheelH = wheelH_;
  // The wheel counts for one frame only, while buttons and keys stay down until released.
  wheel_ = wheelH_ = 0;
  for (bool& down : io.KeysDown) down = false;
  for (SDL_Scancode key : keys_) io.KeysDown[key] = true;
  auto held = [this](SDL_Scancode a, SDL_Scancode b) { return keys_.count(a) + keys_.count(b) > 0; };
  io.KeyCtrl = held(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
  io.KeyShift = held(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
  io.KeyAlt = held(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
  io.KeySuper = held(SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI);
  // Typed text reaches ImGui once, in the next frame only.
  if (!text_.empty()) io.AddInputCharactersUTF8(text_.c_str());
  text_.clear();
  // Cleared before NewFrame, so `items_` collects only the items of this frame.
  items_.clear();
  ImGui::NewFrame();
}

void ScreenHarness::EndFrame() {
  CheckStacks();
  ImGui::Render();
  lastItems_ = std::move(items_);
}

void ScreenHarness::CheckStacks() {
  ImGuiContext& g = *GImGui;
  std::ostringstream problems;
  // Only ImGui's own fallback window may still be open.
  if (g.CurrentWindowStack.Size != 1) {
    problems << " windows still open:";
    for (int i = 1; i < g.CurrentWindowStack.Size; ++i) problems << " " << g.CurrentWindowStack[i].Window->Name;
    problems << ";";
  }
  auto check = [&problems](const char* what, int size, int expected) {
    if (size != expected) problems << " " << what << " " << size << " (expected " << expected << ");";
  };
  check("popups begun", g.BeginPopupStack.Size, 0);
  check("colours pushed", g.ColorStack.Size, 0);
  check("style values pushed", g.StyleVarStack.Size, 0);
  check("fonts pushed", g.FontStack.Size, 0);
  check("focus scopes", g.FocusScopeStack.Size, 0);
  check("groups", g.GroupStack.Size, 0);
  // The item-flags stack and a window's ID stack each keep one base entry.
  check("item flags", g.ItemFlagsStack.Size, 1);
  check("disabled blocks", g.DisabledStackSize, 0);
  if (g.CurrentWindow != nullptr) check("ids pushed", g.CurrentWindow->IDStack.Size, 1);
  const std::string found = problems.str();
  if (found.empty()) return;
  ++stackFailures_;
  ADD_FAILURE() << "ImGui stacks unbalanced at the end of frame " << g.FrameCount << ":" << found;
  // Recovery pops the leftover entries so later frames do not fail for the same imbalance.
  // `stackFailures_` counts the affected frames.
  ImGui::ErrorCheckEndFrameRecover(nullptr);
}

void ScreenHarness::OnItem(ImGuiID id, const char* label, const ImRect& rect) {
  const ImGuiWindow* window = GImGui->CurrentWindow;
  items_.push_back({id, label, window != nullptr ? window->Name : "", rect});
}

std::optional<ScreenHarness::Item> ScreenHarness::FindItem(const std::string& label, const std::string& window) const {
  for (const Item& item : lastItems_) {
    // The first match wins here, whereas Click refuses a label that several items share.
    if (item.label == label && WindowMatches(item.window, window)) return item;
  }
  return std::nullopt;
}

std::optional<ImRect> ScreenHarness::ItemRect(const std::string& label, const std::string& window) const {
  const auto item = FindItem(label, window);
  if (!item) return std::nullopt;
  return item->rect;
}

void ScreenHarness::ClickAt(ImVec2 position, int button) {
  MoveMouse(position);
  // The mouse hovers for a frame before the press and is released in a frame of its own, so ImGui
  // sees a hover, a press and a release.
  Frame();
  MouseDown(button);
  Frame();
  MouseUp(button);
  Frame();
}

bool ScreenHarness::Click(const std::string& label, const std::string& window, int button) {
  int matches = 0;
  for (const Item& item : lastItems_) matches += item.label == label && WindowMatches(item.window, window);
  if (matches != 1) {
    ADD_FAILURE() << (matches == 0 ? "no item \"" : "several items \"") << label << "\" in the last frame"
                  << (window.empty() ? "" : " of window \"" + window + "\"");
    return false;
  }
  // Clicks the centre of the item's rectangle as of the last frame.
  ClickAt(FindItem(label, window)->rect.GetCenter(), button);
  return true;
}

bool ScreenHarness::Hold(const std::string& label, int frames, const std::string& window) {
  // Unlike Click, Hold takes the first match without checking that the label is unique.
  const auto item = FindItem(label, window);
  if (!item) {
    ADD_FAILURE() << "no item \"" << label << "\" in the last frame";
    return false;
  }
  MoveMouse(item->rect.GetCenter());
  Frame();
  MouseDown(0);
  Frames(frames);
  MouseUp(0);
  Frame();
  return true;
}

void ScreenHarness::PressKey(SDL_Scancode key) { HoldKey(key, 1); }

void ScreenHarness::HoldKey(SDL_Scancode key, int frames) {
  KeyDown(key);
  Frames(frames);
  KeyUp(key);
  // The key is down for `frames` frames and up in the next, so PressKey holds it for exactly one
  // frame.
  Frame();
}

ImGuiWindow* ScreenHarness::Window(const std::string& name) { return ImGui::FindWindowByName(name.c_str()); }

bool ScreenHarness::WindowShown(const std::string& name) {
  const ImGuiWindow* window = Window(name);
  // The window must have been submitted in the last frame and not be hidden.
  return window != nullptr && window->Active && !window->Hidden;
}

std::vector<std::string> ScreenHarness::OpenPopups() {
  std::vector<std::string> names;
  for (const ImGuiPopupData& popup : GImGui->OpenPopupStack) {
    // A popup whose window has not been created yet appears as an empty name.
    names.push_back(popup.Window != nullptr ? popup.Window->Name : "");
  }
  return names;
}

}  // namespace tarsel::test
