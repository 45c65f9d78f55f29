// The interpreter on a numeric loop of a million iterations (arithmetic and an array store),
// and the same loop in Python 3, which users would otherwise reach for; both in one run.
// Python's time is its own measurement of the loop's processor time, without its start-up; compare
// it with the processor time of the interpreter (a shared machine stretches the wall time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/session.h"

namespace {

const char* kScript =
    "10 dim a(1000)\n"
    "20 s = 0\n"
    "30 for i = 1 to 1000000\n"
    "40 s = s + i * 0.5 - i / 3\n"
    "50 a(i mod 1000 + 1) = s\n"
    "60 next i\n"
    "70 print s\n";

const char* kPython =
    "import time\n"
    "def run():\n"
    "    a = [0.0] * 1000\n"
    "    s = 0.0\n"
    "    for i in range(1, 1000001):\n"
    "        s = s + i * 0.5 - i / 3\n"
    "        a[i % 1000] = s\n"
    "    return s\n"
    "t = time.process_time()\n"
    "run()\n"
    "print(time.process_time() - t)\n";

std::string WriteTemp(const char* name, const char* text) {
  std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + name;
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text, f);
  std::fclose(f);
  return path;
}

void BM_ScriptNumericLoop(benchmark::State& state) {
  std::string path = WriteTemp("bench_loop.scr", kScript);
  FILE* out = std::tmpfile();
  for (auto _ : state) {
    if (bi_run_file(nullptr, path.c_str(), nullptr, out, nullptr) != 0) state.SkipWithError("script failed");
  }
  std::fclose(out);
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ScriptNumericLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PythonNumericLoop(benchmark::State& state) {
  std::string path = WriteTemp("bench_loop.py", kPython);
  std::string command = "/usr/bin/python3 '" + path + "'";
  for (auto _ : state) {
    FILE* p = popen(command.c_str(), "r");
    double seconds = 0;
    if (!p || std::fscanf(p, "%lf", &seconds) != 1) state.SkipWithError("python3 failed");
    if (p) pclose(p);
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_PythonNumericLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
