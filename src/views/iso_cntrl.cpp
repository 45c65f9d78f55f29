/*
 * Shows the selection bits of a cell as a row of latch buttons and turns pushes into bit changes.
 * The key lives in the cell: the configuration passes reads and writes on to it, and the buttons
 * only mirror it. A push flips one bit through userPushed, after which updateButtons sets the
 * whole row from the key; notices from the configuration reach the same method through
 * updateBecause. createViewOf has to make the buttons before initLayers, which uses them untested.
 */
#include "views/iso_cntrl.h"

#include "model/cells/cell_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "views/params/iso_sel_pc.h"

TS_CLASS(IsoCntrlCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass), TS_OP("selectionKey", selectionKey), TS_OP("selectionKey:", selectionKey),
         TS_OP("selectionValid", selectionValid));
TS_CLASS(IsoCntrl, ItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("updateButtons", updateButtons),
         TS_OP("userPushed:", userPushed));

// ---- configuration

Config* IsoCntrlCfg::initInterface() {
  ItemVwCfg::initInterface();
  labelSTR(cells::text_of(client(), "labelSTR").c_str());
  return this;
}

const rt::Class* IsoCntrlCfg::viewClass() { return IsoCntrl::staticClass(); }

// Answers null for a client of another kind, so the key and the valid flag then read as 0 and a
// written key is dropped.
IsoSelPC* IsoCntrlCfg::cell() {
  rt::Object* c = client();
  return c && c->isKindOf(IsoSelPC::staticClass()) ? static_cast<IsoSelPC*>(c) : nullptr;
}

int32_t IsoCntrlCfg::selectionKey() { return cell() ? cell()->selectionKey() : 0; }

IsoCntrlCfg* IsoCntrlCfg::selectionKey(int32_t bits) {
  if (IsoSelPC* c = cell()) c->selectionKey(bits);
  return this;
}

int32_t IsoCntrlCfg::selectionValid() { return cell() ? cell()->dataValid() : 0; }

// ---- view

IsoCntrl* IsoCntrl::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<IsoCntrl*>(ItemVw::createViewOf(cls, config, masterView));
  // Every button is sized for five blanks, whatever its designation.
  for (Button*& b : v->buttons_) b = Button::str(Button::staticClass(), "     ");
  v->initLayers();
  v->updateButtons();
  v->appearsNear(1);
  return v;
}

void IsoCntrl::initLayers() {
  if ((labelLayer_ = defaultLabelLayer())) addFrontLayer(labelLayer_, pt_make(0, 0));
  for (int i = 0; i < kButtons; ++i) {
    Button* b = buttons_[size_t(i)];
    b->latchButton(1);
    b->font(font_);
    b->borderWidth(2);
    b->strs(IsoSelPC::kDesignations[i]);
    // A push reaches the item (userPushed:) only through an action of the button's own.
    b->client(this);
    b->leftButtonAction(rt::sel<"switchLatchState">);
  }
  // The first button's size stands for all six. With w 40, hL 15 and hB 20 the buttons start at x
  // 4, 44 and so on to 204, at y 16, and the item becomes 248 by 39, leaving 4 pixels at either
  // end.
  const int w = buttons_[0]->outsideWidth();
  const int hL = labelLayer_ ? labelLayer_->outsideHeight() : 0;
  const int hB = buttons_[0]->outsideHeight();
  for (int i = 0; i < kButtons; ++i) addFrontLayer(buttons_[size_t(i)], pt_make(4 + i * w, hL + 1));
  if (labelLayer_) labelLayer_->outsideExtent(pt_make(kButtons * w + 8, labelLayer_->outsideHeight()));
  BorderLayer::extent(pt_make(kButtons * w + 8, hL + hB + 4));
}

IsoCntrlCfg* IsoCntrl::isoConfig() const {
  return config_ && config_->isKindOf(IsoCntrlCfg::staticClass()) ? static_cast<IsoCntrlCfg*>(config_) : nullptr;
}

// A key of 5 latches buttons 0 and 2 and releases the others. Without a configuration of the right
// kind the key counts as 0 and all are released.
IsoCntrl* IsoCntrl::updateButtons() {
  const int32_t key = isoConfig() ? isoConfig()->selectionKey() : 0;
  for (int i = 0; i < kButtons; ++i) {
    Button* b = buttons_[size_t(i)];
    if (!b) continue;
    if (key & (1 << i))
      b->latch();
    else
      b->unlatch();
  }
  return this;
}

IsoCntrl* IsoCntrl::userPushed(Button* b) {
  IsoCntrlCfg* cfg = isoConfig();
  for (int i = 0; cfg && i < kButtons; ++i)
    if (buttons_[size_t(i)] == b) {
      // Exclusive-or changes this one bit and keeps the rest: key 5 with button 2 pushed becomes
      // 1, and pushed again 5.
      cfg->selectionKey(cfg->selectionKey() ^ (1 << i));
      // The button latched itself: the key decides what all of them show.
      updateButtons();
      break;
    }
  return this;
}

Menu1* IsoCntrl::menu() {
  auto* m = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), defaultItemTypeSTR()));
  m->append(entry("Move", rt::sel<"moveFromUser">));
  m->append(entry("Border ...", rt::sel<"borderWidthFromUser">));
  m->append(entry("Delete ...", rt::sel<"askDelete">));
  return m;
}

void IsoCntrl::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ItemVw::updateBecause(sender, aspect);
  // The null test matters when config_ is null too, as a notice without a sender would otherwise
  // pass for one from the configuration.
  if (!sender || sender != config_) return;
  if (aspect == rt::Sel(rt::sel<"changed">) || aspect == rt::Sel(rt::sel<"activate">) ||
      aspect == rt::Sel(rt::sel<"selectionKey:">))
    updateButtons();
}

// The pointers are cleared before the base class tears down the layers, so a late updateButtons
// finds nothing to touch.
void IsoCntrl::terminate() {
  buttons_.fill(nullptr);  // front layers, freed with the others
  ItemVw::terminate();
}
