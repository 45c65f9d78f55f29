/*
 * Shows one BMP picture in a window and keeps it in step with a configuration that stores the file
 * name and the border width. The menu commands ask the user and write the answer to the
 * configuration, whose setters announce the change; updateBecause hears it, erases the window,
 * rebuilds the part concerned and shows the window again. Size follows from the picture and the
 * title bar, so a change to either sets the extent from defaultExtent and then runs format.
 */
#include "views/bitmap_vw.h"

#include <string>

#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/controls/bit_map_layer.h"
#include "model/cells/cell_text.h"

TS_CLASS(BitMapVwCfg, StdVwCfg, TS_STD_VW_CFG_DESC "*i", rt::Archivable::yes, TS_FIELDS(bitmap_, borderWidth_),
         TS_OP("normalViewClass", normalViewClass), TS_OP("bitmapSTR", bitmapSTR), TS_OP("bitmapSTR:", bitmapSTR),
         TS_OP("borderWidth", borderWidth), TS_OP("borderWidth:", borderWidth));
TS_CLASS(BitMapVw, StdVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("bitmapFromUser", bitmapFromUser),
         TS_OP("borderWidthFromUser", borderWidthFromUser), TS_OP("updateBitmapLayer", updateBitmapLayer),
         TS_OP("defaultBitmapLayer", defaultBitmapLayer), TS_OP("assignBitmapSTR:", assignBitmapSTR));

BitMapVwCfg* BitMapVwCfg::createInterfaceForBitMapFile(const rt::Class* cls, rt::Object* cell, Config* master,
                                                       const char* fileName) {
  Config* c = Config::createInterfaceFor(cls ? cls : staticClass(), cell, master);
  if (!c || !c->isKindOf(staticClass())) return nullptr;
  auto* b = static_cast<BitMapVwCfg*>(c);
  b->titleSTR("Bitmap");
  b->iconLabelSTR("Bitmap");
  // Both fields are written directly, not through the setters, so neither setter's message goes
  // out while the configuration is being built.
  b->borderWidth_ = 2;
  b->bitmap_.assign(fileName ? fileName : "");
  return b;
}

const rt::Class* BitMapVwCfg::normalViewClass() { return rt::class_named("BitMapVw"); }

BitMapVwCfg* BitMapVwCfg::bitmapSTR(const char* text) {
  bitmap_.assign(text ? text : "");
  // Sent for an equal name too, unlike the border width, so choosing the same file again runs
  // updateBitmapLayer again.
  changed(rt::sel<"bitmapSTR:">);
  return this;
}

BitMapVwCfg* BitMapVwCfg::borderWidth(int32_t width) {
  if (width == borderWidth_) return this;
  borderWidth_ = width;
  changed(rt::sel<"borderWidth:">);
  return this;
}

BitMapVw* BitMapVw::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  // A null or unrelated class falls back to this one, which keeps the cast below valid.
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<BitMapVw*>(StdVw::createViewOf(cls, config, masterView));
  BitMapVwCfg* b = v->bitmapConfig();
  // A window saved with its title hidden still carries the title layer, under the picture, so
  // that showing the title again finds it.
  if (v->titleLayer() && !v->titleLayer()->backLayer()) v->titleLayer()->attachTo(v);
  // Without a file name the user is asked for one; the name the answer stores in the
  // configuration may already have rebuilt the picture through this window, which then keeps that
  // one only.
  rt::Owned<BitMapLayer> picture(v->defaultBitmapLayer());
  // Three outcomes: the layer is already the window's, and ownership is given up so it isn't freed
  // twice; the window has none and takes this one; or it holds a different one, and the local
  // picture is freed on return.
  if (v->bitmapLayer_ && picture.get() == v->bitmapLayer_) {
    (void)picture.release();
  } else if (!v->bitmapLayer_ && picture.get()) {
    v->bitmapLayer_ = picture.release();
    v->bitmapLayer_->attachTo(v);
  }
  v->borderWidth(int16_t(b ? b->borderWidth() : 2));
  v->extent(v->defaultExtent());
  v->format();
  return v;
}

