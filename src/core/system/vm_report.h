// The virtual-memory report: the regions of the process's address space, their state and kind.
#pragma once
#include <cstdint>
#include <cstdio>

// Writes the report for regions whose size lies between min_size and max_size (0 or below: no
// bound) into a new file at path, or, without a path, to the stream behind tb_printf between
// "=== VIRTUAL MEMORY USAGE BEGIN" and "END" lines. 0; ERR_CANT_CREATE_FILE; ERR_INTERNAL_TB when
// tb_printf writes to no stream this report can use.
[[nodiscard]] int u_vm_report(int32_t min_size, int32_t max_size, const char* path);
// The region listing itself; ERR_INVALID_PARAM for a null stream.
[[nodiscard]] int u_vm_report_to(int32_t min_size, int32_t max_size, FILE* stream);
// The largest free region and the total of all free regions (byte counts, low 32 bits).
void u_vm_free(int32_t* largest, int32_t* total);
