// The real window on a virtual X server: what it shows, in which colours, and
// how it ends. Each test runs the program (build/bin/tarsel with a photo on
// its command line) or, where a test must see a frame or look inside, the
// window probe, on a virtual X server of its own (Xvfb), with settings and
// temporary folders inside the test's scratch folder; the probe reads back a
// frame as it was drawn. Skipped when Xvfb is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <lodepng.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings_store.h"
#include "test_support/child_process.h"
#include "test_support/fake_desktop.h"
#include "test_support/scoped_environment.h"
#include "test_support/submission_service.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"
#include "ui/image_view_math.h"
#include "xvfb/probe/frame_dump.h"

extern char** environ;

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<fs::path> FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

struct Rgb {
  int r, g, b;
};

// Starts `args` (the program looked up on PATH) in a process group of its
// own, its output appended to `log`. The process id, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& log) {
  const std::vector<char*> argv = test::ExecPointers(args), envp = test::ExecPointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// The exit code of `pid` (128 + the signal that ended it), or nullopt when
// it has not ended after `timeout`, a limit only for a process that hangs.
std::optional<int> WaitForExit(pid_t pid, std::chrono::seconds timeout) {
  // Readable once the process has ended.
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (ended < 0) return std::nullopt;
  pollfd event{ended, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&event, 1, static_cast<int>(std::chrono::milliseconds(timeout).count()));
  } while (ready < 0 && errno == EINTR);
  close(ended);
  if (ready != 1) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// An X authority file with one cookie, for any display: the server lets in
// the clients that show it and no other local user.
void WriteXAuthority(const fs::path& file) {
  auto counted = [](const std::string& bytes) {
    return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xff)} + bytes;
  };
  std::random_device random;
  std::string cookie;
  for (int i = 0; i < 16; ++i) cookie += static_cast<char>(random() & 0xff);
  // Family "any address", no display number: it serves whichever display the server takes.
  test::WriteFile(file, std::string("\xff\xff", 2) + counted("") + counted("") + counted("MIT-MAGIC-COOKIE-1") +
                            counted(cookie));
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

// One run of a command on a virtual X server of its own. Xvfb picks a free
// display itself and names it on a pipe once it takes clients (-displayfd),
// so several runs may start at once and none starts its command early; the
// command, in a process group of its own, then runs on that display. Xvfb's
// own output goes to xvfb.log beside the command's log.
class XvfbRun {
 public:
  XvfbRun(const fs::path& xvfb, const std::vector<std::string>& command, std::vector<std::string> env,
          const fs::path& log) {
    const fs::path folder = log.parent_path();
    const fs::path authority = folder / "Xauthority";
    WriteXAuthority(authority);
    test::WriteFile(log, "");
    test::WriteFile(folder / "xvfb.log", "");
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    fcntl(ready[1], F_SETFD, 0);  // the server's end, inherited
    // -noreset: the root window's properties (a published monitor profile)
    // outlive the client that set them.
    server_ = Spawn({xvfb.string(), "-displayfd", std::to_string(ready[1]), "-auth", authority.string(), "-nolisten",
                     "tcp", "-noreset", "-screen", "0", "1280x1024x24"},
                    test::ChildEnvironment({}), folder / "xvfb.log");
    close(ready[1]);
    // The display number, written once the server is ready; nothing when it
    // could not start (the pipe closes as it ends).
    std::string display;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') display += c;
    close(ready[0]);
    if (server_ < 0 || display.empty()) {
      test::WriteFile(log, "Xvfb gave no display:\n" + test::ReadFile(folder / "xvfb.log"));
      return;
    }
    env.push_back("DISPLAY=:" + display);
    env.push_back("XAUTHORITY=" + authority.string());
    env_ = env;
    pid_ = Spawn(command, env, log);
    if (pid_ < 0) test::WriteFile(log, "cannot start " + command.front());
  }
  ~XvfbRun() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // Asked to end, the server removes its socket and lock file.
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  XvfbRun(const XvfbRun&) = delete;
  XvfbRun& operator=(const XvfbRun&) = delete;

