// Menus: the model's notices and actions, the layout of menu layers, and scripted pointer
// sequences through pop-ups and cascading sub-menus with the screen checked after each close.
#include "toolkit/controls/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu_layer.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/display/cursor.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/graphics/font.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"

namespace menu_test {
namespace {

// Hears notices and receives menu actions.
class Recorder : public rt::Object {
  TS_OBJECT(Recorder)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
  Recorder* choseWith(rt::Object* item, rt::Object* argument) {
    items.push_back(item);
    arguments.push_back(argument);
    if (probe) seenAtAction = probe();
    return this;
  }
  Recorder* choseOnly(rt::Object* item) {
    items.push_back(item);
    return this;
  }
  rt::OrdCltn* fresh() {
    ++asked;
    auto* c = rt::make<rt::OrdCltn>();
    c->add(Menu::strSelector(Menu::staticClass(), "one", rt::sel<"chose:with:">));
    c->add(Menu::strSelector(Menu::staticClass(), "two", rt::sel<"chose:with:">));
    return c;
  }
  std::vector<std::string> heard;
  std::vector<rt::Object*> items, arguments;
  int asked = 0;
  std::function<long()> probe;
  long seenAtAction = -1;
};
TS_CLASS(Recorder, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("chose:with:", choseWith),
         TS_OP("choseOnly:", choseOnly), TS_OP("fresh", fresh));

const rt::Sel kChose = rt::sel<"chose:with:">;

// ---- the model

// Texts need the platform's fonts, so the model is tested on the window too.
using MenuModel = layertest::LayerFixture;

TEST_F(MenuModel, DefaultsAndNotices) {
  Menu* m = Menu::create(Menu::staticClass());
  EXPECT_STREQ(m->str(), "Untitled");
  EXPECT_EQ(m->selectable(), 1);
  EXPECT_EQ(m->isHighlighted(), 0);
  EXPECT_EQ(m->size(), 0u);
  EXPECT_EQ(m->children(), nullptr);
  m->free();

  auto* r = rt::make<Recorder>();
  Menu* d = Menu::str(DepMenu::staticClass(), "Root");
  ASSERT_TRUE(d->is<DepMenu>());
  d->addDependent(r);
  Menu* a = Menu::str(Menu::staticClass(), "a");
  Menu* b = Menu::str(Menu::staticClass(), "b");
  d->selectable(0);
  d->selectable(0);  // unchanged: nobody hears
  d->append(a);
  d->insertBefore(b, a);
  d->assignSTR("Renamed");
  Menu* stranger = Menu::str(Menu::staticClass(), "stranger");
  EXPECT_EQ(d->remove(stranger), nullptr);
  stranger->free();
  EXPECT_EQ(d->remove(a), a);
  a->free();
  const std::vector<std::string> expected{"selectable:", "append:", "append:", "dispImage:", "remove:"};
  EXPECT_EQ(r->heard, expected);
  EXPECT_EQ(static_cast<Menu*>(d->children()->at(0)), b);
  EXPECT_TRUE(d->isEqualSTR("Renamed"));
  EXPECT_FALSE(d->isEqualSTR("renamed"));
  EXPECT_FALSE(d->isEqualSTR("Renamed "));
  // The rest of the setters that tell: the operation, the receiver, an insertion after an entry
  // (told as an addition); an empty entry's remove tells nothing.
  r->heard.clear();
  Menu* c = Menu::str(Menu::staticClass(), "c");
  d->selector(kChose);
  d->receiver(r);
  d->insertAfter(c, b);
  Menu* empty = Menu::str(DepMenu::staticClass(), "empty");
  empty->addDependent(r);
  EXPECT_EQ(empty->remove(b), nullptr);
  empty->removeDependent(r);
  empty->free();
  EXPECT_EQ(r->heard, (std::vector<std::string>{"selector:", "receiver:", "append:"}));
  ASSERT_EQ(d->size(), 2u);
  EXPECT_EQ(static_cast<Menu*>(d->children()->at(1)), c) << "just after b";
  EXPECT_EQ(d->delayFormat(), 0);
  d->removeDependent(r);
  d->free();  // frees b and its image, not the recorder
  r->free();
}

TEST_F(MenuModel, TextsInTheMenuFontAndReplacedChildrenAreFreed) {
  // Without a font the text is drawn in the standard menu font; a given font is kept.
  Menu* plain = Menu::str(Menu::staticClass(), "Plain");
  auto* image = rt::Value(plain->dispImage()).as<DispText>();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->font(), nullptr);
  EXPECT_STREQ(image->font()->fontName(), "Courier New(-12)");
  Font* big = Font::standard(0);
  Menu* sized = Menu::strFont(Menu::staticClass(), "Sized", big);
  EXPECT_EQ(rt::Value(sized->dispImage()).as<DispText>()->font(), big);
  // children: frees the old entries (their dependents hear "free") and keeps the new list.
  auto* r = rt::make<Recorder>();
  Menu* old = plain->append(Menu::str(Menu::staticClass(), "old"));
  old->addDependent(r);
  auto* fresh = rt::make<rt::OrdCltn>();
  fresh->add(Menu::str(Menu::staticClass(), "new"));
  plain->children(fresh);
  EXPECT_EQ(r->heard, std::vector<std::string>{"free"});
  EXPECT_EQ(plain->children(), fresh);
  EXPECT_EQ(plain->size(), 1u);
  plain->free();
  sized->free();
  r->free();
}

TEST_F(MenuModel, ActionsGoToTheTargetElseTheReceiver) {
  auto* own = rt::make<Recorder>();
  auto* target = rt::make<Recorder>();
  auto* item = rt::make<Recorder>();
  Menu* m = Menu::strSelectorReceiver(Menu1::staticClass(), "Go", kChose, own);
  EXPECT_EQ(m->performActionOnWithWith(target, item, own), 1);
  EXPECT_EQ(m->performActionOnWithWith(nullptr, item, target), 1);
  ASSERT_EQ(target->items.size(), 1u);
  ASSERT_EQ(own->items.size(), 1u);
  EXPECT_EQ(own->arguments[0], target);
  Menu* none = Menu::str(Menu::staticClass(), "Nothing");
  EXPECT_EQ(none->performActionOnWithWith(target, item, nullptr), 1);
  EXPECT_EQ(target->items.size(), 1u);
  // An operation of one argument ignores the second.
  Menu* one = Menu::strSelectorReceiver(Menu::staticClass(), "One", rt::sel<"choseOnly:">, own);
  one->performActionOnWithWith(nullptr, item, target);
  EXPECT_EQ(own->items.size(), 2u);
  for (rt::Object* o : {static_cast<rt::Object*>(m), static_cast<rt::Object*>(none), static_cast<rt::Object*>(one),
                        static_cast<rt::Object*>(own), static_cast<rt::Object*>(target), static_cast<rt::Object*>(item)})
    o->free();
}

TEST_F(MenuModel, AdHocEntriesAreFetchedAfreshEachTime) {
  auto* source = rt::make<Recorder>();
  auto* m = static_cast<AdHocMenu*>(Menu::str(AdHocMenu::staticClass(), "Units"));
  EXPECT_EQ(m->children(), nullptr) << "no child object";
  m->childObject(source)->childSelector(rt::sel<"fresh">);
  rt::OrdCltn* first = m->children();
  rt::OrdCltn* second = m->children();
  EXPECT_NE(first, second);
  EXPECT_EQ(source->asked, 2);
  EXPECT_EQ(m->size(), 0u);
  Menu* extra = Menu::str(Menu::staticClass(), "x");
  m->append(extra);
  EXPECT_EQ(m->size(), 0u);
  EXPECT_EQ(m->insertAfter(extra, nullptr), extra);
  EXPECT_EQ(m->insertBefore(extra, nullptr), extra);
  EXPECT_EQ(m->remove(extra), nullptr);
  EXPECT_EQ(m->childObject(), source) << "the entries' source is kept, not replaced by additions";
  EXPECT_EQ(m->delayFormat(), 1);
  first->freeContents()->free();
  second->freeContents()->free();
  extra->free();
  m->free();
  source->free();
}

// ---- layers

class MenuLayers : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    // A background of stripes, so that a restored screen is told from a repainted one.
    for (int x = 0; x < 800; x += 10) gp_fillWindowRect(gp_mainHwnd(), int16_t(x), 0, 5, 600, 3, layertest::kRed);
  }
  void TearDown() override {
    for (rt::Object* o : owned) o->free();
    LayerFixture::TearDown();
  }
  template <class T>
  T* own(T* o) {
    owned.push_back(o);
    return o;
  }
  // Main: Alpha, Beta (Deep 1, Deep 2), Gamma.
  DepMenu* model() {
    auto* root = static_cast<DepMenu*>(Menu::str(DepMenu::staticClass(), "Main"));
    root->append(Menu::strSelector(Menu::staticClass(), "Alpha", kChose));
    Menu* beta = root->append(Menu::strSelector(Menu::staticClass(), "Beta", kChose));
    beta->append(Menu::strSelector(Menu::staticClass(), "Deep 1", kChose));
    beta->append(Menu::strSelector(Menu::staticClass(), "Deep 2", kChose));
    root->append(Menu::strSelector(Menu::staticClass(), "Gamma", kChose));
    return own(root);
  }
  PopUpMenu* popup(Menu* m) {
    return static_cast<PopUpMenu*>(PersisMenu::createInterfaceForButton(PopUpMenu::staticClass(), m, 2));
  }
  // The window's pixels in a rectangle, row by row.
  std::vector<int> pixels(int x0, int y0, int w, int h) {
    std::vector<int> v;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) v.push_back(at(x, y));
    return v;
  }
  void move(PT p, uint32_t after = 10) {
    screen.advance(after);
    screen.mouseMove(pt_x(p), pt_y(p));
  }
  // The right button pressed at p, read as the current event.
  void pressRightAt(PT p) {
    screen.mouseMove(pt_x(p), pt_y(p));
    screen.button(present::kButtonRight, true);
    while (EventQ::readEvent() != kEvRightButtonDown) {
    }
  }
  static PT middleOf(Layer* l) { return pt_make(l->outsideLeft() + l->outsideWidth() / 2, l->outsideTop() + 3); }
  std::vector<rt::Object*> owned;
};

