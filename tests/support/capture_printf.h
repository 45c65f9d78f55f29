// Swaps tb_printf for a printer that collects every diagnostic line into text() while in scope.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/hooks.h"

// The hook takes a plain function, so the collected text is static: it outlives the object, and a
// nested instance clears what the outer one gathered.
class CapturePrintf {
 public:
  CapturePrintf() : saved_(tb_printf) {
    captured().clear();
    tb_printf = &capture;
  }
  ~CapturePrintf() { tb_printf = saved_; }
  CapturePrintf(const CapturePrintf&) = delete;
  CapturePrintf& operator=(const CapturePrintf&) = delete;
  static const std::string& text() { return captured(); }
  static void clear() { captured().clear(); }

 private:
  static std::string& captured() {
    static std::string s;
    return s;
  }
  static int capture(const char* fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // A message longer than 4095 characters is appended cut short, while n still gives its full
    // length.
    captured() += buf;
    return n;
  }
  tb_printf_fn saved_;
};
