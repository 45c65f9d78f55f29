// The generalised analysis (types 6 and 7): the real phase step between consecutive frames is
// measured from the scan itself, the steps become a table of frame positions, and the high-2G
// pass runs again with the spectra and coarse heights taken at those positions. A phase
// correction table, kept in a text file, corrects the steps measured away from the frames where
// the surface is.
#pragma once
#include <cstdint>

#include "analysis/white_light/fda_parms.h"

// The published frame positions (frame steps, one per frame) that the extraction reads during
// the second pass; count -1 when none is published. One generalised run at a time.
extern const double* gfdaPositions;
extern int32_t gfdaPositionCount;
// Half-width in frames of the pixel group of one step estimate.
extern double pixelGroupOffset;

// The whole pass after the first high-2G pass: positions, the second high-2G pass on them (as
// type 3), the table withdrawn and the positions released on every path.
[[nodiscard]] int ac_fda_gfda(fdaParms* p, datamat* out);
// Builds p->scanPositions (frame positions in nominal steps) from the scan and the first pass's
// height map `out` (phase counts), intensity map (ac_mat) and plane (gfda_plane); every valid
// point of `out` becomes 0 afterwards. ERR_INVALID_PARAM for 60 frames or fewer, ERR_NO_MEM,
// ERR_WINDOWS_MISMATCHED when the map, the frames and the intensity map differ in window; the
// errors of the phase correction.
[[nodiscard]] int ac_gfda_scan_positions(fdaParms* p, datamat* out);
// Reads, generates (and writes) or only generates p->phase_correction, per the record's file and
// generate settings.
[[nodiscard]] int ac_gfda_phase_correction(fdaParms* p, const datamat* out, double mean, int32_t first, int32_t last,
                                           double l, double g);
// The 21 correction factors from the scan: the steps of the frames around the middle of the
// frame range, measured with pixel groups 10 frames before to 10 after, relative to their own.
[[nodiscard]] int ac_gfda_gen_correction(fdaParms* p, const datamat* out, double mean, int32_t first, int32_t last,
                                         double l, double g);
// The phase step in radians between frames k and k + 1 (their samples over the map's window),
// measured on the pixels whose height lies within pixelGroupOffset of the group frame (clamped
// to first..last); g when the group cannot determine it: no such pixel, an eighth of the group's
// height range without any (too narrow a spread of phases to fix the fringe), or a singular fit.
double ac_gfda_frame_step(const datamat* out, const acmat* inten, double mean, const uint8_t* frame_k,
                          const uint8_t* frame_k1, int32_t group, int32_t first, int32_t last, double l, double g,
                          const surfInfo* plane);
