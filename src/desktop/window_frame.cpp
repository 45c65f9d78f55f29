/*
 * Builds a standard window from child layers (title bar, gadgets, application layer) and lays them
 * out, minimises, prints and frees them together. A press on a gadget sends a named operation to
 * the window, so control runs from leftButtonDown through activate to an operation found by name.
 * Size changes pass through extent or sizeFromUser to format, which places the parts that exist.
 * Minimising is split in two, iconize asking the desktop to run iconizeNow later, and terminate
 * cancels what is pending before it frees the parts.
 */
#include "desktop/window_frame.h"

#include "desktop/desktop.h"
#include "desktop/std_icon_vw.h"

#include <cstring>
#include <strings.h>

#include "runtime/char_string.h"
#include "runtime/error_hook.h"
#include "model/startup/startup_options.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_clipboard.h"
#include "runtime/class_def.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(Gadget, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(), TS_OP("activate", activate),
         TS_FACTORY("client:", client), TS_OP("action:", action));
TS_CLASS(CloseBox, Gadget, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS());
TS_CLASS(IconBox, Gadget, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS());
TS_CLASS(StretchBox, Gadget, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS());
TS_CLASS(PrintBox, Gadget, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("client:", client), TS_FACTORY("gadgetFor:", gadgetFor));
TS_CLASS(TitleBar, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS());
// Gadgets, menu entries, the print panel and the desktop's performLater reach these methods by
// name. Gadget::activate skips an operation its client does not respond to, so a gadget whose
// entry is dropped here goes dead without an error.
TS_CLASS(StdLayer2, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("applicationLayer", applicationLayer), TS_OP("forgetIcon:", forgetIcon), TS_OP("assignSTR:", assignSTR), TS_OP("str", str),
         TS_OP("close", close), TS_OP("iconize", iconize), TS_OP("iconizeNow", iconizeNow),
         TS_OP("format", format), TS_OP("sizeFromUser", sizeFromUser), TS_OP("printView", printView),
         TS_OP("printBox", printBox), TS_OP("doPrintView", doPrintView), TS_OP("cancelPrint", cancelPrint),
         TS_OP("printPanel", printPanel), TS_OP("printPanel:", printPanel), TS_OP("anyDataToPrint", anyDataToPrint),
         TS_OP("printImageTo:", printImageTo), TS_OP("printDataTo:", printDataTo),
         TS_OP("printDataTo:withHeader:useDialog:", printDataToWithHeaderUseDialog),
         TS_OP("defaultPrintPanel", defaultPrintPanel), TS_OP("copytoClipBoard", copytoClipBoard));

// ---- gadgets

Gadget* Gadget::client(const rt::Class* cls, Layer* window) {
  auto* g = static_cast<Gadget*>(StringLayer::create(cls));
  if (!g) return nullptr;
  // mark and defaultAction are virtual, so cls decides both: a CloseBox gets "x" and close. The
  // gadget is returned unattached.
  g->assignSTR(g->mark());
  g->borderWidth(1);
  if (stdBackground3D) g->insideColor(stdBackground3D);
  g->client(window);
  g->action(g->defaultAction());
  return g;
}

Gadget* Gadget::client(rt::Object* c) {
  client_ = c;
  return this;
}

Gadget* Gadget::action(rt::Sel op) {
  action_ = op;
  return this;
}

int Gadget::leftButtonDown() {
  activate();
  return 1;
}

Gadget* Gadget::activate() {
  if (client_ && action_.id() && client_->respondsTo(action_)) client_->perform(action_);
  return this;
}

rt::Sel CloseBox::defaultAction() const { return rt::sel<"close">; }
rt::Sel IconBox::defaultAction() const { return rt::sel<"iconize">; }
rt::Sel StretchBox::defaultAction() const { return rt::sel<"sizeFromUser">; }
rt::Sel PrintBox::defaultAction() const { return rt::sel<"printView">; }

