// Archived bitmaps come from application files: any text must read into bitmaps whose pixmaps fit
// them, or be refused, and whatever is read must draw, write back and release without a crash,
// an overread or a leak. The corpus holds bitmap archives written by our own writer.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/hooks.h"
#include "model/runtime/ascii_filer.h"
#include "model/runtime/class.h"
#include "model/runtime/error_hook.h"
#include "model/runtime/obj_graph.h"
#include "toolkit/resources/bit_map.h"

namespace {

int quiet_printf(const char*, ...) { return 0; }
void abort_hook(rt::Object*, const char*, va_list) { std::abort(); }

// Every bitmap read draws itself into a small bitmap of its own.
void exercise(BitMap* b, BitMap* canvas) {
  b->displayAtSizeRuleClipByOnOffsetBy(0, b->extent(), 3, canvas, canvas, 0);
  int32_t* indexes = b->asColorIndexes();
  if (indexes) dm_free(indexes);
}

// Gives back the pixmaps of the bitmaps read, then destroys the graph without the classes'
// release: the graph may hold anything.
void destroy_all(rt::AsciiFiler* f) {
  std::unordered_set<rt::Object*> all;
  for (rt::Object* o : f->objectsRead())
    for (rt::Object* r : rt::ObjGraph::reachable(o, true)) all.insert(r);
  for (rt::Object* o : all)
    if (o->is<BitMap>()) static_cast<BitMap*>(o)->image(nullptr)->mask(nullptr);
  for (rt::Object* o : all) rt::destroy_now(o);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tb_printf = &quiet_printf;
  rt::set_error_hook(&abort_hook);
  rt::freeze_classes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* first = rt::make<rt::AsciiFiler>();
  first->quiet(true);
  rt::Object* root = first->readBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (root) {
    BitMap* canvas = BitMap::withImage(pt_make(16, 16), nullptr, 0);
    for (rt::Object* o : first->objectsRead())
      if (o->is<BitMap>()) exercise(static_cast<BitMap*>(o), canvas);
    canvas->free();
    std::string again = rt::archive_text(root);
    auto* second = rt::make<rt::AsciiFiler>();
    second->quiet(true);
    if (!second->readBytes(again)) std::abort();  // the writer wrote what the reader refuses
    destroy_all(second);
    second->free();
  }
  destroy_all(first);
  first->free();
  return 0;
}
