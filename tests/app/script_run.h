// Runs a numbered script through the interpreter with the program's own application interface,
// for the application (or the desktop, nil) and answers what it printed. Every failure is trapped
// and printed as "200:" and, on a line of its own (a long message would otherwise start a new
// line), its message; the next line then runs.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/script/app_script_interface.h"
#include "script/session.h"

// With check_abort the interpreter asks it between statements, as the program's scripts ask the
// program's abort check.
inline std::string run_script_lines(void* owner, const std::string& lines, int (*check_abort)(void*) = nullptr) {
  bi_host host{};
  host.app_call = &app_script_call;
  host.check_abort = check_abort;
  bi_set_host(&host);
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("app_script_" + std::to_string(::getpid()) + ".scr");
  std::ofstream(script) << "5 on error gosub 9000\n"
                        << lines << "8990 end\n9000 print \"200:\"\n9005 print errm$\n9010 error return\n";
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  EXPECT_EQ(bi_run_file(owner, script.c_str(), nullptr, out, nullptr), 0);
  std::fclose(out);
  bi_set_host(nullptr);
  std::filesystem::remove(script);
  std::string printed(text, size);
  std::free(text);
  return printed;
}

// The numbers a script printed, one a line.
inline std::vector<double> printed_numbers(const std::string& out) {
  std::vector<double> got;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    got.push_back(std::strtod(out.substr(at, end - at).c_str(), nullptr));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return got;
}