TEST_F(MenuLayers, RowsTakeTheWidestWidthAndShareAResize) {
  DepMenu* m = model();
  PersisMenu* menu = own(PersisMenu::createInterfaceFor(PersisMenu::staticClass(), m));
  ASSERT_EQ(menu->frontLayerCount(), 4u);
  int16_t widest = 0, total = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    auto* row = static_cast<MenuItem*>(menu->frontLayerAtIndex(i));
    widest = std::max<int16_t>(widest, int16_t(static_cast<DispObject*>(row->dispImage())->width() + 4));
    total = int16_t(total + row->outsideHeight());
  }
  // Beta has a sub-menu: its arrow makes it the widest.
  const PT beta = static_cast<DispObject*>(static_cast<MenuItem*>(menu->frontLayerAtIndex(2))->dispImage())->extent();
  widest = std::max<int16_t>(widest, int16_t(pt_x(beta) + 24));
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(menu->frontLayerAtIndex(i)->outsideWidth(), widest) << i;
  EXPECT_EQ(menu->extent(), pt_make(widest, total));
  EXPECT_EQ(menu->borderWidth(), 2);

  // Three rows share +5 and -5 as 2, 2, 1.
  Menu* three = own(Menu::str(Menu::staticClass(), "T"));
  for (const char* s : {"a", "b", "c"}) three->append(Menu::str(Menu::staticClass(), s));
  PersisMenu* u = own(PersisMenu::createInterfaceForButtonTitled(PersisMenu::staticClass(), three, 1, 0));
  ASSERT_EQ(u->frontLayerCount(), 3u);
  const int16_t h0 = u->frontLayerAtIndex(0)->outsideHeight();
  for (int d : {5, -5}) {
    const PT before = u->extent();
    std::vector<int16_t> heights;
    for (uint32_t i = 0; i < 3; ++i) heights.push_back(u->frontLayerAtIndex(i)->outsideHeight());
    u->extent(pt_make(pt_x(before) + 7, pt_y(before) + d));
    const int step = d > 0 ? 1 : -1;
    EXPECT_EQ(u->frontLayerAtIndex(0)->outsideHeight(), heights[0] + 2 * step);
    EXPECT_EQ(u->frontLayerAtIndex(1)->outsideHeight(), heights[1] + 2 * step);
    EXPECT_EQ(u->frontLayerAtIndex(2)->outsideHeight(), heights[2] + step);
    EXPECT_EQ(u->frontLayerAtIndex(2)->outsideTop(), u->frontLayerAtIndex(1)->adjacentBottom());
    EXPECT_EQ(u->frontLayerAtIndex(1)->outsideWidth(), pt_x(before) + 7);
  }
  EXPECT_EQ(u->frontLayerAtIndex(0)->outsideHeight(), h0);
}

