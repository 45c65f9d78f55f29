/*
 * Shows and edits which surface types a SurfPC cell has selected, either as a line of text or as a
 * bank of latching buttons. The selection is a set of bits that lives in the cell; the
 * configurations only pass it through, so every view reads the same state. A button press flips
 * one bit by way of the configuration, and the buttons are then set again from what the cell
 * holds. The button view also offers the cell's modes in a menu built on demand.
 */
#include "views/surf_items.h"

#include <algorithm>

#include "model/cells/cell_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "views/params/surf_pc.h"

// No fields are added to the parent's record, since the selection belongs to the cell. The setter
// is registered under the name that SurfCtl performs and that both views watch for as an aspect.
TS_CLASS(SurfItemCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("selectionKey", selectionKey), TS_OP("selectionKey:", selectionKey),
         TS_OP("selectionValid", selectionValid));
TS_CLASS(SurfVwCfg, SurfItemCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(), TS_OP("viewClass", viewClass));
TS_CLASS(SurfCtlCfg, SurfItemCfg, TS_ITEM_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("viewClass", viewClass));
TS_CLASS(SurfVw, ValueItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(SurfCtl, ItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("updateButtons", updateButtons),
         TS_OP("userPushed:", userPushed), TS_OP("modeMenuCltn", modeMenuCltn), TS_OP("selectMode:", selectMode),
         TS_OP("doLayout", doLayout));

// ---- configurations

Config* SurfItemCfg::initInterface() {
  // The base sets up first, then the label is taken from the cell and layout 1 chosen, which puts
  // the name above the types or buttons.
  ItemVwCfg::initInterface();
  labelSTR(cells::text_of(client(), "labelSTR").c_str());
  layout(1);
  return this;
}

// Null when there is no client or it is another kind of cell. The accessors below then answer 0 or
// do nothing.
SurfPC* SurfItemCfg::surfCell() {
  rt::Object* c = client();
  return c && c->isKindOf(SurfPC::staticClass()) ? static_cast<SurfPC*>(c) : nullptr;
}

int32_t SurfItemCfg::selectionKey() { return surfCell() ? surfCell()->selectionKey() : 0; }

SurfItemCfg* SurfItemCfg::selectionKey(int32_t bits) {
  if (SurfPC* c = surfCell()) c->selectionKey(bits);
  return this;
}

int32_t SurfItemCfg::selectionValid() { return surfCell() ? surfCell()->dataValid() : 0; }

const rt::Class* SurfVwCfg::viewClass() { return rt::class_named("SurfVw"); }
const rt::Class* SurfCtlCfg::viewClass() { return rt::class_named("SurfCtl"); }

// ---- the text of the removed types

std::string SurfVw::valueSTR() {
  auto* cfg = config_ && config_->isKindOf(SurfItemCfg::staticClass()) ? static_cast<SurfItemCfg*>(config_) : nullptr;
  SurfPC* c = cfg ? cfg->surfCell() : nullptr;
  // The text is padded to a fixed width, 23 without a cell. An inactive item or invalid data shows
  // as blanks of that width.
  std::string text(size_t(c ? c->maxValueDescrLen() : 23), ' ');
  if (!c || !cfg->active() || !cfg->selectionValid()) return text;
  rt::CharString* d = c->valueDescr();
  const std::string names = d ? d->str() : std::string();
  if (d) d->free();
  // Lays the names over the blanks: 5 characters leave 18 blanks out of 23. Longer names are not
  // cut, as the next step appends the rest: 30 characters fill the 23 and add 7.
  text.replace(0, std::min(names.size(), text.size()), names, 0, std::min(names.size(), text.size()));
  if (names.size() > text.size()) text += names.substr(text.size());
  return text;
}

std::vector<ItemVw::LayoutEntry> SurfVw::layouts() {
  return {{" Name  Types ", 0}, {" Name / Types", 1}, {" Types       ", 2}};
}

// The cases match the codes in layouts(). Without a configuration only the types are shown.
int32_t SurfVw::arrangement() {
  switch (config_ ? config_->layout() : 2) {
    case 0: return kNameValue;
    case 1: return kNameOverValue;
    default: return kValue;
  }
}

bool SurfVw::redrawsOn(rt::Sel aspect) {
  return ValueItemVw::redrawsOn(aspect) || aspect == rt::Sel(rt::sel<"selectionKey:">);
}

Menu1* SurfVw::menu() { return standardMenu({}); }

// ---- the button bank

SurfCtl* SurfCtl::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  // A missing or unrelated class falls back to SurfCtl, so the cast below holds.
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<SurfCtl*>(ItemVw::createViewOf(cls, config, masterView));
  for (Button*& b : v->buttons_) {
    b = Button::str(Button::staticClass(), "   ");
    b->latchButton(1);
    // A press reaches the item only through an action; what it means is the item's affair.
    b->leftButtonAction(rt::sel<"switchLatchState">);
    b->font(v->font_);
    b->borderWidth(2);
    b->attachTo(v);
  }
  // Layout measures the first button, so it can only run once the bank is filled.
  v->doLayout();
  v->updateButtons();
  v->appearsNear(1);
  return v;
}

