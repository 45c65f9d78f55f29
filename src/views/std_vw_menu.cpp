// The window menu of standard windows, tearing menus off, renaming, identifying and deleting, the
// grid of the application layer and printing the window's image.
#include <cstring>
#include <string>

#include "model/cells/cell_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/display/cursor.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_clipboard.h"
#include "toolkit/platform/gp_print.h"
#include "toolkit/platform/gp_event.h"
#include "views/std_vw.h"
#include "views/std_vw_cfg.h"

namespace {

// A default `rt::Sel()` with a null receiver makes an entry that only heads a submenu, as for
// "Window Control" and "Name". The cast holds because the factory is handed Menu1's own class.
Menu1* entry(const char* text, rt::Sel op, rt::Object* receiver) {
  return static_cast<Menu1*>(Menu::strSelectorReceiver(Menu1::staticClass(), text, op, receiver));
}

// Moves the entries to the parent in list order, then frees the list alone, since the entries now
// hang in the menu. The caller must pass a real list and not use it again.
Menu1* with_children(Menu1* parent, rt::OrdCltn* children) {
  for (uint32_t i = 0; i < children->size(); ++i) parent->append(static_cast<Menu*>(children->at(int(i))));
  children->free();
  return parent;
}

// Takes one coordinate out of a packed point: x is the high 16 bits, y the low. 0x00140018 gives
// 20 for x and 24 for y. The int16_t cast keeps the sign, so 0xFFFF reads as -1.
int16_t half(uint32_t p, bool x) { return int16_t(x ? p >> 16 : p & 0xFFFF); }

}  // namespace

Menu1* StdVw::menuEntry(const char* text, rt::Sel op, rt::Object* receiver) { return entry(text, op, receiver); }
Menu1* StdVw::withChildren(Menu1* parent, rt::OrdCltn* children) { return with_children(parent, children); }

// The root entry itself carries menuSelection:, so choosing the heading instead of an item inside
// it tears the whole menu off. "Grid ..." works the same way.
Menu1* StdVw::defaultMenu() {
  const std::string root = std::string(defaultWindowTypeSTR()) + " ...";
  Menu1* menu = entry(root.c_str(), rt::sel<"menuSelection:">, this);
  menu->append(entry("Copy to Clipboard", rt::sel<"copytoClipBoard">, this));
  menu->append(with_children(entry("Window Control", rt::Sel(), nullptr), windowControlMenuCltn()));
  return menu;
}

// Answers a new list that the caller owns; with_children consumes it. Entries call this window by
// operation name. canResize() and canUseGrid() are asked while the menu is built, so a later
// change shows only once the menu has been freed and made again.
rt::OrdCltn* StdVw::windowControlMenuCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  list->add(entry("Move", rt::sel<"moveFromUser">, this));
  list->add(entry("Resize", rt::sel<"sizeFromUser">, this)->selectable(canResize() ? 1 : 0));
  list->add(with_children(entry("Grid ...", rt::sel<"menuSelection:">, this), gridControlMenuCltn())
                ->selectable(canUseGrid() ? 1 : 0));
  list->add(entry("Print ...", rt::sel<"printView">, this));
  Menu1* name = entry("Name", rt::Sel(), nullptr);
  name->append(entry("Rename ...", rt::sel<"titleFromUser">, this));
  name->append(entry("Hide/Show", rt::sel<"toggleTitleBar">, this));
  name->append(entry("Identify ...", rt::sel<"showIdentity">, this));
  list->add(name);
  list->add(entry("To Front", rt::sel<"toFront">, this));
  list->add(entry("To Back", rt::sel<"toBack">, this));
  list->add(entry("Redisplay", rt::sel<"display">, this));
  list->add(entry("Close", rt::sel<"requestClose">, this));
  list->add(entry("Delete ...", rt::sel<"askDelete">, this));
  return list;
}

