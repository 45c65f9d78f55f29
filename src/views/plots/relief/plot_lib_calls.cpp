/*
 * Holds the table of real library functions and a pointer that can put another table in its place
 * for later plot_lib() calls.
 */
#include "views/plots/relief/plot_lib_calls.h"

#include "analysis/texture/statistics/height_distribution.h"
#include "plots/tidegraph/tg_buffer.h"
#include "plots/tidegraph/tg_oblique.h"
#include "plots/tidegraph/tg_plot3d.h"
#include "plots/tidegraph/tg_solid.h"

namespace {

int hist_range(const datamat* m, double upper, int32_t* upper_level, double lower, int32_t* lower_level,
               uint8_t flag) {
  return mt_hist_percentile_range(m, upper, upper_level, lower, lower_level, flag);
}

// Initialised by position, so the order has to match the members of PlotLibCalls.
const PlotLibCalls kReal{tg_init_plot_oblique, tg_do_plot_oblique, tg_make_color_table, hist_range,
                         tg_report_error,      tg_init_plot_3d,    tg_sample_data,      tg_do_plot_3d,
                         tg_plot_solid,        tg_plot_solid_oblique};
const PlotLibCalls* installed = nullptr;

}  // namespace

const PlotLibCalls& plot_lib_real() { return kReal; }
const PlotLibCalls& plot_lib() { return installed ? *installed : kReal; }
// Keeps the pointer, not a copy: the table has to live until another one or nullptr is installed.
void plot_lib_install(const PlotLibCalls* calls) { installed = calls; }
