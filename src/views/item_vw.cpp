#include "views/item_vw.h"

#include "toolkit/controls/fname_edit.h"

#include <algorithm>
#include <vector>

#include "model/cells/cell_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/menu_layer.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/display/cursor.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"
#include "views/item_vw_cfg.h"
#include "views/std_vw.h"

TS_CLASS(ItemVw, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("config", config), TS_OP("setLock:", setLock),
         TS_OP("snapToGrid::", snapToGrid), TS_OP("snapToGrid", snapToGrid), TS_OP("moveFromUser", moveFromUser),
         TS_OP("attachToMasterView", attachToMasterView),
         TS_OP("defaultItemTypeSTR", defaultItemTypeSTR), TS_OP("labelFromUser", labelFromUser),
         TS_OP("borderWidthFromUser", borderWidthFromUser), TS_OP("selectFont:", selectFont),
         TS_OP("showIdentity", showIdentity), TS_OP("askDelete", askDelete), TS_OP("delete", deleteItem),
         TS_OP("layoutMenuCltn", layoutMenuCltn), TS_OP("selectLayout:", selectLayout));

namespace {
constexpr uint32_t kItemUnset = 0x7FFF7FFF;
int16_t half(uint32_t p, bool x) { return int16_t(x ? p >> 16 : p & 0xFFFF); }

// The grid position of d: the nearest multiple of the spacing, half a spacing away from zero,
// never below 0.
int snapped(int d, int spacing) {
  int h = spacing >> 1;
  if (d < 0) h = -h;
  int g = ((d + h) / spacing) * spacing;
  while (g < 0) g += spacing;
  return g;
}
}  // namespace

ItemVw* ItemVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<ItemVw*>(cls->create());
  v->config_ = config;
  v->client_ = config ? config->client() : nullptr;
  v->masterView_ = masterView;
  if (config) config->addDependent(v);
  const int32_t width = config ? config->borderWidth() : 2;
  v->charGridMode_ = width == -1 ? 1 : 0;
  v->borderWidth(int16_t(width == -1 ? 0 : width));
  if (config && config->origin() != kItemUnset) v->BorderLayer::origin(PT(config->origin()));
  v->font_ = v->defaultFont();
  v->appearsNear(0);
  return v;
}

Font* ItemVw::defaultFont() { return Font::fontName(config_ ? config_->fontNameSTR() : ItemVwCfg::kDefaultFont); }

StringLayer* ItemVw::defaultLabelLayer() {
  if (!config_) return nullptr;
  StringLayer* l = StringLayer::strFont(StringLayer::staticClass(), config_->labelSTR(), font_);
  l->borderWidth(0);
  if (config_->readOnly() && stdBlack) l->insideColor(stdBlack);
  return l;
}

rt::OrdCltn* ItemVw::layoutMenuCltn() {
  if (layoutMenu_) layoutMenu_->free();  // the entries belong to the menu that showed them
  layoutMenu_ = rt::make<rt::OrdCltn>();
  auto* answer = rt::make<rt::OrdCltn>();
  const int32_t current = config_ ? config_->layout() : 0;
  for (const LayoutEntry& l : layouts()) {
    const std::string text = std::string(l.code == current ? "*" : " ") + (*l.name ? l.name + 1 : "");
    Menu1* e = entry(text.c_str(), rt::sel<"selectLayout:">);
    layoutMenu_->add(e);
    answer->add(e);
  }
  return answer;
}

ItemVw* ItemVw::selectLayout(rt::Object* chosen) {
  Menu* node = Menu::ofChoice(chosen);
  const std::vector<LayoutEntry> table = layouts();
  for (uint32_t i = 0; node && layoutMenu_ && i < layoutMenu_->size() && i < table.size(); ++i)
    if (layoutMenu_->at(int(i)) == node) {
      if (config_) config_->layout(table[i].code);
      break;
    }
  return this;
}