Layer* PrintBox::displayLayer() {
  if (!stdWhite) return this;
  // For a face 14 by 14 the 8 by 10 sheet starts at (3, 2).
  const PT at = pt_make(int16_t((width() - kSheetWidth) / 2), int16_t((height() - kSheetHeight) / 2));
  fillColorIndexAtSizeRuleClipBy(int16_t(stdWhite->colorIndex()), at, pt_make(kSheetWidth, kSheetHeight), 3, clipList());
  return this;
}

PrintBox* PrintBox::client(StdLayer2* window) {
  if (!window) return nullptr;
  // A print gadget of another class is not reused: printBox below detaches and frees it when the
  // new box goes in.
  if (Gadget* g = window->printBox(); g && g->isKindOf(staticClass())) return static_cast<PrintBox*>(g);
  auto* box = static_cast<PrintBox*>(Gadget::client(staticClass(), window));
  window->printBox(box);
  return box;
}

PrintBox* PrintBox::gadgetFor(const rt::Class* cls, Layer* window) {
  return static_cast<PrintBox*>(Gadget::client(cls ? cls : staticClass(), window));
}

int TitleBar::leftButtonDown() {
  if (Layer* window = backLayer()) window->toFrontAndMove();
  return 1;
}

// ---- the frame

StdLayer2* StdLayer2::initialize() {
  BorderLayer::initialize();
  borderWidth(kBorder);
  if (stdBackground3D) insideColor(stdBackground3D);
  // The parts must exist before the size is set: extent runs format, which gives up while there is
  // no application layer.
  createLayers();
  extent(defaultExtent());
  return this;
}

StdLayer2* StdLayer2::createLayers() {
  title_ = static_cast<TitleBar*>(StringLayer::create(TitleBar::staticClass()));
  title_->justification('C');
  if (stdBlue) title_->insideColor(stdBlue);
  if (stdWhite) title_->color(stdWhite);
  title_->assignSTR(defaultTitleSTR());
  title_->attachTo(this);
  appLayer_ = static_cast<BorderLayer*>(DispObject::create(BorderLayer::staticClass()));
  appLayer_->borderWidth(1);
  if (stdBackground) appLayer_->insideColor(stdBackground);
  appLayer_->attachTo(this);
  if (hasIconBox()) (icon_ = Gadget::client(IconBox::staticClass(), this))->attachTo(this);
  if (hasCloseBox()) (close_ = Gadget::client(CloseBox::staticClass(), this))->attachTo(this);
  if (hasPrintBox()) (print_ = Gadget::client(PrintBox::staticClass(), this))->attachTo(this);
  // Last, so that it lies over the application layer's corner.
  if (hasStretchBox()) (stretch_ = Gadget::client(StretchBox::staticClass(), this))->attachTo(this);
  return this;
}

StdLayer2* StdLayer2::format() {
  // laying_ keeps a size change caused by placing the parts from starting a second layout inside
  // the first.
  if (!appLayer_ || laying_) return this;
  laying_ = true;
  const int x = left(), y = top(), w = width(), h = height();
  int gadgets = 0;
  // Gadgets are packed from the right edge in this order, and a missing one leaves no gap. Each
  // takes 18 pixels: with w = 360 and the close and icon boxes present, close starts at x + 342,
  // icon at x + 324, and the title is 324 wide.
  for (Gadget* g : {close_, icon_, print_}) {
    if (!g) continue;
    ++gadgets;
    g->outsideOrigin(pt_make(x + w - gadgets * (kGadget + 2), y + 1));
    g->outsideExtent(pt_make(kGadget, kGadget));
  }
  const int barWidth = w - gadgets * (kGadget + 2);
  title_->outsideOrigin(pt_make(x, y));
  // With three gadgets and w = 50 the bar would be -4 wide; the clamp gives it 1.
  title_->outsideExtent(pt_make(barWidth > 1 ? barWidth : 1, kBarHeight - 2));
  const int appHeight = h - kBarHeight;
  appLayer_->outsideOrigin(pt_make(x, y + kBarHeight));
  appLayer_->outsideExtent(pt_make(w, appHeight > 2 ? appHeight : 2));
  if (stretch_) {
    stretch_->outsideOrigin(pt_make(x + w - kGadget, y + h - kGadget));
    stretch_->outsideExtent(pt_make(kGadget, kGadget));
  }
  laying_ = false;
  return this;
}

