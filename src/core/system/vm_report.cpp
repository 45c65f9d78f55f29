/*
 * Builds a picture of the process's address space from /proc/self/maps, with the gaps between
 * mappings filled in as free regions. One walk feeds both the printed listing and the two
 * free-space figures, and nothing is kept between calls. The path variant chooses or opens the
 * stream, has the stream variant write the listing, and then ends the stream according to who owns
 * it.
 */
#include "core/system/vm_report.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/fs/whole_file.h"
#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/hooks.h"
#include "core/system/system_names.h"
#include "core/system/timer.h"

namespace {

// The user address space of a 64-bit process here.
constexpr uint64_t kTop = uint64_t(1) << 47;

struct Region {
  uint64_t base, size;
  // The first letter serves as the tag: the sums below recognise a free gap by 'F'.
  const char* state;  // 7 characters
  const char* type;   // 7 characters
};

bool is_image(const std::string& path) {
  return path == u_module_path() || path.find(".so") != std::string::npos;
}

// The address space from 0 to the top: mapped regions and the free gaps between them.
std::vector<Region> walk() {
  std::vector<Region> regions;
  FILE* f = std::fopen("/proc/self/maps", "r");
  // End of the last mapping taken, so the first address not yet described.
  uint64_t next = 0;
  char line[4096 + 256];
  while (f && std::fgets(line, sizeof line, f)) {
    unsigned long long lo, hi;
    char perms[8];
    int path_at = 0;
    // %n is not counted in the result, so 3 means both addresses and the permissions were read. A
    // mapping without a name leaves path_at at the end of the line, which gives an empty path.
    if (std::sscanf(line, "%llx-%llx %7s %*s %*s %*s %n", &lo, &hi, perms, &path_at) < 3) continue;
    // Drops mappings above the user range, such as the vsyscall page.
    if (lo >= kTop || hi <= lo) continue;
    std::string path = path_at > 0 ? line + path_at : "";
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    // A mapping that ends at 0x5000 followed by one at 0x8000 yields a free region of 0x3000 bytes
    // at 0x5000. This relies on the ascending order of the maps file.
    if (lo > next) regions.push_back({next, lo - next, "Free   ", "       "});
    // Names in brackets, such as [heap] and [stack], are not files and count as private.
    const char* type = path.empty() || path[0] == '[' ? "Private"
                       : is_image(path)               ? "Image  "
                                                      : "Mapped ";
    regions.push_back({lo, hi - lo, "Commit ", type});
    next = hi;
  }
  if (f) std::fclose(f);
  // If the maps file could not be opened, next is still 0 and the whole range becomes one free
  // region.
  if (next < kTop) regions.push_back({next, kTop - next, "Free   ", "       "});
  return regions;
}

}  // namespace

int u_vm_report_to(int32_t min_size, int32_t max_size, FILE* s) {
  if (!s) return ERR_INVALID_PARAM;
  uint64_t lo = 0, hi = uint64_t(INT32_MAX);
  if (min_size > 0) {
    lo = uint64_t(min_size);
    std::fprintf(s, "Min Size     %8X   %10d\n", unsigned(min_size), min_size);
  }
  if (max_size > 0) {
    hi = uint64_t(max_size);
    std::fprintf(s, "Max Size     %8X   %10d\n", unsigned(max_size), max_size);
  }
  std::fprintf(s, "  Address    Hex Size    Dec Size     State     Type  \n");
  std::fprintf(s, "----------   --------   ----------   -------   -------\n");
  uint64_t largest = 0, total = 0;
  for (const Region& r : walk()) {
    // Free regions are summed before the size filter, so the bounds affect the listed lines and
    // not the totals.
    if (r.state[0] == 'F') {
      largest = r.size > largest ? r.size : largest;
      total += r.size;
    }
    if (r.size >= lo && r.size <= hi)
      std::fprintf(s, "0x%8.8X   %8X   %10d   %7s   %7s\n", unsigned(r.base & 0xFFFFFFFFu),
                   unsigned(r.size & 0xFFFFFFFFu), int32_t(uint32_t(r.size)), r.state, r.type);
  }
  // Prints the low 32 bits: a gap of 0x100002000 bytes shows as 2000 and 8192.
  std::fprintf(s, "Max Free     %8X   %10d\n", unsigned(largest & 0xFFFFFFFFu),
               int32_t(uint32_t(largest)));
  std::fprintf(s, "Tot Free     %8X   %10d\n", unsigned(total & 0xFFFFFFFFu),
               int32_t(uint32_t(total)));
  std::fflush(s);
  return 0;
}

int u_vm_report(int32_t min_size, int32_t max_size, const char* path) {
  FILE* s = nullptr;
  // An empty path counts as no path.
  bool own = path && *path;
  if (own) {
    s = u_fopen_writing(path, "w");
    if (!s) return ERR_CANT_CREATE_FILE;
  } else {
    s = tb_printf_stream();
    if (!s) return ERR_INTERNAL_TB;
    char stamp[64];
    u_timestamp(stamp);
    std::fprintf(s, "=== VIRTUAL MEMORY USAGE BEGIN\n%s\n", stamp);
  }
  int e = u_vm_report_to(min_size, max_size, s);
  if (!own && e == 0) std::fprintf(s, "=== VIRTUAL MEMORY USAGE END\n");
  std::fflush(s);
  if (own) {
    // The report lost on the way (a full disk, a close that fails) is no report.
    const bool lost = std::ferror(s) != 0;
    // The close comes first in the condition so that it runs even after a failed write; an earlier
    // error code is kept.
    if ((std::fclose(s) != 0 || lost) && e == 0) e = ERR_CANT_WRITE_FILE;
  }
  return e;
}

void u_vm_free(int32_t* largest, int32_t* total) {
  uint64_t l = 0, t = 0;
  for (const Region& r : walk())
    if (r.state[0] == 'F') {
      l = r.size > l ? r.size : l;
      t += r.size;
    }
  if (largest) *largest = int32_t(uint32_t(l));
  if (total) *total = int32_t(uint32_t(t));
}