// ---- the item menu

Menu1* ItemVw::menu() {
  subclassResponsibility(rt::sel<"menu">);
  return nullptr;
}

Menu1* ItemVw::entry(const char* text, rt::Sel op) {
  return static_cast<Menu1*>(Menu::strSelectorReceiver(Menu1::staticClass(), text, op, this));
}

Menu1* ItemVw::nameMenu() {
  Menu1* name = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), "Name"));
  name->append(entry("Rename ...", rt::sel<"labelFromUser">));
  name->append(entry("Identify ...", rt::sel<"showIdentity">));
  return name;
}

Menu1* ItemVw::fontMenu() {
  Menu1* fonts = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), "Font"));
  for (int32_t slot = 0; slot <= Font::kStandardFontLevel; ++slot)
    if (Font* f = Font::standard(slot))
      fonts->append(Menu::strFontSelectorReceiver(Menu1::staticClass(), f->fontName(), f, rt::sel<"selectFont:">, this));
  return fonts;
}

Menu* ItemVw::layoutMenu() {
  auto* layout = static_cast<AdHocMenu*>(Menu::str(AdHocMenu::staticClass(), "Layout"));
  layout->childObject(this);
  layout->childSelector(rt::sel<"layoutMenuCltn">);
  return layout;
}

void ItemVw::placeBelow(Layer* box) {
  box->outsideOrigin(pt_make(outsideLeft() + outsideWidth() / 2 - box->outsideWidth() / 2, outsideTop() + outsideHeight()));
}

std::string ItemVw::textFromUser(const char* prompt, int32_t size, const char* text) {
  LabelValue* field = LabelValue::str(prompt);
  field->maxValueSize(size);
  if (Layer* value = field->value()) value->perform(rt::sel<"assignSTR:">, text);
  return editBelow(field);
}

std::string ItemVw::textFromUser(const char* prompt, int32_t size, const char* text, int32_t editType) {
  FNameEdit* editor = FNameEdit::strMaxValueSize(nullptr, text ? text : "", size);
  editor->editType(editType);
  return editBelow(LabelValue::createInterfaceForLabelSTR(editor, prompt));
}

std::string ItemVw::editBelow(LabelValue* box) {
  const rt::Owned<LabelValue> field(box);
  field->borderWidth(2);
  placeBelow(box);
  EventQ::flush();
  field->edit();
  const char* answer = field->valueAsStr();
  return answer ? answer : "";
}

ItemVw* ItemVw::labelFromUser() {
  if (config_) config_->labelSTR(textFromUser(" Enter name ", 40, config_->labelSTR()).c_str());
  return this;
}

ItemVw* ItemVw::borderWidthFromUser() {
  NumField* field = NumField::descrSTRNumberMinMax("border width", config_ ? config_->borderWidth() : 2, 0, 10);
  placeBelow(field);
  EventQ::flush();
  field->edit();
  if (!field->wasEscaped() && config_) config_->borderWidth(int32_t(field->asDouble()));
  field->free();
  return this;
}

ItemVw* ItemVw::selectFont(rt::Object* chosen) {
  Menu* node = Menu::ofChoice(chosen);
  rt::Object* image = node ? node->dispImage() : nullptr;
  rt::Object* f = image && image->respondsTo(rt::sel<"font">) ? image->perform(rt::sel<"font">).obj() : nullptr;
  if (f && f->is<Font>() && config_) config_->fontNameSTR(static_cast<Font*>(f)->fontName());
  return this;
}

std::string ItemVw::identityHead() {
  std::string text = std::string(" ") + defaultItemTypeSTR() + " ";
  std::string label = config_ ? config_->labelSTR() : "";
  if (label.size() > 511) label.resize(511);
  const size_t from = label.find_first_not_of(" \t\n");
  label = from == std::string::npos ? std::string() : label.substr(from, label.find_last_not_of(" \t\n") + 1 - from);
  if (!label.empty()) text += "\n " + label + " ";
  return text;
}