TEST_F(MenuLayers, SubMenuRowsCarryTheArrow) {
  DepMenu* m = model();
  PopUpMenu* p = own(popup(m));
  auto* beta = static_cast<SRItem*>(p->frontLayerAtIndex(2));
  ASSERT_NE(beta->subMenu(), nullptr);
  auto* alpha = static_cast<SRItem*>(p->frontLayerAtIndex(1));
  EXPECT_EQ(alpha->subMenu(), nullptr);
  const PT text = static_cast<DispObject*>(beta->dispImage())->extent();
  // Formatted alone, then widened with the others: the arrow keeps to the right edge.
  EXPECT_GE(beta->outsideWidth(), pt_x(text) + 24);
  EXPECT_EQ(beta->outsideHeight(), std::max<int>(pt_y(text), 10) + 4);
  EXPECT_EQ(beta->arrowPoint(), pt_make(beta->width() - 9, (beta->height() - 10) / 2));
  Layer* area = beta->subMenuRect();
  EXPECT_EQ(area->outsideLeft(), beta->outsideLeft() + int(5.0 * beta->outsideWidth() / 6));
  EXPECT_EQ(area->outsideCorner(), beta->outsideCorner());
}

TEST_F(MenuLayers, PopUpIsKeptOnTheDisplayAndRestoresTheScreenBeforeActing) {
  DepMenu* m = model();
  auto* r = own(rt::make<Recorder>());
  auto* object = own(rt::make<Recorder>());
  PopUpMenu* p = own(popup(m));
  Quad* area = popup_display_area();
  const PT corner = pt_make(area->right() - 5, area->bottom() - 5);
  for (uint32_t i = 0; i < m->size(); ++i) static_cast<Menu*>(m->children()->at(int(i)))->receiver(r);

  // Where the menu will stand: moved left and up to fit.
  p->outsideOrigin(corner);
  RectList* box = p->displayBox();
  box->translateWithin(area);
  const PT origin = box->origin();
  RectList::release(box);
  p->outsideOrigin(origin);
  const int x0 = std::max(0, p->outsideLeft() - 4), y0 = std::max(0, p->outsideTop() - 4);
  const int w = std::min(area->right() + 1 - x0, p->outsideWidth() + 8);
  const int h = std::min(area->bottom() + 1 - y0, p->outsideHeight() + 8);
  const std::vector<int> before = pixels(x0, y0, w, h);
  r->probe = [&] { return long(pixels(x0, y0, w, h) == before); };

  Layer* gamma = p->frontLayerAtIndex(3);
  pressRightAt(corner);
  move(middleOf(p->frontLayerAtIndex(1)));
  move(middleOf(gamma));
  screen.button(present::kButtonRight, false);
  p->openAtObject(corner, object);

  EXPECT_EQ(p->outsideCorner(), pt_make(area->right(), area->bottom())) << "moved to fit";
  ASSERT_EQ(r->items.size(), 1u);
  EXPECT_EQ(r->items[0], gamma) << "the chosen row";
  EXPECT_EQ(r->arguments[0], object);
  EXPECT_EQ(r->seenAtAction, 1) << "the screen was restored before the action";
  EXPECT_EQ(pixels(x0, y0, w, h), before);
  EXPECT_EQ(p->savedUnder(), nullptr);
  EXPECT_EQ(p->visible(), 0);

  // Released outside every row: nothing is performed, the screen comes back all the same.
  pressRightAt(pt_make(20, 20));
  move(pt_make(390, 20));
  screen.button(present::kButtonRight, false);
  p->openAtObject(pt_make(20, 20), object);
  EXPECT_EQ(r->items.size(), 1u);
  EXPECT_EQ(pixels(x0, y0, w, h), before);
}

