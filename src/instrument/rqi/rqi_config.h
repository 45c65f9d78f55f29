// The RQI interferometer's configuration as the focus-position calculation reads it: the system
// ray-transfer matrix of the selected mainframe, aperture converter and transmission sphere, the
// sphere's record, and the focus offset of the configuration directory's "rqi/FocusOffset.txt".
#pragma once

struct rqiTransSphere {
  char name[31];
  unsigned char full_line;
  double aperture;
  double a, b, c, d;
  double ref_distance;  // mm
};

// The system matrix (A, B, C, D) and the sphere of a converter and a sphere (null or empty names:
// the saved selections): the configuration tables' (rqi_system_focus_info) unless another source
// is put in its place.
using rqiSystemFocusInfoFn = int (*)(const char* converter, const char* sphere, double abcd[4],
                                     rqiTransSphere* out);
extern rqiSystemFocusInfoFn rqi_get_system_focus_info;

// The number of "FocusOffset.txt" in the "rqi" directory of the configuration directory.
int rqi_get_focus_offset(double* offset);

// The focus position (mm) for a distance (mm): -(A s + B) / (C s + D) + the focus offset, with s
// the sphere's reference distance minus the distance. ERR_PARAM_OUT_OF_RANGE when C s + D is 0.
int rqi_calc_focus_pos(const char* converter, const char* sphere, double distance, double* position);
