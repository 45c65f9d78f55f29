// The computer's memory figures and the heap usage report for the log.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct u_memory_figures {
  uint64_t total_ram, avail_ram;
  uint32_t load_percent;
  uint64_t total_page, avail_page;        // swap space
  uint64_t total_virtual, avail_virtual;  // the process's address space
};

// Reads the figures; false when the system does not tell them.
bool u_read_memory_figures(u_memory_figures* figures);

// Formats the figures ("\n Total RAM Size ... \n\n", each size a full byte count right-aligned in
// 10 columns; the full form adds load, page and virtual figures) into text (size bytes).
void u_memory_status(int full, char* text, size_t size);
void u_print_memory_status(int full);

// size bytes from the allocation hooks, each set to 0xFF; null when the allocation fails.
void* u_malloc_filled(size_t size);

// The heap usage report: "=== HEAP USAGE BEGIN\n", the time stamp, the header when given, the
// size limits (a negative minimum becomes 4096, a maximum of 0 or below 2147483647), the blocks in
// use between them, the walk's final status and "=== HEAP USAGE END\n". Without a file it goes to
// the stream behind tb_printf, and nowhere when there is none. The C library here offers no walk
// of its heap, so no block lines are written and the walk ends with "HEAPEND".
void u_heap_report(int32_t min_size, int32_t max_size, FILE* file, const char* header);