TEST_F(MenuLayers, SubMenuOpensAtTheRightSixthAndReportsTheDeepChoice) {
  DepMenu* m = model();
  auto* r = own(rt::make<Recorder>());
  PopUpMenu* p = own(popup(m));
  p->receiver(r);
  const PT at = pt_make(40, 40);
  p->outsideOrigin(at);
  auto* beta = static_cast<SRItem*>(p->frontLayerAtIndex(2));
  PopUpMenu* sub = beta->subMenu();
  sub->outsideOrigin(pt_make(beta->adjacentRight(), beta->adjacentTop() - 2));
  Layer* deep2 = sub->frontLayerAtIndex(1);
  const std::vector<int> before = pixels(30, 30, 250, 120);

  // The pointer crosses Beta's left part and goes to the sub-menu's place without ever being in
  // the right-most sixth: no sub-menu, nothing chosen there.
  pressRightAt(at);
  move(pt_make(beta->outsideLeft() + 3, beta->outsideTop() + 3));
  move(middleOf(deep2));
  screen.button(present::kButtonRight, false);
  p->openAtObject(at, nullptr);
  EXPECT_TRUE(r->items.empty());

  // Through the right sixth into the sub-menu, released on Deep 2.
  pressRightAt(at);
  move(pt_make(beta->outsideLeft() + 3, beta->outsideTop() + 3));
  move(pt_make(beta->outsideRight() - 2, beta->outsideTop() + 3));
  move(middleOf(sub->frontLayerAtIndex(0)));
  move(middleOf(deep2));
  screen.button(present::kButtonRight, false);
  p->openAtObject(at, nullptr);
  ASSERT_EQ(r->items.size(), 1u);
  EXPECT_EQ(r->items[0], deep2) << "the deepest chosen row";
  EXPECT_EQ(pixels(30, 30, 250, 120), before) << "both menus put the screen back";
  EXPECT_EQ(sub->savedUnder(), nullptr);
}

