#include "views/std_vw.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

#include "model/cells/cell_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ask.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "model/startup/startup_options.h"
#include "toolkit/layers/attached_layer.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/display/cursor.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/echoes/echo_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_window.h"
#include "views/item_vw.h"
#include "views/std_vw_cfg.h"

TS_CLASS(StdVw, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf),
         TS_FACTORY("createViewOf:masterView:iconView:", createViewOfIconView), TS_OP("config", config),
         TS_OP("client", client), TS_OP("iconView", iconView), TS_OP("iconView:", iconView),
         TS_OP("forgetIcon:", forgetIcon), TS_OP("applicationLayer", applicationLayer),
         TS_OP("applicationLayer:", applicationLayer), TS_OP("titleLayer", titleLayer),
         TS_OP("titleLayer:", titleLayer), TS_OP("str", str),
         TS_OP("masterView", masterView), TS_OP("masterView:", masterView), TS_OP("closeBox", closeBox),
         TS_OP("closeBox:", closeBox), TS_OP("stretchBox", stretchBox), TS_OP("stretchBox:", stretchBox),
         TS_OP("printBox", printBox), TS_OP("printBox:", printBox), TS_OP("looks3D:", looks3D),
         TS_OP("insideColor:", insideColor), TS_OP("addToCltn:layersOfKind:", addToCltnLayersOfKind),
         TS_OP("isLocked", isLocked), TS_OP("opened", opened), TS_OP("format", format),
         TS_OP("updateTitle", updateTitle), TS_OP("moveFromUser", moveFromUser),
         TS_OP("placedByUser", placedByUser), TS_OP("sizeFromUser", sizeFromUser),
         TS_OP("sizeFromUser2", sizeFromUser2), TS_OP("fromUser", fromUser), TS_OP("moveToFront", moveToFront),
         TS_OP("moveToBack", moveToBack), TS_OP("moveToBackLayerOffset:", moveToBackLayerOffset), TS_OP("toFront", toFront), TS_OP("toBack", toBack),
         TS_OP("attachToMasterView", attachToMasterView), TS_OP("close", close), TS_OP("delete", deleteWindow),
         TS_OP("setLock:", setLock), TS_OP("defaultCloseBox", defaultCloseBox),
         TS_OP("defaultStretchBox", defaultStretchBox), TS_OP("setLockAll:", setLockAll), TS_OP("toggleTitleBar", toggleTitleBar),
         TS_OP("menuSelection:", menuSelection), TS_OP("closeMenuDialog:", closeMenuDialog),
         TS_OP("freeMenus", freeMenus), TS_OP("requestClose", requestClose), TS_OP("askDelete", askDelete),
         TS_OP("titleFromUser", titleFromUser), TS_OP("showIdentity", showIdentity),
         TS_OP("carryOutRequests", carryOutRequests), TS_OP("drawGrid", drawGrid),
         TS_OP("alignItemsToGrid", alignItemsToGrid), TS_OP("toggleGridAutoAlign", toggleGridAutoAlign),
         TS_OP("toggleGridDisplay", toggleGridDisplay), TS_OP("gridLeftMarginFromUser", gridLeftMarginFromUser),
         TS_OP("gridTopMarginFromUser", gridTopMarginFromUser),
         TS_OP("gridHorizSpacingFromUser", gridHorizSpacingFromUser),
         TS_OP("gridVertSpacingFromUser", gridVertSpacingFromUser), TS_OP("gridAutoAlign", gridAutoAlign),
         TS_OP("gridMargin", gridMargin), TS_OP("gridSpacing", gridSpacing), TS_OP("printView", printView),
         TS_OP("doPrintView", doPrintView), TS_OP("cancelPrint", cancelPrint), TS_OP("printPanel", printPanel),
         TS_OP("printPanel:", printPanel), TS_OP("defaultPrintPanel", defaultPrintPanel),
         TS_OP("anyDataToPrint", anyDataToPrint), TS_OP("printDataTo:", printDataTo),
         TS_OP("printDataTo:withHeader:useDialog:", printDataToWithHeaderUseDialog), TS_OP("printImageTo:", printImageTo),
         TS_OP("printImageTo:useDialog:", printImageToUseDialog),
         TS_OP("printBitmapTo::", printBitmapTo), TS_OP("tqsPrintImageTo::", tqsPrintImageTo),
         TS_OP("copytoClipBoard", copytoClipBoard), TS_OP("display", display));