SurfPC* SurfCtl::cell() const {
  return client_ && client_->isKindOf(SurfPC::staticClass()) ? static_cast<SurfPC*>(client_) : nullptr;
}

SurfCtl* SurfCtl::updateButtons() {
  SurfPC* c = cell();
  // An empty table that outlives the call, so that the reference is valid without a cell too.
  static const std::vector<SurfPC::SurfType> kNone;
  const std::vector<SurfPC::SurfType>& types = c ? c->surfInfoTab() : kNone;
  const int32_t key = c ? c->selectionKey() : 0;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    Button* b = buttons_[i];
    if (!b) continue;
    // Buttons past the end of the type table go blank, lose their client and are unlatched.
    const bool used = i < types.size();
    b->strs(used ? types[i].name : "");
    b->client(used ? this : nullptr);
    if (used && (key & types[i].bit))
      b->latch();
    else
      b->unlatch();
  }
  return this;
}

SurfCtl* SurfCtl::userPushed(Button* b) {
  SurfPC* c = cell();
  if (!c || !config_) return this;
  const std::vector<SurfPC::SurfType>& types = c->surfInfoTab();
  for (size_t i = 0; i < types.size() && i < buttons_.size(); ++i)
    if (buttons_[i] == b) {
      // Exclusive or turns the pressed type on or off and keeps the rest: 0b101 with bit 0b100
      // becomes 0b001.
      config_->perform(rt::sel<"selectionKey:">, c->selectionKey() ^ types[i].bit);
      // The cell may refuse or widen the change: the buttons show what it kept.
      updateButtons();
      break;
    }
  return this;
}

std::vector<ItemVw::LayoutEntry> SurfCtl::layouts() {
  return {{" Name / Buttons ", 1}, {" Buttons (horiz)", 0}, {" Buttons (vert) ", 2}};
}

ItemVw* SurfCtl::doLayout() {
  // Nothing can be measured before createViewOf has made the buttons.
  if (!buttons_[0]) return this;
  const int32_t code = config_ ? config_->layout() : 1;
  const PT o = origin();
  const PT b = buttons_[0]->defaultExtent();
  int width = pt_x(b), first = pt_x(b), labelH = 0;
  if (code == 1) {
    if (!labelLayer_ && (labelLayer_ = defaultLabelLayer())) labelLayer_->attachTo(this);
    const PT l = labelLayer_ ? labelLayer_->defaultExtent() : pt_make(0, 0);
    if (labelLayer_) labelLayer_->origin(o);
    labelH = pt_y(l);
    // The row must hold all the buttons or the label, whichever is wider. For w = 200, width is
    // 203 / 6 = 33 and the first button takes the remaining 35, so the widths add up to exactly
    // 200.
    const int w = std::max(kButtons * pt_x(b) + 8, pt_x(l) + 6);
    width = (w + 3) / 6;
    first = w - 5 * width;
  } else if (labelLayer_) {
    labelLayer_->removeFromBackLayer();
    labelLayer_->free();
    labelLayer_ = nullptr;
  }
  Button* prev = nullptr;
  for (Button* btn : buttons_) {
    btn->outsideExtent(pt_make(prev ? width : first, pt_y(b)));
    if (!prev)
      btn->outsideOrigin(pt_make(pt_x(o) + 4, pt_y(o) + labelH + 4));
    else if (code == 2)
      btn->outsideOrigin(pt_make(prev->outsideLeft(), prev->outsideBottom() + 1));
    else
      btn->outsideOrigin(pt_make(prev->outsideRight() + 1, prev->outsideTop()));
    prev = btn;
  }
  // The last button placed fixes the size, with a border of 4. Edges are inclusive, hence the + 1.
  // The label gets its full width only now that it is known.
  const int ex = prev->outsideRight() + 4, ey = prev->outsideBottom() + 4;
  BorderLayer::extent(pt_make(ex - pt_x(o) + 1, ey - pt_y(o) + 1));
  if (labelLayer_) labelLayer_->extent(pt_make(ex - pt_x(o) + 1, labelH));
  return this;
}

