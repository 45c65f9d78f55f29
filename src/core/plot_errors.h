// The plotting library's error numbers and their names: one table for the plots, which answer
// them, and for the program's error texts, which name them.
#pragma once

enum : int {
  ERR_BAD_COLOR_SET = 1001,
  ERR_BAD_COLOR_TABLE = 1002,
  ERR_BAD_PARAMETER = 1003,
  ERR_GOPEN_FAILED = 1004,
  ERR_GRAPHIC_WINDOW_TOO_SMALL = 1005,
  ERR_TIDEGRAPH_ABORTED = 1006,
  ERR_UNSUPPORTED_VIDEO = 1007,
};

constexpr bool is_plot_error(int err) { return err >= ERR_BAD_COLOR_SET && err <= ERR_UNSUPPORTED_VIDEO; }

// The error's name ("ERR_BAD_COLOR_SET"), or null for a number that is no plot error.
inline const char* plot_error_name(int err) {
  static constexpr const char* kNames[] = {"ERR_BAD_COLOR_SET",     "ERR_BAD_COLOR_TABLE",
                                           "ERR_BAD_PARAMETER",     "ERR_GOPEN_FAILED",
                                           "ERR_GRAPHIC_WINDOW_TOO_SMALL", "ERR_TIDEGRAPH_ABORTED",
                                           "ERR_UNSUPPORTED_VIDEO"};
  return is_plot_error(err) ? kNames[err - ERR_BAD_COLOR_SET] : nullptr;
}