rt::Object* message_line_owner(rt::Object* client) {
  rt::Object* app = client && client->respondsTo(rt::sel<"messageArea:">) ? client : rt::ask_obj(client, rt::sel<"masterModel">);
  return app && app->respondsTo(rt::sel<"messageArea:">) ? app : nullptr;
}

void tell_message_line(rt::Object* client, const char* text) {
  if (rt::Object* app = message_line_owner(client)) app->perform(rt::sel<"messageArea:">, text);
}

namespace {

constexpr uint32_t kUnset = 0x7FFF7FFF;

// A title-bar gadget of the desktop's class (found by name, the desktop sits above the views)
// sending the action to the window.
Layer* gadget(const char* className, StdVw* window, rt::Sel action) {
  const rt::Class* cls = rt::class_named(className);
  if (!cls) return nullptr;
  rt::Object* g = cls->perform(rt::sel<"client:">, static_cast<Layer*>(window)).obj();
  if (!g || !g->isKindOf(Layer::staticClass())) return nullptr;
  if (action) g->perform(rt::sel<"action:">, action);
  auto* l = static_cast<Layer*>(g);
  if (l->isKindOf(BorderLayer::staticClass())) static_cast<BorderLayer*>(l)->borderWidth(0);
  // Made empty and given its mark after, a gadget would stay as wide as no text: a square as
  // high as its mark, to be seen and pressed.
  if (l->isKindOf(StringLayer::staticClass()) && l->width() == 0) {
    const PT fit = l->defaultExtent();
    l->extent(pt_make(std::max(pt_x(fit), pt_y(fit)), pt_y(fit)));
  }
  return l;
}

void release(Layer*& l) {
  if (!l) return;
  l->removeFromBackLayer();
  l->free();
  l = nullptr;
}

}  // namespace

// ---- creation

StdVw* StdVw::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<StdVw*>(cls->create());
  v->borderWidth(3);
  if (stdBackground3D) v->insideColor(stdBackground3D);
  v->config_ = config;
  v->masterView_ = masterView;
  v->client_ = config ? config->client() : nullptr;
  if (masterView && masterView->respondsTo(rt::sel<"isLocked">) && masterView->perform(rt::sel<"isLocked">).integer())
    v->setLock(1);
  v->titleBarHidden_ = config ? config->titleBarHidden() : 0;
  v->createLayers();
  // Geometry straight into the layer: the configuration hears of it below only when unset.
  const uint32_t o = config ? config->origin() : kUnset;
  const uint32_t e = config ? config->extent() : kUnset;
  v->BorderLayer::origin(o == kUnset ? PT(0) : PT(o));
  v->BorderLayer::extent(e == kUnset ? v->defaultExtent() : PT(e));
  if (config && o == kUnset) config->origin(v->BorderLayer::origin());
  v->unplaced_ = o == kUnset ? 1 : 0;
  if (config && e == kUnset) config->extent(v->BorderLayer::extent());
  v->format();
  v->keepMenus_ = v->deleteRequested_ = v->closeRequested_ = 0;
  if (config) config->addDependent(v);
  return v;
}

StdVw* StdVw::createViewOfIconView(const rt::Class* cls, StdVwCfg* config, Layer* masterView, Layer* icon) {
  StdVw* v = createViewOf(cls, config, masterView);
  v->iconView_ = icon;
  return v;
}

StdVw* StdVw::iconView(Layer* icon) {
  iconView_ = icon;
  return this;
}

StdVw* StdVw::forgetIcon(Layer* icon) {
  if (iconView_ == icon) iconView_ = nullptr;
  return this;
}

const char* StdVw::str() const { return titleLayer_ ? titleLayer_->str() : ""; }

StringLayer* StdVw::defaultTitleLayer() {
  StringLayer* t = StringLayer::str(StringLayer::staticClass(), config_ ? config_->titleSTR() : "");
  t->borderWidth(0);
  t->justification('C');
  if (stdBlue) t->insideColor(stdBlue);
  if (stdWhite) t->color(stdWhite);
  return t;
}

Layer* StdVw::defaultCloseBox() {
  return lockFlags_ & kLockClose ? nullptr : gadget("CloseBox", this, rt::sel<"close">);
}

Layer* StdVw::defaultStretchBox() {
  return lockFlags_ & kLockStretch ? nullptr : gadget("StretchBox", this, rt::sel<"sizeFromUser2">);
}

