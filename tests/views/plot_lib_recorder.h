// A stand-in for the plot library that writes down every call of the relief plots with its
// arguments, one line each, and hands the call on to the library (or answers a set code).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "views/plots/relief/plot_lib_calls.h"

namespace plotrec {

// One vector serves every source file that includes this header, since a static inside an inline
// function is shared by the whole program. The returned reference lets write() append to it and
// Recording empty it.
inline std::vector<std::string>& log() {
  static std::vector<std::string> lines;
  return lines;
}
// Codes to answer in place of the library's (0: call the library).
inline int& failOblique() {
  static int code = 0;
  return code;
}
inline int& failObliqueInit() {
  static int code = 0;
  return code;
}
inline int& failPlot3d() {
  static int code = 0;
  return code;
}

template <class... A>
void write(const char* fmt, A... a) {
  // A longer line is cut to 511 characters plus the closing null, so an expected text must fit in
  // that.
  char line[512];
  std::snprintf(line, sizeof line, fmt, a...);
  log().push_back(line);
}

// Handing a null pointer to %s is undefined behaviour, so strings that may be null pass through
// here first.
inline const char* s(const char* t) { return t ? t : "(null)"; }

// The lambdas fill the table by position, so their order has to follow the fields of PlotLibCalls.
// They capture nothing and so convert to plain function pointers. The table is static, so its
// address stays valid after a Recording ends.
inline const PlotLibCalls& recorder() {
  static const PlotLibCalls calls{
      [](int dev, const tg_colors* c, int s1, int s2, tg_color_table* t1, tg_color_table* t2) {
        write("tg_init_plot_oblique sets %d %d data %d..%d levels %d %d / %d %d", s1, s2, t1->min_value,
              t1->max_value, t1->low_clip, t1->high_clip, t2->low_clip, t2->high_clip);
        // The line is already written here, so a refused call still shows in the log, while the
        // library never runs and both colour tables stay as the caller passed them.
        if (failObliqueInit()) return failObliqueInit();
        return plot_lib_real().init_plot_oblique(dev, c, s1, s2, t1, t2);
      },
      [](int dev, const datamat* m, int32_t lo, int32_t hi, double x0, double x1, double y0, double y1, double z0,
         double z1, const char* xf, const char* yf, const char* zf, const char* xu, const char* yu, const char* zu,
         const tg_color_table* t1, const tg_color_table* t2, const tg_colors* c, int type, uint8_t un, uint8_t axes) {
        write("tg_do_plot_oblique z %d..%d x %g..%g y %g..%g zs %g..%g units '%s' '%s' '%s' type %d axes %d", lo, hi,
              x0, x1, y0, y1, z0, z1, s(xu), s(yu), s(zu), type, int(axes));
        if (failOblique()) return failOblique();
        return plot_lib_real().do_plot_oblique(dev, m, lo, hi, x0, x1, y0, y1, z0, z1, xf, yf, zf, xu, yu, zu, t1, t2,
                                               c, type, un, axes);
      },
      [](int set, const tg_colors* c, tg_color_table* t, int rev, int32_t lo, int32_t hi) {
        write("tg_make_color_table set %d band %d %d", set, lo, hi);
        return plot_lib_real().make_color_table(set, c, t, rev, lo, hi);
      },
      [](const datamat* m, double up, int32_t* ul, double low, int32_t* ll, uint8_t f) {
        // Here the library runs first, because the line holds its result code; the limits it
        // stores through ul and ll are not logged.
        const int e = plot_lib_real().hist_percentile_range(m, up, ul, low, ll, f);
        write("mt_hist_percentile_range %d", e);
        return e;
      },
      [](const char* name, int err) {
        write("tg_report_error %s %d", s(name), err);
        plot_lib_real().report_error(name, err);
      },
      [](int dev, int n, int set, const tg_colors* c, tg_color_table* t) {
        write("tg_init_plot_3d n %d set %d", n, set);
        return plot_lib_real().init_plot_3d(dev, n, set, c, t);
      },
      [](const datamat* src, datamat* dst, int step) {
        write("tg_sample_data step %d", step);
        return plot_lib_real().sample_data(src, dst, step);
      },
      [](int dev, const datamat* m, float xr, float yr, float zr, int32_t max, int32_t min, float mag, int type,
         uint8_t box, const tg_colors* c, const tg_color_table* t) {
        // The call takes max before min, but the line prints them as min..max. The table is read
        // for its clip levels, so it must not be null.
        write("tg_do_plot_3d rot %g %g %g z %d..%d mag %g type %d axes %d levels %d %d", xr, yr, zr, min, max, mag,
              type, int(box), t->low_clip, t->high_clip);
        if (failPlot3d()) return failPlot3d();
        return plot_lib_real().do_plot_3d(dev, m, xr, yr, zr, max, min, mag, type, box, c, t);
      },
      [](const datamat* m, tg_smd_buffer* b, int zoom, int x, int y, uint8_t origin, const tg_color_table* t,
         int32_t nd) {
        write("tg_plot_solid scale %d at %d %d zoom %d colours %d", zoom, x, y, int(origin), t->count);
        plot_lib_real().plot_solid(m, b, zoom, x, y, origin, t, nd);
      },
      [](const datamat* m, tg_smd_buffer* b, const tg_color_table* t, int32_t bg) {
        write("tg_plot_solid_oblique colours %d", t->count);
        plot_lib_real().plot_solid_oblique(m, b, t, bg);
      }};
  return calls;
}

// Installs the recorder for a scope, with an empty log.
struct Recording {
  // Recordings must not be nested: an inner one empties the outer one's log, and its end takes the
  // recorder out for both.
  Recording() {
    log().clear();
    failOblique() = failPlot3d() = 0;
    plot_lib_install(&recorder());
  }
  // The log is left filled, so its lines can be read until the next Recording starts.
  ~Recording() { plot_lib_install(nullptr); }
  // The lines that begin with the name.
  static std::vector<std::string> of(const std::string& name) {
    std::vector<std::string> out;
    // The space after the name keeps longer names out: "tg_plot_solid" does not pick up
    // "tg_plot_solid_oblique" lines. Matches are copied in call order.
    for (const std::string& l : log())
      if (l.compare(0, name.size() + 1, name + " ") == 0) out.push_back(l);
    return out;
  }
};

}  // namespace plotrec