// Where a cascading sub-menu stands once opened: just right of its row, its first row one pixel
// above the row's top (the row's top minus 1, minus the menu border of 2).
TEST_F(MenuLayers, AnOpenedSubMenuStandsRightOfItsRowOnePixelHigher) {
  DepMenu* m = model();
  PopUpMenu* p = own(popup(m));
  const PT at = pt_make(40, 40);
  p->outsideOrigin(at);
  auto* beta = static_cast<SRItem*>(p->frontLayerAtIndex(2));
  PopUpMenu* sub = beta->subMenu();
  sub->outsideOrigin(pt_make(0, 0));
  pressRightAt(at);
  move(pt_make(beta->outsideRight() - 2, beta->outsideTop() + 3));
  screen.button(present::kButtonRight, false);
  p->openAtObject(at, nullptr);
  EXPECT_EQ(sub->outsideLeft(), beta->outsideRight() + 1);
  EXPECT_EQ(sub->outsideTop(), beta->outsideTop() - 1 - 2);
  EXPECT_EQ(sub->frontLayerAtIndex(0)->outsideTop(), beta->outsideTop() - 1);
}

// The slop rule on its edges: less than 100 ms since the event before, strictly lower than the
// start, and strictly right (towards a sub-menu on the right) or strictly left.
TEST_F(MenuLayers, SlopHoldsOnlyForFastMovesDownAndSideways) {
  DepMenu* m = model();
  PopUpMenu* p = own(popup(m));
  p->outsideOrigin(pt_make(40, 40));
  auto* beta = static_cast<SRItem*>(p->frontLayerAtIndex(2));
  PopUpMenu* sub = beta->subMenu();
  const PT start = pt_make(beta->outsideLeft() + 10, beta->outsideTop() + 3);
  struct Case {
    int dx, dy, elapsed;
    bool subRight;
    int expected;
  };
  const Case cases[] = {
      {1, 1, 99, true, 1},   {1, 1, 100, true, 0},   {1, 1, 0, true, 1},     {1, 0, 20, true, 0},
      {1, -1, 20, true, 0},  {0, 1, 20, true, 0},    {-1, 1, 20, true, 1},   {1, 1, 20, false, 0},
      {-1, 1, 20, false, 1}, {0, 1, 20, false, 0},   {5, 9, 20, true, 1},
  };
  for (const Case& c : cases) {
    // On the right: its inside left on the row's last column; else one column short of it.
    const int16_t subLeft = int16_t(c.subRight ? beta->right() : beta->right() - 1);
    sub->outsideOrigin(pt_make(subLeft - sub->borderWidth(), 10));
    ASSERT_EQ(sub->left(), subLeft);
    gp_currentEvent.position = pt_make(pt_x(start) + c.dx, pt_y(start) + c.dy);
    gp_currentEvent.elapsed = c.elapsed;
    EXPECT_EQ(beta->consumeSlop(start), c.expected)
        << c.dx << "," << c.dy << " after " << c.elapsed << " ms, sub-menu right " << c.subRight;
  }
}