std::string ItemVw::identityText() {
  if (!client_) return std::string(" ") + defaultItemTypeSTR() + " ";
  std::string text = identityHead() + identityUnitsText();
  if (client_->respondsTo(rt::sel<"describeContext:">)) {
    auto* s = rt::make<rt::CharString>(text);
    client_->perform(rt::sel<"describeContext:">, s);
    text = s->str();
    s->free();
  }
  return text;
}

ItemVw* ItemVw::showIdentity() {
  Dialog::confirmSTR(Dialog::staticClass(), identityText().c_str());
  return this;
}

ItemVw* ItemVw::askDelete() {
  EventQ::flush();
  if (Dialog::decideWarningSprintf(Dialog::staticClass(), " Delete this %s ? ", defaultItemTypeSTR())) deleteItem();
  return this;
}

void ItemVw::deleteItem() {
  erase();
  freeFrontLayers();
  labelLayer_ = nullptr;
  ItemVwCfg* cfg = config_;
  if (cfg) cfg->removeDependent(this);
  config_ = nullptr;
  if (cfg) {
    cfg->removeFromBackConfig();
    cfg->free();
  }
  removeFromBackLayer();
  free();
}

ItemVw* ItemVw::setLock(int32_t flag) {
  lockFlags_ = flag ? kLockMove | kLockMenu : 0;
  return this;
}

int32_t ItemVw::defaultItemTypeCode() {
  const std::string ident = client_ ? cells::text_of(client_, "identSTR") : std::string();
  switch (ident.empty() ? 0 : ident[0]) {
    case 'P': return 0;
    case 'A': return 1;
    case 'D': return 2;
    default: return 3;
  }
}

const char* ItemVw::defaultItemTypeSTR() {
  switch (defaultItemTypeCode()) {
    case 0: return "Control Box";
    case 1: return "Attribute Box";
    case 2: return "Result Box";
    default: return config_ && config_->readOnly() ? "Attribute Box" : "Control Box";
  }
}

Quad* ItemVw::origin(PT p) {
  BorderLayer::origin(p);
  if (config_) config_->origin(uint32_t(p));
  return this;
}

int echo_readouts() {
  return baseLayer && baseLayer->respondsTo(rt::sel<"echoBoxReadoutsEnabled">)
             ? int(baseLayer->perform(rt::sel<"echoBoxReadoutsEnabled">).integer())
             : 0;
}

void pick_clicks(const std::function<void(PT)>& clicked) {
  Cursor::push(Cursor::selectCursor());
  for (;;) {
    modalWaitNoButton();
    modalWaitButton();
    const gpEvent& e = gp_currentEvent;
    if (e.right_down || e.middle_down || !e.left_down) break;
    clicked(e.position);
  }
  Cursor::pop();
}

