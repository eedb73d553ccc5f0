/*
 * Keeps its own X connection. It listens for root-window property changes and, when RandR is
 * present, for output-property changes, and it interns the profile atoms of monitors 0 to 15 and
 * RESOURCE_MANAGER. ReadProfile tries three places in turn: the RandR output whose CRTC holds the
 * point, the root property for the monitor's index, then the root property of monitor 0. Both Take
 * calls drain pending events into two flags and clear only the one asked for, so each change is
 * reported once and the other flag stays pending.
 */
#include "platform/monitor_profile_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <utility>

namespace tarsel::platform {
namespace {

// Far beyond any real display profile; a larger property is not read.
constexpr long kMaximumProfileBytes = 64L * 1024 * 1024;
// Monitors whose profile property on the root window is watched for changes.
constexpr int kWatchedMonitors = 16;

// The bytes of a property as XGetWindowProperty or XRRGetOutputProperty
// answered: a profile is a whole property of 8-bit items. Frees `data`.
std::vector<std::uint8_t> TakeProfileBytes(int status, Atom type, int format, unsigned long count,
                                           unsigned long remaining, unsigned char* data, const std::string& where) {
  std::vector<std::uint8_t> bytes;
  // Bytes are taken only whole: 8-bit items and nothing left beyond the requested length. A
  // property larger than the cap leaves `remaining` above 0 and reads as no profile.
  if (status == Success && data != nullptr && format == 8 && remaining == 0) {
    bytes.assign(data, data + count);
  } else if (status == Success && type != None) {
    std::fprintf(stderr, "The monitor profile in %s cannot be read (format %d, %lu bytes left); using sRGB.\n",
                 where.c_str(), format, remaining);
  }
  // `data` is freed on every path, including the ones that kept no bytes.
  if (data != nullptr) XFree(data);
  return bytes;
}

bool Contains(const XRRCrtcInfo& crtc, int x, int y) {
  // The casts keep the sums signed, so a negative x is not compared against an unsigned value. The
  // right and bottom edges are exclusive: a CRTC at x 1920, width 1920, holds x 1920 to 3839.
  return x >= crtc.x && y >= crtc.y && x < crtc.x + static_cast<long>(crtc.width) &&
         y < crtc.y + static_cast<long>(crtc.height);
}

}  // namespace

std::string MonitorProfilePropertyName(int index) {
  // Index 0 and below give "_ICC_PROFILE"; index 2 gives "_ICC_PROFILE_2".
  return index <= 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(index);
}

MonitorProfileSource::MonitorProfileSource() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  const Window root = DefaultRootWindow(display_);
  // Property changes of the root window tell when a profile is (re)published.
  XSelectInput(display_, root, PropertyChangeMask);
  for (int index = 0; index < kWatchedMonitors; ++index) {
    // With only-if-exists False, the atoms exist even before any profile is published, so events
    // can be matched against them.
    profileAtoms_.push_back(XInternAtom(display_, MonitorProfilePropertyName(index).c_str(), False));
  }
  resourceAtom_ = XInternAtom(display_, "RESOURCE_MANAGER", False);
  // And those of the outputs, for profiles published on an output.
  int errorBase = 0;
  if (XRRQueryExtension(display_, &randrEventBase_, &errorBase)) {
    XRRSelectInput(display_, root, RROutputPropertyNotifyMask);
  } else {
    // -1 turns off both output reading and the matching of RandR events.
    randrEventBase_ = -1;
  }
  // Flushes so the subscriptions reach the server before the first poll.
  XFlush(display_);
}

MonitorProfileSource::~MonitorProfileSource() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::vector<std::uint8_t> MonitorProfileSource::ReadRootProperty(const std::string& name) {
  // Only-if-exists True: reading creates no atom, and None means no client ever made the property.
  const Atom property = XInternAtom(display_, name.c_str(), True);
  if (property == None) return {};  // never created on this server
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so the quarter gives kMaximumProfileBytes bytes.
  const int status = XGetWindowProperty(display_, DefaultRootWindow(display_), property, 0, kMaximumProfileBytes / 4,
                                        False, AnyPropertyType, &type, &format, &count, &remaining, &data);
  return TakeProfileBytes(status, type, format, count, remaining, data, name);
}

std::vector<std::uint8_t> MonitorProfileSource::ReadOutputProfile(int x, int y) {
  if (randrEventBase_ < 0) return {};
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_));
  if (resources == nullptr) return {};
  std::vector<std::uint8_t> bytes;
  // The loop stops at the first output that yields profile bytes.
  for (int i = 0; i < resources->noutput && bytes.empty(); ++i) {
    const RROutput output = resources->outputs[i];
    XRROutputInfo* info = XRRGetOutputInfo(display_, resources, output);
    if (info == nullptr) continue;
    // An output without a CRTC (none) shows nothing and is skipped.
    XRRCrtcInfo* crtc = info->crtc != None ? XRRGetCrtcInfo(display_, resources, info->crtc) : nullptr;
    if (crtc != nullptr && Contains(*crtc, x, y)) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, remaining = 0;
      unsigned char* data = nullptr;
      // Only "_ICC_PROFILE" is read on outputs; the monitor index plays no part here.
      const int status = XRRGetOutputProperty(display_, output, profileAtoms_[0], 0, kMaximumProfileBytes / 4, False,
                                              False, AnyPropertyType, &type, &format, &count, &remaining, &data);
      bytes = TakeProfileBytes(status, type, format, count, remaining, data, std::string("output ") + info->name);
    }
    if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
    XRRFreeOutputInfo(info);
  }
  XRRFreeScreenResources(resources);
  return bytes;
}

std::vector<std::uint8_t> MonitorProfileSource::ReadProfile(int index, int x, int y) {
  if (display_ == nullptr) return {};
  std::vector<std::uint8_t> bytes = ReadOutputProfile(x, y);
  if (bytes.empty()) bytes = ReadRootProperty(MonitorProfilePropertyName(index));
  // A monitor without its own root property falls back to the first monitor's.
  if (bytes.empty() && index > 0) bytes = ReadRootProperty(MonitorProfilePropertyName(0));
  return bytes;
}

void MonitorProfileSource::DrainEvents() {
  if (display_ == nullptr) return;
  // XPending never blocks, so a drain with nothing queued returns at once.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    // RandR events arrive at an offset from randrEventBase_; the continue keeps them from being
    // read as PropertyNotify.
    if (randrEventBase_ >= 0 && event.type == randrEventBase_ + RRNotify) {
      const auto& notify = reinterpret_cast<const XRRNotifyEvent&>(event);
      if (notify.subtype == RRNotify_OutputProperty &&
          reinterpret_cast<const XRROutputPropertyNotifyEvent&>(event).property == profileAtoms_[0]) {
        profileChanged_ = true;
      }
      continue;
    }
    if (event.type != PropertyNotify) continue;
    if (event.xproperty.atom == resourceAtom_) resourcesChanged_ = true;
    // Only the 16 interned atoms count: a root property for index 16 or above is readable, but its
    // changes go unnoticed.
    for (const unsigned long atom : profileAtoms_) {
      if (event.xproperty.atom == atom) profileChanged_ = true;
    }
  }
}

bool MonitorProfileSource::TakeProfileChange() {
  DrainEvents();
  // std::exchange returns the flag and clears it in one step.
  return std::exchange(profileChanged_, false);
}

bool MonitorProfileSource::TakeResourceChange() {
  DrainEvents();
  return std::exchange(resourcesChanged_, false);
}

}  // namespace tarsel::platform