rt::OrdCltn* StdVw::gridControlMenuCltn() {
  static const struct {
    const char* text;
    rt::Sel op;
  } rows[] = {{"Align Items To Grid", rt::sel<"alignItemsToGrid">},
              {"Toggle Auto Align", rt::sel<"toggleGridAutoAlign">},
              {"Toggle Display", rt::sel<"toggleGridDisplay">},
              {"Set Horiz Spacing ...", rt::sel<"gridHorizSpacingFromUser">},
              {"Set Vert Spacing ...", rt::sel<"gridVertSpacingFromUser">},
              {"Set Left Margin ...", rt::sel<"gridLeftMarginFromUser">},
              {"Set Top Margin ...", rt::sel<"gridTopMarginFromUser">}};
  auto* list = rt::make<rt::OrdCltn>();
  for (const auto& r : rows) list->add(entry(r.text, r.op, this));
  return list;
}

// Builds whatever menus are missing, runs the pop-up, then acts on a delete or close chosen in it.
// Both request flags are cleared first, so that a request from an earlier round can't fire here.
int StdVw::rightButtonDown() {
  if (lockFlags_ & kLockMenu) return 1;
  deleteRequested_ = closeRequested_ = 0;
  {
    BusyCursor busy;
    // A cleared menuValid_ discards the old menus along with their torn-off windows, so the two
    // tests below rebuild from nothing.
    if (!menuValid_) freeMenus();
    if (!windowMenu_) windowMenu_ = defaultMenu();
    if (!popUpMenu_)
      popUpMenu_ =
          static_cast<PopUpMenu*>(PersisMenu::createInterfaceForButton(PopUpMenu::staticClass(), windowMenu_, 2));
    menuValid_ = 1;
  }
  // While this flag is set, carryOutRequestsLater only leaves the request flags standing. They are
  // read further down, after openAtObject has returned and the menus are no longer in use.
  inPopUp_ = 1;
  popUpMenu_->openAtObject(gp_currentEvent.position, this);
  inPopUp_ = 0;
  if (!keepMenus_) {
    BusyCursor busy;
    popUpMenu_->free();
    popUpMenu_ = nullptr;
    // Torn-off windows show nodes of windowMenu_, so the tree must outlive the pop-up for as long
    // as one of them is listed.
    if (!menuWindows_) {
      windowMenu_->free();
      windowMenu_ = nullptr;
    }
  }
  // Carried out only now that the pop-up is gone.
  if (deleteRequested_) deleteWindow();
  else if (closeRequested_) close();
  return 1;
}

// Tears the chosen menu off into a window of its own. A menu that is already torn off is not
// opened twice: its window comes to the front and follows the pointer again.
StdVw* StdVw::menuSelection(rt::Object* chosen) {
  Menu* node = Menu::ofChoice(chosen);
  if (!node) return this;
  if (menuWindows_)
    for (uint32_t i = 0; i < menuWindows_->size(); ++i) {
      auto* w = static_cast<Layer*>(menuWindows_->at(int(i)));
      // The window is asked by name for its menu control, and that for the menu it shows. A window
      // that lacks either operation gives null and is passed over.
      rt::Object* shown = w->respondsTo(rt::sel<"persisMenu">) ? w->perform(rt::sel<"persisMenu">).obj() : nullptr;
      rt::Object* model = shown && shown->respondsTo(rt::sel<"menu">) ? shown->perform(rt::sel<"menu">).obj() : nullptr;
      if (model != node) continue;
      w->toFront();
      // The drag starts from the event origin, so the origin is put at the window's centre before
      // the move begins.
      EventQ::origin(pt_make(w->centerX(), w->centerY()));
      w->moveFromUser();
      return this;
    }
  const rt::Class* cls = rt::class_named("StdMenu");
  if (!cls) return this;
  Layer* w = nullptr;
  {
    BusyCursor busy;
    // The new window gets closeMenuDialog: as its close operation, which is how it leaves
    // menuWindows_ again.
    w = cls->perform(rt::sel<"menu:client:closeSelector:">, node, this, rt::Sel(rt::sel<"closeMenuDialog:">)).as<Layer>();
  }
  if (!w) return this;
  if (!menuWindows_) menuWindows_ = rt::make<rt::OrdCltn>();
  menuWindows_->add(w);
  Layer* desk = BaseLayer::current();
  if (desk) w->attachTo(desk);
  const PT at = EventQ::origin();
  // Centres the window on the event origin: a 100 by 60 window for an origin of (300, 200) goes to
  // (250, 170). It is placed and moved before it is shown.
  w->outsideOrigin(pt_make(pt_x(at) - w->outsideWidth() / 2, pt_y(at) - w->outsideHeight() / 2));
  w->moveFromUser();
  w->show();
  return this;
}