  // Whether the command has not ended yet.
  bool Running() const {
    siginfo_t info{};
    return pid_ > 0 && waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

  // The command's exit code (128 + the signal that ended it), or nullopt
  // when it had to be killed after `timeout`, a limit only for a run that
  // hangs.
  std::optional<int> Wait(std::chrono::seconds timeout) {
    if (pid_ <= 0) return std::nullopt;
    const std::optional<int> code = WaitForExit(pid_, timeout);
    if (code) pid_ = -1;
    return code;
  }

  // Runs `command` to its end on this run's display, beside the command
  // (a user's step: a click, a close), its output in `log`; what it printed,
  // or nullopt when it failed.
  std::optional<std::string> Step(const std::vector<std::string>& command, const fs::path& log) const {
    if (env_.empty()) return std::nullopt;
    test::WriteFile(log, "");
    const pid_t pid = Spawn(command, env_, log);
    if (pid < 0) return std::nullopt;
    const std::optional<int> code = WaitForExit(pid, 120s);
    if (!code) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (code != 0) return std::nullopt;
    return test::ReadFile(log);
  }

 private:
  pid_t server_ = -1;
  pid_t pid_ = -1;
  std::vector<std::string> env_;  // the command's, on the server's display
};

class WindowUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto found = FindOnPath("Xvfb");
    if (!found) GTEST_SKIP() << "Xvfb is not installed";
    xvfb_ = *found;
    program_ = test::BinaryFolder() / "tarsel";
    probe_ = test::BinaryFolder() / "tarsel_window_probe";
    ASSERT_TRUE(fs::exists(program_)) << program_;
    ASSERT_TRUE(fs::exists(probe_)) << probe_;
    for (const char* sub : {"config", "temp"}) fs::create_directories(folder_ / sub);
    photo_ = folder_ / "photo.png";
    test::WriteTestPhoto(photo_, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, photoWidth_, photoHeight_));
  }

  // The child's environment: this process's, with its own settings and
  // temporary folders, frame `dumpFrame` dumped to `dump` when given.
  std::vector<std::string> Environment(const std::optional<fs::path>& dump, int dumpFrame = 12) const {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      if (name == "XDG_CONFIG_HOME" || name == "TEMP" || name == "DISPLAY" || name == "XAUTHORITY" ||
          name == "GDK_SCALE" || name == "ASAN_OPTIONS" || name.rfind("TARSEL_TEST_", 0) == 0) {
        continue;
      }
      env.push_back(text);
    }
    env.push_back("XDG_CONFIG_HOME=" + (folder_ / "config").string());
    env.push_back("TEMP=" + (folder_ / "temp").string());
    // In sanitizer builds the leak check stays off for these children: the
    // graphics stack's LLVM keeps allocations for good and is unloaded before
    // the check, so they show up without a library to suppress them by. The
    // in-process tests check the program's own memory.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    if (dump) {
      env.push_back("TARSEL_TEST_FRAME_DUMP=" + dump->string());
      env.push_back("TARSEL_TEST_FRAME_DUMP_FRAME=" + std::to_string(dumpFrame));
    }
    return env;
  }

  std::optional<std::string> Setting(const std::string& name) const {
    test::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", (folder_ / "config").string());
    return platform::ReadSettingsValue("Lumevo Tarsel", name);
  }

  std::string Log() const { return test::ReadFile(folder_ / "run.log"); }

  // The size the next run's window opens at (its inside).
  void SetWindowSize(int width, int height) const {
    test::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", (folder_ / "config").string());
    ASSERT_FALSE(platform::WriteSettingsValue("Lumevo Tarsel", "width", std::to_string(width)));
    ASSERT_FALSE(platform::WriteSettingsValue("Lumevo Tarsel", "height", std::to_string(height)));
  }

  // Runs `command` on a virtual X server until it ends by itself; its exit code.
  std::optional<int> Run(const std::vector<std::string>& command, const std::optional<fs::path>& dump,
                         int dumpFrame = 12) {
    XvfbRun run(xvfb_, command, Environment(dump, dumpFrame), folder_ / "run.log");
    return run.Wait(120s);
  }

  // Waits while `run` goes on until `condition` holds; whether it does.
  static bool WaitWhileRunning(const XvfbRun& run, const std::function<bool()>& condition) {
    while (!condition()) {
      if (!run.Running()) return condition();
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // Waits while `run` goes on until the probe has printed `line` in the log
  // at or after byte `from`; the byte after that line, or nullopt.
  std::optional<std::size_t> WaitForLine(const XvfbRun& run, const std::string& line, std::size_t from = 0) const {
    std::size_t at = std::string::npos;
    WaitWhileRunning(run, [&] { return (at = Log().find(line, from)) != std::string::npos; });
    if (at == std::string::npos) return std::nullopt;
    return at + line.size();
  }

  // What the probe says each time the window comes to rest.
  static constexpr const char* kAtRest = "at rest with the photo shown\n";

  // What a step printed (a window's id, its geometry).
  std::optional<std::string> Step(const XvfbRun& run, const std::vector<std::string>& command) const {
    return run.Step(command, folder_ / "step.log");
  }

  // A user's input on the run's display (an xdotool command), then the wait
  // for `line`, which the probe prints once the window has taken it in;
  // whether both happened. Taken with the window at rest or the line
  // printed only in answer to the input, nothing said before the input
  // counts.
  bool InputUntil(const XvfbRun& run, const std::vector<std::string>& command, const std::string& line) const {
    const std::size_t from = Log().size();
    return Step(run, command) && WaitForLine(run, line, from);
  }

  // The frame as written by the hook.
  struct Frame {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgba;
    Rgb At(int x, int y) const {
      const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
      return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
  };
  static Frame ReadFrame(const fs::path& path) {
    Frame frame;
    EXPECT_EQ(lodepng::decode(frame.rgba, frame.width, frame.height, path.string()), 0u) << path;
    return frame;
  }

  // The editor's image view at zoom 1 at UI scale 1: right of the 66-pixel
  // tool column, above the bottom bar and the row under it (60 pixels each).
  ImageViewPlacement EditorView(const Frame& frame, float zoom = 1.0f) const {
    return PlaceImageView(66, 0, static_cast<int>(frame.width) - 12, static_cast<int>(frame.height) - 60, 60,
                          photoWidth_, photoHeight_, zoom);
  }

  // Where the editor shows the photo at zoom 1.
  struct ShownPhoto {
    int x = 0, y = 0, width = 0, height = 0;
  };
  ShownPhoto EditorPicture(const Frame& frame) const {
    const ImageViewPlacement view = EditorView(frame);
    return {static_cast<int>(view.childX), view.top, view.shownWidth, view.shownHeight};
  }

  // Where the middle of the photo's quadrant (qx, qy) is on screen.
  std::pair<int, int> QuadrantCentre(const Frame& frame, int qx, int qy) const {
    const ImageViewPlacement view = EditorView(frame);
    return {static_cast<int>(view.childX) + view.shownWidth * (2 * qx + 1) / 4,
            view.top + view.shownHeight * (2 * qy + 1) / 4};
  }

  // Near the photo's lower corners, clear of the toasts at the top: still the
  // photo's quadrants (retouched darker), not the start screen's background.
  void ExpectPhotoStillShown(const Frame& frame) const {
    const ShownPhoto shown = EditorPicture(frame);
    const Rgb blue = frame.At(shown.x + 10, shown.y + shown.height - 10);
    EXPECT_TRUE(blue.b > 60 && blue.r < 40 && blue.g < 40) << blue.r << "," << blue.g << "," << blue.b;
    const Rgb white = frame.At(shown.x + shown.width - 10, shown.y + shown.height - 10);
    EXPECT_TRUE(white.r > 60 && std::abs(white.r - white.g) < 8 && std::abs(white.r - white.b) < 8)
        << white.r << "," << white.g << "," << white.b;
  }

  // Pixels of the accent blue (10, 122, 255) inside a rectangle.
  static int AccentBlueIn(const Frame& frame, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, static_cast<int>(frame.height)); ++y) {
      for (int x = std::max(x0, 0); x < std::min(x1, static_cast<int>(frame.width)); ++x) {
        const Rgb c = frame.At(x, y);
        count += std::abs(c.r - 10) <= 3 && std::abs(c.g - 122) <= 3 && std::abs(c.b - 255) <= 3;
      }
    }
    return count;
  }

  static void ExpectColour(const Rgb& actual, const Rgb& expected, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, 2) << where;
    EXPECT_NEAR(actual.g, expected.g, 2) << where;
    EXPECT_NEAR(actual.b, expected.b, 2) << where;
  }

  test::ScratchFolder folder_{"xvfb"};
  fs::path xvfb_, program_, probe_, photo_;
  const int photoWidth_ = 640, photoHeight_ = 480;
};

