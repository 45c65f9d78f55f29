/* Gwyddion's grains of the peaks and valleys of tests/data/cells/areal_features_separate.txt (a
 * map of bumps that touch nowhere), for bands 4 and 0: the mask of the points at or above
 * ceil(band / 2) (peaks) or at or below -(ceil(band / 2) + 1) (valleys), numbered with
 * gwy_data_field_number_grains, and per grain GWY_GRAIN_VALUE_PIXEL_AREA and GWY_GRAIN_VALUE_MAXIMUM
 * (of the negated map for valleys, given back with their sign):
 *   gwy_grains KIND BAND N
 *   N lines: area height
 *
 * Build and run (needs libgwyddion20-dev):
 *   gcc -O2 -o /tmp/gwy_af tools/gwyddion_areal_features.c -I/usr/include/gwyddion \
 *       $(pkg-config --cflags --libs glib-2.0 gobject-2.0) -lgwyprocess2 -lgwyddion2 -lm
 *   /tmp/gwy_af tests/data/cells/areal_features_separate.txt > tests/data/cells/gwyddion_areal_features.txt
 */
#include <libgwyddion/gwyddion.h>
#include <libprocess/gwyprocess.h>
#include <libprocess/grains.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: gwy_af MAP\n");
    return 2;
  }
  FILE *f = fopen(argv[1], "r");
  int w = 0, h = 0;
  if (!f || fscanf(f, "map %d %d", &w, &h) != 2 || w <= 0 || h <= 0) {
    fprintf(stderr, "%s: not a map\n", argv[1]);
    return 1;
  }
  gwy_type_init();
  GwyDataField *z = gwy_data_field_new(w, h, w, h, FALSE);
  double *d = gwy_data_field_get_data(z);
  for (int i = 0; i < w * h; ++i)
    if (fscanf(f, "%lf", &d[i]) != 1) {
      fprintf(stderr, "%s: short\n", argv[1]);
      return 1;
    }
  fclose(f);
  const int bands[2] = {4, 0};
  for (int b = 0; b < 2; ++b)
    for (int peaks = 1; peaks >= 0; --peaks) {
      const int c = (bands[b] + 1) / 2;
      GwyDataField *signed_z = gwy_data_field_duplicate(z);
      if (!peaks) gwy_data_field_multiply(signed_z, -1.0);
      GwyDataField *mask = gwy_data_field_new_alike(z, TRUE);
      double *s = gwy_data_field_get_data(signed_z), *m = gwy_data_field_get_data(mask);
      for (int i = 0; i < w * h; ++i) m[i] = peaks ? s[i] >= c : s[i] >= c + 1;
      gint *grains = g_new0(gint, w * h);
      const int n = gwy_data_field_number_grains(mask, grains);
      gdouble *area = g_new0(gdouble, n + 1), *top = g_new0(gdouble, n + 1);
      gwy_data_field_grains_get_values(signed_z, area, n, grains, GWY_GRAIN_VALUE_PIXEL_AREA);
      gwy_data_field_grains_get_values(signed_z, top, n, grains, GWY_GRAIN_VALUE_MAXIMUM);
      printf("gwy_grains %s %d %d\n", peaks ? "peaks" : "valleys", bands[b], n);
      for (int g = 1; g <= n; ++g) printf("%.0f %.0f\n", area[g], peaks ? top[g] : -top[g]);
      g_free(area);
      g_free(top);
      g_free(grains);
      g_object_unref(mask);
      g_object_unref(signed_z);
    }
  g_object_unref(z);
  return 0;
}