Layer* StdVw::printGadget() {
  const rt::Class* cls = rt::class_named("PrintBox");
  rt::Object* g = cls ? cls->perform(rt::sel<"gadgetFor:">, static_cast<Layer*>(this)).obj() : nullptr;
  if (!g || !g->isKindOf(BorderLayer::staticClass())) return nullptr;
  static_cast<BorderLayer*>(g)->borderWidth(0);
  return static_cast<Layer*>(g);
}

StdVw* StdVw::keepMenus(int32_t flag) {
  keepMenus_ = flag;
  return this;
}

Layer* StdVw::defaultApplicationLayer() {
  CoopLayer* a = CoopLayer::newFrom(CoopLayer::staticClass(), this);
  a->borderWidth(0);
  a->updateSelector(rt::sel<"drawGrid">);
  if (stdBackground) a->insideColor(stdBackground);
  return a;
}

StdVw* StdVw::createLayers() {
  titleLayer_ = defaultTitleLayer();
  if (titleLayer_) {
    if (titleBarHidden_ != 1) titleLayer_->attachTo(this);
    if (!stretchBox_ && (stretchBox_ = defaultStretchBox())) stretchBox_->attachTo(titleLayer_);
    if (!closeBox_ && (closeBox_ = defaultCloseBox())) closeBox_->attachTo(titleLayer_);
    if (!printBox_ && (printBox_ = defaultPrintBox())) printBox_->attachTo(titleLayer_);
  }
  if (applicationLayer_) return this;
  if (!(applicationLayer_ = defaultApplicationLayer())) return this;
  applicationLayer_->attachTo(this);
  return this;
}

bool StdVw::titleShown() const { return titleLayer_ && titleBarHidden_ != 1; }

// A box sits in the title bar at the left or right edge given (one of them -1), centred vertically.
StdVw* StdVw::placeBox(Layer* box, int left, int right) {
  if (!box) return this;
  const int gap = titleLayer_->outsideHeight() - box->outsideHeight();
  const int inset = gap > 0 ? (gap + 1) / 2 : 0;
  const int x = left >= 0 ? left + inset : right - inset - box->outsideWidth();
  box->outsideOrigin(pt_make(x, titleLayer_->centerY() - box->outsideHeight() / 2));
  return this;
}

StdVw* StdVw::format() {
  if (titleShown()) formatTitleBar();
  return formatApplicationLayer();
}

StdVw* StdVw::formatTitleBar() {
  if (!titleLayer_) return this;
  titleLayer_->outsideOrigin(pt_make(left(), top()));
  titleLayer_->extent(pt_make(width(), titleLayer_->height()));
  placeBox(closeBox_, titleLayer_->outsideLeft(), -1);
  if (printBox_) {
    if (closeBox_)
      printBox_->outsideOrigin(pt_make(closeBox_->outsideLeft() + closeBox_->outsideWidth() + 16,
                                       titleLayer_->centerY() - printBox_->outsideHeight() / 2));
    else
      placeBox(printBox_, titleLayer_->outsideLeft(), -1);
  }
  placeBox(stretchBox_, -1, titleLayer_->outsideLeft() + titleLayer_->outsideWidth());
  return this;
}

StdVw* StdVw::formatApplicationLayer() {
  int top = this->top(), height = this->height();
  if (titleShown()) {
    const int bar = titleLayer_->outsideHeight() + (looks3D() ? 2 : 0);
    top += bar;
    height -= bar;
  }
  if (applicationLayer_) {
    applicationLayer_->outsideOrigin(pt_make(left(), top));
    applicationLayer_->outsideExtent(pt_make(width(), height > 1 ? height : 1));
  }
  return this;
}

StdVw* StdVw::titleBarHidden(int32_t hidden) {
  titleBarHidden_ = hidden;
  if (config_) config_->titleBarHidden(hidden);
  return this;
}

StdVw* StdVw::updateTitle() {
  if (titleLayer_ && config_) titleLayer_->assignSTR(config_->titleSTR());
  if (titleLayer_ && titleLayer_->visible()) titleLayer_->display();
  return this;
}

Layer* StdVw::paintBackground() {
  BorderLayer::paintBackground();
  if (looks3D() && titleShown() && stdShadow3D && stdHilite3D) {
    const int y = titleLayer_->outsideTop() + titleLayer_->outsideHeight() - outsideTop();
    drawLineFromToColorIndex(pt_make(1, y), pt_make(outsideWidth() - 2, y), stdShadow3D->colorIndex());
    drawLineFromToColorIndex(pt_make(1, y + 1), pt_make(outsideWidth() - 2, y + 1), stdHilite3D->colorIndex());
  }
  return this;
}