TEST_F(WindowUnderXvfb, ShowsThePhotoFittedInTheWindow) {
  const fs::path dump = folder_ / "frame.png";
  ASSERT_EQ(Run({probe_.string(), "run", photo_.string()}, dump), 0) << Log();
  ASSERT_TRUE(fs::exists(dump)) << Log();
  const Frame frame = ReadFrame(dump);
  ASSERT_GE(frame.width, 1280u);
  ASSERT_GE(frame.height, 720u);

  const Rgb quadrantColours[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
  for (int qy = 0; qy < 2; ++qy) {
    for (int qx = 0; qx < 2; ++qx) {
      const auto [x, y] = QuadrantCentre(frame, qx, qy);
      ExpectColour(frame.At(x, y), quadrantColours[qy][qx], "quadrant " + std::to_string(qx) + "," + std::to_string(qy));
    }
  }
  // Between the tool column and the photo: the window's dark background.
  const ImageViewPlacement view = EditorView(frame);
  ASSERT_GT(view.childX, 80);
  ExpectColour(frame.At((66 + static_cast<int>(view.childX)) / 2, static_cast<int>(frame.height) / 2), {30, 30, 30},
               "background");

  // The run ended like a closed window: the placement is stored.
  EXPECT_EQ(Setting("WIN_MAX"), "0");
  EXPECT_EQ(Setting("width"), std::to_string(frame.width));
  EXPECT_EQ(Setting("height"), std::to_string(frame.height));
  EXPECT_TRUE(Setting("x").has_value());
  EXPECT_EQ(Setting("resolution"), "0");
}

// The window is made while the photo decodes, and its view's texture too as
// soon as the photo's size is known (the probe holds the photo back until it
// is): the first upload copies the picture into that texture.
TEST_F(WindowUnderXvfb, ShowsAJpegInTheTextureMadeWhileItLoaded) {
  const fs::path photo = folder_ / "photo.jpg";
  test::WriteTestPhoto(photo, test::TestPhoto(FIF_JPEG, test::PhotoLayout::kRgb, photoWidth_, photoHeight_));
  const fs::path dump = folder_ / "frame.png";
  // The first frame: the views as uploaded, before any processing replaced one.
  ASSERT_EQ(Run({probe_.string(), "run-slow-load", photo.string()}, dump, 1), 0) << Log();
  EXPECT_NE(Log().find("view texture made ahead 640x480\n"), std::string::npos) << Log();
  const Frame frame = ReadFrame(dump);
  const Rgb quadrantColours[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
  for (int qy = 0; qy < 2; ++qy) {
    for (int qx = 0; qx < 2; ++qx) {
      const auto [x, y] = QuadrantCentre(frame, qx, qy);
      ExpectColour(frame.At(x, y), quadrantColours[qy][qx], "quadrant " + std::to_string(qx) + "," + std::to_string(qy));
    }
  }
}

TEST_F(WindowUnderXvfb, ShowsAPhotoWhoseFolderAndNameAreNotAscii) {
  const fs::path folder = folder_ / "\u00c9t\u00e9 2024";
  fs::create_directories(folder);
  const fs::path photo = folder / "\u0424\u043e\u0442\u043e.png";
  fs::copy_file(photo_, photo);
  const fs::path dump = folder_ / "frame.png";
  ASSERT_EQ(Run({probe_.string(), "run", photo.string()}, dump), 0) << Log();
  const Frame frame = ReadFrame(dump);
  const auto [x, y] = QuadrantCentre(frame, 1, 0);
  ExpectColour(frame.At(x, y), {0, 255, 0}, "green quadrant");
}

// Checks that the frame shows the photo's quadrants in the Adobe RGB
// monitor's colours, as LittleCMS converts them.
void ExpectAdobeRgbColours(const std::vector<std::uint8_t>& adobe, const std::function<Rgb(int, int)>& shownAt) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE monitor = cmsOpenProfileFromMem(adobe.data(), static_cast<cmsUInt32Number>(adobe.size()));
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_FLT, monitor, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0);
  const float photoColours[2][2][3] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 1, 1}}};
  for (int qy = 0; qy < 2; ++qy) {
    for (int qx = 0; qx < 2; ++qx) {
      float shown[3];
      cmsDoTransform(transform, photoColours[qy][qx], shown, 1);
      auto level = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      const Rgb actual = shownAt(qx, qy);
      const std::string where = "quadrant " + std::to_string(qx) + "," + std::to_string(qy);
      EXPECT_NEAR(actual.r, level(shown[0]), 2) << where;
      EXPECT_NEAR(actual.g, level(shown[1]), 2) << where;
      EXPECT_NEAR(actual.b, level(shown[2]), 2) << where;
    }
  }
  cmsDeleteTransform(transform);
  cmsCloseProfile(monitor);
  cmsCloseProfile(srgb);
  // Not the photo's own colours: pure green gains red on this monitor.
  EXPECT_GT(shownAt(1, 0).r, 40);
}

// The editor as a user leaves it for a look (tarsel_window_probe editor): the
// brush at radius 20, zoom 2 and the mouse at (700, 300), where the white
// ring of the brush follows it over the magnified photo. The frame is kept
// as editor_zoom2.png in the test's folder.
TEST_F(WindowUnderXvfb, EditorAtZoomTwoShowsTheBrushRing) {
  const fs::path dump = folder_ / "editor_zoom2.png";
  ASSERT_EQ(Run({probe_.string(), "editor", photo_.string()}, dump, 90), 0) << Log();
  const Frame frame = ReadFrame(dump);
  // 640 × 480 fitted at 1.25, then four times larger: a ring of 20 × 1.25 × 4.
  const ImageViewPlacement view = EditorView(frame, 2.0f);
  ASSERT_FLOAT_EQ(view.fit, 1.25f);
  const int ring = 100;
  int white = 0;
  for (const auto& [dx, dy] : {std::pair{ring, 0}, std::pair{-ring, 0}, std::pair{0, ring}, std::pair{0, -ring}}) {
    bool found = false;
    for (int d = -2; d <= 2 && !found; ++d) {
      const Rgb c = frame.At(700 + dx + (dy == 0 ? d : 0), 300 + dy + (dx == 0 ? d : 0));
      found = c.r > 240 && c.g > 240 && c.b > 240;
    }
    white += found;
  }
  EXPECT_EQ(white, 4) << "the ring around the mouse";
  // Inside the ring, half-way to it: the photo, not the ring.
  const Rgb inside = frame.At(700 + ring / 2, 300);
  EXPECT_FALSE(inside.r > 240 && inside.g > 240 && inside.b > 240);
  // The view fills the area right of the column: the photo reaches its left edge.
  ExpectColour(frame.At(30, 500), {30, 30, 30}, "the tool column's background");
  const Rgb leftEdge = frame.At(70, 300);
  EXPECT_FALSE(leftEdge.r == 30 && leftEdge.g == 30 && leftEdge.b == 30) << "photo at the view's left edge";
}

TEST_F(WindowUnderXvfb, ShowsThePhotoInTheMonitorProfilesColours) {
  const auto adobe = test::AdobeRgbProfile();
  const fs::path profile = folder_ / "monitor.icc";
  test::WriteFile(profile, std::string(adobe.begin(), adobe.end()));
  const fs::path dump = folder_ / "frame.png";
  // A colour manager has published the profile before the program starts.
  const std::vector<std::string> command{"sh", "-c", "\"$0\" set-profile \"$1\" && exec \"$0\" run \"$2\"",
                                         probe_.string(), profile.string(), photo_.string()};
  ASSERT_EQ(Run(command, dump), 0) << Log();
  const Frame frame = ReadFrame(dump);
  ExpectAdobeRgbColours(adobe, [&](int qx, int qy) {
    const auto [x, y] = QuadrantCentre(frame, qx, qy);
    return frame.At(x, y);
  });
}