StdLayer2* StdLayer2::appLayerExtent(PT e) {
  // Inverse of the height split in format: an extent of 100 by 50 makes the frame 100 by 70, and
  // format gives the application layer 70 - 20 = 50 again.
  extent(pt_make(pt_x(e), pt_y(e) + kBarHeight));
  return this;
}

StdLayer2* StdLayer2::assignSTR(const char* text) {
  if (title_) title_->assignSTR(text ? text : "");
  return this;
}

const char* StdLayer2::str() const { return title_ ? title_->str() : ""; }

Quad* StdLayer2::extent(PT e) {
  BorderLayer::extent(e);
  format();
  return this;
}

Layer* StdLayer2::sizeFromUser() {
  Layer::sizeFromUser();
  format();
  if (visible()) repaint();
  return this;
}

Menu1* StdLayer2::defaultMenu() {
  auto* menu = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), str()));
  appendWindowEntries(menu);
  return menu;
}

Menu1* StdLayer2::appendWindowEntries(Menu1* menu) {
  // Presence is read from the gadget pointers, not from hasPrintBox and its like, so a box
  // installed later through printBox gets its menu entry too.
  const struct {
    const char* label;
    rt::Sel op;
    bool present;
  } items[] = {{"Move", rt::sel<"moveFromUser">, true},
               {"Close", rt::sel<"close">, close_ != nullptr},
               {"Resize", rt::sel<"sizeFromUser">, stretch_ != nullptr},
               {"To Front", rt::sel<"toFront">, true},
               {"To Back", rt::sel<"toBack">, true},
               {"Copy to Clipboard", rt::sel<"copytoClipBoard">, true},
               {"Print ...", rt::sel<"printView">, print_ != nullptr}};
  for (const auto& item : items)
    if (item.present) menu->append(Menu::strSelectorReceiver(Menu1::staticClass(), item.label, item.op, this));
  return menu;
}

StdLayer2* StdLayer2::copytoClipBoard() {
  const PT o = outsideOrigin(), e = outsideExtent();
  gp_copyToClipboard(pt_x(o), pt_y(o), pt_x(e), pt_y(e));
  return this;
}

PopUpMenu* StdLayer2::windowMenu() {
  // The pop-up and its menu must outlive this call, so the pair from the previous press is freed
  // here, the pop-up before the menu it was made from.
  if (popup_) popup_->free();
  if (menu_) menu_->free();
  menu_ = defaultMenu();
  popup_ = static_cast<PopUpMenu*>(PersisMenu::createInterfaceForButton(PopUpMenu::staticClass(), menu_, 2));
  return popup_;
}

int StdLayer2::rightButtonDown() {
  if (PopUpMenu* m = windowMenu()) m->openAtObject(gp_currentEvent.position, this);
  return 1;
}

int StdLayer2::leftButtonDown() {
  if (backLayer() && backLayer()->lastFrontLayer() != this) moveToFront();
  return 1;
}

StdLayer2* StdLayer2::printBox(Gadget* box) {
  // Without this test, setting the box the frame already has would free it and then attach the
  // freed layer.
  if (box == print_) return this;
  if (print_) {
    print_->removeFromBackLayer();
    print_->free();
  }
  print_ = box;
  if (print_) print_->attachTo(this);
  format();
  return this;
}

StdLayer2* StdLayer2::forgetIcon(StdIconVw* icon) {
  if (iconView_ == icon) iconView_ = nullptr;
  return this;
}

const rt::Class* StdLayer2::defaultIconHandler() const { return hasIconBox() ? WindowIcon::staticClass() : nullptr; }

StdLayer2* StdLayer2::iconize() {
  // The request often comes from the icon box, itself a part of this window, so the window leaves
  // its back layer after the event. Without a desktop there is nobody to defer to and it happens
  // at once.
  if (BaseLyr* d = BaseLyr::desktop())
    d->performLater(this, rt::sel<"iconizeNow">);
  else
    iconizeNow();
  return this;
}