TEST_F(MenuLayers, FastMovesTowardsTheSubMenuKeepItOpen) {
  DepMenu* m = model();
  auto* r = own(rt::make<Recorder>());
  PopUpMenu* p = own(popup(m));
  p->receiver(r);
  const PT at = pt_make(40, 40);
  p->outsideOrigin(at);
  auto* beta = static_cast<SRItem*>(p->frontLayerAtIndex(2));
  Layer* gamma = p->frontLayerAtIndex(3);
  PopUpMenu* sub = beta->subMenu();
  sub->outsideOrigin(pt_make(beta->adjacentRight(), beta->adjacentTop() - 2));
  Layer* deep2 = sub->frontLayerAtIndex(1);
  const PT right = pt_make(beta->outsideRight() - 2, beta->outsideTop() + 2);
  // Onto Gamma's right end, below and right of the start: across the parent towards the sub-menu.
  const PT crossing = pt_make(gamma->outsideRight(), gamma->outsideTop() + 2);

  // Fast, the sub-menu stays open across Gamma and Deep 2 is chosen; slow, it closes on Gamma and
  // the release where it stood chooses nothing.
  for (uint32_t gap : {20u, 300u}) {
    r->items.clear();
    pressRightAt(at);
    move(right);
    move(crossing, gap);
    move(middleOf(deep2), 20);
    move(middleOf(deep2), 20);
    screen.button(present::kButtonRight, false);
    p->openAtObject(at, nullptr);
    if (gap < 100) {
      ASSERT_EQ(r->items.size(), 1u);
      EXPECT_EQ(r->items[0], deep2);
    } else {
      EXPECT_TRUE(r->items.empty());
    }
  }
}

TEST_F(MenuLayers, ASubMenuPushedLeftByTheEdgeClosesWhenThePointerPassesLeftOfIt) {
  DepMenu* m = model();
  auto* r = own(rt::make<Recorder>());
  PopUpMenu* p = own(popup(m));
  p->receiver(r);
  Quad* area = popup_display_area();
  const PT at = pt_make(area->right() + 1 - p->outsideWidth(), 60);
  p->outsideOrigin(at);
  auto* beta = static_cast<SRItem*>(p->frontLayerAtIndex(2));
  Layer* gamma = p->frontLayerAtIndex(3);
  PopUpMenu* sub = beta->subMenu();
  sub->outsideOrigin(pt_make(beta->adjacentRight(), beta->adjacentTop() - 2));
  RectList* box = sub->displayBox();
  ASSERT_LT(pt_x(box->translateWithin(area)), 0) << "the sub-menu must move left";
  sub->outsideOrigin(box->origin());
  RectList::release(box);
  const PT overGamma = pt_make(sub->frontLayerAtIndex(1)->centerX(), gamma->centerY());
  ASSERT_TRUE(sub->frontLayerAtIndex(1)->outsideContainsPt(overGamma));
  ASSERT_TRUE(gamma->outsideContainsPt(overGamma));

  pressRightAt(at);
  move(pt_make(beta->outsideRight() - 2, beta->centerY()));
  move(pt_make(p->outsideLeft() - 20, beta->centerY()));  // left of the sub-menu, outside every menu
  move(overGamma);
  screen.button(present::kButtonRight, false);
  p->openAtObject(at, nullptr);
  ASSERT_EQ(r->items.size(), 1u);
  EXPECT_EQ(r->items[0], gamma) << "the sub-menu had closed; the release chose the parent's row";
}

