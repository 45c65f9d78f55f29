// Point spread function of a measured wavefront: the pupil function e^(i phase) resampled onto a
// small grid, transformed by the fixed-point FFT, with its Strehl ratio, encircled energy and a
// text export.
#pragma once
#include <cstdint>

#include "core/records.h"

constexpr int kEnergyEntries = 2914;
constexpr int kEnergyBins = 2913;

struct psfInfo {
  int16_t fft_size;         // transform length n (64, 128, 256, or 1024 at high resolution)
  double numeric_aperture;  // as passed in
  double extent;            // width of the PSF window in the image plane
  double strehl;
  float energy[kEnergyEntries];  // encircled energy, fraction of the total; entry k at radius (k - 16) / 16 pixel
  double total_energy;           // the cumulated energy before normalisation
  int16_t energy_count;          // entries in use
};

// The PSF power map (window 0, 0, m, m: m = its height 64, 128 or 256; 64 at high resolution,
// where the transform is 1024 long and only its central 64 x 64 part is kept) of the phase map's
// pupil window. wavelength in metres; phase_scale multiplies the phase counts. info is written only
// on success. ERR_BAD_PARAM, ERR_NOT_ENOUGH_DATA (no pupil point), ERR_TIDEBASE_ABORTED, ERR_NO_MEM.
[[nodiscard]] int ps_psf(const datamat* src, const windowInfo* pupil, datamat* psf, psfInfo* info, double wavelength,
           double phase_scale, double numeric_aperture, bool high_res, int phase_res);
// Encircled energy of the power map (side m) about its peak, one entry per 1/16 pixel of radius.
[[nodiscard]] int ps_energy(const datamat* psf, float* energy, psfInfo* info, int m, int16_t* count);
// Running sums of the radial bins, gaps filled linearly; total_energy is the last non-empty sum.
void ps_cumulate(const int32_t* bins, float* energy, psfInfo* info, int count);
// Writes every value times factor as "%0.5f", comma-separated, one line per row (replacing the
// file whole). ERR_INVALID_PARAM without a map, ERR_CANT_OPEN_FILE.
[[nodiscard]] int ps_save_psf(const char* path, const datamat* m, double factor);
// Resamples an h x w pupil into the top-left corner of a g x g grid (the longer side becomes g).
void u_resample_grid(int h, int w, int g, const int32_t* const* src, int32_t* const* dst);
int32_t u_count_valid_rows(const int32_t* const* rows, int n_rows, int n_cols);
