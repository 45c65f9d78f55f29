// Step heights between a test area and a reference area, from straight lines fitted to the two
// parts of a profile, and the steps a single profile holds by itself. Heights are in the map's
// integer height counts, angles in radians.
#pragma once
#include <cstdint>

#include "core/records.h"

// Each HUGE_VAL when not determined.
struct stepInfo {
  double prj_stp_lft;  // step (test - reference) at the left transition
  double prj_stp_rgt;  // at the right transition
  double fit_stp;      // at the middle of the inner span
  double prj_ang_lft, prj_ang_rgt, fit_ang;
};

// Statistics of the steps of every row or column of a map; counts are doubles.
struct stepMapInfo {
  double plane_step;  // left to the caller
  double n_lft, n_rgt, n_fit;
  double mean_lft, mean_rgt, mean_fit;
  double min_lft, min_rgt, min_fit;
  double max_lft, max_rgt, max_fit;
  double sdev_lft, sdev_rgt, sdev_fit;
  double ang_mean_lft, ang_mean_rgt, ang_mean_fit;
  double ang_min_lft, ang_min_rgt, ang_min_fit;
  double ang_max_lft, ang_max_rgt, ang_max_fit;
  double ang_sdev_lft, ang_sdev_rgt, ang_sdev_fit;
};

// Steps between the reference and the test profile (same count and end x, at least 12 points
// each, else ERR_NOT_ENOUGH_DATA / ERR_BAD_PARAM). One area inside the other gives two
// transitions, one beside the other one; overlapping spans print a diagnostic line and answer
// ERR_BAD_PARAM. `step_size` is the lateral distance between neighbouring points in height units.
// ERR_ALL_BAD_DATA when a profile has no data, ERR_NOT_ENOUGH_DATA when a line would rest on
// fewer than 12 points, ERR_NO_MEM.
[[nodiscard]] int st_steps_1d(const slice* ref, const slice* test, double step_size, stepInfo* out);

// st_steps_1d over every row (direction 0) or column of two maps of the same size (else
// ERR_IMPROPER_WINDOW), with the statistics of the steps and angles. A profile that cannot be
// measured leaves no entry; any other error of a profile ends the call.
[[nodiscard]] int st_steps_2d(const datamat* ref, const datamat* test, char direction, double step_size, stepMapInfo* out);

// The step one profile holds: located at the steepest triple of points, then lines fitted on
// either side with `exclusion` points around the step left out. ERR_NOT_ENOUGH_DATA when the
// step or a line (at least 12 points) cannot be found, ERR_NO_MEM.
[[nodiscard]] int sm_step_height(const slice* profile, int exclusion, int* step);

// sm_step_height over every row of the map: mean, largest, smallest and population standard
// deviation of the steps found, and their number. ERR_NO_STEP_DATA when no row has one.
[[nodiscard]] int st_steps_rows(const datamat* m, int exclusion, double* mean, double* max, double* min, double* std_dev,
                  int* count);
