/* Gwyddion's figures for the band split of tests/data/cells/roughness_waviness.txt, from the maps
 * that tools/roughness_waviness_reference.py writes with --maps DIR (raw little-endian doubles,
 * 512 x 512, row order):
 *   gwy_wave STEP OFF v...       gwy_data_field_filter_gaussian of the plane-removed input with
 *                                sigma = alpha lambda_c / sqrt(2 pi) pixels (lambda_c = 512 / 13,
 *                                alpha = sqrt(ln 2 / pi)), at (OFF + i STEP, OFF + j STEP): points
 *                                at least 5 sigma inside, where the edges do not reach
 *   gwy_stats SHAPE BAND Sa Sq Ssk Sku    gwy_data_field_get_stats (kurtosis with 3 added)
 *   gwy_sdr SHAPE BAND Sdr       gwy_data_field_get_surface_area over 1 um pixels and 1 nm counts,
 *                                divided by the projected area, less 1
 *
 * Build and run (needs libgwyddion20-dev):
 *   gcc -O2 -o /tmp/gwy_rw tools/gwyddion_roughness_waviness.c -I/usr/include/gwyddion \
 *       $(pkg-config --cflags --libs glib-2.0 gobject-2.0) -lgwyprocess2 -lgwyddion2 -lm
 *   /tmp/gwy_rw DIR > tests/data/cells/gwyddion_roughness_waviness.txt
 */
#include <libprocess/gwyprocess.h>
#include <libprocess/filters.h>
#include <libprocess/stats.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

enum { N = 512 };

static GwyDataField *load(const char *dir, const char *name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s.f64", dir, name);
  FILE *f = fopen(path, "rb");
  if (!f) {
    perror(path);
    exit(1);
  }
  GwyDataField *d = gwy_data_field_new(N, N, N * 1e-6, N * 1e-6, FALSE);
  double *z = gwy_data_field_get_data(d);
  if (fread(z, sizeof(double), N * N, f) != N * N) {
    fprintf(stderr, "%s: short\n", path);
    exit(1);
  }
  fclose(f);
  return d;
}

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  gwy_process_type_init();
  GwyDataField *input = load(argv[1], "input");
  const double lambda = 512.0 / 13.0, alpha = sqrt(log(2.0) / M_PI);
  const double sigma = alpha * lambda / sqrt(2 * M_PI);
  GwyDataField *wave = gwy_data_field_duplicate(input);
  gwy_data_field_filter_gaussian(wave, sigma);
  const int step = 16, off = 40;
  printf("gwy_wave %d %d", step, off);
  const double *w = gwy_data_field_get_data_const(wave);
  for (int y = off; y < N - off; y += step)
    for (int x = off; x < N - off; x += step) printf(" %.3f", w[y * N + x]);
  printf("\n");
  const char *shapes[] = {"gauss", "sine"}, *bands[] = {"wave", "rough", "high"};
  for (int s = 0; s < 2; ++s)
    for (int b = 0; b < 3; ++b) {
      char name[64];
      snprintf(name, sizeof name, "%s_%s", shapes[s], bands[b]);
      GwyDataField *m = load(argv[1], name);
      gdouble avg, ra, rms, skew, kurt;
      gwy_data_field_get_stats(m, &avg, &ra, &rms, &skew, &kurt);
      printf("gwy_stats %s %s %.10g %.10g %.10g %.10g\n", shapes[s], bands[b], ra, rms, skew, kurt + 3);
      /* heights from counts of 1 nm to metres for the developed area */
      gwy_data_field_multiply(m, 1e-9);
      const double area = gwy_data_field_get_surface_area(m);
      printf("gwy_sdr %s %s %.10g\n", shapes[s], bands[b], area / (N * 1e-6 * N * 1e-6) - 1);
      g_object_unref(m);
    }
  g_object_unref(wave);
  g_object_unref(input);
  return 0;
}
