// Captures the object layer's error reports for the life of the fixture instead of ending the
// program, so a test can check what was reported.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/error_hook.h"

class RtErrors {
 public:
  RtErrors() : previous_(rt::set_error_hook(&RtErrors::hook)) { list().clear(); }
  ~RtErrors() { rt::set_error_hook(previous_); }
  RtErrors(const RtErrors&) = delete;
  RtErrors& operator=(const RtErrors&) = delete;

  const std::vector<std::string>& messages() const { return list(); }
  size_t count() const { return list().size(); }
  std::string last() const { return list().empty() ? std::string() : list().back(); }
  void clear() { list().clear(); }

 private:
  static std::vector<std::string>& list() {
    static std::vector<std::string> l;
    return l;
  }
  static void hook(rt::Object*, const char* fmt, va_list args) {
    char text[4096];
    std::vsnprintf(text, sizeof text, fmt, args);
    list().push_back(text);
  }
  rt::ErrorHook previous_;
};
