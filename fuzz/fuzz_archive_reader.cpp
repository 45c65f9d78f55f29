// The archive reader over arbitrary bytes: no crash, no leak, no sanitizer report, and whatever it
// accepts writes back into a text that reads again and deep-copies. The real archivable classes
// (cells, configurations, layers, lists) are linked in beside the probe below, and the corpus
// holds archives of them written by our own writer.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/hooks.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/block.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/obj_graph.h"
#include "runtime/str.h"
#include "toolkit/resources/bit_map.h"

struct fz_pair {
  int32_t a = 0;
  int32_t b = 0;
};
TS_STRUCT(fz_pair, a, b);

// One field of every kind, so that every token reaches the reader.
class FuzzProbe : public rt::Object {
  TS_OBJECT(FuzzProbe)
 public:
  bool sharable() const override { return true; }
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override {
    if (!block_.empty()) filer->addPointerTOC(block_.data(), block_.desc(), static_cast<int32_t>(block_.count()));
    return Object::fileOutFor(filer);
  }
  FuzzProbe* next_ = nullptr;
  rt::Object* other_ = nullptr;
  rt::Str text_;
  rt::Sel op_;
  const rt::Class* cls_ = nullptr;
  const rt::Class* clsRec_ = nullptr;
  int8_t c_ = 0;
  uint8_t uc_ = 0;
  int16_t s_ = 0;
  uint16_t us_ = 0;
  int32_t i_ = 0;
  uint32_t ui_ = 0;
  int32_t l_ = 0;
  uint32_t ul_ = 0;
  int32_t hidden_ = 0;
  float f_ = 0;
  double d_ = 0;
  double e_ = 0;
  int32_t arr_[2] = {0, 0};
  fz_pair pair_;
  rt::Block block_;
  fz_pair* raw_ = nullptr;
};
TS_CLASS(FuzzProbe, rt::Object, "#SS@@**#@cCsSiIlL!fde[2i]{ii}$^{ii}", rt::Archivable::yes,
         TS_FIELDS(next_, other_, text_, op_, cls_, clsRec_, c_, uc_, s_, us_, i_, ui_, l_, ul_, hidden_, f_, d_, e_,
                   arr_, pair_, block_, raw_));

namespace {

int quiet_printf(const char*, ...) { return 0; }

// Reading and writing report only programming errors to the hook: any report is a finding.
void abort_hook(rt::Object*, const char*, va_list) { std::abort(); }

// Every bitmap read draws itself into a small bitmap, so its pixmaps are used as they came.
void draw_bitmaps(rt::AsciiFiler* f) {
  BitMap* canvas = nullptr;
  for (rt::Object* o : f->objectsRead()) {
    if (!o->is<BitMap>()) continue;
    if (!canvas) canvas = BitMap::withImage(pt_make(16, 16), nullptr, 0);
    auto* b = static_cast<BitMap*>(o);
    b->displayAtSizeRuleClipByOnOffsetBy(0, b->extent(), 3, canvas, canvas, 0);
    b->valueAtPut(pt_make(1, 1), 0);
  }
  if (canvas) canvas->free();
}

// Bitmaps hold pixmaps outside the object graph: they are given back first.
void release_pixmaps(rt::Object* o) {
  if (o && o->is<BitMap>()) static_cast<BitMap*>(o)->image(nullptr)->mask(nullptr);
}

// Destroys what the read created and what writing it back added (a cell makes its path name text
// when it is written), without the classes' release: the graph may hold anything.
void destroy_all(rt::AsciiFiler* f) {
  std::unordered_set<rt::Object*> all;
  for (rt::Object* o : f->objectsRead())
    for (rt::Object* r : rt::ObjGraph::reachable(o, true)) all.insert(r);
  for (rt::Object* o : all) release_pixmaps(o);
  for (rt::Object* o : all) rt::destroy_now(o);
}

// A class that cannot be copied is refused by deepCopy through the error hook; nothing else may be.
void copy_hook(rt::Object*, const char* fmt, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, args);
  if (!std::strstr(text, "Method: |deepCopy|") || !std::strstr(text, "cannot be copied")) std::abort();
}

void deep_copy(rt::Object* root) {
  rt::ErrorHook keep = rt::set_error_hook(&copy_hook);
  rt::Object* copy = root->deepCopy();
  rt::set_error_hook(keep);
  if (!copy) return;
  for (rt::Object* o : rt::ObjGraph::reachable(copy, true)) release_pixmaps(o);
  for (rt::Object* o : rt::ObjGraph::reachable(copy, true))
    if (o) rt::destroy_now(o);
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
    draw_bitmaps(first);
    std::string again = rt::archive_text(root);
    auto* second = rt::make<rt::AsciiFiler>();
    second->quiet(true);
    if (!second->readBytes(again)) std::abort();  // the writer wrote what the reader refuses
    destroy_all(second);
    second->free();
    deep_copy(root);
  }
  destroy_all(first);
  first->free();
  return 0;
}
