// The text export of a profile plot's plotted vectors: aligned columns, comma-separated or
// tab-separated, all vectors side by side (or the first one alone in the single-vector style),
// with optional title and column-head lines. A point without a value is written "NO_DATA".
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "plot_cells/plot_data_cells.h"

struct ProfileExport {
  const CurveCltn* curves = nullptr;  // the plotted vectors, as drawn
  const char* xLabel = "";
  const char* yLabel = "";
  int32_t xPrec = 0, yPrec = 0;  // read-out precisions: one more decimal is written
  bool tenXDecimals = false;     // bearing-ratio plots write x with 10 decimals
  const char* appTitle = "";
  const char* plotTitle = "";
  int32_t layout = 0;  // 0 aligned, 1 comma-separated, 2 tab-separated
  bool singleVector = false;
  bool valid = false;  // the plotted data are valid
};

// 1 when there is a point with both values to write (in the first vector only in the
// single-vector style).
int32_t profile_export_has_data(const ProfileExport& e);

// Writes the text to path; without a path to a temporary file that print receives (it answers 0
// or an error number) and that is removed afterwards. A named file is written beside its place
// and renamed into it only when complete. Answers "" or the message for the user.
std::string profile_export(const ProfileExport& e, const char* path, bool header,
                           const std::function<int(const char* file)>& print);