// Windows not in the list are ignored, so a second close of the same one does nothing. With the
// last one gone menuWindows_ becomes null, which lets rightButtonDown free windowMenu_ after its
// next pop-up.
StdVw* StdVw::closeMenuDialog(Layer* menuWindow) {
  if (!menuWindow || !menuWindows_ || !menuWindows_->contains(menuWindow)) return this;
  BusyCursor busy;
  menuWindow->erase();
  menuWindow->removeFromBackLayer();
  menuWindows_->remove(menuWindow);
  if (menuWindows_->size() == 0) {
    menuWindows_->free();
    menuWindows_ = nullptr;
  }
  // The menu window is inside its own close: it goes once its event is over.
  if (Layer* desk = BaseLayer::current(); desk && desk->respondsTo(rt::sel<"performLater:selector:">))
    desk->perform(rt::sel<"performLater:selector:">, menuWindow, rt::Sel(rt::sel<"free">));
  else
    menuWindow->free();
  return this;
}

// The pop-up and the torn-off windows go before windowMenu_, because they show its nodes. Each
// pointer is nulled, so calling this again is harmless.
StdVw* StdVw::freeMenus() {
  if (popUpMenu_) popUpMenu_->free();
  popUpMenu_ = nullptr;
  if (menuWindows_) {
    for (uint32_t i = 0; i < menuWindows_->size(); ++i) {
      auto* w = static_cast<Layer*>(menuWindows_->at(int(i)));
      w->erase();
      w->removeFromBackLayer();
      w->free();
    }
    menuWindows_->free();
    menuWindows_ = nullptr;
  }
  if (windowMenu_) windowMenu_->free();
  windowMenu_ = nullptr;
  return this;
}

// Chosen in the window's own pop-up, a request waits for the pop-up to close; chosen in a torn-off
// menu window it is carried out once that menu's event is over.
StdVw* StdVw::carryOutRequestsLater() {
  if (inPopUp_) return this;
  Layer* desk = BaseLayer::current();
  if (desk && desk->respondsTo(rt::sel<"performLater:selector:">))
    desk->perform(rt::sel<"performLater:selector:">, this, rt::Sel(rt::sel<"carryOutRequests">));
  else
    carryOutRequests();
  return this;
}

// Reached by name through performLater:selector:, or directly when the desk can't defer. Delete
// wins over close. Its flag is cleared beforehand, because no member may be touched once
// deleteWindow has run.
StdVw* StdVw::carryOutRequests() {
  if (deleteRequested_) {
    deleteRequested_ = 0;
    deleteWindow();
  } else if (closeRequested_) {
    close();
  }
  return this;
}

StdVw* StdVw::requestClose() {
  closeRequested_ = 1;
  return carryOutRequestsLater();
}

// The question is asked at once, but the deletion waits like a close. Answering no also withdraws
// an earlier delete request.
StdVw* StdVw::askDelete() {
  const int yes = Dialog::decideWarningSprintf(Dialog::staticClass(), " Delete this %s ? ", defaultWindowTypeSTR());
  deleteRequested_ = yes ? 1 : 0;
  return deleteRequested_ ? carryOutRequestsLater() : this;
}

