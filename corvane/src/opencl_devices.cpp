#include "opencl_devices.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "opencl_listing.h"

namespace corvane {

namespace {

// The helper program beside this library (see opencl_listing.h); empty when
// the library's own path cannot be found.
std::string HelperPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&HelperPath), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string library = info.dli_fname;
  const auto slash = library.rfind('/');
  return slash == std::string::npos ? std::string() : library.substr(0, slash + 1) + "corvane-devices";
}

// A driver that answers at all answers within a few seconds, also one that
// starts its device first.
constexpr std::chrono::seconds kHelperTimeLimit{5};

// The list as the helper gives it, so that a run on the processor never loads
// a platform's driver (PoCL's brings a whole compiler: 60 MB); in this process
// when the helper cannot give it. A driver that hangs (or crashes) the helper
// is never loaded here: the machine then counts as one without devices.
std::vector<OpenClDevice> ListDevices() {
  HelperListing listing = ListDevicesInHelper(HelperPath(), kHelperTimeLimit);
  switch (listing.outcome) {
    case HelperListing::kListed:
      return std::move(listing.devices);
    case HelperListing::kDriverHung:
      std::fprintf(stderr,
                   "The OpenCL devices could not be listed: a driver gave no answer within %lld seconds or crashed; "
                   "going on without OpenCL devices\n",
                   static_cast<long long>(kHelperTimeLimit.count()));
      return {};
    case HelperListing::kNotRun:
      break;
  }
  return ListDevicesHere();
}

// The list and the thread that makes it. The thread is joined by the first
// caller that needs the list; every context's deletion needs it, so none
// runs when the library is unloaded. At the process's end a thread that
// nobody waited for is left to the exit: joining it from the exit handlers
// could wait on the loader that it is inside of.
class Listing {
 public:
  static Listing& Shared() {
    static Listing listing;
    return listing;
  }
  ~Listing() {
    if (thread_.joinable()) thread_.detach();
  }
  const std::vector<OpenClDevice>& Devices() {
    std::call_once(joined_, [this] {
      if (thread_.joinable()) thread_.join();
    });
    return devices_;
  }

 private:
  Listing() {
    try {
      thread_ = std::thread([this] { devices_ = ListDevices(); });
    } catch (const std::system_error&) {
      devices_ = ListDevices();  // no thread to spare: listed now
    }
  }
  std::vector<OpenClDevice> devices_;
  std::thread thread_;
  std::once_flag joined_;
};

}  // namespace

void StartListingOpenClDevices() { Listing::Shared(); }

const std::vector<OpenClDevice>& OpenClDevices() { return Listing::Shared().Devices(); }

const OpenClDevice* RunnableOpenClDevice(std::size_t index) {
  const std::vector<OpenClDevice>& listed = OpenClDevices();
  if (index >= listed.size()) return nullptr;
  if (listed[index].deviceId != nullptr) return &listed[index];
  // Listed by the helper: the handles come from this process's own listing,
  // made once, and only for a device that the network will run on.
  static const std::vector<OpenClDevice> here = ListDevicesHere();
  if (index >= here.size() || here[index].name != listed[index].name) return nullptr;
  return &here[index];
}

}  // namespace corvane
