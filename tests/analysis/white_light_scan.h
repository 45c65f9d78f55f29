// The analysis record a scan acquisition would give for a scan read from a file: 4096 counts per
// fringe, the file's step, optics and camera, its frames, peak frames and contrasts.
#pragma once
#include "analysis/white_light/fda_parms.h"
#include "analysis/white_light/swl_file.h"

inline fdaParms scan_record(const fbmat& q, const datamat& pfn, const shortmat& contrast, const swliInfo& info,
                            int32_t type) {
  fdaParms p{};
  p.fdaType = type;
  p.pxfbuf = q;
  p.pfn = pfn.matrix;
  p.contrast = reinterpret_cast<uint16_t*>(contrast.matrix);
  p.nframes = info.n_frames;
  p.fringesPerFrame = info.fringes_per_frame;
  p.RamptoPhase = 4096 * info.fringes_per_frame;
  p.wavelengthMean = info.wavelength_mean;
  p.lateralRes = info.lateral_res;
  p.cameraWidth = int16_t(info.camera_width);
  p.cameraHeight = int16_t(info.camera_height);
  p.scanWindow = q.window;
  p.intensityLocationPercent = 50;
  return p;
}