Menu1* SurfCtl::menu() {
  auto* m = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), defaultItemTypeSTR()));
  const int32_t enabled = cell() ? cell()->enabledModes() : 0;
  // A single mode of the three that stand alone leaves nothing to choose.
  if (enabled != 0x10 && enabled != 0x20 && enabled != 0x40) {
    auto* mode = static_cast<AdHocMenu*>(Menu::str(AdHocMenu::staticClass(), "Mode"));
    mode->childObject(this);
    // The entries are fetched from modeMenuCltn by name, so the star follows the cell's current
    // mode.
    mode->childSelector(rt::sel<"modeMenuCltn">);
    m->append(mode);
  }
  m->append(entry("Move", rt::sel<"moveFromUser">));
  m->append(nameMenu());
  m->append(layoutMenu());
  m->append(fontMenu());
  m->append(entry("Border ...", rt::sel<"borderWidthFromUser">));
  m->append(entry("Delete ...", rt::sel<"askDelete">));
  return m;
}

rt::OrdCltn* SurfCtl::modeMenuCltn() {
  static const char* const kNames[] = {" Normal  ", " Zernike ", " Cylinder", " Sphere  "};
  modeEntries_.clear();
  modes_.clear();
  auto* list = rt::make<rt::OrdCltn>();
  SurfPC* c = cell();
  if (!c) return list;
  for (int32_t mode = SurfPC::kNormal; mode <= SurfPC::kSphere; ++mode) {
    // Each mode has its bit, starting at 0x10: mode 2 tests 0x20. The name's leading blank is
    // replaced by the mark, so the current one reads "*Zernike ".
    if (!(c->enabledModes() & (0x10 << (mode - 1)))) continue;
    const std::string text = (mode == c->currentMode() ? "*" : " ") + std::string(kNames[mode - 1] + 1);
    Menu1* e = entry(text.c_str(), rt::sel<"selectMode:">);
    // modeEntries_ and modes_ grow together, and selectMode relies on equal indexes to turn the
    // chosen entry back into its mode.
    modeEntries_.push_back(e);
    modes_.push_back(mode);
    list->add(e);
  }
  return list;
}

SurfCtl* SurfCtl::selectMode(rt::Object* chosen) {
  Menu* node = Menu::ofChoice(chosen);
  for (size_t i = 0; node && i < modeEntries_.size(); ++i)
    if (modeEntries_[i] == node) {
      if (SurfPC* c = cell()) c->currentMode(modes_[i]);
      break;
    }
  return this;
}

void SurfCtl::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ItemVw::updateBecause(sender, aspect);
  // Only the view's own configuration can change the latches; other senders get just the inherited
  // handling.
  if (!sender || sender != config_) return;
  if (aspect == rt::Sel(rt::sel<"changed">) || aspect == rt::Sel(rt::sel<"activate">) ||
      aspect == rt::Sel(rt::sel<"selectionKey:">))
    updateButtons();
}

void SurfCtl::terminate() {
  buttons_.fill(nullptr);  // front layers, freed with the others
  modeEntries_.clear();
  ItemVw::terminate();
}
