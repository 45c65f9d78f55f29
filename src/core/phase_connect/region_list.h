// Lists of regions (the records, with the phase connection's parameters, are in
// core/result_records.h, where the dumps read them too).
#pragma once
#include <cstdint>

#include "core/result_records.h"

// Releases the block and leaves the list empty.
void region_list_empty(regionList* list);