namespace {

// The other items of an area, and the places where a box of a size lies clear of them all.
struct FreeSpace {
  struct Box {
    int l, t, r, b;
    bool placed;  // a window or an item; else a part of the window itself (a message line)
  };
  std::vector<Box> taken;
  int w, h;
  FreeSpace(const Layer* view, const Layer* area, PT extent) : w(pt_x(extent)), h(pt_y(extent)) {
    for (uint32_t i = 0; i < area->frontLayerCount(); ++i) {
      Layer* o = area->frontLayerAtIndex(i);
      if (o != view)
        taken.push_back({o->outsideLeft(), o->outsideTop(), o->outsideLeft() + o->outsideWidth(),
                         o->outsideTop() + o->outsideHeight(), o->respondsTo(rt::sel<"config">)});
    }
  }
  bool clear(int l, int t) const {
    return std::none_of(taken.begin(), taken.end(), [&](const Box& b) { return l < b.r && b.l < l + w && t < b.b && b.t < t + h; });
  }
  // Row by row from the area's top left corner: the first clear place inside the area, or the
  // clear one nearest to (x, y) when near is given.
  bool find(const Layer* area, PT* at, const PT* near = nullptr) const {
    constexpr int kStep = 8;
    const int right = area->left() + area->width(), bottom = area->top() + area->height();
    long best = -1;
    auto consider = [&](int l, int t) {
      if (!clear(l, t)) return false;
      const long dx = near ? l - pt_x(*near) : 0, dy = near ? t - pt_y(*near) : 0, d = dx * dx + dy * dy;
      if (best < 0 || d < best) best = d, *at = pt_make(int16_t(l), int16_t(t));
      return !near;
    };
    for (int t = area->top(); t + h <= bottom; t += kStep) {
      for (int l = area->left(); l + w <= right; l += kStep)
        if (consider(l, t)) return true;
      if (near && right - w > area->left() && consider(right - w, t)) return true;
    }
    if (near && bottom - h > area->top())
      for (int l = area->left(); l + w <= right; l += kStep) consider(l, bottom - h);
    return best >= 0;
  }
};

// Moves the view, when it covers another item of the area, to the first place (row by row from
// the area's top left corner) where it lies inside the area and clear of every other item; in an
// area with no such place it stays where it is.
void move_into_free_space(Layer* view, Layer* area) {
  const FreeSpace space(view, area, view->outsideExtent());
  PT at;
  if (!space.clear(view->outsideLeft(), view->outsideTop()) && space.find(area, &at)) view->outsideOrigin(at);
}

// The least size to which a new window is made smaller to fit the screen.
constexpr struct {
  int x, y;
} kLeastWindow{100, 50};

// The least outside extent of a window that still shows all it holds: every item of its
// application layer (its buttons, its fields) inside, and never less than kLeastWindow. A window
// made smaller than this would hide what the user came to press or read.
PT least_window_extent(const Layer* view) {
  int w = kLeastWindow.x, h = kLeastWindow.y;
  if (!view->isKindOf(StdVw::staticClass())) return pt_make(int16_t(w), int16_t(h));
  const Layer* app = static_cast<const StdVw*>(view)->applicationLayer();
  if (!app) return pt_make(int16_t(w), int16_t(h));
  int right = 0, bottom = 0;
  for (uint32_t i = 0; i < app->frontLayerCount(); ++i) {
    const Layer* o = app->frontLayerAtIndex(i);
    right = std::max(right, o->outsideLeft() + o->outsideWidth() - app->left());
    bottom = std::max(bottom, o->outsideTop() + o->outsideHeight() - app->top());
  }
  // What lies around the application layer (the border, the title bar) stays as it is.
  if (right > 0) w = std::max(w, view->outsideWidth() - app->width() + right);
  if (bottom > 0) h = std::max(h, view->outsideHeight() - app->height() + bottom);
  return pt_make(int16_t(w), int16_t(h));
}

// The window of the area when it is one that can grow to hold a new view: a standard window,
// or a window frame such as the application's.
Layer* growable_window(Layer* area) {
  Layer* window = area->backLayer();
  for (const char* kind : {"StdVw", "StdLayer2"})
    if (const rt::Class* c = rt::class_named(kind); window && c && window->isKindOf(c)) return window;
  return nullptr;
}

// The height the parts of a window along its bottom take (the application window's message
// line): its front layers of no configuration that lie across its lower edge.
int bottom_band(const Layer* area) {
  int band = 0;
  const int bottom = area->top() + area->height();
  for (uint32_t i = 0; i < area->frontLayerCount(); ++i) {
    const Layer* o = area->frontLayerAtIndex(i);
    if (o->respondsTo(rt::sel<"config">) || 2 * o->outsideWidth() < area->width()) continue;
    if (o->outsideTop() + o->outsideHeight() >= bottom - 1) band = std::max(band, bottom - o->outsideTop());
  }
  return band;
}

// Where the user put down a new item that covers another (or reaches out of the area), it goes to
// the nearest clear place of the area; an item that can be sized, else to the nearest place that
// holds it made smaller. In a window with no room left it goes beside what is there, the window
// growing to hold it (and coming to the front): below the lowest item, or right
// of the rightmost one when that keeps the grown window on the screen better; a new window too
// large for that is made smaller, and a window grown past the screen's edge moves back onto it.
// The parts of the window along its bottom (the application window's message line) stay below
// the new view.
void settle_clear_of_others(Layer* view, Layer* area, bool resizable) {
  const FreeSpace space(view, area, view->outsideExtent());
  const int l = view->outsideLeft(), t = view->outsideTop();
  const bool inside = l >= area->left() && t >= area->top() && l + space.w <= area->left() + area->width() &&
                      t + space.h <= area->top() + area->height();
  if (inside && space.clear(l, t)) return;
  PT at, want = view->outsideOrigin();
  if (space.find(area, &at, &want)) {
    view->outsideOrigin(at);
    return;
  }
  // Without a clear place at its size, an item that can be sized is fitted, smaller in the same
  // shape, into the nearest place that holds it (down to a plot's title and a little of its
  // picture) before a window inside the application grows over its neighbours. A window (a plot)
  // sizes itself to any extent, though the user places it by a corner. The application's own
  // window grows instead: it has the screen to grow into.
  constexpr int kFittedW = 120, kFittedH = 90;
  const rt::Class* stdVw = rt::class_named("StdVw");
  const Layer* holder = area->backLayer();
  const bool inner = !holder || (stdVw && holder->isKindOf(stdVw));
  if (inner && (resizable || (stdVw && view->isKindOf(stdVw))))
    for (int percent = 90; percent >= 10; percent -= 10) {
      const int fw = space.w * percent / 100, fh = space.h * percent / 100;
      if (fw < kFittedW || fh < kFittedH) break;
      const FreeSpace smaller(view, area, pt_make(int16_t(fw), int16_t(fh)));
      if (smaller.find(area, &at, &want)) {
        view->outsideExtent(pt_make(int16_t(fw), int16_t(fh)));
        view->outsideOrigin(at);
        return;
      }
    }
  int lowest = area->top(), rightmost = area->left();
  for (const FreeSpace::Box& b : space.taken)
    if (b.placed) lowest = std::max(lowest, b.b), rightmost = std::max(rightmost, b.r);
  int band = 0;
  for (const FreeSpace::Box& b : space.taken)
    if (!b.placed && b.t >= lowest) band = std::max(band, area->top() + area->height() - b.t);
  // Each way, the place relative to the area and the growth it needs for a view of w x h.
  struct Way {
    int x, y, growW, growH;
  };
  int w = space.w, h = space.h;
  const auto way = [&](int x, int y) {
    return Way{x, y, std::max(0, x + w + 4 - area->width()), std::max(0, y + h + 4 + band - area->height())};
  };
  const Way down = way(4, lowest + 4 - area->top()), right = way(rightmost + 4 - area->left(), 4);
  Layer* window = growable_window(area);
  Layer* home = window ? window->backLayer() : nullptr;
  // A window grown inside the application keeps above the application's message line.
  const int homeBand = home ? bottom_band(home) : 0;
  const int homeHeight = home ? home->height() - homeBand : 0;
  // A way is better when the grown window is larger than the screen by less, then when it need
  // not move to stay on it.
  const auto cost = [&](const Way& w) {
    if (!home) return 0;
    const int width = window->outsideWidth() + w.growW, height = window->outsideHeight() + w.growH;
    const int over = std::max(0, width - home->width()) + std::max(0, height - homeHeight);
    const bool moves = window->outsideLeft() + width > home->left() + home->width() ||
                       window->outsideTop() + height > home->top() + homeHeight;
    return 2 * over + (moves ? 1 : 0);
  };
  Way go = cost(right) < cost(down) ? right : down;
  // A window that would make its window larger than the screen is made smaller to fit (as far as
  // its least size allows): put down at the size offered, it would lie partly out of sight.
  if (home && stdVw && view->isKindOf(stdVw)) {
    const int overW = window->outsideWidth() + go.growW - home->width();
    const int overH = window->outsideHeight() + go.growH - homeHeight;
    if (overW > 0 || overH > 0) {
      const PT least = least_window_extent(view);
      w = std::max(std::min(w, int(pt_x(least))), w - std::max(0, overW));
      h = std::max(std::min(h, int(pt_y(least))), h - std::max(0, overH));
      view->outsideExtent(pt_make(int16_t(w), int16_t(h)));
      go = way(go.x, go.y);
      // Still too large at the least size that shows its contents, it does not grow the window
      // past the screen: it lies in front where the user put it, moved in to lie inside the area
      // above the window's message line.
      if (window->outsideWidth() + go.growW > home->width() || window->outsideHeight() + go.growH > homeHeight) {
        const auto inside = [](int at, int size, int near, int far) { return std::max(near, std::min(at, far - size)); };
        view->outsideOrigin(pt_make(int16_t(inside(pt_x(want), w, area->left(), area->left() + area->width())),
                                    int16_t(inside(pt_y(want), h, area->top(), area->top() + area->height() - band))));
        view->moveToFront();
        return;
      }
    }
  }
  PT place = pt_make(int16_t(area->left() + go.x), int16_t(area->top() + go.y));
  view->outsideOrigin(place);
  if ((go.growW <= 0 && go.growH <= 0) || !window) return;
  const bool shown = window->visible();
  if (shown) window->erase();
  window->extent(pt_make(int16_t(window->width() + go.growW), int16_t(window->height() + go.growH)));
  // Grown past the edge of what holds it, it moves back in as far as it can, with what it holds.
  if (home) {
    const auto back = [](int near, int size, int homeNear, int homeFar) {
      return std::max(homeNear - near, std::min(0, homeFar - (near + size)));
    };
    const int dx = back(window->outsideLeft(), window->outsideWidth(), home->left(), home->left() + home->width());
    const int dy = back(window->outsideTop(), window->outsideHeight(), home->top(), home->top() + homeHeight);
    if (dx || dy) {
      window->outsideOrigin(pt_make(int16_t(window->outsideLeft() + dx), int16_t(window->outsideTop() + dy)));
      place = pt_make(int16_t(pt_x(place) + dx), int16_t(pt_y(place) + dy));
    }
  }
  if (window->respondsTo(rt::sel<"placedByUser">)) window->perform(rt::sel<"placedByUser">);
  // Grown over what lay beside it, it comes to the front, where the new item is seen.
  window->moveToFront();
  if (shown) window->show();
  // The window laid itself out again: the item keeps its place beside the others.
  view->outsideOrigin(place);
}

// The user puts the new view down with the pointer: its centre follows, or, when it can resize,
// its origin, and a drag from the press moves it (sizes it); Escape leaves it where it was
// offered. A place that covers another item is moved clear of it.
void put_down_from_user(Layer* view, Layer* area, bool resizable, bool movePointer) {
  // The new view's own client, else (a button not yet bound to its cell) the window it goes into.
  rt::Object* client = view->isKindOf(ItemVw::staticClass()) ? static_cast<ItemVw*>(view)->client()
                       : view->isKindOf(StdVw::staticClass()) ? static_cast<StdVw*>(view)->client()
                                                               : nullptr;
  for (Layer* l = area; !message_line_owner(client) && l; l = l->backLayer())
    if (l->isKindOf(StdVw::staticClass())) client = static_cast<StdVw*>(l)->client();
  const bool put = put_outline_down(view, client, resizable, movePointer);
  if (put && view->isKindOf(ItemVw::staticClass())) static_cast<ItemVw*>(view)->snapToGrid();
  settle_clear_of_others(view, area, resizable);
  if (view->respondsTo(rt::sel<"placedByUser">)) view->perform(rt::sel<"placedByUser">);
  view->origin(view->origin());
}

}  // namespace

