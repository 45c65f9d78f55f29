// The further connection pass of the external analysis plug-in: a connected phase map is handed
// to the plug-in's "tsx_connect_spider" entry, which connects it again in place.
#pragma once

#include "core/records.h"
#include "core/result_records.h"

// The plug-in's library file, looked up by the system's library search.
constexpr const char* kSpiderLibraryName = "libTs8TsxAnalysis.so";
constexpr const char* kSpiderFunctionName = "tsx_connect_spider";

// Loads the plug-in on first use (ERR_TSX_NO_DLL when it cannot be loaded, ERR_TSX_FUNCTION_MAP
// when it lacks its entry) and calls it with the map and the counts per fringe of the phase
// resolution; ERR_CONNECT_SPIDER when the plug-in answers failure. Once its entry is found the
// plug-in stays loaded for the rest of the process.
[[nodiscard]] int fda_connect_spider(datamat* map, const connectParms* parms);

// The library the next load takes (a name for the search, or a path), forgetting the loaded
// plug-in; null restores the plug-in's own name. For the tests, which load a simulated plug-in.
void fda_spider_library(const char* name_or_path);
