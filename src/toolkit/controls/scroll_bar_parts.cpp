/*
 * Builds the buttons and bar for both scroll bars and gives them up again. Whether a part stands
 * in its owner's front layers decides if it is freed, so links and layer list have to agree.
 */
#include "toolkit/controls/scroll_bar_parts.h"

#include "toolkit/layers/border_layer.h"
#include "toolkit/controls/fixture.h"

namespace scroll_bar_parts {

bool left_held(int32_t) { return eventq_current()->left_down != 0; }
bool key_held(int32_t key) { return eventq_current()->type == kEvKeyboard && eventq_current()->key_code == key; }

Fixture2* make_arrow(rt::Object* owner, rt::Sel action, BitMap* img) {
  Fixture2* b = Fixture2::create(Fixture2::staticClass());
  b->client(owner)->action(action);
  b->bitMap(img);
  b->outsideExtent(pt_make(16, 16));
  return b;
}

Fixture* make_page_button(rt::Object* owner, rt::Sel action, BitMap* img) {
  Fixture* m = Fixture::createInterfaceFor(Fixture::staticClass(), img);
  m->client(owner)->action(action);
  return m;
}

BorderLayer* add_bar(Layer* owner) {
  auto* bar = rt::make<BorderLayer>();
  bar->initialize();
  bar->appearsNear(1);
  bar->borderWidth(2);
  owner->addFrontLayer(bar);
  return bar;
}

bool drop_page_buttons(Layer* owner, Fixture*& a, Fixture*& b) {
  // The buttons come as a pair, so a stands for both.
  if (!a) return false;
  for (Fixture* m : {a, b}) {
    owner->removeFrontLayer(m);
    m->free();
  }
  // The loop ran over copies of the pointers, so the caller's own fields are cleared here.
  a = b = nullptr;
  return true;
}

void free_parts(Layer* owner, std::initializer_list<Layer**> parts) {
  for (Layer** part : parts) {
    // A part no longer on owner is not freed; only its link is cleared.
    if (*part && owner->hasFrontLayer(*part)) {
      owner->removeFrontLayer(*part);
      (*part)->free();
    }
    *part = nullptr;
  }
}

void disown_parts(std::initializer_list<Layer*> parts) {
  for (Layer* part : parts)
    if (part && part->backLayer() && part->backLayer()->hasFrontLayer(part)) part->notOwner();
}

}  // namespace scroll_bar_parts