bool put_outline_down(Layer* view, rt::Object* client, bool resizable, bool movePointer) {
  EchoBox2* box = view->defaultEchoBox();
  box->originExtent(view->outsideOrigin(), view->outsideExtent());
  // A newcomer learns from the outline what a press does: a click puts it down at this size.
  box->caption(resizable ? "click: put here, drag: size it" : "click: put here");
  if (movePointer) EventQ::origin(resizable ? box->origin() : pt_make(box->centerX(), box->centerY()));
  // The message line says it too, as the caption may lie where the eye is not; each within the
  // line's width.
  tell_message_line(client, resizable ? " Move the outline and click, or drag to size it; Escape leaves it where it is. "
                                      : " Move the outline to where it goes and click; Escape leaves it where it is. ");
  Cursor::push(Cursor::builtin(Cursor::kMove));
  const bool put = box->placeFromUser(resizable);
  Cursor::pop();
  tell_message_line(client, "");
  const PT o = box->origin(), e = box->extent();
  box->free();
  if (put && resizable && e != view->outsideExtent()) view->outsideExtent(e);
  view->outsideOrigin(o);
  return put;
}

void place_from_user(Layer* view, Layer* area, bool resizable, bool movePointer, bool centreResizable) {
  if (!resizable || centreResizable) {
    view->outsideOrigin(pt_make(area->centerX() - view->outsideWidth() / 2, area->centerY() - view->outsideHeight() / 2));
    move_into_free_space(view, area);
  }
  // Larger than the area, it starts at the area's top left corner: its title stays in sight.
  if (view->outsideTop() < area->top() || view->outsideLeft() < area->left())
    view->outsideOrigin(pt_make(std::max(view->outsideLeft(), area->left()), std::max(view->outsideTop(), area->top())));
  if (gp_backgroundModeFlag) {
    view->origin(view->origin());
  } else {
    put_down_from_user(view, area, resizable, movePointer);
  }
  view->show();
}