// ---- geometry

Quad* StdVw::origin(PT p) {
  BorderLayer::origin(p);
  if (config_) config_->origin(uint32_t(p));
  return this;
}

Quad* StdVw::extent(PT e) {
  if (e == BorderLayer::extent()) return this;
  BorderLayer::extent(e);
  format();
  if (config_) config_->extent(uint32_t(e));
  return this;
}

namespace {
template <class F>
Layer* interactively(StdVw* w, F op) {
  op();
  w->placedByUser();
  if (w->visible()) w->show();
  return w;
}
}  // namespace

StdVw* StdVw::placedByUser() {
  format();
  if (config_) {
    config_->placed(1);
    config_->origin(uint32_t(BorderLayer::origin()))->extent(uint32_t(BorderLayer::extent()));
    config_->lastOrigin(uint32_t(BorderLayer::origin()))->lastExtent(uint32_t(BorderLayer::extent()));
  }
  return this;
}

EchoBox2* StdVw::defaultEchoBox() { return readoutEchoBox(pt_make(100, 50), echo_readouts()); }

Layer* StdVw::moveFromUser() {
  return interactively(this, [&] { BorderLayer::moveFromUser(); });
}
Layer* StdVw::sizeFromUser() {
  return interactively(this, [&] { BorderLayer::sizeFromUser(); });
}
Layer* StdVw::fromUser() {
  return interactively(this, [&] { BorderLayer::fromUser(); });
}

StdVw* StdVw::sizeFromUser2() {
  sizeFromUser();
  if (stretchBox_) EventQ::origin(pt_make(stretchBox_->centerX(), stretchBox_->centerY()));
  return this;
}

StdVw* StdVw::moveToFront() {
  Layer::moveToFront();
  if (config_) config_->moveToFront();
  return this;
}
StdVw* StdVw::moveToBack() {
  Layer::moveToBack();
  if (config_) config_->moveToBack();
  return this;
}
StdVw* StdVw::moveToBackLayerOffset(int32_t index) {
  Layer::moveToBackLayerOffset(index);
  if (config_) config_->moveToBackLayerOffset(index);
  return this;
}
StdVw* StdVw::toFront() {
  Layer::toFront();
  if (config_) config_->moveToFront();
  return this;
}
StdVw* StdVw::toBack() {
  Layer::toBack();
  if (config_) config_->moveToBack();
  return this;
}

Layer* StdVw::backLayerMovedBy(PT delta) {
  moveBy(delta);
  if (iconView_) {
    iconView_->moveBy(delta);
  } else if (config_ && config_->closePosition() != kUnset) {
    config_->closePosition(uint32_t(pt_add(PT(config_->closePosition()), delta)));
  }
  return this;
}

StdVw* StdVw::attachToMasterView() {
  if (!masterView_) return this;
  // A window with a saved place (an application being opened) keeps it.
  if (!unplaced_) {
    show();
    return this;
  }
  unplaced_ = 0;
  Layer* app = masterView_->respondsTo(rt::sel<"applicationLayer">)
                   ? static_cast<Layer*>(masterView_->perform(rt::sel<"applicationLayer">).obj())
                   : masterView_;
  if (!app) app = masterView_;
  if (config_) config_->placed(1);
  place_from_user(this, app, canResize() != 0);
  if (config_) config_->origin(uint32_t(BorderLayer::origin()));
  return this;
}

// ---- close, delete, lock, title bar

