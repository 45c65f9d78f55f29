// The limits on the corrections a pattern run applies when it moves to the next position: the
// focus correction undoes the focus error, within the largest adjustment either way; the tilt
// corrections keep the sign of the tilt found, within the largest tilt adjustment.
#pragma once

inline float sc_clamp_focus_correction(float error, float limit) {
  if (error == 0) return 0;
  if (error > limit) return -limit;
  if (error < -limit) return limit;
  return -error;
}

inline float sc_clamp_tilt(float tilt, float limit) {
  if (tilt == 0) return 0;
  return tilt > limit ? limit : tilt < -limit ? -limit : tilt;
}

inline void sc_clamp_tilt_corrections(float tiltX, float tiltY, float limit, float* roll, float* pitch) {
  *roll = sc_clamp_tilt(tiltX, limit);
  *pitch = sc_clamp_tilt(tiltY, limit);
}
