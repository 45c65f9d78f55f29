// The readers of the file formats take paths: each input goes into one scratch file per process.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

struct FuzzScratchFile {
  std::string path = "/tmp/ts_fuzz_" + std::to_string(getpid()) + ".in";
  ~FuzzScratchFile() { unlink(path.c_str()); }
};

inline const char* fuzz_input_file(const uint8_t* data, size_t size) {
  static const FuzzScratchFile scratch;
  const std::string& path = scratch.path;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return nullptr;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path.c_str();
}