StdVw* StdVw::close() {
  closeRequested_ = 0;
  printPanel(nullptr);
  Layer* back = backLayer();
  if (!back) return this;
  BusyCursor busy;
  EventQ::waitNoButton();
  changed(rt::sel<"close">);
  const bool shown = visible();
  if (!iconView_ && config_) {
    const rt::Class* cls = config_->iconViewClass();
    rt::Object* icon = cls ? cls->perform(rt::sel<"createViewOf:masterView:normalView:">, config_.get(), masterView_,
                                          static_cast<Layer*>(this))
                                 .obj()
                           : nullptr;
    if (icon && icon->isKindOf(Layer::staticClass())) iconView_ = static_cast<Layer*>(icon);
  }
  const bool unplaced = !config_ || config_->closePosition() == kUnset;
  if (config_) {
    config_->iconized(1);
    config_->deactivateAll();
  }
  if (iconView_ && unplaced)
    iconView_->outsideOrigin(
        pt_make(centerX() - iconView_->outsideWidth() / 2, centerY() - iconView_->outsideHeight() / 2));
  if (iconView_) iconView_->attachTo(back);
  if (shown) {
    erase();
    if (iconView_ && startupSettings.echoBox)
      EchoBox::glide(outsideOrigin(), outsideExtent(), iconView_->outsideOrigin(), iconView_->outsideExtent());
    if (iconView_ && unplaced) {
      EventQ::origin(pt_make(iconView_->centerX(), iconView_->centerY()));
      iconView_->moveFromUser();
    }
  }
  if (iconView_) {
    iconView_->moveToBack();
    if (shown) iconView_->show();
  }
  removeFromBackLayer();
  if (Layer* root = back->rootLayer()) root->computeClipList();
  return this;
}

StdVw* StdVw::deleteWindow() {
  BusyCursor busy;
  if (menuWindows_)
    for (uint32_t i = 0; i < menuWindows_->size(); ++i) static_cast<Layer*>(menuWindows_->at(int(i)))->erase();
  erase();
  removeFromBackLayer();
  if (iconView_) {
    Layer* icon = iconView_;
    iconView_ = nullptr;
    icon->perform(rt::sel<"normalView:">, static_cast<Layer*>(nullptr));
    icon->removeFromBackLayer();
    icon->free();
  }
  StdVwCfg* cfg = config_;
  config_ = nullptr;
  if (cfg) {
    cfg->removeDependent(this);
    cfg->deleteConfig();
  }
  free();
  return nullptr;
}

StdVw* StdVw::setLock(int32_t flag) {
  lockFlags_ = flag ? kLockAll : 0;
  if (titleLayer_) {
    int changedBoxes = 0;
    for (auto [slot, bit, factory] : {std::tuple{&closeBox_, kLockClose, rt::Sel(rt::sel<"defaultCloseBox">)},
                                      std::tuple{&stretchBox_, kLockStretch, rt::Sel(rt::sel<"defaultStretchBox">)}}) {
      rt::Object* box = *slot;
      toggleAttachedLayer(&box, uint32_t(lockFlags_), factory, uint32_t(bit), this, titleLayer_, &changedBoxes);
      *slot = static_cast<Layer*>(box);
    }
    if (changedBoxes && titleShown()) {
      format();
      if (visible()) show();
    }
  }
  if (iconView_ && !iconView_->backLayer() && iconView_->respondsTo(rt::sel<"setLock:">))
    iconView_->perform(rt::sel<"setLock:">, flag ? 1 : 0);
  return this;
}

StdVw* StdVw::renewCloseBox() { return replaceBox(&closeBox_, titleLayer_ ? defaultCloseBox() : nullptr); }

StdVw* StdVw::replaceBox(Layer** slot, Layer* box) {
  if (*slot == box) return this;
  release(*slot);
  *slot = box;
  if (box && titleLayer_) box->attachTo(titleLayer_);
  format();
  return this;
}

StdVw* StdVw::titleLayer(StringLayer* title) {
  if (title == titleLayer_) return this;
  Layer** boxes[] = {&closeBox_, &stretchBox_, &printBox_};
  for (Layer** b : boxes)
    if (*b) (*b)->removeFromBackLayer();
  if (titleLayer_) {
    Layer* old = titleLayer_;
    release(old);
  }
  titleLayer_ = title;
  for (Layer** b : boxes) {
    if (!title)
      release(*b);
    else if (*b)
      (*b)->attachTo(title);
  }
  if (title && titleBarHidden_ != 1) title->attachTo(this);
  format();
  return this;
}

StdVw* StdVw::applicationLayer(Layer* layer) {
  if (layer == applicationLayer_) return this;
  release(applicationLayer_);
  applicationLayer_ = layer;
  if (layer) layer->attachTo(this);
  format();
  return this;
}

StdVw* StdVw::closeBox(Layer* box) { return replaceBox(&closeBox_, box); }
StdVw* StdVw::stretchBox(Layer* box) { return replaceBox(&stretchBox_, box); }
StdVw* StdVw::printBox(Layer* box) { return replaceBox(&printBox_, box); }

