/* Gwyddion's figures for the maps that tools/spectrum_map_reference.py writes to
 * /tmp/spectrum_maps.txt (one map a line: name width height values, X no data), one line each:
 *   gwy_<name>_angle 1 A       the direction (degrees, 0 .. 180) of the largest value of the
 *                            angular spectrum of the two-dimensional PSDF
 *                            (gwy_data_field_2dpsdf, no window; then
 *                            gwy_data_field_psdf_to_angular_spectrum with 360 sectors), no data
 *                            entering as 0; Gwyddion's angles run the other way round, so the
 *                            line gives 180 minus its angle
 *   gwy_<name>_acf 2 Sal Str   of gwy_data_field_2dacf (a mean plane removed first) normalised at
 *                            zero lag: per direction 0 .. 179 degrees the last whole radius whose
 *                            bilinear sample is above 0.2, scanning outwards; Sal the shortest,
 *                            Str shortest / longest
 *
 * Build and run (needs libgwyddion20-dev):
 *   gcc -O2 -o /tmp/gwy_spect tools/gwyddion_spectrum_reference.c -I/usr/include/gwyddion \
 *       $(pkg-config --cflags --libs glib-2.0 gobject-2.0) -lgwyprocess2 -lgwyddion2 -lm
 *   /tmp/gwy_spect < /tmp/spectrum_maps.txt > tests/data/cells/spectrum_gwyddion_reference.txt
 */
#include <libprocess/gwyprocess.h>
#include <libprocess/level.h>
#include <libprocess/stats.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char line[1 << 23];

static double sample(GwyDataField *f, double x, double y) {
  const int xres = gwy_data_field_get_xres(f), yres = gwy_data_field_get_yres(f);
  const int x0 = (int)floor(x), y0 = (int)floor(y);
  if (x0 < 0 || y0 < 0 || x0 + 1 >= xres || y0 + 1 >= yres) return -INFINITY;
  const double fx = x - x0, fy = y - y0, *d = gwy_data_field_get_data_const(f);
  return (1 - fx) * (1 - fy) * d[y0 * xres + x0] + fx * (1 - fy) * d[y0 * xres + x0 + 1] +
         (1 - fx) * fy * d[(y0 + 1) * xres + x0] + fx * fy * d[(y0 + 1) * xres + x0 + 1];
}

int main(void) {
  while (fgets(line, sizeof line, stdin)) {
    char *name = strtok(line, " ");
    const int w = atoi(strtok(NULL, " ")), h = atoi(strtok(NULL, " "));
    GwyDataField *f = gwy_data_field_new(w, h, w, h, TRUE);
    double *z = gwy_data_field_get_data(f);
    for (int i = 0; i < w * h; ++i) {
      const char *tok = strtok(NULL, " \n");
      z[i] = !tok || tok[0] == 'X' ? 0 : atof(tok);
    }
    if (!strncmp(name, "hatch", 5)) {
      GwyDataField *psdf = gwy_data_field_new(1, 1, 1, 1, FALSE);
      gwy_data_field_2dpsdf(f, psdf, GWY_WINDOWING_NONE, 0);
      GwyDataLine *spectrum = gwy_data_field_psdf_to_angular_spectrum(psdf, 360);
      const int n = gwy_data_line_get_res(spectrum);
      const double *s = gwy_data_line_get_data_const(spectrum);
      int best = 0;
      for (int i = 1; i < n; ++i)
        if (s[i] > s[best]) best = i;
      const double step = gwy_data_line_get_real(spectrum) / n, off = gwy_data_line_get_offset(spectrum);
      double deg = fmod((off + (best + 0.5) * step) * 180 / G_PI, 180.0);
      if (deg < 0) deg += 180;
      printf("gwy_%s_angle 1 %.6f\n", name, fmod(180 - deg, 180.0));
      g_object_unref(spectrum);
      g_object_unref(psdf);
    } else {
      double a, bx, by;
      gwy_data_field_fit_plane(f, &a, &bx, &by);
      gwy_data_field_plane_level(f, a, bx, by);
      GwyDataField *acf = gwy_data_field_new(1, 1, 1, 1, FALSE);
      gwy_data_field_2dacf(f, acf);
      const int xres = gwy_data_field_get_xres(acf), yres = gwy_data_field_get_yres(acf);
      const double *d = gwy_data_field_get_data_const(acf);
      const int cx = xres / 2, cy = yres / 2;
      const double zero = d[cy * xres + cx];
      gwy_data_field_multiply(acf, 1.0 / zero);
      int lo = 1 << 30, hi = 0;
      for (int deg = 0; deg < 180; ++deg) {
        const double t = deg * G_PI / 180;
        int r = 0;
        while (sample(acf, cx + (r + 1) * cos(t), cy + (r + 1) * sin(t)) > 0.2) ++r;
        if (r > 0 && r < lo) lo = r;
        if (r > hi) hi = r;
      }
      printf("gwy_%s_acf 2 %d %.10g\n", name, lo, (double)lo / hi);
      g_object_unref(acf);
    }
    g_object_unref(f);
  }
  return 0;
}