StdLayer2* StdLayer2::iconizeNow() {
  Layer* back = backLayer();
  const rt::Class* cls = defaultIconHandler();
  if (!back || !cls) return this;
  // The icon is made at the first minimising, at the window's corner. Later rounds reuse it and
  // leave its place alone.
  if (!iconView_) {
    iconView_ = StdIconVw::forWindow(cls, this, nullptr);
    iconView_->outsideOrigin(outsideOrigin());
  }
  // Read before the erase, so that a hidden window turns into a hidden icon.
  const bool shown = visible();
  erase();
  removeFromBackLayer();
  iconView_->attachTo(back);
  if (shown) iconView_->show();
  return this;
}

// Takes the window off its back layer without freeing it, so the close box whose press led here
// still exists when its event ends.
StdLayer2* StdLayer2::close() {
  erase();
  removeFromBackLayer();
  return this;
}

// ---- printing

PrintPanel* StdLayer2::defaultPrintPanel() { return PrintPanel::create(StdPrintPanel::staticClass()); }

StdLayer2* StdLayer2::printPanel(PrintPanel* panel) {
  // A replaced panel is deleted, but setting the same one again must keep it. cancelPrint passes
  // null, so the next printView makes a new panel.
  if (printPanel_ && printPanel_ != panel) printPanel_->deleteLayer();
  printPanel_ = panel;
  return this;
}

StdLayer2* StdLayer2::printView() {
  if (!printPanel_) {
    printPanel_ = defaultPrintPanel();
    if (printPanel_) {
      // Client and selectors are set just on a panel made here; one handed in through printPanel
      // is shown with those it came with.
      printPanel_->client(this);
      printPanel_->printSelector(rt::sel<"doPrintView">);
      printPanel_->cancelSelector(rt::sel<"cancelPrint">);
    }
  }
  if (!printPanel_) {
    rt::report(this, "print panel is nil");
    return this;
  }
  printPanel_->show();
  return this;
}

StdLayer2* StdLayer2::cancelPrint() { return printPanel(nullptr); }

StdLayer2* StdLayer2::doPrintView() {
  StdPrintPanel* panel = as_std_print_panel(printPanel_);
  print_from_panel(this, panel, panel ? printFileManager() : nullptr);
  return this;
}

rt::CharString* StdLayer2::printImageTo(rt::CharString* path) {
  return print_window_image(this, as_std_print_panel(printPanel_), path, 1);
}

rt::CharString* StdLayer2::printDataTo(rt::CharString* path) { return printDataToWithHeaderUseDialog(path, 1, 1); }

rt::CharString* StdLayer2::printDataToWithHeaderUseDialog(rt::CharString*, int32_t, int32_t) { return nullptr; }

rt::Object* StdLayer2::printFileManager() {
  BaseLyr* d = BaseLyr::desktop();
  return d && d->respondsTo(rt::sel<"fileManager">) ? d->perform(rt::sel<"fileManager">).obj() : nullptr;
}

void StdLayer2::terminate() {
  if (printPanel_) printPanel_->deleteLayer();
  printPanel_ = nullptr;
  // An iconizeNow still waiting would otherwise run on a freed frame.
  if (BaseLyr* d = BaseLyr::desktop()) d->cancelLater(this);
  // The icon is the frame's too: gone with it, off the desktop first.
  if (iconView_) {
    // An icon that has since been given another window is not freed here; the frame just drops its
    // pointer.
    if (iconView_->normalView() == this) {
      iconView_->erase();
      iconView_->removeFromBackLayer();
      iconView_->free();
    }
    iconView_ = nullptr;
  }
  // The parts belong to the frame.
  freeFrontLayers();
  if (popup_) popup_->free();
  if (menu_) menu_->free();
  popup_ = nullptr;
  menu_ = nullptr;
  // freeFrontLayers has already freed these layers, so the pointers are cleared and not freed
  // again.
  title_ = nullptr;
  close_ = icon_ = stretch_ = print_ = nullptr;
  appLayer_ = nullptr;
  BorderLayer::terminate();
}