TEST_F(MenuLayers, AnAdHocSubMenuAsksForItsEntriesAtEachOpening) {
  auto* source = own(rt::make<Recorder>());
  auto* r = own(rt::make<Recorder>());
  Menu* root = own(Menu::str(Menu::staticClass(), "Main"));
  auto* units = static_cast<AdHocMenu*>(Menu::str(AdHocMenu::staticClass(), "Units"));
  units->childObject(source)->childSelector(rt::sel<"fresh">);
  root->append(units);
  PopUpMenu* p = own(popup(root));
  p->receiver(r);
  const PT at = pt_make(40, 40);
  p->outsideOrigin(at);
  auto* row = static_cast<SRItem*>(p->frontLayerAtIndex(1));
  ASSERT_NE(row->subMenu(), nullptr) << "an ad-hoc entry always has a sub-menu";
  const int askedBefore = source->asked;
  for (int opening = 1; opening <= 2; ++opening) {
    pressRightAt(at);
    move(pt_make(row->outsideRight() - 2, row->centerY()));
    move(pt_make(row->adjacentRight() + 10, row->centerY() + 1));
    screen.button(present::kButtonRight, false);
    p->openAtObject(at, nullptr);
    EXPECT_EQ(source->asked, askedBefore + opening);
    PopUpMenu* sub = row->subMenu();
    ASSERT_EQ(sub->frontLayerCount(), 2u);
    EXPECT_STREQ(static_cast<MenuItem*>(sub->frontLayerAtIndex(1))->menu()->str(), "two");
  }
  ASSERT_EQ(r->items.size(), 2u) << "a choice in the fetched entries";
  EXPECT_STREQ(static_cast<MenuItem*>(r->items[1])->menu()->str(), "one");
}

TEST_F(MenuLayers, PersistentMenuActsOnceAfterTheReleaseWithItsBackLayer) {
  DepMenu* m = model();
  auto* r = own(rt::make<Recorder>());
  PersisMenu* menu = own(PersisMenu::createInterfaceFor(PersisMenu::staticClass(), m));
  menu->receiver(r);
  menu->attachTo(root);
  menu->outsideOrigin(pt_make(20, 20));
  menu->show();
  Layer* gamma = menu->frontLayerAtIndex(3);
  // Gamma struck through cannot be chosen.
  auto* gammaEntry = static_cast<Menu*>(m->children()->at(2));
  gammaEntry->selectable(0);
  for (int pass = 0; pass < 2; ++pass) {
    screen.mouseMove(gamma->centerX(), gamma->centerY());
    screen.button(present::kButtonRight, true);  // not the menu's button
    screen.button(present::kButtonRight, false);
    screen.button(present::kButtonLeft, true);
    while (EventQ::readEvent() != kEvRightButtonDown) {
    }
    EXPECT_EQ(menu->rightButtonDown(), 0) << "a menu of button 1 leaves right presses alone";
    while (EventQ::readEvent() != kEvLeftButtonDown) {
    }
    move(middleOf(menu->frontLayerAtIndex(1)));
    move(pt_make(gamma->centerX(), gamma->centerY()));
    screen.button(present::kButtonLeft, false);
    EXPECT_EQ(menu->leftButtonDown(), 1);
    if (pass == 0) {
      EXPECT_TRUE(r->items.empty()) << "an unselectable entry is not chosen";
      gammaEntry->selectable(1);
    }
  }
  ASSERT_EQ(r->items.size(), 1u);
  EXPECT_EQ(r->items[0], gamma);
  EXPECT_EQ(r->arguments[0], root) << "the menu's back layer";
  EXPECT_EQ(menu->returnSelectedItem(), nullptr) << "performed: nothing stays chosen";
  // While it tracks, the menu shows the menu cursor: 16 x 16, hot spot (7, 8).
  ASSERT_NE(menu->defaultCursor(), nullptr);
  EXPECT_EQ(menu->defaultCursor()->origin(), pt_make(7, 8));
  EXPECT_EQ(menu->defaultCursor()->extent(), pt_make(16, 16));
}

// A menu worked by the middle or the right button acts on a press of its own button, through that
// button's handler, and leaves the other's press alone. The middle menu goes first: a handler
// that took the wrong button would track a press that is never released.
TEST_F(MenuLayers, MiddleAndRightButtonMenusActOnTheirOwnPressOnly) {
  const struct {
    int32_t button;
    int press;
    uint32_t event;
  } cases[] = {{3, present::kButtonMiddle, kEvMiddleButtonDown}, {2, present::kButtonRight, kEvRightButtonDown}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    DepMenu* m = model();
    auto* r = own(rt::make<Recorder>());
    PersisMenu* menu = own(PersisMenu::createInterfaceForButton(PersisMenu::staticClass(), m, c.button));
    menu->receiver(r);
    menu->attachTo(root);
    menu->outsideOrigin(pt_make(20, 20));
    menu->show();
    Layer* beta = menu->frontLayerAtIndex(2);
    screen.mouseMove(beta->centerX(), beta->centerY());
    screen.button(c.press, true);
    while (EventQ::readEvent() != c.event) {
    }
    EXPECT_EQ(menu->leftButtonDown(), 0);
    screen.button(c.press, false);
    ASSERT_EQ(c.button == 3 ? menu->middleButtonDown() : menu->rightButtonDown(), 1);
    ASSERT_EQ(r->items.size(), 1u);
    EXPECT_EQ(r->items[0], beta);
    menu->erase();
    menu->removeFromBackLayer();
  }
}