StdVw* StdVw::removeGadgets() {
  release(closeBox_);
  release(stretchBox_);
  release(printBox_);
  format();
  return this;
}

StdVw* StdVw::setLockAll(int32_t flag) {
  if (applicationLayer_)
    for (uint32_t i = 0; i < applicationLayer_->frontLayerCount(); ++i) {
      Layer* l = applicationLayer_->frontLayerAtIndex(i);
      if (l->respondsTo(rt::sel<"setLockAll:">)) l->perform(rt::sel<"setLockAll:">, flag);
      else if (l->respondsTo(rt::sel<"setLock:">)) l->perform(rt::sel<"setLock:">, flag);
    }
  return setLock(flag);
}

StdVw* StdVw::toggleTitleBar() {
  // A suspended remote-access client keeps the window as it was given.
  if (tra_state.client_suspended) return this;
  titleBarHidden_ = titleBarHidden_ ? 0 : 1;
  if (config_) config_->titleBarHidden(titleBarHidden_);
  if (titleLayer_) {
    if (titleBarHidden_) titleLayer_->removeFromBackLayer();
    else titleLayer_->attachTo(this);
  }
  format();
  if (visible()) show();
  return this;
}

StdVw* StdVw::masterView(Layer* m) {
  masterView_ = m;
  return this;
}

StdVw* StdVw::looks3D(int flag) {
  BorderLayer::looks3D(flag);
  if (applicationLayer_ && applicationLayer_->isKindOf(BorderLayer::staticClass()))
    static_cast<BorderLayer*>(applicationLayer_)->looks3D(flag);
  if (titleLayer_) titleLayer_->looks3D(flag);
  return this;
}

StdVw* StdVw::insideColor(DispObject* c) {
  BorderLayer::insideColor(c);
  if (applicationLayer_ && applicationLayer_->isKindOf(BorderLayer::staticClass()))
    static_cast<BorderLayer*>(applicationLayer_)->insideColor(c);
  return this;
}

StdVw* StdVw::addToCltnLayersOfKind(rt::OrdCltn* into, const rt::Class* cls) {
  if (!into || !cls) return this;
  if (isKindOf(cls)) into->add(this);
  addWindowsOfKind(applicationLayer_, into, cls);
  return this;
}

void StdVw::addWindowsOfKind(Layer* area, rt::OrdCltn* into, const rt::Class* cls) {
  if (!area) return;
  for (uint32_t i = 0; i < area->frontLayerCount(); ++i) {
    Layer* l = area->frontLayerAtIndex(i);
    if (l->isKindOf(StdVw::staticClass())) static_cast<StdVw*>(l)->addToCltnLayersOfKind(into, cls);
  }
}

void StdVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (sender && sender == config_) {
    if (aspect == rt::Sel(rt::sel<"titleSTR:">)) updateTitle();
    else if (aspect == rt::Sel(rt::sel<"menuChanged">)) menuValid_ = 0;
    else if (aspect == rt::Sel(rt::sel<"deactivate">)) {
      cancelPrint();
      freeMenus();
      changed(rt::sel<"deactivate">);
    }
  }
}

// ---- events

int StdVw::leftButtonDown() {
  if (lockFlags_ & kLockMove) return 1;
  if (titleShown() && titleLayer_->containsPt(EventQ::origin())) {
    toFront();
    moveFromUser();
  }
  return 1;
}

int StdVw::middleButtonDown() {
  if (lockFlags_ & kLockMove) return 1;
  toFront();
  moveFromUser();
  return 1;
}

int StdVw::cursorMove() {
  if (Cursor* c = Cursor::selectCursor()) c->beCursor();
  return 1;
}

void StdVw::terminate() {
  printPanel(nullptr);
  if (frontLayerCount() || titleBarHidden_) {
    if (titleLayer_ && !titleLayer_->backLayer()) {
      titleLayer_->free();
      titleLayer_ = nullptr;
    }
  }
  freeFrontLayers();
  titleLayer_ = nullptr;
  closeBox_ = stretchBox_ = printBox_ = applicationLayer_ = nullptr;
  freeMenus();
  if (config_) config_->removeDependent(this);
  config_ = nullptr;
  if (iconView_) {
    Layer* icon = iconView_;
    iconView_ = nullptr;
    icon->perform(rt::sel<"normalView:">, static_cast<Layer*>(nullptr));
    icon->removeFromBackLayer();
    icon->free();
  }
  BorderLayer::terminate();
}
