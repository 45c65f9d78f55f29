// The scan-analysis parameter file: keyword lines that set fields of a swliLoadParms, read in
// strict mode by a scan reload and in lenient mode for the override file of an analysis run; the
// override file itself and the per-run preparation of the analysis.
#pragma once
#include <cstddef>
#include <cstdint>

#include "analysis/white_light/fda_parms.h"

// Room for the reader's explanation of a failure.
constexpr size_t kFdaParmMsgBytes = 1024;

// Reads the file into the record (fields not named keep their values). 0, ERR_CANT_OPEN_FILE or
// ERR_INVALID_PARAM; the explanation goes to msg (cleared first). A null or empty path or a null
// record answer ERR_INVALID_PARAM without a message. In lenient mode "fdatype", "qsize" and any
// unknown keyword are read as an analysis-type line whose unknown words are ignored.
int fda_read_parm_file(const char* path, swliLoadParms* rec, bool strict, char* msg, size_t msg_size);

// The rule names of the multi-modulation analysis; "MM: UNKNOWN" outside 0 to 6.
const char* mm_rule_name(int32_t rule);

// The override file applied at the start of each analysis: "fda.txt" of the working directory
// (null puts it back; empty: none). The first run of the process looks for it; once a look finds
// none, later runs look again only while saveState is set. Setting it starts the looks afresh.
void fda_set_override_file(const char* path);

// Applies the override file to the record of the coming run, when one is set; never fails the run.
void ProcessOverrideFile(fdaParms* p);
// The run's preparation: the pixel statistics dumps of an earlier run removed and the override
// file applied (when there is an output map), and the pixel
// statistics maps (given the output's window, filled with no data, while saveState is set; freed
// otherwise). A null output only frees them.
void fda_prepare_run(fdaParms* p, const datamat* out);

// The region map the override file loaded for the current run (empty outside a run).
shortmat* fda_override_region_map();
// True while the multi-modulation analysis runs its layers: the override file is not applied.
void fda_set_mm_running(bool running);

// The pixel statistics maps, in the order ave, std, skew, kurt, k0, start, end, fft_range, pv,
// sat, inten_ave, contrast; allocated only while diagnostics are on.
constexpr int kFdaPixelStats = 12;
// The dump file name of statistics map k ("pixel_ave.dat" ...).
const char* fda_pixel_stat_name(int k);
datamat* fda_pixel_stats();
bool fda_pixel_stats_allocated();