ItemVw* ItemVw::attachToMasterView() {
  if (!masterView_) return this;
  rt::Object* area = masterView_->respondsTo(rt::sel<"applicationLayer">)
                         ? masterView_->perform(rt::sel<"applicationLayer">).obj()
                         : nullptr;
  place_from_user(this, area ? static_cast<Layer*>(area) : masterView_, canResize() != 0);
  return this;
}

EchoBox2* ItemVw::defaultEchoBox() { return readoutEchoBox(pt_make(25, 20), echo_readouts()); }

Layer* ItemVw::moveFromUser() {
  BorderLayer::moveFromUser();
  if (config_) config_->origin(uint32_t(BorderLayer::origin()));
  snapToGrid();
  return this;
}

ItemVw* ItemVw::snapToGrid(uint32_t margin, uint32_t spacing) {
  Layer* back = backLayer();
  if (!back) return this;
  const int sx = half(spacing, true), sy = half(spacing, false);
  if (sx <= 0 || sy <= 0) return this;
  const int px = outsideLeft() - back->left(), py = outsideTop() - back->top();
  const int dx = px - half(margin, true), dy = py - half(margin, false);
  const int mx = snapped(dx, sx) - dx, my = snapped(dy, sy) - dy;
  if (mx == 0 && my == 0) return this;
  const bool shown = visible();
  if (shown) erase();
  outsideOrigin(pt_make(outsideLeft() + mx, outsideTop() + my));
  if (config_) config_->origin(uint32_t(BorderLayer::origin()));
  if (shown) show();
  return this;
}