TEST_F(MenuLayers, ShownMenusFollowTheirModel) {
  DepMenu* m = model();
  PersisMenu* menu = own(PersisMenu::createInterfaceFor(PersisMenu::staticClass(), m));
  menu->attachTo(root);
  menu->outsideOrigin(pt_make(10, 10));
  menu->show();
  const PT size = menu->extent();
  auto* alpha = static_cast<Menu*>(m->children()->at(0));
  Menu* first = Menu::str(Menu::staticClass(), "First of all entries");
  m->insertBefore(first, alpha);
  ASSERT_EQ(menu->frontLayerCount(), 5u);
  auto* row1 = static_cast<MenuItem*>(menu->frontLayerAtIndex(1));
  EXPECT_EQ(row1->menu(), first) << "right under the title";
  EXPECT_EQ(row1->outsideTop(), menu->frontLayerAtIndex(0)->adjacentBottom());
  EXPECT_EQ(menu->extent(), pt_make(pt_x(size), pt_y(size) + row1->outsideHeight())) << "no wider";
  EXPECT_EQ(row1->outsideWidth(), pt_x(size));

  m->remove(first);
  first->free();
  EXPECT_EQ(menu->frontLayerCount(), 4u);
  EXPECT_EQ(menu->extent(), size);

  // A text changed in the model is re-centred in the unchanged row.
  Menu* delta = Menu::str(DepMenu::staticClass(), "Delta");
  m->append(delta);
  auto* deltaRow = static_cast<MenuItem*>(menu->lastFrontLayer());
  ASSERT_EQ(deltaRow->menu(), delta);
  const PT rowSize = deltaRow->extent();
  delta->assignSTR("D");
  EXPECT_EQ(deltaRow->extent(), rowSize);
  const PT text = static_cast<DispObject*>(delta->dispImage())->extent();
  EXPECT_EQ(deltaRow->displayPoint(), pt_make((pt_x(rowSize) - pt_x(text)) / 2, (pt_y(rowSize) - pt_y(text)) / 2));

  // A first child of a DepMenu entry shown in a pop-up: the row gets a sub-menu and the arrow's
  // room, and every row of the pop-up takes its width.
  PopUpMenu* p = own(popup(m));
  auto* gammaRow = static_cast<SRItem*>(p->frontLayerAtIndex(3));
  auto* gamma = static_cast<Menu*>(m->children()->at(2));
  ASSERT_EQ(gammaRow->menu(), gamma);
  EXPECT_EQ(gammaRow->subMenu(), nullptr);
  // Gamma is not a DepMenu: make it one that tells its row.
  auto* dep = static_cast<DepMenu*>(Menu::str(DepMenu::staticClass(), "Gamma with a long text"));
  m->insertBefore(dep, gamma);
  auto* depRow = static_cast<SRItem*>(p->frontLayerAtIndex(3));
  ASSERT_EQ(depRow->menu(), dep);
  dep->append(Menu::str(Menu::staticClass(), "child"));
  ASSERT_NE(depRow->subMenu(), nullptr);
  const PT depText = static_cast<DispObject*>(dep->dispImage())->extent();
  EXPECT_EQ(depRow->outsideWidth(), pt_x(depText) + 24);
  for (uint32_t i = 0; i < p->frontLayerCount(); ++i)
    EXPECT_EQ(p->frontLayerAtIndex(i)->outsideWidth(), depRow->outsideWidth()) << i;
  EXPECT_EQ(p->width(), depRow->outsideWidth());

  // The model freed first: the menus become empty.
  owned.erase(std::find(owned.begin(), owned.end(), m));
  m->free();
  EXPECT_EQ(menu->frontLayerCount(), 0u);
  EXPECT_EQ(menu->extent(), pt_make(1, 1));
  EXPECT_EQ(menu->menu(), nullptr);
}

}  // namespace
}  // namespace menu_test
