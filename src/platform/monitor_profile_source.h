// Reads the ICC profiles that the desktop publishes for its monitors on the
// X server and notices when one of them changes, or when the desktop's
// resources (which hold its DPI) change. A monitor's profile is the
// "_ICC_PROFILE" property of the RandR output that shows it; where a colour
// manager publishes none there, the root window's "_ICC_PROFILE" for the
// first monitor and "_ICC_PROFILE_<n>" for monitor n. Used on the GUI thread
// only, over a connection of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace tarsel::platform {

// The root-window property that holds the profile of monitor `index`.
std::string MonitorProfilePropertyName(int index);

class MonitorProfileSource {
 public:
  // Connects to the X server named by DISPLAY; without one every monitor reads
  // as having no profile.
  MonitorProfileSource();
  ~MonitorProfileSource();
  MonitorProfileSource(const MonitorProfileSource&) = delete;
  MonitorProfileSource& operator=(const MonitorProfileSource&) = delete;

  bool Connected() const { return display_ != nullptr; }

  // The profile bytes of the monitor that shows the screen point (x, y),
  // which is monitor `index`: its RandR output's profile, else the root
  // window's for that monitor, else the first monitor's; empty when there is
  // none at all.
  std::vector<std::uint8_t> ReadProfile(int index, int x, int y);

  // True when a profile property was set, changed or removed since the last
  // call (the first call reports the state since construction).
  bool TakeProfileChange();
  // True when the desktop's resources changed since the last call.
  bool TakeResourceChange();

 private:
  void DrainEvents();
  std::vector<std::uint8_t> ReadRootProperty(const std::string& name);
  std::vector<std::uint8_t> ReadOutputProfile(int x, int y);
  Display* display_ = nullptr;
  std::vector<unsigned long> profileAtoms_;  // the profile properties, by monitor
  unsigned long resourceAtom_ = 0;
  int randrEventBase_ = -1;  // -1: the server has no RandR
  bool profileChanged_ = false;
  bool resourcesChanged_ = false;
};

}  // namespace tarsel::platform