ItemVw* ItemVw::snapToGrid() {
  uint32_t margin = 0, spacing = 0;
  Layer* window = backLayer() ? backLayer()->backLayer() : nullptr;
  if (charGridMode_) {
    // An item laid on a character grid snaps to its font's character cells.
    if (font_) spacing = uint32_t(pt_make(int16_t(font_->widthOfM()), int16_t(font_->height())));
  } else if (const rt::Class* std = rt::class_named("StdVw"); window && std && window->isKindOf(std) &&
                                                            window->perform(rt::sel<"gridAutoAlign">).integer()) {
    margin = uint32_t(window->perform(rt::sel<"gridMargin">).integer());
    spacing = uint32_t(window->perform(rt::sel<"gridSpacing">).integer());
  }
  return spacing ? snapToGrid(margin, spacing) : this;
}

int ItemVw::middleButtonDown() {
  if (lockFlags_ & kLockMove) return 1;
  toFront();
  moveFromUser();
  return 1;
}

int ItemVw::rightButtonDown() {
  if (lockFlags_ & kLockMenu) return 1;
  rt::Owned<Menu1> m;
  rt::Owned<PopUpMenu> popUp;
  {
    Cursor::push(Cursor::waitCursor());
    m.reset(menu());
    if (m) popUp.reset(static_cast<PopUpMenu*>(PersisMenu::createInterfaceForButton(PopUpMenu::staticClass(), m.get(), 2)));
    Cursor::pop();
  }
  if (!popUp) return 1;
  // "Delete ..." may free the item: what it releases waits for the end of the menu, and only the
  // menu, held in locals, is touched afterwards.
  rt::ReleaseHold hold;
  popUp->openAtObject(gp_currentEvent.position, this);
  Cursor::push(Cursor::waitCursor());
  popUp.reset();
  m.reset();
  Cursor::pop();
  return 1;
}

void ItemVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (!sender || sender != config_) return;
  if (aspect == rt::Sel(rt::sel<"borderWidth:">)) {
    whileErased([this] { borderWidth(int16_t(config_->borderWidth())); });
  } else if (aspect == rt::Sel(rt::sel<"labelSTR:">)) {
    whileErased([this] {
      if (labelLayer_) labelLayer_->assignSTR(config_->labelSTR());
      doLayout();
    });
  } else if (aspect == rt::Sel(rt::sel<"fontNameSTR:">)) {
    whileErased([this] {
      if (font_) font_->free();
      font_ = defaultFont();
      for (uint32_t i = 0; i < frontLayerCount(); ++i)
        if (Layer* l = frontLayerAtIndex(i); l->respondsTo(rt::sel<"font:">)) l->perform(rt::sel<"font:">, font_);
      doLayout();
    });
  } else if (aspect == rt::Sel(rt::sel<"layout:">)) {
    whileErased([this] { doLayout(); });
  }
}

void ItemVw::terminate() {
  if (config_) config_->removeDependent(this);
  config_ = nullptr;
  labelLayer_ = nullptr;  // a front layer, freed with them
  if (layoutMenu_) layoutMenu_->free();
  layoutMenu_ = nullptr;
  if (font_) font_->free();
  font_ = nullptr;
  BorderLayer::terminate();
}

bool ItemVw::followPress(const std::function<void(bool)>& show) {
  bool inside = containsPt(EventQ::origin()) != 0;
  if (inside) show(true);
  while (gp_currentEvent.left_down) {
    modalRead();
    const bool now = containsPt(EventQ::origin()) != 0;
    if (now != inside) show(now);
    inside = now;
  }
  return inside;
}

bool ItemVw::pressStartedInside() { return containsPt(gp_currentEvent.position) != 0; }

bool ItemVw::trackPress() {
  const bool inside = followPress([this](bool over) {
    appearsNear(over ? 0 : 1);
    drawShadow();
  });
  if (!inside && !appearsNear()) {
    appearsNear(1);
    drawShadow();
  }
  return inside;
}