BitMapVwCfg* BitMapVw::bitmapConfig() const {
  // Null when there is no configuration or it is of another class, so callers must test the
  // result.
  StdVwCfg* c = config();
  return c && c->isKindOf(BitMapVwCfg::staticClass()) ? static_cast<BitMapVwCfg*>(c) : nullptr;
}

PT BitMapVw::defaultExtent() const {
  if (!bitmapLayer_) return StdVw::defaultExtent();
  const bool hidden = config() && config()->titleBarHidden();
  if (hidden || !titleLayer()) return bitmapLayer_->extent();
  // The 2 is the gap resetBitmapLayer leaves under the title, so the two change together: a title
  // 20 high over a picture 100 high gives 122.
  return pt_make(bitmapLayer_->outsideWidth(), titleLayer()->outsideHeight() + bitmapLayer_->height() + 2);
}

StdVw* BitMapVw::format() {
  formatTitleBar();
  // The title bar must be placed first, because the picture's position is read from it.
  resetBitmapLayer();
  return formatApplicationLayer();
}

StdVw* BitMapVw::toggleTitleBar() {
  if (!titleLayer()) return this;
  // The flag flips before defaultExtent and format, which choose size and position by it; the
  // window is erased while it still has its old extent.
  titleBarHidden(titleBarHidden() ? 0 : 1);
  erase();
  extent(defaultExtent());
  format();
  show();
  return this;
}

BitMapVw* BitMapVw::resetBitmapLayer() {
  if (!bitmapLayer_ || !titleLayer()) return this;
  // Hidden, the picture takes the title's own origin; shown, it starts 2 below it, so a title
  // ending at 20 puts the picture's outside top at 22.
  if (config() && config()->titleBarHidden())
    bitmapLayer_->origin(titleLayer()->origin());
  else
    bitmapLayer_->outsideOrigin(pt_make(titleLayer()->outsideLeft(), titleLayer()->outsideBottom() + 2));
  return this;
}

BitMapVw* BitMapVw::updateBitmapLayer() {
  BitMapVwCfg* b = bitmapConfig();
  const char* name = b ? b->bitmapSTR() : nullptr;
  if (bitmapLayer_ && name) {
    // The picture the window shows takes the new file name (or names the file it cannot load).
    bitmapLayer_->assignBMPFileSTR(name);
  } else if (bitmapLayer_) {
    // Detached before it is freed, and the pointer cleared before defaultExtent below reads it.
    bitmapLayer_->removeFromBackLayer();
    bitmapLayer_->free();
    bitmapLayer_ = nullptr;
  } else if (name) {
    bitmapLayer_ = BitMapLayer::fromBMPFile(nullptr, name);
    bitmapLayer_->attachTo(this);
  }
  extent(defaultExtent());
  format();
  return this;
}

Menu1* BitMapVw::defaultMenu() {
  const std::string head = std::string(defaultWindowTypeSTR()) + " ...";
  Menu1* menu = menuEntry(head.c_str(), rt::sel<"menuSelection:">, this);
  menu->append(menuEntry("File ...", rt::sel<"bitmapFromUser">, this));
  menu->append(menuEntry("Border ...", rt::sel<"borderWidthFromUser">, this));
  menu->append(withChildren(menuEntry("Window Control", rt::Sel(), nullptr), windowControlMenuCltn()));
  return menu;
}

