// The white-light scan file reader over arbitrary bytes, every map asked for; a file that reads
// is written back and must read again. The parameter-file reader runs over the same bytes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/white_light/fda_parm_file.h"
#include "analysis/white_light/swl_file.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "fuzz_file_input.h"

namespace {
int quiet(const char*, ...) { return 0; }

struct Maps {
  fbmat q;
  datamat pfn;
  shortmat contrast, region;
  mask msk;
  Maps() {
    pxfbuf_init(&q);
    dm_init_data(&pfn);
    dm_init_short(&contrast);
    dm_init_short(&region);
    dm_init_mask(&msk);
  }
  ~Maps() {
    pxfbuf_free(&q);
    dm_free_data(&pfn);
    dm_free_short(&contrast);
    dm_free_short(&region);
    dm_free_mask(&msk);
  }
  int read(const char* path, swliInfo* info) {
    swliHeader h;
    swinfo sw;
    return ac_swli_read_data_file(path, &h, &sw, info, &q, &pfn, &contrast, &msk, &region);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tb_printf = quiet;
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  Maps m;
  swliInfo info;
  if (m.read(path, &info) == 0 && m.q.matrix) {
    std::string out = std::string(path) + ".swl";
    if (ac_swli_write_data_file(out.c_str(), nullptr, &info, &m.q, &m.pfn, &m.contrast, &m.msk, &m.region) == 0) {
      Maps again;
      swliInfo info2;
      if (again.read(out.c_str(), &info2) != 0) __builtin_trap();
    }
    std::remove(out.c_str());
  }
  static swliLoadParms rec;
  char msg[kFdaParmMsgBytes];
  (void)fda_read_parm_file(path, &rec, size % 2 == 0, msg, sizeof msg);
  return 0;
}
