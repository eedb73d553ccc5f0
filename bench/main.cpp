// The one entry point of the benchmarks: the image libraries are started
// around the run, as the program does for its whole life.
#include <benchmark/benchmark.h>

#include "imagefiles/xmp_toolkit.h"

int main(int argc, char** argv) {
  tarsel::InitializeXmpToolkit();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tarsel::TerminateXmpToolkit();
  return 0;
}
