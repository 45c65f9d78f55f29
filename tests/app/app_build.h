// Applications of the real classes for the construction tests: one built by its class's "new",
// the listing lines of the cells below a path, and the start-up options reset around a test.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "app/app.h"
#include "model/cells/cell_tree_dump.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"

inline App* build(const char* className) {
  const rt::Class* cls = rt::class_named(className);
  EXPECT_NE(cls, nullptr) << className;
  return cls ? cls->perform(rt::sel<"new">).as<App>() : nullptr;
}

// The lines of a listing that begin with `start` and go on with one of `next` (any character when
// empty), each with its newline. A listing has tens of thousands of lines: they are compared in
// place rather than copied out one by one.
inline std::string dump_lines(const std::string& dump, const std::string& start, const char* next = "") {
  std::string out;
  for (size_t at = 0; at < dump.size();) {
    size_t end = dump.find('\n', at);
    end = end == std::string::npos ? dump.size() : end + 1;
    if (dump.compare(at, start.size(), start) == 0 && end - at > start.size() &&
        (!*next || std::string_view(next).find(dump[at + start.size()]) != std::string_view::npos))
      out.append(dump, at, end - at);
    at = end;
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

// The dump lines of the cells below a path (the path's own line included), of a listing made
// once for several paths or of the application's own.
inline std::string dump_under(const std::string& dump, const std::string& path) {
  return dump_lines(dump, path, "\t/");
}
inline std::string dump_under(App* app, const std::string& path) { return dump_under(cell_tree_dump(app), path); }

struct Options {
  Options() { resetStartupOptions(); }
  ~Options() { resetStartupOptions(); }
};
