// Placing a slider's region model where the slider lies in the raw intensity, and keeping the phase
// only inside the placed regions: the pre-connect extraction of the second ABS geometry application.
#pragma once
#include <cstdint>

#include "core/records.h"

// The model and the finder's search settings.
struct PreConnectModel {
  const datamat* regions = nullptr;    // region ids over the model's window, no data outside them
  const datamat* intensity = nullptr;  // the model's intensity (mode 5)
  double lateralRes = 0;               // metres a pixel the model was recorded at
  int32_t rotationMode = 0;            // 0 off, 1 bar, 2 slider (searched over ±rotAngMax)
  double rotAngMax = 180, rotAngRes = 0.1, threshold = 0.5;
  int32_t initialSampling = 1, finalSampling = 1;
};
struct SliderLocation {
  double score = 0, x = 0, y = 0, angle = 0;
};

// Mode 4 places the model unturned at the intensity's centre (score 1); mode 5 searches the model's
// intensity in the intensity. The phase loses its data outside the placed regions. 0, a message
// number (735 another camera resolution, 213 no slider above the threshold), or a library error
// as its negative.
int32_t pre_connect_extract(const PreConnectModel& model, double lateralRes, const datamat* intensity, int32_t mode,
                            datamat* phase, SliderLocation* found);