StdVw* StdVw::titleFromUser() {
  LabelValue* field = LabelValue::str(" Enter Window name ");
  field->maxValueSize(80);
  if (Layer* value = field->value()) value->perform(rt::sel<"assignSTR:">, config_ ? config_->titleSTR() : "");
  field->borderWidth(2);
  if (BaseLayer* desk = BaseLayer::current()) {
    const PT c = desk->displayCenter();
    field->outsideOrigin(pt_make(pt_x(c) - field->outsideWidth() / 2, pt_y(c) - field->outsideHeight() / 2));
  }
  EventQ::flush();
  field->edit();
  if (config_) config_->titleSTR(field->valueAsStr());
  field->free();
  return this;
}

// Shows the window type and, if there is a client, its label up to the first " (": "Lens (2)"
// becomes "Lens". A label without one stays whole, as find then answers npos.
StdVw* StdVw::showIdentity() {
  std::string text = std::string(" ") + defaultWindowTypeSTR() + " ";
  if (client_) {
    std::string label = cells::text_of(client_, "labelSTR");
    label = label.substr(0, label.find(" ("));
    text += "\n " + label + " ";
    const rt::Class* app = rt::class_named("App");
    // Clients other than the App may add their context. They write into the CharString, so the
    // text is read back from it before it is freed.
    if (!(app && client_->isKindOf(app)) && client_->respondsTo(rt::sel<"describeContext:">)) {
      auto* s = rt::make<rt::CharString>(text);
      client_->perform(rt::sel<"describeContext:">, s);
      text = s->str();
      s->free();
    }
  }
  Dialog::confirmSTR(Dialog::staticClass(), text.c_str());
  return this;
}

// ---- the grid

int32_t StdVw::gridAutoAlign() { return config_ ? config_->gridAutoAlign() : 0; }
// Without a configuration margin and spacing fall back to the class defaults, whereas auto align
// answers 0.
uint32_t StdVw::gridMargin() { return config_ ? config_->gridMargin() : StdVwCfg::kGridMargin; }
uint32_t StdVw::gridSpacing() { return config_ ? config_->gridSpacing() : StdVwCfg::kGridSpacing; }

// Draws lines one pixel before each grid step. With margin 4, 4 and spacing 20, 24 the verticals
// stand at x = 3, 23, 43 and the horizontals at y = 3, 27, 51, up to the layer's last pixel.
StdVw* StdVw::drawGrid() {
  if (!config_ || !config_->gridDisplay() || !applicationLayer_) return this;
  const int mx = half(gridMargin(), true), my = half(gridMargin(), false);
  const int sx = half(gridSpacing(), true), sy = half(gridSpacing(), false);
  const int w = applicationLayer_->width(), h = applicationLayer_->height();
  const int color = stdDarkGrey ? stdDarkGrey->colorIndex() : 0;
  // A step of zero would never reach the edge, so that direction is left out.
  if (sx > 0)
    for (int x = mx - 1; x <= w - 1; x += sx)
      applicationLayer_->drawLineFromToColorIndex(pt_make(x, my - 1), pt_make(x, h - 1), color);
  if (sy > 0)
    for (int y = my - 1; y <= h - 1; y += sy)
      applicationLayer_->drawLineFromToColorIndex(pt_make(mx - 1, y), pt_make(w - 1, y), color);
  return this;
}

// Front layers that don't know snapToGrid:: stay where they are. The others get margin and spacing
// as packed points and move themselves.
StdVw* StdVw::alignItemsToGrid() {
  if (!applicationLayer_) return this;
  const rt::Sel snap = rt::sel<"snapToGrid::">;
  for (uint32_t i = 0; i < applicationLayer_->frontLayerCount(); ++i) {
    Layer* l = applicationLayer_->frontLayerAtIndex(i);
    if (l->respondsTo(snap)) l->perform(snap, rt::Value::point(gridMargin()), rt::Value::point(gridSpacing()));
  }
  return this;
}

