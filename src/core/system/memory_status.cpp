/*
 * Collects RAM, swap and address-space figures from the system and turns them into text for the
 * log; beside that it hands out pre-filled memory and writes the heap report. Printing goes
 * through formatting, which goes through reading, and nothing is kept between calls, so the
 * figures are fresh each time. The sysinfo call is the one source that must succeed: the /proc
 * files only refine its answer.
 */
#include "core/system/memory_status.h"

#include <sys/sysinfo.h>

#include <cinttypes>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/timer.h"

namespace {

// A value in kB from /proc/meminfo or /proc/self/status; false when the key is absent.
bool read_kb(const char* file, const char* key, uint64_t* value) {
  FILE* f = std::fopen(file, "r");
  if (!f) return false;
  char line[256];
  size_t klen = std::strlen(key);
  bool found = false;
  while (std::fgets(line, sizeof line, f)) {
    // The colon must follow the key at once, so a longer key that merely begins the same way is
    // passed over. After a match line[klen] is at worst the terminator, so the index stays in
    // bounds.
    if (std::strncmp(line, key, klen) == 0 && line[klen] == ':') {
      unsigned long long kb = 0;
      found = std::sscanf(line + klen + 1, "%llu", &kb) == 1;
      *value = uint64_t(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return found;
}

// The user address space of a 64-bit process here: 128 TiB.
constexpr uint64_t kAddressSpace = uint64_t(1) << 47;

}  // namespace

bool u_read_memory_figures(u_memory_figures* m) {
  struct sysinfo si;
  if (!m || sysinfo(&si) != 0) return false;
  uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  m->total_ram = uint64_t(si.totalram) * unit;
  m->avail_ram = uint64_t(si.freeram) * unit;
  uint64_t avail = 0;
  // MemAvailable also counts memory the kernel can reclaim, such as caches, which freeram leaves
  // out. When the key is absent, the freeram figure stands.
  if (read_kb("/proc/meminfo", "MemAvailable", &avail)) m->avail_ram = avail;
  // The fraction is dropped: 8000 in total with 2000 available gives 6000 * 100 / 8000 = 75. A
  // total of 0 answers 0 instead of dividing by it.
  m->load_percent =
      m->total_ram ? uint32_t((m->total_ram - m->avail_ram) * 100 / m->total_ram) : 0;
  m->total_page = uint64_t(si.totalswap) * unit;
  m->avail_page = uint64_t(si.freeswap) * unit;
  uint64_t used = 0;
  // The result may be ignored: if the key is absent, used stays 0 and the whole address space is
  // reported as available.
  read_kb("/proc/self/status", "VmSize", &used);
  m->total_virtual = kAddressSpace;
  m->avail_virtual = used < kAddressSpace ? kAddressSpace - used : 0;
  return true;
}

void u_memory_status(int full, char* text, size_t size) {
  if (!text || size == 0) return;
  // Zeroed first, because a failed read is not reported here: the text then shows zeros.
  u_memory_figures m{};
  u_read_memory_figures(&m);
  if (full)
    std::snprintf(text, size,
                  "\n Total RAM Size                   %10" PRIu64
                  " \n Percent RAM Load                 %10u"
                  " \n Available RAM Size               %10" PRIu64
                  " \n Total Page Size                  %10" PRIu64
                  " \n Available Page Size              %10" PRIu64
                  " \n Total Virtual Size               %10" PRIu64
                  " \n Available Virtual Size           %10" PRIu64 " \n\n",
                  m.total_ram, m.load_percent, m.avail_ram, m.total_page, m.avail_page,
                  m.total_virtual, m.avail_virtual);
  else
    std::snprintf(text, size,
                  "\n Total RAM Size                   %10" PRIu64
                  " \n Available RAM Size               %10" PRIu64 " \n\n",
                  m.total_ram, m.avail_ram);
}

void u_print_memory_status(int full) {
  // Ample for the full form: seven lines of at most 56 characters, even with 20-digit values.
  char text[1024];
  u_memory_status(full, text, sizeof text);
  tb_printf("%s", text);
}

void* u_malloc_filled(size_t size) {
  void* p = dm_alloc(size);
  // With every byte 0xFF, an int32_t read before it is written shows as -1.
  if (p) std::memset(p, 0xFF, size);
  return p;
}

void u_heap_report(int32_t min_size, int32_t max_size, FILE* file, const char* header) {
  // Zero is treated differently in the two limits: a minimum of 0 is kept, a maximum of 0 is
  // replaced. Limits of -1 and 0 are printed as 1000 and 7FFFFFFF in hexadecimal.
  if (min_size < 0) min_size = 4096;
  if (max_size <= 0) max_size = 2147483647;
  FILE* out = file ? file : tb_printf_stream();
  if (!out) return;
  char stamp[64];
  u_timestamp(stamp);
  std::fprintf(out, "=== HEAP USAGE BEGIN\n%s\n", stamp);
  if (header) std::fprintf(out, "%s\n", header);
  std::fprintf(out, "min_size    %8X  %9d\n", unsigned(min_size), min_size);
  std::fprintf(out, "max_size    %8X  %9d\n", unsigned(max_size), max_size);
  std::fprintf(out, "HEAPEND\n");
  std::fprintf(out, "=== HEAP USAGE END\n");
  std::fflush(out);
}