// A colour manager that profiles each output publishes the profile on the
// output; the root window may still hold an older or general one.
TEST_F(WindowUnderXvfb, TheProfileOfTheOutputThatShowsTheWindowComesFirst) {
  const auto adobe = test::AdobeRgbProfile();
  const fs::path outputProfile = folder_ / "output.icc", rootProfile = folder_ / "root.icc";
  test::WriteFile(outputProfile, std::string(adobe.begin(), adobe.end()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(srgb, nullptr, &size);
  std::string srgbBytes(size, '\0');
  cmsSaveProfileToMem(srgb, srgbBytes.data(), &size);
  cmsCloseProfile(srgb);
  test::WriteFile(rootProfile, srgbBytes);
  const fs::path dump = folder_ / "frame.png";
  const std::vector<std::string> command{
      "sh", "-c", "\"$0\" set-profile \"$1\" && \"$0\" set-output-profile \"$2\" && exec \"$0\" run \"$3\"",
      probe_.string(), rootProfile.string(), outputProfile.string(), photo_.string()};
  ASSERT_EQ(Run(command, dump), 0) << Log();
  const Frame frame = ReadFrame(dump);
  ExpectAdobeRgbColours(adobe, [&](int qx, int qy) {
    const auto [x, y] = QuadrantCentre(frame, qx, qy);
    return frame.At(x, y);
  });
}

TEST_F(WindowUnderXvfb, AProfilePublishedDuringTheRunIsApplied) {
  const auto adobe = test::AdobeRgbProfile();
  const fs::path profile = folder_ / "monitor.icc";
  test::WriteFile(profile, std::string(adobe.begin(), adobe.end()));
  // On the root window, or on the output that shows the window.
  for (const std::string publish : {"set-profile", "set-output-profile"}) {
    SCOPED_TRACE(publish);
    const fs::path dump = folder_ / (publish + ".png");
    const std::vector<std::string> command{
        "sh", "-c",
        "\"$0\" run-profiled \"$1\" & p=$!; \"$0\" wait-window 'Lumevo Tarsel' && \"$0\" $3 \"$2\" || kill $p; wait $p",
        probe_.string(), photo_.string(), profile.string(), publish};
    // Frames counted from the profile's arrival, however slow the machine.
    ASSERT_EQ(Run(command, dump, 10), 0) << Log();
    const Frame frame = ReadFrame(dump);
    ExpectAdobeRgbColours(adobe, [&](int qx, int qy) {
      const auto [x, y] = QuadrantCentre(frame, qx, qy);
      return frame.At(x, y);
    });
  }
}

// The window that a photo named on the command line opens in is titled with
// the photo (the window is made while the photo loads, before its name is known).
TEST_F(WindowUnderXvfb, ClosingTheWindowEndsTheRunWithItsPlacementStored) {
  const std::vector<std::string> command{
      "sh", "-c", "\"$0\" \"$1\" & p=$!; \"$2\" close-window \"$3\" || kill $p; wait $p",
      program_.string(), photo_.string(), probe_.string(), "Lumevo Tarsel v.1.200 " + photo_.string()};
  // The frame dump is the probe's: the program users run knows nothing of it.
  const fs::path dump = folder_ / "frame.png";
  EXPECT_EQ(Run(command, dump, 1), 0) << Log();
  EXPECT_FALSE(fs::exists(dump));
  EXPECT_EQ(Setting("WIN_MAX"), "0");
  EXPECT_TRUE(Setting("width").has_value());
  EXPECT_TRUE(Setting("y").has_value());
}

// Under a window manager the window is framed: where it opens and what is
// stored must be the same rectangle, or it creeps by the frame on every start.
TEST_F(WindowUnderXvfb, UnderAWindowManagerTheWindowOpensWhereItWasClosed) {
  const auto openbox = FindOnPath("openbox");
  if (!openbox) GTEST_SKIP() << "openbox is not installed";
  const std::vector<std::string> command{
      "sh", "-c",
      "\"$0\" --sm-disable & w=$!; sleep 1; for i in 1 2 3; do \"$1\" run \"$2\" || exit 1; done; kill $w",
      openbox->string(), probe_.string(), photo_.string()};
  ASSERT_EQ(Run(command, folder_ / "frame.png", 60), 0) << Log();
  std::vector<std::string> placements;
  const std::string log = Log();
  for (std::size_t at = log.find("placement "); at != std::string::npos; at = log.find("placement ", at + 1)) {
    placements.push_back(log.substr(at, log.find('\n', at) - at));
  }
  EXPECT_EQ(placements, std::vector<std::string>(3, "placement 100,100")) << log;
  EXPECT_EQ(Setting("x"), "100");
  EXPECT_EQ(Setting("y"), "100");
}

TEST_F(WindowUnderXvfb, WithoutOpenGlTheWindowSaysWhatIsMissing) {
  // An unusable libGL.so.1 found first stands for a machine without one.
  fs::create_directories(folder_ / "broken-gl");
  test::WriteFile(folder_ / "broken-gl" / "libGL.so.1", "not a library");
  const std::vector<std::string> command{"sh", "-c", "LD_LIBRARY_PATH=\"$0\" exec \"$1\" \"$2\"",
                                         (folder_ / "broken-gl").string(), program_.string(), photo_.string()};
  EXPECT_EQ(Run(command, std::nullopt), 4) << Log();
  EXPECT_NE(Log().find("libGL.so.1 is missing!"), std::string::npos) << Log();
}

TEST_F(WindowUnderXvfb, DesktopDpiChangeRescalesAndKeepsThePhotoOnScreen) {
  SetWindowSize(1920, 1080);  // room for the layout at 1.5
  const fs::path dump = folder_ / "frame.png";
  // The desktop's DPI becomes 144 once the photo is on screen; frames are
  // counted from the first one drawn at the new scale, however slow the
  // machine.
  ASSERT_EQ(Run({probe_.string(), "run-rescaled", photo_.string()}, dump, 10), 0) << Log();
  EXPECT_NE(Log().find("ui scale 1.5"), std::string::npos) << Log();
  const Frame frame = ReadFrame(dump);
  const auto [x, y] = QuadrantCentre(frame, 1, 1);
  ExpectColour(frame.At(x, y), {255, 255, 255}, "white quadrant after the change");
}

// The worker's end is the last thing that happens: the window, waiting for
// events, must still draw the frames that take the progress dialog away.
TEST_F(WindowUnderXvfb, TheProgressDialogClosesWhenTheWorkEndsWithoutInput) {
  XvfbRun run(xvfb_, {probe_.string(), "run-slow", photo_.string()}, Environment(std::nullopt), folder_ / "run.log");
  // Closed once the window has come to rest after the work, untouched.
  const auto ended = WaitForLine(run, "update ended\n");
  ASSERT_TRUE(ended) << Log();
  ASSERT_TRUE(WaitForLine(run, kAtRest, *ended)) << Log();
  ASSERT_TRUE(Step(run, {probe_.string(), "close-window", "Lumevo Tarsel"})) << Log();
  ASSERT_EQ(run.Wait(120s), 0) << Log();
  EXPECT_NE(Log().find("progress dialog shown yes, in the last frame no\n"), std::string::npos) << Log();
}

// "Save" whose first step takes long (a big photo's output): the progress
// dialog is on screen while the step works, the window drawing on, and goes
// once the file is written.
TEST_F(WindowUnderXvfb, TheProgressDialogIsUpWhileASaveWorks) {
  const fs::path dump = folder_ / "saving.png";
  ASSERT_EQ(Run({probe_.string(), "run-slow-save", photo_.string()}, dump, 30), 0) << Log();
  EXPECT_NE(Log().find("progress dialog shown yes, in the last frame yes\n"), std::string::npos) << Log();
  // Closed while the save worked, the window finished the save first.
  EXPECT_NE(Log().find("last save written yes\n"), std::string::npos) << Log();
  fs::remove(folder_ / "photo_retouched.png");

  // Closed once the window has come to rest after the save, untouched.
  XvfbRun run(xvfb_, {probe_.string(), "run-slow-save", photo_.string()}, Environment(std::nullopt),
              folder_ / "run.log");
  const auto written = WaitForLine(run, "save written\n");
  ASSERT_TRUE(written) << Log();
  ASSERT_TRUE(WaitForLine(run, kAtRest, *written)) << Log();
  ASSERT_TRUE(Step(run, {probe_.string(), "close-window", "Lumevo Tarsel"})) << Log();
  ASSERT_EQ(run.Wait(120s), 0) << Log();
  EXPECT_NE(Log().find("progress dialog shown yes, in the last frame no\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("last save written yes\n"), std::string::npos) << Log();
  EXPECT_EQ(test::ReadSavedPhoto(folder_ / "photo_retouched.png").width, photoWidth_);
}

// A click on the settings gear opens the dialog in the frame of its release;
// the dialog, sizing itself, is hidden in the frame it is first drawn. The
// window, at rest after the click, must still draw the frame that shows it.
TEST_F(WindowUnderXvfb, ADialogOpenedByAClickShowsWithoutFurtherInput) {
  if (!FindOnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  XvfbRun run(xvfb_, {probe_.string(), "run-at-rest", photo_.string()}, Environment(std::nullopt),
              folder_ / "run.log");
  const auto window = Step(run, {probe_.string(), "wait-window", "Lumevo Tarsel"});
  ASSERT_TRUE(window) << Log();
  const std::string id = window->substr(0, window->find('\n'));
  const auto geometry = Step(run, {"xdotool", "getwindowgeometry", "--shell", id});
  ASSERT_TRUE(geometry && geometry->find("HEIGHT=") != std::string::npos) << Log();
  const int height = std::stoi(geometry->substr(geometry->find("HEIGHT=") + 7));
  // Each input once the window rests after the one before: the click's
  // frames are all it draws before the close.
  ASSERT_TRUE(WaitForLine(run, kAtRest)) << Log();
  // The gear's middle at UI scale 1: 30 pixels in, 30 up from the bottom.
  ASSERT_TRUE(InputUntil(run, {"xdotool", "mousemove", "--window", id, "30", std::to_string(height - 30)}, kAtRest))
      << Log();
  ASSERT_TRUE(InputUntil(run, {"xdotool", "click", "1"}, kAtRest)) << Log();
  ASSERT_TRUE(Step(run, {probe_.string(), "close-window", "Lumevo Tarsel"})) << Log();
  ASSERT_EQ(run.Wait(120s), 0) << Log();
  EXPECT_NE(Log().find("settings dialog shown yes\n"), std::string::npos) << Log();
}

// A stroke dragged with the desktop's own mouse paints the whole way: the
// window holds the pointer while the button is down, and the position must
// still follow the mouse (the desktop's global pointer state does not).
TEST_F(WindowUnderXvfb, AStrokeDraggedWithTheMousePaintsAllTheWay) {
  if (!FindOnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  // Once the window is titled with the photo (its run has begun, the photo
  // loaded): the eraser's button at UI scale 1, then a stroke from the left
  // of the photo to its right, a button held all along.
  // Each input once the window has taken in the one before: at rest, or,
  // with the button held (the window draws on), a frame drawn after it.
  XvfbRun run(xvfb_, {probe_.string(), "run-to-paint", photo_.string()}, Environment(std::nullopt),
              folder_ / "run.log");
  const auto window = Step(run, {probe_.string(), "wait-window", "Lumevo Tarsel v.1.200 " + photo_.string()});
  ASSERT_TRUE(window) << Log();
  const std::string id = window->substr(0, window->find('\n'));
  ASSERT_TRUE(WaitForLine(run, kAtRest)) << Log();
  ASSERT_TRUE(InputUntil(run, {"xdotool", "mousemove", "--window", id, "32", "209"}, kAtRest)) << Log();
  ASSERT_TRUE(InputUntil(run, {"xdotool", "click", "1"}, kAtRest)) << Log();
  ASSERT_TRUE(InputUntil(run, {"xdotool", "mousemove", "--window", id, "300", "300"}, kAtRest)) << Log();
  ASSERT_TRUE(InputUntil(run, {"xdotool", "mousedown", "1"}, "drawn with the button down\n")) << Log();
  for (int x = 350; x <= 700; x += 50) {
    ASSERT_TRUE(InputUntil(run, {"xdotool", "mousemove", "--window", id, std::to_string(x), "300"},
                           "drawn after the mouse moved to " + std::to_string(x) + ",300\n"))
        << Log();
  }
  ASSERT_TRUE(InputUntil(run, {"xdotool", "mouseup", "1"}, kAtRest)) << Log();
  ASSERT_TRUE(Step(run, {probe_.string(), "close-window", "Lumevo Tarsel"})) << Log();
  ASSERT_EQ(run.Wait(120s), 0) << Log();
  const std::string log = Log();
  const std::string said = "mask changed in columns ";
  const std::size_t at = log.find(said);
  ASSERT_NE(at, std::string::npos) << log;
  int first = 0, last = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + at + said.size(), "%d..%d", &first, &last), 2) << log;
  // The stroke covers 400 window pixels: at this photo's fit, far more
  // columns than the brush's 21 at the point where it began.
  Frame frame;
  frame.width = 1280, frame.height = 720;
  const ImageViewPlacement view = EditorView(frame);
  const float perPixel = static_cast<float>(photoWidth_) / static_cast<float>(view.shownWidth);
  EXPECT_GT(last - first, static_cast<int>(350 * perPixel)) << log;
}

// The window rests once the thumbnails of a listed batch are in, on a frame
// that shows the cards as they are laid out: ImGui sizes the strip's
// scrollbar from the frame before, whose row still held "Loading..." labels
// and cards set lower beside them.
TEST_F(WindowUnderXvfb, AListedBatchRestsOnItsCardsLaidOut) {
  std::vector<std::string> command{"sh", "-c", "", probe_.string()};
  std::string photos;
  for (int i = 0; i < 6; ++i) {
    const fs::path photo = folder_ / ("card" + std::to_string(i) + ".png");
    test::WriteTestPhoto(photo, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, 160 + 40 * i, 320));
    photos += " '" + photo.string() + "'";
  }
  command[2] = "\"$0\" run-list" + photos +
               " & p=$!; \"$0\" wait-window 'Lumevo Tarsel' && sleep 3; "
               "\"$0\" close-window 'Lumevo Tarsel' || kill $p; wait $p";
  ASSERT_EQ(Run(command, std::nullopt), 0) << Log();
  EXPECT_NE(Log().find("strip scrollbar in the last frame no\n"), std::string::npos) << Log();
}

// The batch threads use the engine: they end with the window, before main
// takes the engine down, and the list goes with them.
TEST_F(WindowUnderXvfb, ClosingTheWindowEndsTheBatchAndClearsTheList) {
  std::vector<std::string> command{probe_.string(), "run-batch"};
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    fs::copy_file(photo_, folder_ / name);
    command.push_back((folder_ / name).string());
  }
  ASSERT_EQ(Run(command, folder_ / "frame.png", 20), 0) << Log();
  EXPECT_NE(Log().find("batch after window: 0 entries, 0 threads\n"), std::string::npos) << Log();
}

TEST_F(WindowUnderXvfb, SigtermEndsTheRunLikeClosingTheWindow) {
  const fs::path pidFile = folder_ / "probe.pid";
  XvfbRun run(xvfb_,
              {"sh", "-c", "\"$0\" \"$1\" & echo $! > \"$2\"; wait $!", program_.string(), photo_.string(),
               pidFile.string()},
              Environment(std::nullopt), folder_ / "run.log");
  // "resolution" is read as the window's run begins, after the signal
  // handling is in place: from then on, while the window is still being
  // made, a signal is a request to close.
  ASSERT_TRUE(WaitWhileRunning(run, [&] { return Setting("resolution").has_value(); })) << Log();
  const pid_t pid = std::stoi(test::ReadFile(pidFile));  // the program's, not the shell's
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(run.Wait(120s), 0) << Log();
  EXPECT_EQ(Setting("WIN_MAX"), "0");
  EXPECT_TRUE(Setting("width").has_value());
  EXPECT_TRUE(Setting("x").has_value());
}

// The start screen at 96, 144 and 192 DPI: the dashed drop zone over the
// client area, the blue "Browse images" under the middle, the window's grey
// around. At 144 DPI the window has room for the desktop's scale; at 192 the
// smallest window has not, and the scale stops where the layout fits.
TEST_F(WindowUnderXvfb, StartScreenAtEachScale) {
  const auto xrdb = FindOnPath("xrdb");
  if (!xrdb) GTEST_SKIP() << "xrdb is not installed";
  struct Case {
    int dpi, width, height;
    float s;
    const char* printed;
  };
  for (const Case c : {Case{96, 1280, 720, 1.0f, "ui scale 1\n"}, Case{144, 1920, 1080, 1.5f, "ui scale 1.5\n"},
                       Case{192, 1280, 720, 1.0f, "ui scale 1\n"}}) {
    const std::string at = " at " + std::to_string(c.dpi);
    const float s = c.s;
    SetWindowSize(c.width, c.height);
    const fs::path dump = folder_ / ("start" + std::to_string(c.dpi) + ".png");
    const std::vector<std::string> command{"sh", "-c", "echo \"Xft.dpi: $0\" | \"$1\" -merge && exec \"$2\" \"$3\"",
                                           std::to_string(c.dpi), xrdb->string(), probe_.string(), "run"};
    ASSERT_EQ(Run(command, dump), 0) << Log();
    EXPECT_NE(Log().find(c.printed), std::string::npos) << Log();
    const Frame frame = ReadFrame(dump);
    ASSERT_EQ(frame.width, static_cast<unsigned>(c.width)) << c.dpi;
    ASSERT_EQ(frame.height, static_cast<unsigned>(c.height)) << c.dpi;
    const int cx = static_cast<int>(frame.width) / 2, cy = static_cast<int>(frame.height) / 2;
    ExpectColour(frame.At(cx, cy), {30, 30, 30}, "middle" + at);
    ExpectColour(frame.At(0, cy), {65, 65, 65}, "border" + at);
    // The button (blue, lighter while the pointer rests on it).
    const Rgb button = frame.At(cx - static_cast<int>(120 * s), cy + static_cast<int>(38 * s));
    EXPECT_TRUE(button.b > 240 && button.r < 40 && button.g > 110) << "button" << at;
    // Dashes of the frame's top edge, 20 pixels (scaled) down.
    int dashPixels = 0;
    const int top = static_cast<int>(20 * s);
    for (int x = 0; x < static_cast<int>(frame.width); ++x) {
      const Rgb c = frame.At(x, top);
      dashPixels += std::abs(c.r - 168) <= 30 && std::abs(c.g - 168) <= 30 && std::abs(c.b - 168) <= 30;
    }
    EXPECT_GT(dashPixels, static_cast<int>(frame.width) / 4) << "dashed frame" << at;
    EXPECT_LT(dashPixels, static_cast<int>(frame.width) * 3 / 4) << "dashed frame" << at;
  }
}

// Photos dropped on the real window: SDL's drop events pass the frame loop
// and reach the drop handler as one list. One photo opens in the editor, two
// make a batch that waits to be started.
TEST_F(WindowUnderXvfb, DroppedPhotosOpenOrFormABatch) {
  const fs::path one = folder_ / "one.png";
  ASSERT_EQ(Run({probe_.string(), "run-drop", photo_.string()}, one, 30), 0) << Log();
  const Frame photo = ReadFrame(one);
  const ShownPhoto fitted = EditorPicture(photo);
  // Near the photo's left and right edges, clear of the toasts in the middle.
  ExpectColour(photo.At(fitted.x + 10, fitted.y + 10), {255, 0, 0}, "red quadrant");
  ExpectColour(photo.At(fitted.x + fitted.width - 10, fitted.y + fitted.height - 10), {255, 255, 255},
               "white quadrant");

  const fs::path second = folder_ / "second.png";
  test::WriteTestPhoto(second, test::TestPhoto(FIF_PNG));
  const fs::path two = folder_ / "two.png";
  ASSERT_EQ(Run({probe_.string(), "run-drop", photo_.string(), second.string()}, two, 30), 0) << Log();
  const Frame batch = ReadFrame(two);
  // The prompt's " Start Processing " in the middle column: accent blue.
  int blueRows = 0;
  for (int y = 0; y < static_cast<int>(batch.height); ++y) {
    const Rgb c = batch.At(static_cast<int>(batch.width) / 2 - 100, y);
    blueRows += std::abs(c.r - 10) <= 3 && std::abs(c.g - 122) <= 3 && std::abs(c.b - 255) <= 3;
  }
  EXPECT_GT(blueRows, 20) << "no start button";
}

// The editor's view after "Save" (tarsel_work_probe save): the retouched
// picture it showed before, not the photo as it was loaded. The frames are
// kept as before_save.png and after_save.png in the test's folder.
TEST_F(WindowUnderXvfb, AfterSaveTheViewShowsWhatItShowedBefore) {
  const fs::path workProbe = test::BinaryFolder() / "tarsel_work_probe";
  const fs::path before = folder_ / "before_save.png", after = folder_ / "after_save.png";
  ASSERT_EQ(Run({workProbe.string(), "save", photo_.string(), before.string()}, after, 20), 0) << Log();
  EXPECT_NE(Log().find("saved: yes\n"), std::string::npos) << Log();
  EXPECT_TRUE(fs::exists(folder_ / "photo_retouched.png"));
  const Frame shownBefore = ReadFrame(before), shownAfter = ReadFrame(after);
  ASSERT_EQ(shownBefore.width, shownAfter.width);
  ASSERT_EQ(shownBefore.height, shownAfter.height);

  // Retouched: darker than the photo's pure colours.
  const auto [x, y] = QuadrantCentre(shownBefore, 0, 0);
  EXPECT_LT(shownBefore.At(x, y).r, 230) << "the red quadrant, retouched";
  const ShownPhoto shown = EditorPicture(shownBefore);
  int differing = 0;
  for (int py = shown.y; py < shown.y + shown.height; ++py) {
    for (int px = shown.x; px < shown.x + shown.width; ++px) {
      const Rgb a = shownBefore.At(px, py), b = shownAfter.At(px, py);
      differing += a.r != b.r || a.g != b.g || a.b != b.b;
    }
  }
  EXPECT_EQ(differing, 0) << "pixels of the view that changed with the save";
}

// A file that is no photo dropped on the window (tarsel_work_probe
// drop-onto) while a photo is open: the photo stays on screen and in the
// editor, and the reason is shown. The frame is kept as failed_drop.png.
TEST_F(WindowUnderXvfb, AFailedDropKeepsThePhoto) {
  const fs::path workProbe = test::BinaryFolder() / "tarsel_work_probe";
  const fs::path notes = folder_ / "notes.jpg";
  test::WriteFile(notes, "these are notes, not a photo");
  const fs::path dump = folder_ / "failed_drop.png";
  ASSERT_EQ(Run({workProbe.string(), "drop-onto", photo_.string(), notes.string()}, dump, 30), 0) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("photo after the drop: " + photo_.string() + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("toast: Load Image Error: " + notes.string() + " is not a JPEG, PNG, TIFF or BMP photo\n"),
            std::string::npos)
      << log;
  ExpectPhotoStillShown(ReadFrame(dump));
}

// "Cancel" of the save's progress dialog clicked in the real window
// (tarsel_work_probe cancel-save) while the save is under way: the save ends,
// nothing is written, and the photo stays on screen. The frame is kept as
// cancelled_save.png.
TEST_F(WindowUnderXvfb, CancelDuringASaveKeepsThePhotoOpen) {
  const fs::path workProbe = test::BinaryFolder() / "tarsel_work_probe";
  const fs::path dump = folder_ / "cancelled_save.png";
  ASSERT_EQ(Run({workProbe.string(), "cancel-save", photo_.string()}, dump, 20), 0) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("photo after the cancel: " + photo_.string() + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("result written: no\n"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(folder_ / "photo_retouched.png"));
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
  ExpectPhotoStillShown(ReadFrame(dump));
}

// The window closed by the desktop while a save is under way
// (tarsel_work_probe close-during-save): the save is finished first, its
// progress on screen, and the window goes only then, leaving the whole file.
TEST_F(WindowUnderXvfb, ClosingDuringASaveLeavesTheCompleteFile) {
  const fs::path workProbe = test::BinaryFolder() / "tarsel_work_probe";
  ASSERT_EQ(Run({workProbe.string(), "close-during-save", photo_.string()}, std::nullopt), 0) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("saved: yes\n"), std::string::npos) << log;
  EXPECT_NE(log.find("progress shown while closing: yes\n"), std::string::npos) << log;
  const auto saved = test::ReadSavedPhoto(folder_ / "photo_retouched.png");
  EXPECT_EQ(saved.width, photoWidth_);
  EXPECT_EQ(saved.height, photoHeight_);
}

// A mask changed with the eraser in the real window, then the window closed
// (tarsel_work_probe paint-then-close): the question comes first; "Cancel"
// keeps the window and the photo, "Discard" closes it. The question's frame
// is kept as discard_question.png.
TEST_F(WindowUnderXvfb, ClosingAsksBeforeAPaintedMaskIsDiscarded) {
  const fs::path workProbe = test::BinaryFolder() / "tarsel_work_probe";
  const fs::path question = folder_ / "discard_question.png";
  ASSERT_EQ(Run({workProbe.string(), "paint-then-close", photo_.string(), question.string()}, std::nullopt), 0)
      << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("question: Discard the changes to photo.png?\n"), std::string::npos) << log;
  EXPECT_NE(log.find("still open after Cancel: " + photo_.string() + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("closed\n"), std::string::npos) << log;
  const Frame frame = ReadFrame(question);
  const int w = static_cast<int>(frame.width), h = static_cast<int>(frame.height);
  EXPECT_GT(AccentBlueIn(frame, w / 2 - 300, h / 2 - 150, w / 2 + 300, h / 2 + 150), 60 * 30) << "no \"Save\"";
}

// " Clear List ", then photos of another folder (tarsel_work_probe
// two-batches): their results go into the "Retouched" folder beside them,
// and the first batch's results stay as they were. The last frame is kept as
// second_batch.png.
TEST_F(WindowUnderXvfb, AfterClearListABatchFromAnotherFolderLandsBesideItsPhotos) {
  const fs::path workProbe = test::BinaryFolder() / "tarsel_work_probe";
  const fs::path day1 = folder_ / "day1", day2 = folder_ / "day2";
  std::vector<std::string> command{workProbe.string(), "two-batches"};
  for (const auto& [folder, width] : {std::pair{day1, 320}, std::pair{day2, 160}}) {
    fs::create_directories(folder);
    for (const char* name : {"one.png", "two.png"}) {
      test::WriteTestPhoto(folder / name, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, width, 120));
      command.push_back((folder / name).string());
    }
    if (folder == day1) command.push_back("--");
  }
  ASSERT_EQ(Run(command, folder_ / "second_batch.png", 20), 0) << Log();
  EXPECT_NE(Log().find("batches complete: 2\n"), std::string::npos) << Log();
  for (const char* name : {"one.png", "two.png"}) {
    EXPECT_EQ(test::ReadSavedPhoto(day1 / "Retouched" / name).width, 320) << name;
    EXPECT_EQ(test::ReadSavedPhoto(day2 / "Retouched" / name).width, 160) << name;
  }
}

// "Browse images" in the real window: the dialog (a stand-in zenity) is
// started for the window's X11 id, and the photo it answers is opened.
TEST_F(WindowUnderXvfb, BrowseImagesAsksTheDialogForTheWindow) {
  test::FakeDesktop desktop;  // first on PATH, which the probe inherits
  desktop.SetDialogAnswer(photo_.string() + "\n");
  const fs::path dump = folder_ / "browse.png";
  ASSERT_EQ(Run({probe_.string(), "run-browse"}, dump, 60), 0) << Log();
  const auto args = desktop.LastDialogArguments();
  ASSERT_TRUE(args) << Log();
  bool attached = false;
  for (const std::string& arg : *args) attached |= arg.rfind("--attach=", 0) == 0 && arg != "--attach=0";
  EXPECT_TRUE(attached);
  EXPECT_EQ(args->back(), "--modal");
  const Frame frame = ReadFrame(dump);
  const ShownPhoto fitted = EditorPicture(frame);
  ExpectColour(frame.At(fitted.x + 10, fitted.y + fitted.height - 10), {0, 0, 255}, "blue quadrant");
}

// While the user chooses in the file dialog the window rests (it drew 60
// frames a second before, for nothing), and the answer still opens the photo:
// the window is closed once its title names the photo. (No frame dump: it
// keeps the frames coming.)
TEST_F(WindowUnderXvfb, TheWindowRestsWhileTheFileDialogIsOpen) {
  test::FakeDesktop desktop;
  desktop.SetDialogAnswer(photo_.string() + "\n");
  desktop.HoldDialogOpen(true);
  const std::vector<std::string> command{
      "sh", "-c", "\"$0\" run-browse & p=$!; \"$0\" close-window \"$1\" || { kill $p; exit 1; }; wait $p",
      probe_.string(), "Lumevo Tarsel v.1.200 " + photo_.string()};
  XvfbRun run(xvfb_, command, Environment(std::nullopt), folder_ / "run.log");
  // Held open until the window has come to rest over it (or, resting never,
  // the stand-in answers by itself in the end).
  const auto resting = [&] { return Log().find("at rest with the file dialog open\n") != std::string::npos; };
  ASSERT_TRUE(WaitWhileRunning(run, resting)) << Log();
  EXPECT_EQ(desktop.DialogStarts(), 1) << Log();
  desktop.HoldDialogOpen(false);
  ASSERT_EQ(run.Wait(120s), 0) << Log();
  const std::string log = Log();
  const std::size_t at = log.find("frames with the file dialog open: ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_LT(std::stoi(log.substr(at + 34)), 30) << log;
}

// "Resolution Was Changed" waits for the user's answer as the idle window
// waits: no frame is drawn while nothing changes (it drew 60 a second, a
// core busy, before).
TEST_F(WindowUnderXvfb, TheResolutionQuestionRestsWhileItWaits) {
  const fs::path dialogProbe = test::BinaryFolder() / "tarsel_dialog_probe";
  std::vector<std::string> command{dialogProbe.string(), "resolution-at-rest"};
  for (const char* name : {"a.png", "b.png"}) {
    fs::copy_file(photo_, folder_ / name);
    command.push_back((folder_ / name).string());
  }
  ASSERT_EQ(Run(command, std::nullopt), 0) << Log();
  const std::string log = Log();
  const std::string said = "frames while the question waited: ";
  const std::size_t at = log.find(said);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_LT(std::stoi(log.substr(at + said.size())), 10) << log;
}

// The screen kit in the real window: toasts of every kind stacked from the top
// centre above the icons and widgets (tarsel_screen_gallery), at 144 DPI.
TEST_F(WindowUnderXvfb, ToastsStackFromTheTopCentreOfTheWindow) {
  const auto xrdb = FindOnPath("xrdb");
  if (!xrdb) GTEST_SKIP() << "xrdb is not installed";
  const fs::path gallery = test::BinaryFolder() / "tarsel_screen_gallery";
  SetWindowSize(1920, 1100);  // room for the layout at 1.5
  const fs::path dump = folder_ / "gallery.png";
  const std::vector<std::string> command{"sh", "-c", "echo \"Xft.dpi: 144\" | \"$0\" -merge && exec \"$1\"",
                                         xrdb->string(), gallery.string()};
  ASSERT_EQ(Run(command, dump, 30), 0) << Log();
  const Frame frame = ReadFrame(dump);
  const int middle = static_cast<int>(frame.width) / 2;
  // The first toast (plain, at 80 % over the window's grey) starts 24 × 1.5
  // pixels from the top.
  const float top = 24 * 1.5f;
  ExpectColour(frame.At(middle, static_cast<int>(top) - 3), {30, 30, 30}, "above the toasts");
  ExpectColour(frame.At(middle + 40, static_cast<int>(top) + 6), {163, 169, 176}, "plain toast");
  // Further down the middle column: the error toast's red.
  bool red = false;
  for (int y = static_cast<int>(top); y < static_cast<int>(frame.height) / 2 && !red; ++y) {
    const Rgb c = frame.At(middle + 40, y);
    red = std::abs(c.r - 152) <= 3 && std::abs(c.g - 6) <= 3 && std::abs(c.b - 50) <= 3;
  }
  EXPECT_TRUE(red) << "no error toast in the middle column";
}

// The dialogs, the batch strip and a long stack of toasts in the real window,
// at their real size (tarsel_dialog_probe): each frame shows the accent blue
// where the screen's main button is (or the strength slider, clear of the
// toasts). The dumps are the pictures to look at when the screens
// change.
TEST_F(WindowUnderXvfb, DialogsAndTheBatchStripAtTheirRealSize) {
  const fs::path dialogProbe = test::BinaryFolder() / "tarsel_dialog_probe";
  ASSERT_TRUE(fs::exists(dialogProbe)) << dialogProbe;
  std::vector<std::string> photos;
  for (int i = 0; i < 5; ++i) {
    const fs::path path = folder_ / ("card" + std::to_string(i) + ".png");
    test::WriteTestPhoto(path, test::TestPhoto(FIF_PNG, test::PhotoLayout::kRgb, i % 2 ? 320 : 480, 320));
    photos.push_back(path.string());
  }
  struct Screen {
    const char* mode;
    bool withPhotos;
  };
  for (const Screen screen : {Screen{"save-confirmation", true}, Screen{"progress", true}, Screen{"strip", true},
                              Screen{"settings", false}, Screen{"not-happy", true},
                              Screen{"discard-question", true}, Screen{"toasts", true}}) {
    const fs::path dump = folder_ / (std::string(screen.mode) + ".png");
    std::vector<std::string> command{dialogProbe.string(), screen.mode};
    if (screen.withPhotos) command.insert(command.end(), photos.begin(), photos.end());
    ASSERT_EQ(Run(command, dump, 20), 0) << screen.mode << "\n" << Log();
    const Frame frame = ReadFrame(dump);
    const int w = static_cast<int>(frame.width), h = static_cast<int>(frame.height);
    const std::string mode = screen.mode;
    if (mode == "strip") {
      // The "##plus" button at the right end of the strip, whose top lies
      // 182 + 60 - 12 pixels above the window's bottom.
      EXPECT_GT(AccentBlueIn(frame, w - 48, h - 230, w - 12, h - 98), 36 * 100) << mode;
      EXPECT_GT(AccentBlueIn(frame, 0, h - 240, 40, h - 90), 200) << mode;  // the open photo's card border
      // Thumbnails are 8-bit textures on the GPU, not float ones (16 bytes).
      EXPECT_NE(Log().find("thumbnail bytes per pixel 4\n"), std::string::npos) << Log();
    } else if (mode == "toasts") {
      // The stack ends above the bottom bar: the strength slider's blue fill
      // (at 50 %, left of the middle, 90 pixels above the bottom) stands
      // clear of the toasts' tints.
      EXPECT_GT(AccentBlueIn(frame, w / 2 - 170, h - 100, w / 2 - 10, h - 78), 2000) << mode;
    } else if (mode == "progress") {
      EXPECT_GT(AccentBlueIn(frame, w / 2 - 300, h / 2 - 60, w / 2 + 300, h / 2 + 60), 200) << mode;  // the bar
    } else {
      // "Ok" (or "Send photo"), blue among the dialog's greys.
      EXPECT_GT(AccentBlueIn(frame, w / 2 - 300, 0, w / 2 + 300, h), 60 * 30) << mode;
    }
  }
}

// "Send photo" clicked in the real window (tarsel_dialog_probe): while the
// upload runs the dialog reads "Sending..." under the turning spinner (a
// service that never answers); once a slow service has answered, the dialog
// closes by itself, with nothing but the upload's end to wake the window.
TEST_F(WindowUnderXvfb, NotHappySendsThePhotoAndClosesByItself) {
  const fs::path dialogProbe = test::BinaryFolder() / "tarsel_dialog_probe";
  ASSERT_TRUE(fs::exists(dialogProbe)) << dialogProbe;
  test::LocalSubmissionService service;
  const std::vector<std::string> command{dialogProbe.string(), "not-happy-send", photo_.string()};

  service.server.StaySilent();
  const fs::path dump = folder_ / "not-happy-sending.png";
  ASSERT_EQ(Run(command, dump, 40), 0) << Log();
  EXPECT_NE(Log().find("dialog still open\n"), std::string::npos) << Log();
  EXPECT_EQ(service.server.Requests(), 1);
  const Frame frame = ReadFrame(dump);
  const int cx = static_cast<int>(frame.width) / 2, cy = static_cast<int>(frame.height) / 2;
  EXPECT_GT(AccentBlueIn(frame, cx - 30, cy - 30, cx + 30, cy + 30), 200) << "no spinner";

  service.server.ResetCounts();
  service.server.DelayAnswers(1500ms);
  service.server.Answer("ok");
  ASSERT_EQ(Run(command, std::nullopt), 0) << Log();
  EXPECT_NE(Log().find("dialog closed after the upload: Thank you!\n"), std::string::npos) << Log();
  EXPECT_EQ(service.server.Requests(), 1);
}

TEST(FrameDump, FrameNumbers) {
  EXPECT_EQ(test::ParseDumpFrame("1"), 1);
  EXPECT_EQ(test::ParseDumpFrame("120"), 120);
  for (const char* text : {"", "0", "-3", "12x", " 5", "99999999999999999999"}) {
    EXPECT_EQ(test::ParseDumpFrame(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace tarsel