StdVw* StdVw::toggleGridAutoAlign() {
  if (!config_) return this;
  config_->gridAutoAlign(config_->gridAutoAlign() ? 0 : 1);
  // A notice, not a question: the new state stays up for a second and goes.
  MsgBox* box = MsgBox::newMessageSprintf(MsgBox::staticClass(), " Auto Align %s ", config_->gridAutoAlign() ? "On" : "Off");
  box->showFor(1.0f);
  box->deleteLayer();
  return this;
}

StdVw* StdVw::toggleGridDisplay() {
  if (!config_) return this;
  config_->gridDisplay(config_->gridDisplay() ? 0 : 1);
  // The whole window is redrawn, since switching the grid off has to remove lines already drawn.
  display();
  return this;
}

// Edits one half of the packed margin or spacing and leaves the other as it was. A margin may be 0
// to 50, but a spacing starts at 1, because it is the step of the grid. Escape changes nothing.
StdVw* StdVw::numberFromUser(const char* what, bool margin, bool xHalf) {
  if (!config_) return this;
  const uint32_t p = margin ? config_->gridMargin() : config_->gridSpacing();
  NumField* field = NumField::descrSTRNumberMinMax(what, half(p, xHalf), margin ? 0 : 1, 50);
  if (BaseLayer* desk = BaseLayer::current()) {
    const PT c = desk->displayCenter();
    field->outsideOrigin(pt_make(pt_x(c) - field->outsideWidth() / 2, pt_y(c) - field->outsideHeight() / 2));
  }
  EventQ::flush();
  field->edit();
  if (!field->wasEscaped()) {
    // Narrowing through 16 bits keeps the value inside its half. With p = 0x00140018, entering 30
    // for the horizontal half gives v = 0x1E and q = 0x001E0018.
    const auto v = uint32_t(uint16_t(int16_t(field->asDouble())));
    const uint32_t q = xHalf ? (v << 16) | (p & 0xFFFF) : (p & 0xFFFF0000u) | v;
    if (margin) config_->gridMargin(q);
    else config_->gridSpacing(q);
    if (config_->gridDisplay()) show();
  }
  field->free();
  return this;
}

StdVw* StdVw::gridLeftMarginFromUser() { return numberFromUser("grid left margin", true, true); }
StdVw* StdVw::gridTopMarginFromUser() { return numberFromUser("grid top margin", true, false); }
StdVw* StdVw::gridHorizSpacingFromUser() { return numberFromUser("grid horizontal spacing", false, true); }
StdVw* StdVw::gridVertSpacingFromUser() { return numberFromUser("grid vertical spacing", false, false); }

// ---- printing

StdVw* StdVw::printView() {
  if (!printPanel_) {
    // Asked for by name, so the panel can come from a descendant's operation. An answer that isn't
    // a PrintPanel is freed, and the missing panel is reported below.
    rt::Object* made = perform(rt::sel<"defaultPrintPanel">).obj();
    if (made && made->isKindOf(PrintPanel::staticClass())) {
      auto* panel = static_cast<PrintPanel*>(made);
      // By name: a range panel also takes the window's index range with its client.
      panel->perform(rt::sel<"client:">, static_cast<rt::Object*>(this));
      // The panel calls back by these names: doPrintView prints with its settings, cancelPrint
      // drops it. Until it is replaced or dropped, the next printView shows the same panel again.
      panel->printSelector(rt::sel<"doPrintView">);
      panel->cancelSelector(rt::sel<"cancelPrint">);
      printPanel_ = panel;
    } else if (made) {
      made->free();
    }
  }
  if (!printPanel_) {
    rt::report(this, "print panel is nil");
    return this;
  }
  static_cast<Layer*>(printPanel_)->show();
  return this;
}

