// Applications of the real classes for the construction tests: one built by its class's "new",
// the listing lines of the cells below a path, and the start-up options reset around a test.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/app.h"
#include "model/cells/cell_tree_dump.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"

inline App* build(const char* className) {
  const rt::Class* cls = rt::class_named(className);
  EXPECT_NE(cls, nullptr) << className;
  return cls ? cls->perform(rt::sel<"new">).as<App>() : nullptr;
}

// The dump lines of the cells below a path (the path's own line included).
inline std::string dump_under(App* app, const std::string& path) {
  std::istringstream in(cell_tree_dump(app));
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind(path + "\t", 0) == 0 || line.rfind(path + "/", 0) == 0) out += line + "\n";
  return out;
}

struct Options {
  Options() { resetStartupOptions(); }
  ~Options() { resetStartupOptions(); }
};
