// The system characterisation reader over arbitrary bytes, into a fresh object and into one whose
// arrays were made for a short characterisation; then the set-up and the writer over what it read.
#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/white_light/top_surface.h"
#include "core/hooks.h"
#include "fuzz_file_input.h"

namespace {
int quiet_printf(const char*, ...) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  tb_printf = quiet_printf;
  for (int round = 0; round < 2; ++round) {
    TopSurfaceAnalysis a;
    if (round == 1) {
      a.sysAmp.assign(64, 0);
      a.sysPhase.assign(64, 0);
    }
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    const bool bad = ReadSystemChar(&a, f);
    std::fclose(f);
    if (!bad && a.cta.n_sys >= 8 && a.cta.n_sys <= 512 && !a.SetUp(a.cta.n_sys - 1) && a.InitThreadData(0)) {
      TopSurfaceResult r;
      for (double& s : a.threadData[0]->signal) s = 128;
      a.EvaluatePixel(0, &r);
    }
    a.sysCount = 1;
    const std::string out = std::string(path) + ".out";
    (void)WriteSystemChar(&a, out.c_str());
    std::remove(out.c_str());
  }
  return 0;
}
