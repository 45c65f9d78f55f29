/*
 * Turns a measuring distance into a focus position from the system matrix and sphere record, which
 * come through a replaceable function pointer.
 */
#include "instrument/rqi/rqi_config.h"

#include "core/errors.h"
#include "instrument/rqi/rqi_tables.h"

rqiSystemFocusInfoFn rqi_get_system_focus_info = rqi_system_focus_info;

int rqi_calc_focus_pos(const char* converter, const char* sphere, double distance, double* position) {
  double m[4] = {0, 0, 0, 0};
  rqiTransSphere ts{};
  if (int e = rqi_get_system_focus_info(converter, sphere, m, &ts)) return e;
  double offset = 0;
  if (int e = rqi_get_focus_offset(&offset)) return e;
  const double s = ts.ref_distance - distance;
  const double den = m[2] * s + m[3];
  // A system that images the sphere's focus at infinity has no focus position.
  if (den == 0) return ERR_PARAM_OUT_OF_RANGE;
  // With the matrix 1, 0, 0, 1 and s = 5 this gives -5 plus the offset.
  if (position) *position = -(m[0] * s + m[1]) / den + offset;
  return 0;
}
