/* Gwyddion's figures for the mean-line maps and profiles of tests/data/results/roughness_reference.txt
 * (the zmap, zprofile and sine lines that tools/roughness_reference.py writes), one line each in
 * the order they come:
 *   gwy_map Sa Sq Sz Ssk Sku         gwy_data_field_area_get_stats_mask over the valid points,
 *                                    kurtosis with 3 added; Sz from the masked minimum and maximum
 *   gwy_profile Ra Rq Rsk Rku Rpm Rvm Rz Rmax
 *                                    gwy_data_line_get_ra/_rms/_skew/_kurtosis (+ 3), then
 *                                    _xpm/_xvm/_xtm (line, 5, 1), and the largest _xtm (part, 1, 1)
 *                                    of the five sampling lengths
 *   gwy_sine Rz R3z                  gwy_data_line_get_xtm (line, 1, 5) and (line, 1, 3)
 *
 * Build and run (needs libgwyddion20-dev):
 *   gcc -O2 -o /tmp/gwy_ref tools/gwyddion_texture_reference.c -I/usr/include/gwyddion \
 *       $(pkg-config --cflags --libs glib-2.0 gobject-2.0) -lgwyprocess2 -lgwyddion2 -lm
 *   /tmp/gwy_ref < tests/data/results/roughness_reference.txt > tests/data/results/gwyddion_reference.txt
 */
#include <libprocess/gwyprocess.h>
#include <libprocess/linestats.h>
#include <libprocess/stats.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char line[1 << 20];

/* The values after the counts of a data line; X (no data) is NAN. */
static int values(char *p, int n, double *out) {
  for (int i = 0; i < n; ++i) {
    char *tok = strtok(p, " \n");
    p = NULL;
    if (!tok) return -1;
    out[i] = tok[0] == 'X' ? NAN : atof(tok);
  }
  return 0;
}

static void map_figures(char *rest) {
  int w = atoi(strtok(rest, " ")), h = atoi(strtok(NULL, " "));
  GwyDataField *f = gwy_data_field_new(w, h, w, h, TRUE), *m = gwy_data_field_new(w, h, w, h, TRUE);
  double *z = gwy_data_field_get_data(f), *k = gwy_data_field_get_data(m);
  if (values(NULL, w * h, z)) exit(1);
  for (int i = 0; i < w * h; ++i) {
    k[i] = isnan(z[i]) ? 0 : 1;
    if (isnan(z[i])) z[i] = 0;
  }
  double avg, ra, rms, skew, kurt, lo, hi;
  gwy_data_field_area_get_stats_mask(f, m, GWY_MASK_INCLUDE, 0, 0, w, h, &avg, &ra, &rms, &skew, &kurt);
  gwy_data_field_area_get_min_max_mask(f, m, GWY_MASK_INCLUDE, 0, 0, w, h, &lo, &hi);
  printf("gwy_map %.17g %.17g %.17g %.17g %.17g\n", ra, rms, hi - lo, skew, kurt + 3);
  g_object_unref(f);
  g_object_unref(m);
}

static GwyDataLine *data_line(char *rest) {
  int n = atoi(strtok(rest, " "));
  GwyDataLine *l = gwy_data_line_new(n, n, TRUE);
  if (values(NULL, n, gwy_data_line_get_data(l))) exit(1);
  return l;
}

static void profile_figures(char *rest) {
  GwyDataLine *l = data_line(rest);
  const int n = gwy_data_line_get_res(l);
  double rmax = 0;
  for (int i = 0; i < 5; ++i) {
    GwyDataLine *part = gwy_data_line_part_extract(l, i * n / 5, n / 5);
    const double pv = gwy_data_line_get_xtm(part, 1, 1);
    if (pv > rmax) rmax = pv;
    g_object_unref(part);
  }
  printf("gwy_profile %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", gwy_data_line_get_ra(l),
         gwy_data_line_get_rms(l), gwy_data_line_get_skew(l), gwy_data_line_get_kurtosis(l) + 3,
         gwy_data_line_get_xpm(l, 5, 1), gwy_data_line_get_xvm(l, 5, 1), gwy_data_line_get_xtm(l, 5, 1), rmax);
  g_object_unref(l);
}

static void sine_figures(char *rest) {
  GwyDataLine *l = data_line(rest);
  printf("gwy_sine %.17g %.17g\n", gwy_data_line_get_xtm(l, 1, 5), gwy_data_line_get_xtm(l, 1, 3));
  g_object_unref(l);
}

int main(void) {
  while (fgets(line, sizeof line, stdin)) {
    char *sp = strchr(line, ' ');
    if (!sp) continue;
    *sp = 0;
    if (!strcmp(line, "zmap"))
      map_figures(sp + 1);
    else if (!strcmp(line, "zprofile"))
      profile_figures(sp + 1);
    else if (!strcmp(line, "sine"))
      sine_figures(sp + 1);
  }
  return 0;
}