// Deletes the panel held so far unless it is the one passed in, so setting the same panel twice is
// harmless. Passing null just drops it, as cancelPrint does.
StdVw* StdVw::printPanel(rt::Object* panel) {
  if (printPanel_ && printPanel_ != panel && printPanel_->isKindOf(Layer::staticClass()))
    static_cast<Layer*>(printPanel_)->deleteLayer();
  printPanel_ = panel;
  return this;
}

StdVw* StdVw::cancelPrint() { return printPanel(nullptr); }

StdVw* StdVw::doPrintView() {
  StdPrintPanel* panel = as_std_print_panel(printPanel_);
  print_from_panel(this, panel, panel ? printFileManager() : nullptr);
  return this;
}

rt::Object* StdVw::defaultPrintPanel() { return PrintPanel::create(StdPrintPanel::staticClass()); }

// Runs the three-argument operation by name with header and dialog switched on. Any answer that
// isn't a CharString comes back as null.
rt::CharString* StdVw::printDataTo(rt::CharString* path) {
  rt::Object* said = perform(rt::sel<"printDataTo:withHeader:useDialog:">, static_cast<rt::Object*>(path), 1, 1).obj();
  return said && said->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(said) : nullptr;
}

// Goes from the master view to its model and on to the file manager. Null means that a link is
// absent or doesn't know the operation.
rt::Object* StdVw::printFileManager() {
  rt::Object* model = masterView_ && masterView_->respondsTo(rt::sel<"masterModel">)
                          ? masterView_->perform(rt::sel<"masterModel">).obj()
                          : nullptr;
  return model && model->respondsTo(rt::sel<"fileManager">) ? model->perform(rt::sel<"fileManager">).obj() : nullptr;
}

rt::CharString* StdVw::printImageToUseDialog(rt::CharString* path, int32_t useDialog) {
  return print_window_image(this, as_std_print_panel(printPanel_), path, useDialog);
}

// Answers null on success and otherwise a message. The caller passes the address of a bitmap
// handle, which is cleared first so that a failed capture can't leave an old value in it.
rt::CharString* StdVw::printBitmapTo(rt::Value out, int32_t colour) {
  auto* handle = static_cast<gdi::HBITMAP*>(out.ptr());
  if (!handle) return rt::make<rt::CharString>(" Cannot write file. ");
  *handle = nullptr;
  // The window redraws itself between begin and end, so the picture comes from its own drawing.
  // The bitmap must be taken before gp_freeCapture.
  gp_beginCapture(outsideOrigin(), outsideExtent(), colour == 0xFFFFFF ? 1 : 0);
  display();
  gp_endCapture();
  // A copy in the display's depth, its colours resolved through the capture's palette.
  const int err = gp_captureBitmap(handle, 0, 0, 0);
  gp_freeCapture();
  return err || !*handle ? rt::make<rt::CharString>(" Cannot write file. ") : nullptr;
}

// Prints without a dialog. The window must be visible, attached and wholly inside baseLayer: one
// pixel over any edge is refused with a message. Without a baseLayer the edges aren't tested.
rt::CharString* StdVw::tqsPrintImageTo(rt::CharString* path, int32_t colour) {
  if (!visible() || !backLayer()) return rt::make<rt::CharString>(" Window must be open to print. ");
  const Layer* screen = baseLayer;
  if (screen && (outsideLeft() < screen->outsideLeft() || outsideTop() < screen->outsideTop() ||
                 outsideRight() > screen->outsideRight() || outsideBottom() > screen->outsideBottom()))
    return rt::make<rt::CharString>(" Window is partially or totally obscured. ");
  return print_window_image(this, as_std_print_panel(printPanel_), path, 0, colour);
}

StdVw* StdVw::copytoClipBoard() {
  const PT o = outsideOrigin(), e = outsideExtent();
  gp_copyToClipboard(pt_x(o), pt_y(o), pt_x(e), pt_y(e));
  return this;
}
