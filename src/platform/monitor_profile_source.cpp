#include "platform/monitor_profile_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <utility>

namespace tarsel::platform {
namespace {

// Far beyond any real display profile; a larger property is not read.
constexpr long kMaximumProfileBytes = 64L * 1024 * 1024;
// Monitors whose profile property is watched for changes.
constexpr int kWatchedMonitors = 16;

}  // namespace

std::string MonitorProfilePropertyName(int index) {
  return index <= 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(index);
}

MonitorProfileSource::MonitorProfileSource() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  // Property changes of the root window tell when a profile is (re)published.
  XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
  for (int index = 0; index < kWatchedMonitors; ++index) {
    profileAtoms_.push_back(XInternAtom(display_, MonitorProfilePropertyName(index).c_str(), False));
  }
  resourceAtom_ = XInternAtom(display_, "RESOURCE_MANAGER", False);
  XFlush(display_);
}

MonitorProfileSource::~MonitorProfileSource() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::vector<std::uint8_t> MonitorProfileSource::ReadRootProperty(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  const Atom property = XInternAtom(display_, name.c_str(), True);
  if (property == None) return bytes;  // never created on this server
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display_, DefaultRootWindow(display_), property, 0, kMaximumProfileBytes / 4,
                                        False, AnyPropertyType, &type, &format, &count, &remaining, &data);
  if (status == Success && data != nullptr && format == 8 && remaining == 0) {
    bytes.assign(data, data + count);
  } else if (status == Success && type != None) {
    std::fprintf(stderr, "The monitor profile in %s cannot be read (format %d, %lu bytes left); using sRGB.\n",
                 name.c_str(), format, remaining);
  }
  if (data != nullptr) XFree(data);
  return bytes;
}

std::vector<std::uint8_t> MonitorProfileSource::ReadProfile(int index) {
  if (display_ == nullptr) return {};
  std::vector<std::uint8_t> bytes = ReadRootProperty(MonitorProfilePropertyName(index));
  if (bytes.empty() && index > 0) bytes = ReadRootProperty(MonitorProfilePropertyName(0));
  return bytes;
}

void MonitorProfileSource::DrainEvents() {
  if (display_ == nullptr) return;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != PropertyNotify) continue;
    if (event.xproperty.atom == resourceAtom_) resourcesChanged_ = true;
    for (const unsigned long atom : profileAtoms_) {
      if (event.xproperty.atom == atom) profileChanged_ = true;
    }
  }
}

bool MonitorProfileSource::TakeProfileChange() {
  DrainEvents();
  return std::exchange(profileChanged_, false);
}

bool MonitorProfileSource::TakeResourceChange() {
  DrainEvents();
  return std::exchange(resourcesChanged_, false);
}

}  // namespace tarsel::platform