// The file manager's dialog when the system dialogs are in use and it offers one, else a box of
// at most 20 characters for a plain name at the window's centre.
std::string BitMapVw::fileNameFromUser(Layer* window, const char* current, const char* dflt) {
  const rt::Sel ask = rt::sel<"getFileName:for:dfltName:">;
  const rt::Class* files = rt::class_named("FileManager");
  rt::Owned<rt::Object> manager(files && startupSettings.useWindowsDialogs ? files->perform(rt::sel<"new">).obj()
                                                                             : nullptr);
  if (manager && manager->respondsTo(ask)) {
    rt::Owned<rt::CharString> name(rt::make<rt::CharString>(*current ? current : dflt));
    // No object back means no choice and gives the empty string, on which bitmapFromUser changes
    // nothing.
    rt::Owned<rt::Object> chosen(
        manager->perform(ask, 21, static_cast<rt::Object*>(window), static_cast<rt::Object*>(name.get())).obj());
    return chosen ? cells::text_of(chosen.get(), "str") : std::string();
  }
  manager.reset();
  return nameBox(window, current, 20, FNameEdit::kPlainName);
}

std::string BitMapVw::nameBox(Layer* window, const char* current, int maxSize, int32_t editType) {
  FNameEdit* editor = FNameEdit::strMaxValueSize(nullptr, current, maxSize);
  editor->editType(editType);
  LabelValue* box = LabelValue::createInterfaceForLabelSTR(editor, " Enter file name ");
  box->borderWidth(2);
  box->outsideOrigin(pt_make(window->centerX() - box->outsideWidth() / 2, window->centerY()));
  EventQ::flush();
  box->edit();
  // Copied into a string of its own before the box is freed; a null value becomes empty text.
  std::string answer = box->valueAsStr() ? box->valueAsStr() : "";
  box->free();
  return answer;
}

BitMapLayer* BitMapVw::defaultBitmapLayer() {
  BitMapVwCfg* b = bitmapConfig();
  if (b && b->bitmapSTR()) return BitMapLayer::fromBMPFile(nullptr, b->bitmapSTR());
  const std::string name = nameBox(this, "", 80, FNameEdit::kAtName);
  if (name.empty()) return nullptr;
  BitMapLayer* picture = BitMapLayer::fromBMPFile(nullptr, name.c_str());
  // The name is stored once the picture exists. Storing it sends a message that can make this
  // window build a picture of its own before this returns, which createViewOf allows for.
  if (picture && b) b->bitmapSTR(name.c_str());
  return picture;
}

BitMapVw* BitMapVw::assignBitmapSTR(const char* text) {
  if (BitMapVwCfg* b = bitmapConfig()) b->bitmapSTR(text);
  return this;
}

BitMapVw* BitMapVw::bitmapFromUser() {
  BitMapVwCfg* b = bitmapConfig();
  if (!b) return this;
  const std::string name = fileNameFromUser(this, b->bitmapSTR() ? b->bitmapSTR() : "", "MyBitmap.bmp");
  if (!name.empty()) b->bitmapSTR(name.c_str());
  return this;
}

BitMapVw* BitMapVw::borderWidthFromUser() {
  BitMapVwCfg* b = bitmapConfig();
  if (!b) return this;
  NumField* field = NumField::descrSTRNumberMinMax("border width", b->borderWidth(), 0, 10);
  // Centred under the window: left 100, width 300 and a field 80 wide give 100 + 150 - 40 = 210.
  field->outsideOrigin(pt_make(outsideLeft() + outsideWidth() / 2 - field->outsideWidth() / 2, outsideBottom()));
  EventQ::flush();
  field->edit();
  // Escape keeps the old width; a fraction is cut off, 2.7 becoming 2.
  if (!field->wasEscaped()) b->borderWidth(int32_t(field->asDouble()));
  field->free();
  return this;
}

void BitMapVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdVw::updateBecause(sender, aspect);
  BitMapVwCfg* b = bitmapConfig();
  // The null test matters: without a bitmap configuration b is null too, and a null sender would
  // pass as equal.
  if (!sender || sender != b) return;
  if (aspect == rt::Sel(rt::sel<"bitmapSTR:">)) {
    erase();
    updateBitmapLayer();
    show();
  } else if (aspect == rt::Sel(rt::sel<"borderWidth:">)) {
    erase();
    borderWidth(int16_t(b->borderWidth()));
    show();
  }
}

void BitMapVw::terminate() {
  bitmapLayer_ = nullptr;  // a front layer: freed with the others
  StdVw::terminate();
}
