#include "files/data_file/zemax_grid_file.h"

#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "files/map_helpers.h"
#include "files/text_io.h"

namespace {

constexpr double kStep = 0.01;  // pixels between the samples of a central difference

int32_t counts_per_fringe(int16_t phase_res) {
  return phase_res == 0 ? 4096 : phase_res == 1 ? 32768 : 131072;
}

// Sags relative to the centre of the grid, in millimetres, from the unrounded interpolation: the
// derivatives are differences over 0.01 pixel, where values rounded to whole counts would leave
// only rounding noise.
struct Surface {
  const datamat* map;
  int32_t centre;
  double height;  // millimetres per count
  bool at(double x, double y, double* z) const {
    double v;
    if (!df_detail::bilinear_value(map, x, y, &v)) return false;
    *z = (v - centre) * height;
    return true;
  }
};

// Sag and derivatives at pixel position (x, y); false as soon as a sample has no data. The
// format's slopes are per lens unit (millimetres of sag per millimetre across, the cross
// derivative per millimetre squared), so the differences over 0.01 pixel are divided by that
// distance in millimetres, pixel_mm being the size of a pixel.
bool grid_point(const Surface& s, double x, double y, double pixel_mm, double out[4]) {
  const double span = 2 * kStep * pixel_mm;
  double a, b, c, d;
  if (!s.at(x, y, &out[0])) return false;
  if (!s.at(x + kStep, y, &a) || !s.at(x - kStep, y, &b)) return false;
  out[1] = (a - b) / span;
  if (!s.at(x, y + kStep, &a) || !s.at(x, y - kStep, &b)) return false;
  out[2] = (a - b) / span;
  if (!s.at(x + kStep, y + kStep, &a) || !s.at(x - kStep, y + kStep, &b) ||
      !s.at(x + kStep, y - kStep, &c) || !s.at(x - kStep, y - kStep, &d))
    return false;
  double p = (a - b) / span, q = (c - d) / span;
  out[3] = (p - q) / span;
  return true;
}

}  // namespace

int df_write_zemax_grid_file(const char* path, const dfAttr* attr, const datamat* dm, int ny,
                             int nx) {
  if (!dm || !dm->matrix || !attr || nx < 2 || ny < 2) return ERR_INVALID_PARAM;
  const double cx = double(dm->window.width - 1) / (nx - 1);
  const double cy = double(dm->window.height - 1) / (ny - 1);
  const int centre_col = (nx + 1) / 2 - 1, centre_row = (ny + 1) / 2 - 1;
  int32_t centre = df_detail::bilinear_at(dm, centre_col * cx, centre_row * cy);
  if (!dm_valid(centre)) return ERR_CORRUPT_DATA_FILE;
  if (attr->lateral_res == 0) return ERR_LATERAL_RES_UNKNOWN;

  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  // Written with CR LF line ends, as the programs that read grid sag files expect.
  CrLfStream crlf(out.file());
  FILE* f = crlf.file();
  if (!f) return ERR_CANT_WRITE_FILE;
  CNumericLocale c_numbers;
  std::fprintf(f, "%d %d %.9g %.9g 0\n", nx, ny, attr->lateral_res * cx * 1000,
               attr->lateral_res * cy * 1000);
  float product = attr->intf_scale_factor * attr->obliquity_factor;
  product = product * attr->wavelength_in;
  Surface s{dm, centre, double(product) / counts_per_fringe(attr->phase_res) * 1000};
  const double pixel_mm = double(attr->lateral_res) * 1000;
  for (int i = 0; i < ny; ++i)
    for (int j = 0; j < nx; ++j) {
      double v[4];
      bool border = i == 0 || j == 0 || i == ny - 1 || j == nx - 1;
      if (border || !grid_point(s, j * cx, i * cy, pixel_mm, v))
        std::fprintf(f, "0 0 0 0 1\n");
      else
        std::fprintf(f, "%g %g %g %g %d\n", v[0], v[1], v[2], v[3], 0);
    }
  if (!crlf.finish()) return ERR_CANT_WRITE_FILE;
  return out.commit();
}

int df_write_normalized_points(const char* path, const datamat* dm) {
  if (!dm || !dm->matrix) return ERR_INVALID_PARAM;
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  df_detail::PeakValley pv;
  if (int err = df_detail::peak_valley(dm, &pv)) return err;
  FILE* f = out.file();
  CNumericLocale c_numbers;
  if (std::fprintf(f, "%d\n", pv.npoints) < 0) return ERR_CANT_WRITE_FILE;
  // A flat map has no range to normalise by: every point is written as 0.
  double range = double(pv.peak) - pv.valley;
  for (int r = 0; r < dm->window.height; ++r)
    for (int c = 0; c < dm->window.width; ++c) {
      int32_t v = dm->matrix[int64_t(r) * dm->window.width + c];
      if (!dm_valid(v)) continue;
      double t = range > 0 ? (double(v) - pv.valley) / range : 0.0;
      if (std::fprintf(f, "%d %d %g\n", c, r, t) < 0) return ERR_CANT_WRITE_FILE;
    }
  std::fprintf(f, "%g\n%g\n", double(pv.valley), range);
  return out.commit();
}
