// The films analyses of white-light scans (types 4, medium, and 5, fine): each pixel's signal is
// evaluated by the top-surface analysis against the instrument's own characterisation, giving the
// top surface, and by surface type a film's thickness, its bottom surface, or the plane of the
// bottom of a film found from every pixel's list of signal peaks. One films run at a time: the
// current analysis object and the bottom plane are process-wide.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/white_light/fda_extract.h"
#include "analysis/white_light/fda_parms.h"
#include "analysis/white_light/top_surface.h"

enum : int32_t {
  SOLID_SURFACE = 0,
  TOP_SURFACE = 1,
  FILM_TOP_SURFACE = 2,
  FILM_THICKNESS = 3,
  TOP_FILM = 4,
  TOP_FILM_MODE1 = 5,
  TOP_SLICE = 6,
};

// "SOLID_SURFACE" ... "TOP_SLICE", "FILM: UNKNOWN" for any other value.
const char* films_surface_type_name(int32_t type);

[[nodiscard]] int ac_fda_films_medium(fdaParms* p, datamat* out);
[[nodiscard]] int ac_fda_films_fine(fdaParms* p, datamat* out);

// Makes the current top-surface analysis for a run: characterisation read or generated, the
// films settings applied and the template set up.
[[nodiscard]] int ac_films_setup(fdaParms* p, datamat* out);
// RamptoPhase / counts per fringe x wavelengthMean / 2, metres.
double ac_films_scan_increment(fdaParms* p);
// The characterisation from every `step`-th pixel with data (every pixel when that gives fewer
// than 100); true on failure.
bool ac_films_gen_system_char(fdaParms* p, datamat* out, int32_t step);
// The per-pixel results turned into the output maps: the bottom plane's thickness, the
// wavenumber and index corrections and the bottom surface.
void ac_films_output(fdaParms* p, datamat* out);
[[nodiscard]] int ac_fda_new_fine_film(fdaParms* p, datamat* out);

// The analysis of the run under way, null outside one.
TopSurfaceAnalysis* films_current();

// The plane of a film's bottom (counts, window pixel coordinates) the last TOP_FILM_MODE1 run
// found.
struct filmBottomPlane {
  double offset = 0, x_coef = 0, y_coef = 0;
  int32_t npoints = 0;
  double rms = 0;
};
extern filmBottomPlane gFilmBottomPlane;

// One point of the path along the film's edge in the slope map of the top-thickness histogram.
struct FilmPathPoint {
  int32_t row, col, data;
};
// The highest row below `start` whose largest valid slope reaches gt (else the lowest whose
// largest is positive), and that largest slope's column; false when neither.
bool films_find_start(const datamat* S, int32_t start, int32_t gt, int32_t* row, int32_t* col);
// The path from (r, c) one column left a step, each to the row of r + 1 .. r - 2 with the largest
// slope; a step below a fifth of gt is skipped and a second in a row ends it. Answers its length.
int32_t films_trace_path(std::vector<FilmPathPoint>& list, const datamat* S, int32_t r, int32_t c, int32_t gt);

// The mean count of the densest bins of a histogram (those from the count at which the bins
// counted down from the largest first hold more than a fifth of all points), their number in
// dense_bins.
[[nodiscard]] double films_top_density(const datamat* hist, int32_t* dense_bins);
// The two-parameter simplex search of the bottom plane: the tilt of a film's top (counts per pixel along the columns and the rows, about the column
// and row cx, cy) that levels it so that the film separates most sharply: the simplex search
// (tolerance 1e-7, at most 1000 evaluations, started at (0, 0), (s, s), (0, s)) over minus the
// top density of the histogram, in bins of `bin` counts, of the levelled top against the
// thickness; um (micrometres a count) scales the logged coefficients. Answers the best vertex in
// tilt; ERR_NO_MEM when the search cannot start.
[[nodiscard]] int films_level_top(const fdaParms* p, const datamat* top, const datamat* thick, double cx, double cy,
                                  int32_t bin, double s, double um, double tilt[2]);
