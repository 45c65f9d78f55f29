// The masks, fiducials and calibration-marker file reader over arbitrary bytes: no crash, no leak,
// no sanitizer report. A refused file hands nothing back; an accepted one writes back into a text
// that reads again, deep-copies, and releases whole. The corpus holds files written by our own
// writer (tools/mask_file_seeds), and the mutator changes them record by record.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "archive_mutator.h"
#include "core/hooks.h"
#include "runtime/class.h"
#include "runtime/error_hook.h"
#include "masks/mask_files.h"

namespace {

int quiet_printf(const char*, ...) { return 0; }

void abort_hook(rt::Object*, const char*, va_list) { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tb_printf = &quiet_printf;
  rt::set_error_hook(&abort_hook);
  rt::freeze_classes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (MaskFileKind kind : {MaskFileKind::masks, MaskFileKind::fiducials, MaskFileKind::markers}) {
    MaskFileRead read = read_mask_file_bytes(bytes, kind);
    if (!read.root) {
      if (read.error.empty()) std::abort();
      continue;
    }
    const std::string again = mask_file_text(read.root);
    MaskFileRead reread = read_mask_file_bytes(again, kind);
    if (!reread.root) std::abort();  // the writer wrote what the reader refuses
    rt::Object* copy = read.root->deepCopy();
    if (!copy) std::abort();
    copy->free();
    reread.root->free();
    read.root->free();
  }
  return 0;
}
