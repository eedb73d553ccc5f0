// The online services' share of the program's start: making the client with
// a fresh endpoint cache (no request), the worst case of discovery (a server
// that never answers), and what a default build (hosts under ".invalid")
// spends on its identity and client.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "online/cloud_client.h"
#include "online/device_id.h"
#include "online/endpoint_cache_file.h"
#include "platform/disk_serial.h"
#include "test_support/local_https_server.h"
#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {

constexpr char kAnswer[] =
    R"({"lutbrowse":"https:\/\/svc.test\/browse","lutload":"https:\/\/svc.test\/load",)"
    R"("lutfavorite":"https:\/\/svc.test\/fav","luticon":"https:\/\/svc.test\/icon","modelupdate":"https:\/\/svc.test\/m"})";

std::unique_ptr<CloudClient> MakeClient() {
  return std::make_unique<CloudClient>(L"Lumevo Tarsel", "Lumevo Tarsel", "PKVX-", GetDeviceId(""));
}

// A private cache folder and hosts that point at `server`.
struct LocalSetting {
  explicit LocalSetting(const test::LocalHttpsServer& server) {
    environment.Set("XDG_CACHE_HOME", temp.path().string());
    environment.Set("TARSEL_API_HOST", server.Host());
    environment.Set("TARSEL_CA_FILE", test::GetTestCertificates().authority.string());
  }
  std::string CachePath() const { return CloudClient::EndpointCachePath(); }
  test::ScratchFolder temp{"bench-temp"};
  test::ScopedEnvironment environment;
};

// The default build: the built-in hosts, all under ".invalid".
struct DefaultHosts {
  DefaultHosts() {
    environment.Set("XDG_CACHE_HOME", temp.path().string());
    for (const char* host : {"TARSEL_API_HOST", "TARSEL_SITE_HOST", "TARSEL_PRODUCT_HOST"})
      environment.Set(host, std::nullopt);
  }
  test::ScratchFolder temp{"bench-temp"};
  test::ScopedEnvironment environment;
};

// The very first client of a process in a default build: the device id is
// computed and the HTTP library started for the first time. With a fresh
// cache file nothing else happens; without one the request fails at once and
// the failure is written down. Only the first benchmark of a run sees a cold
// process: run each alone (--benchmark_filter=FirstClientOfTheProcess/...).
void FirstClientOfTheProcess(benchmark::State& state, bool freshCache) {
  DefaultHosts hosts;
  if (freshCache) WriteScrambledTextFile(CloudClient::EndpointCachePath(), "", kEndpointCacheKey);
  for (auto _ : state) benchmark::DoNotOptimize(MakeClient());
}
BENCHMARK_CAPTURE(FirstClientOfTheProcess, fresh_cache, true)
    ->Iterations(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(FirstClientOfTheProcess, no_cache, false)
    ->Iterations(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void MakeClientWithFreshCache(benchmark::State& state, const char* cached) {
  test::LocalHttpsServer server(test::GetTestCertificates().server);
  server.Answer(kAnswer);
  LocalSetting setting(server);
  WriteScrambledTextFile(setting.CachePath(), cached, kEndpointCacheKey);
  for (auto _ : state) benchmark::DoNotOptimize(MakeClient());
  state.counters["requests"] = server.Requests();
  if (server.Requests() != 0) state.SkipWithError("a fresh cache must not send a request");
}
BENCHMARK_CAPTURE(MakeClientWithFreshCache, good_answer, kAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MakeClientWithFreshCache, remembered_failure, "")->Unit(benchmark::kMicrosecond);

// No cache and a server that takes the request and never answers: start-up
// waits for the whole time-out.
void DiscoveryWorstCase(benchmark::State& state) {
  test::LocalHttpsServer server(test::GetTestCertificates().server);
  server.StaySilent();
  LocalSetting setting(server);
  for (auto _ : state) {
    std::filesystem::remove(setting.CachePath());
    benchmark::DoNotOptimize(MakeClient());
  }
}
BENCHMARK(DiscoveryWorstCase)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void DefaultBuildFirstStart(benchmark::State& state) {
  DefaultHosts hosts;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(hosts.temp / "endpoints_cache.txt");
    state.ResumeTiming();
    benchmark::DoNotOptimize(MakeClient());  // no cache: fails at once and remembers it
  }
}
BENCHMARK(DefaultBuildFirstStart)->Unit(benchmark::kMicrosecond);

void DefaultBuildLaterStart(benchmark::State& state) {
  DefaultHosts hosts;
  MakeClient();
  for (auto _ : state) benchmark::DoNotOptimize(MakeClient());
}
BENCHMARK(DefaultBuildLaterStart)->Unit(benchmark::kMicrosecond);

// What the first GetDeviceId call does: the disk serial from sysfs, CPUID
// and the arithmetic.
void DeviceIdComputation(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatDeviceId(EncodeDeviceHash(ComputeDeviceHash(
        platform::ReadCpuidLeaf1(), NormalizeDriveSerial(platform::ReadSystemDriveSerial())))));
  }
}
BENCHMARK(DeviceIdComputation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarsel
