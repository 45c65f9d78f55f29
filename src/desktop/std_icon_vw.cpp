/*
 * Shows an icon that stands in for a window and swaps places with it on the same back layer. An
 * icon starts either from an existing window or from a configuration, in which case the window is
 * built at the first opening unless the configuration wants it at once. Configuration, master view
 * and window are mostly addressed by selector after a respondsTo check, so each implements only
 * the messages it cares about. The last part renders an icon into pixels for the main window's
 * system icon.
 */
#include "desktop/std_icon_vw.h"

#include <algorithm>
#include <cstdlib>

#include "desktop/desktop.h"
#include "desktop/window_frame.h"
#include "model/startup/startup_options.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"
#include "toolkit/echoes/echo_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "core/hooks.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/display/display.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_types.h"
#include "toolkit/resources/bit_map.h"

TS_CLASS(StdIconVw, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOfMaster),
         TS_FACTORY("createViewOf:masterView:normalView:", createViewOf), TS_OP("open", open), TS_OP("normalView", normalView), TS_OP("normalView:", normalView),
         TS_OP("setLock:", setLock), TS_OP("locked", locked));
TS_CLASS(WindowIcon, StdIconVw, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createInterfaceFor:", createInterfaceFor));
TS_CLASS(PlotIconVw, StdIconVw, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS());

// A class that is nil or not derived from StdIconVw is replaced by StdIconVw, which keeps the cast
// below valid. The configuration is only stored here; registering as its dependent is left to
// createViewOfMaster.
StdIconVw* StdIconVw::titled(const rt::Class* cls, const char* title, rt::Object* config) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* icon = static_cast<StdIconVw*>(StringLayer::str(cls, title ? title : ""));
  icon->config_ = config;
  icon->borderWidth(2);
  if (stdText2) icon->insideColor(stdText2);
  if (stdBlack) icon->color(stdBlack);
  icon->fitLabel();
  return icon;
}

StdIconVw* StdIconVw::forWindow(const rt::Class* cls, Layer* window, rt::Object* config) {
  const char* title = window && window->respondsTo(rt::sel<"str">) ? window->perform(rt::sel<"str">).str() : "";
  StdIconVw* icon = titled(cls, title, config);
  icon->window_ = window;
  return icon;
}

StdIconVw* StdIconVw::createViewOf(const rt::Class* cls, rt::Object* config, rt::Object* masterView, Layer* window) {
  const char* label = config && config->respondsTo(rt::sel<"iconLabelSTR">)
                          ? config->perform(rt::sel<"iconLabelSTR">).str()
                          : nullptr;
  StdIconVw* icon = titled(cls, label ? label : "", config);
  icon->window_ = window;
  // 0x7FFF7FFF stands for "no position stored", also when the configuration can't answer; the
  // icon's origin is then left alone.
  const uint32_t at = config && config->respondsTo(rt::sel<"closePosition">)
                          ? uint32_t(config->perform(rt::sel<"closePosition">).integer())
                          : 0x7FFF7FFFu;
  // Calls the base class on purpose: this class's own origin would send the position straight back
  // to the configuration it was just read from.
  if (at != 0x7FFF7FFFu) icon->StringLayer::origin(PT(at));
  if (masterView && masterView->respondsTo(rt::sel<"isLocked">) && masterView->perform(rt::sel<"isLocked">).integer())
    icon->locked_ = 1;
  return icon;
}

StdIconVw* StdIconVw::createViewOfMaster(const rt::Class* cls, rt::Object* config, rt::Object* masterView) {
  StdIconVw* icon = createViewOf(cls, config, masterView, nullptr);
  icon->masterView_ = masterView;
  // hearsConfig_ records the registration, so that updateBecause reacts only for registered icons
  // and terminate undoes only what was done here.
  if (config) config->addDependent(icon), icon->hearsConfig_ = true;
  // Some windows keep working while they are icons (a video monitor, statistics): their view is
  // made now, without being shown.
  if (config && config->respondsTo(rt::sel<"normalViewRequired">) &&
      config->perform(rt::sel<"normalViewRequired">).integer())
    icon->window_ = icon->buildWindow();
  return icon;
}

// The window of the icon's configuration, made the first time it is needed, between the master
// view's notices so that the views made with it register as the window's own do.
Layer* StdIconVw::buildWindow() {
  // A window that exists already is returned as it is, so calling this again builds no second one.
  // Without a usable configuration the result is nil, which callers must expect.
  if (window_ || !config_ || !config_->respondsTo(rt::sel<"normalViewClass">)) return window_;
  // The window's own factory (a plot window sets up its plot there), then told of its icon.
  const rt::Class* cls = config_->perform(rt::sel<"normalViewClass">).cls();
  if (!cls || !cls->respondsTo(rt::sel<"createViewOf:masterView:">)) return nullptr;
  const bool notices = masterView_ && masterView_->respondsTo(rt::sel<"beginNotice">);
  if (notices) masterView_->perform(rt::sel<"beginNotice">);
  rt::Object* made = cls->perform(rt::sel<"createViewOf:masterView:">, config_, masterView_).obj();
  // The new window learns of its icon before sendNotice goes out. An object that isn't a Layer is
  // told too, but the result is then nil.
  if (made && made->respondsTo(rt::sel<"iconView:">)) made->perform(rt::sel<"iconView:">, static_cast<Layer*>(this));
  if (notices && masterView_->respondsTo(rt::sel<"sendNotice">)) masterView_->perform(rt::sel<"sendNotice">);
  return made && made->isKindOf(Layer::staticClass()) ? static_cast<Layer*>(made) : nullptr;
}

// On "free" the pointer is dropped, so later calls, terminate included, no longer touch the
// configuration. A changed label is fetched again, the icon resized to it and redrawn if visible.
void StdIconVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StringLayer::updateBecause(sender, aspect);
  if (!sender || sender != config_ || !hearsConfig_) return;
  if (aspect == rt::Sel(rt::sel<"free">)) {
    config_ = nullptr;
  } else if (aspect == rt::Sel(rt::sel<"iconLabelSTR:">) && config_->respondsTo(rt::sel<"iconLabelSTR">)) {
    const char* label = config_->perform(rt::sel<"iconLabelSTR">).str();
    assignSTR(label ? label : "");
    fitLabel();
    if (visible()) display();
  }
}

// The width is the text plus 10, but at least kWidth; the height is fixed. A label too narrow to
// fill kWidth therefore doesn't shrink the icon.
void StdIconVw::fitLabel() {
  const int textWidth = pt_x(StringLayer::defaultExtent()) + 10;
  extent(pt_make(textWidth > kWidth ? textWidth : kWidth, kHeight));
}

StdIconVw* StdIconVw::normalView(Layer* window) {
  window_ = window;
  return this;
}

// Each move through here is also stored in the configuration as a packed point, which createViewOf
// reads back for the next icon.
Quad* StdIconVw::origin(PT p) {
  StringLayer::origin(p);
  if (config_ && config_->respondsTo(rt::sel<"closePosition:">))
    config_->perform(rt::sel<"closePosition:">, uint32_t(p));
  return this;
}

StdIconVw* StdIconVw::glideTo(PT to, PT size) {
  // "-noEchoBox" stops the glide both ways, into the icon and out of it.
  if (!visible() || !BaseLyr::iconAnimation() || !startupSettings.echoBox) return this;
  EchoBox::glide(outsideOrigin(), outsideExtent(), to, size);
  return this;
}

// Returns the window, or nil when none could be built. If the icon has no back layer, the window
// is returned without being attached or shown.
Layer* StdIconVw::open() {
  if (!window_) window_ = buildWindow();
  Layer* w = window_;
  Layer* back = backLayer();
  if (!w || !back) return w;
  // Read now, because the icon is erased and detached below; it decides whether the window is
  // shown and told that it opened.
  const bool shown = visible();
  // A window that never had a place opens in the middle of the desktop.
  if (w->outsideLeft() == 0 && w->outsideTop() == 0)
    w->outsideOrigin(pt_make(back->centerX() - w->outsideWidth() / 2, back->centerY() - w->outsideHeight() / 2));
  // The window has its final place by now, so the glide ends exactly where it will appear.
  glideTo(w->outsideOrigin(), w->outsideExtent());
  erase();
  w->attachTo(back);
  if (config_ && config_->respondsTo(rt::sel<"moveToFront">)) config_->perform(rt::sel<"moveToFront">);
  removeFromBackLayer();
  if (shown) w->show();
  // Sent once the window has taken the icon's place, so the configuration hears of the change
  // after it happened.
  if (config_ && config_->respondsTo(rt::sel<"iconized:">)) config_->perform(rt::sel<"iconized:">, int32_t(0));
  if (config_ && config_->respondsTo(rt::sel<"activateAll">)) config_->perform(rt::sel<"activateAll">);
  if (shown && w->respondsTo(rt::sel<"opened">)) w->perform(rt::sel<"opened">);
  return w;
}

// Opening takes the icon off its back layer, which must not happen inside the icon's own event;
// without a desktop to queue the request it opens at once.
void StdIconVw::openAfterEvent() {
  if (BaseLyr* d = BaseLyr::desktop())
    d->performLater(this, rt::sel<"open">);
  else
    open();
}

// A press and release in place opens the window; a drag moves the icon (kept on its back layer).
int StdIconVw::leftButtonDown() {
  const PT start = gp_currentEvent.position;
  PT last = start;
  bool dragged = false;
  while (EventQ::leftButtonDown()) {
    last = gp_currentEvent.position;
    // More than 3 units on either axis makes a drag: from (100,100), (103,100) is still a click
    // and (104,100) is not. Once set it stays set, so returning to the start doesn't open the
    // window.
    dragged = dragged || std::abs(pt_x(last) - pt_x(start)) > 3 || std::abs(pt_y(last) - pt_y(start)) > 3;
  }
  Layer* back = backLayer();
  if (!back) return 1;
  if (!dragged) {
    openAfterEvent();
    return 1;
  }
  // With a back layer 800 wide starting at 0 and an icon 100 wide, x stays within 0 to 700. The
  // max keeps the upper bound from falling below the lower one when the icon is larger than its
  // back layer, as std::clamp requires.
  const int x = std::clamp(outsideLeft() + pt_x(last) - pt_x(start), int(back->left()),
                           std::max<int>(back->left(), back->left() + back->width() - outsideWidth()));
  const int y = std::clamp(outsideTop() + pt_y(last) - pt_y(start), int(back->top()),
                           std::max<int>(back->top(), back->top() + back->height() - outsideHeight()));
  erase();
  outsideOrigin(pt_make(x, y));
  show();
  return 1;
}

StdIconVw* StdIconVw::setLock(int32_t flag) {
  locked_ = flag ? 1 : 0;
  // A locked window that holds a close-window button can still be closed back to its icon; only
  // an icon whose window has none shows the lock in its label's colour.
  const bool closable = config_ && config_->respondsTo(rt::sel<"closeWindowButtonExists">) &&
                        config_->perform(rt::sel<"closeWindowButtonExists">).integer();
  // If the shared colour doesn't exist yet, the label keeps the colour it has.
  if (SolidColor* c = locked_ && !closable ? stdRed : stdBlack) color(c);
  if (visible()) display();
  // A window kept while the icon shows is locked with it.
  if (window_ && !window_->backLayer() && window_->respondsTo(rt::sel<"setLockAll:">))
    window_->perform(rt::sel<"setLockAll:">, locked_);
  return this;
}

// Undoes the links that point at this icon before the base class ends it: a queued open request,
// the dependency on the configuration and the window's reference. The window itself isn't ended
// here.
void StdIconVw::terminate() {
  if (BaseLyr* d = BaseLyr::desktop()) d->cancelLater(this);
  if (config_ && hearsConfig_) config_->removeDependent(this);
  if (window_ && window_->respondsTo(rt::sel<"forgetIcon:">)) window_->perform(rt::sel<"forgetIcon:">, this);
  StringLayer::terminate();
}

// No configuration is passed, so opening such an icon skips the configuration messages and uses
// the given window.
WindowIcon* WindowIcon::createInterfaceFor(StdLayer2* window) {
  return static_cast<WindowIcon*>(forWindow(staticClass(), window, nullptr));
}

// Copies the main window's title into an icon, renders that icon and hands the pixels to the
// platform. When nothing could be rendered, a null pixel pointer is passed.
WindowIcon* WindowIcon::forRoot(BaseLayer* root) {
  windowId* rec = root && root->displayMedium() ? root->displayMedium()->windowId() : nullptr;
  char title[256];
  gp_title(rec, title, int(sizeof title));
  auto* icon = static_cast<WindowIcon*>(titled(staticClass(), title, nullptr));
  PT size = 0;
  const std::vector<uint32_t> pixels = icon->face(&size);
  gp_setIcon(rec, title, pt_x(size), pt_y(size), pixels.empty() ? nullptr : pixels.data());
  return icon;
}

// The size is written even when the result is empty, which happens without a colour map or with an
// empty extent.
std::vector<uint32_t> WindowIcon::face(PT* size) {
  const PT whole = outsideExtent();
  *size = whole;
  std::vector<uint32_t> out;
  ColorMap* map = ColorMap::current();
  if (!map || pt_x(whole) <= 0 || pt_y(whole) <= 0) return out;
  // Drawn as the desktop draws the icon: the border, the inside, the label where the layer puts it.
  rt::Owned<BitMap> b(BitMap::withOriginImage(0, whole, nullptr, 8));
  // The border colour fills the whole bitmap first; the inside is then painted over it from this
  // offset, leaving the border as a frame.
  const PT inside = pt_make(borderWidth(), borderWidth());
  if (borderColor()) b->fillWithAtSizeRuleClipBy(borderColor(), 0, whole, 3, b.get());
  if (auto* fill = dynamic_cast<DispObject*>(insideColor()))
    b->fillWithAtSizeRuleClipBy(fill, inside, extent(), 3, b.get());
  if (DispText* t = dispText()) b->displayAtSizeRuleClipBy(t, pt_add(inside, t->origin()), t->extent(), 3, b.get());
  int32_t* indexes = b->asColorIndexes();
  if (indexes) {
    // Rounds a colour share to 0 to 255: 0.5 gives 128. Red 1, green 0.5 and blue 0 become
    // 0xFFFF8000, the top byte being full opacity.
    auto byte = [](float c) { return uint32_t(std::clamp(int(c * 255.0f + 0.5f), 0, 255)); };
    out.resize(size_t(pt_x(whole)) * size_t(pt_y(whole)));
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = 0xFF000000u | byte(map->redValueAt(indexes[i])) << 16 | byte(map->greenValueAt(indexes[i])) << 8 |
               byte(map->blueValueAt(indexes[i]));
    // The index array belongs to the caller and is released here, while the bitmap goes with its
    // owner at return.
    dm_free(indexes);
  }
  return out;
}
