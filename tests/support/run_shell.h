// Runs a shell command and answers what it wrote to stdout and stderr, for the tests that check
// our files and numbers with outside programs (Debian's Python with numpy, od, ...).
#pragma once
#include <cstdio>
#include <string>

inline std::string run_shell(const std::string& command) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}
