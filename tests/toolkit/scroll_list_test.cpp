// The scroll list: layout from the start, the end and a named item; freeing keeps the items
// after the gap; selection and the Delete key with its question; drops onto lines (refused where
// the item would not move); a drag from one list to another moving the item once; a new model
// replacing the old one.
#include "toolkit/controls/scroll_list.h"

#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/scroll_bar.h"
#include "toolkit/fake_clock.h"
#include "toolkit/controls/scroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/layer_fixture.h"

// A list without a title bar, and one whose area hook gives none.
class TitlelessHookList : public ScrollList {
  TS_OBJECT(TitlelessHookList)
 public:
  StringLayer* defaultTitleBar() override { return nullptr; }
};
TS_CLASS(TitlelessHookList, ScrollList, TS_BORDER_LAYER_DESC "@@ii" "@@@@@@@@iii", rt::Archivable::no, TS_FIELDS());
class AreaLessHookList : public ScrollList {
  TS_OBJECT(AreaLessHookList)
 public:
  BorderLayer* defaultAppLayer() override { return nullptr; }
};
TS_CLASS(AreaLessHookList, ScrollList, TS_BORDER_LAYER_DESC "@@ii" "@@@@@@@@iii", rt::Archivable::no, TS_FIELDS());

// A list that counts what its model announces, and an item with a menu of its own whose one
// entry pokes the item.
class ModelWatchingList : public ScrollList {
  TS_OBJECT(ModelWatchingList)
 public:
  int updates = 0;
  ScrollList* update() override {
    ++updates;
    return this;
  }
};
TS_CLASS(ModelWatchingList, ScrollList, TS_BORDER_LAYER_DESC "@@ii" "@@@@@@@@iii", rt::Archivable::no, TS_FIELDS());
class MenuDropItem : public DropItem {
  TS_OBJECT(MenuDropItem)
 public:
  int pokes = 0;
  rt::Object* defaultMenu() override {
    Menu* m = Menu::str(Menu::staticClass(), "Item");
    m->append(Menu::strSelectorReceiver(Menu::staticClass(), "Poke", rt::sel<"poke">, this));
    return m;
  }
  MenuDropItem* poke() {
    ++pokes;
    return this;
  }
};
TS_CLASS(MenuDropItem, DropItem, TS_BORDER_LAYER_DESC "@@ii" "@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("poke", poke));

namespace scroll_list_test {
namespace {

std::string g_reported;
void keepReport(rt::Object*, const char* fmt, va_list args) {
  char text[512];
  vsnprintf(text, sizeof text, fmt, args);
  g_reported += text;
}

int g_answer = 0;
std::vector<std::string> g_asked;
int answer(const char* text) {
  g_asked.push_back(text);
  return g_answer;
}

class ScrollListTest : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    ScrollList::setDecide(answer);
    g_asked.clear();
  }
  void TearDown() override {
    ScrollList::setDecide(nullptr);
    for (ScrollList* l : lists) l->free();
    for (rt::OrdCltn* m : models) m->freeContents()->free();
    LayerFixture::TearDown();
  }
  // A list whose item area is 100 pixels high inside, shown at x.
  ScrollList* list(int x) {
    ScrollList* l = ScrollList::create(ScrollList::staticClass());
    lists.push_back(l);
    l->attachTo(root);
    l->origin(pt_make(x, 10));
    const int T = l->itemArea()->top() - l->top();
    l->extent(pt_make(150, T + 100));
    l->show();
    return l;
  }
  rt::OrdCltn* model(int n, int height = 20) {
    auto* m = rt::make<rt::OrdCltn>();
    models.push_back(m);
    for (int i = 0; i < n; ++i) {
      DropItem* d = DropItem::create(DropItem::staticClass());
      d->extent(pt_make(100, height - 2));
      d->setTitleSTR(std::to_string(i).c_str());
      m->add(d);
    }
    return m;
  }
  DropItem* item(rt::OrdCltn* m, int i) { return static_cast<DropItem*>(m->at(i)); }
  std::string order(rt::OrdCltn* m) {
    std::string s;
    for (uint32_t i = 0; i < m->size(); ++i) s += std::string(item(m, int(i))->getTitleSTR()) + " ";
    return s;
  }
  // Where a press puts the pointer over a row of the menu when the pop-up opens in the screen's
  // far corner and moves to fit there.
  PT farCornerRowPoint(Menu* menu, int row) {
    Quad* area = popup_display_area();
    auto* p = static_cast<PopUpMenu*>(PersisMenu::createInterfaceForButton(PopUpMenu::staticClass(), menu, 2));
    Layer* r = p->frontLayerAtIndex(uint32_t(row));
    const PT at = pt_make(int16_t(area->right() + 1 - p->outsideWidth() + r->outsideLeft() + r->outsideWidth() / 2 - p->outsideLeft()),
                          int16_t(area->bottom() + 1 - p->outsideHeight() + r->outsideTop() + r->outsideHeight() / 2 - p->outsideTop()));
    p->free();
    return at;
  }
  void longListWalk(int items, double* spent);
  std::vector<ScrollList*> lists;
  std::vector<rt::OrdCltn*> models;
};

TEST_F(ScrollListTest, LaysOutFromStartEndAndAnItem) {
  ScrollList* fresh = ScrollList::create(ScrollList::staticClass());
  lists.push_back(fresh);
  EXPECT_EQ(fresh->extent(), pt_make(200, 300));
  EXPECT_STREQ(fresh->getTitleSTR(), "List");
  EXPECT_EQ(fresh->size(), 0u);

  ScrollList* l = list(10);
  rt::OrdCltn* m = model(10);
  l->setList(m);
  const int top = l->itemArea()->top(), bottom = l->itemArea()->bottom();
  ASSERT_EQ(bottom - top + 1, 100);
  EXPECT_EQ(item(m, 0)->outsideTop(), top + 1);
  EXPECT_EQ(item(m, 1)->outsideTop(), top + 21);
  l->layoutFromEnd();
  EXPECT_EQ(item(m, 9)->outsideTop(), bottom - 21);
  // Naming any item at the first row lays out from the first item.
  l->layoutFromYPos(item(m, 5), top + 1);
  EXPECT_EQ(item(m, 0)->outsideTop(), top + 1);
  // Scrolled so far that the end lies above the last row: back to the start.
  l->layoutFromYPos(item(m, 9), top + 10);
  EXPECT_EQ(item(m, 0)->outsideTop(), top + 1);

  // Freeing an item of a list scrolled by several: those after stay, those before move down.
  l->layoutFromEnd();
  const int after = item(m, 8)->outsideTop(), before = item(m, 3)->outsideTop();
  DropItem* next = item(m, 8);
  DropItem* earlier = item(m, 3);
  l->free(item(m, 7));
  EXPECT_EQ(m->size(), 9u);
  EXPECT_EQ(next->outsideTop(), after);
  EXPECT_EQ(earlier->outsideTop(), before + 20);
}

// The title bar and the item area come from the list's hooks: a subclass without a title puts
// its items at the top, and one whose area hook gives none is reported and keeps the standard area.
TEST_F(ScrollListTest, TitleAndAreaComeFromTheHooks) {
  ScrollList* plain = ScrollList::create(ScrollList::staticClass());
  lists.push_back(plain);
  EXPECT_EQ(plain->frontLayerCount(), 3u) << "title bar, item area, scroller";

  ScrollList* bare = ScrollList::create(TitlelessHookList::staticClass());
  lists.push_back(bare);
  for (ScrollList* l : {plain, bare}) {
    l->attachTo(root);
    l->origin(pt_make(10, 10));
    l->extent(pt_make(150, 200));
  }
  EXPECT_STREQ(bare->getTitleSTR(), "");
  bare->setTitleSTR("ignored");
  EXPECT_STREQ(bare->getTitleSTR(), "") << "nothing to set without a title bar";
  EXPECT_EQ(bare->frontLayerCount(), 2u);
  EXPECT_EQ(bare->itemArea()->top(), bare->top()) << "the area starts where a title would";
  EXPECT_GT(plain->itemArea()->top(), plain->top());

  rt::ErrorHook saved = rt::set_error_hook(keepReport);
  g_reported.clear();
  ScrollList* arealess = ScrollList::create(AreaLessHookList::staticClass());
  rt::set_error_hook(saved);
  lists.push_back(arealess);
  EXPECT_EQ(g_reported, "appLayer is nil");
  ASSERT_NE(arealess->itemArea(), nullptr);
  arealess->setList(model(3));
  EXPECT_EQ(arealess->size(), 3u) << "the list still holds items";
}

TEST_F(ScrollListTest, SelectsAndDeletesAfterTheQuestion) {
  ScrollList* l = list(10);
  rt::OrdCltn* m = model(3);
  l->setList(m);
  // Enter with nothing selected does nothing.
  l->selectionDelete();
  EXPECT_TRUE(g_asked.empty());
  item(m, 1)->changed(rt::sel<"leftButtonDown">);
  EXPECT_EQ(l->selection(), item(m, 1));
  g_answer = 0;
  l->selectionDelete();
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0], " Are you sure you want \n to delete this item ? ");
  EXPECT_EQ(m->size(), 3u);
  g_answer = 1;
  l->selectionDelete();
  EXPECT_EQ(order(m), "0 2 ");
  EXPECT_EQ(l->selection(), nullptr);
  l->deleteAll();
  EXPECT_EQ(g_asked.back(), " Are you sure you want to delete \n all the entries in the list ? ");
  EXPECT_EQ(m->size(), 0u);
}

TEST_F(ScrollListTest, DropsLandOnTheOfferedLine) {
  ScrollList* l = list(10);
  rt::OrdCltn* m = model(4);
  l->setList(m);
  const int x = l->itemArea()->left() + 5;
  DropItem* second = item(m, 1);
  // Onto its own top or just below itself: refused, no line.
  EXPECT_EQ(l->willAcceptDropOfAt(second, pt_make(x, second->outsideTop())), 0);
  EXPECT_EQ(l->willAcceptDropOfAt(second, pt_make(x, item(m, 2)->outsideTop())), 0);
  EXPECT_EQ(l->acceptY(), ScrollList::kNoLine);
  // Below the last item: to the end.
  const int end = item(m, 3)->outsideBottom() + 5;
  ASSERT_EQ(l->willAcceptDropOfAt(second, pt_make(x, end)), 1);
  l->itemArea()->removeFrontLayer(second);
  l->itemArea()->removedLayerAt(second, 0);
  l->acceptDropOfAt(second, pt_make(x, end));
  EXPECT_EQ(order(m), "0 2 3 1 ");
  EXPECT_EQ(item(m, 3)->outsideTop(), item(m, 2)->outsideBottom() + 1);

  // From another list onto the first item's top: first here, and gone from there.
  ScrollList* other = list(200);
  rt::OrdCltn* n = model(2);
  other->setList(n);
  DropItem* moved = item(n, 1);
  ASSERT_EQ(l->willAcceptDropOfAt(moved, pt_make(x, item(m, 0)->outsideTop())), 1);
  other->itemArea()->removeFrontLayer(moved);
  other->itemArea()->removedLayerAt(moved, 0);
  l->acceptDropOfAt(moved, pt_make(x, item(m, 0)->outsideTop()));
  EXPECT_EQ(order(m), "1 0 2 3 1 ");
  EXPECT_EQ(order(n), "0 ");
  EXPECT_TRUE(l->itemArea()->hasFrontLayer(moved));
  // A list of one refuses its own item.
  EXPECT_EQ(other->willAcceptDropOfAt(item(n, 0), pt_make(other->itemArea()->left() + 5, other->itemArea()->top() + 5)),
            0);
}

TEST_F(ScrollListTest, NewModelReplacesTheOldOne) {
  ScrollList* l = list(10);
  rt::OrdCltn* a = model(2);
  rt::OrdCltn* b = model(3);
  l->setList(a);
  l->setList(b);
  EXPECT_EQ(l->size(), 3u);
  // The old model no longer has the list among its dependents.
  rt::OrdCltn* deps = a->eachDependent();
  EXPECT_FALSE(deps->contains(l));
  deps->free();
  EXPECT_EQ(l->itemArea()->frontLayerCount(), 3u);
}

TEST_F(ScrollListTest, TheBarScrollsTheItems) {
  ScrollList* l = list(10);
  rt::OrdCltn* m = model(10);
  l->setList(m);
  auto* bar = static_cast<ScrollBar*>(l->scroller()->widget());
  // 200 pixels of items (and the area's first row) in a 100-pixel area.
  EXPECT_LT(bar->getBarLength(), 0.55f);
  EXPECT_GT(bar->getBarLength(), 0.45f);
  const int before = item(m, 0)->outsideTop();
  // A click at the trough's bottom brings the bar, and the items, to the end.
  const PT at = pt_make(bar->trough()->left() + 5, bar->trough()->bottom() - 1);
  screen.mouseMove(pt_x(at), pt_y(at));
  screen.button(present::kButtonLeft, true);
  while (EventQ::readEvent() != kEvLeftButtonDown) {
  }
  screen.button(present::kButtonLeft, false);
  bar->leftButtonDown();
  EventQ::flush();
  EXPECT_FLOAT_EQ(bar->getBarEdgePosition(), 1 - bar->getBarLength());
  EXPECT_LT(item(m, 0)->outsideTop(), before - 90);
  EXPECT_GE(item(m, 9)->outsideBottom(), l->itemArea()->bottom() - 2);
}

TEST_F(ScrollListTest, ContextMenuEntriesFollowSelectionAndModel) {
  ScrollList* l = list(10);
  auto selectable = [&](ScrollList* list) {
    Menu* m = list->defaultMenu();
    std::string s = std::string(m->str()) + ":";
    for (uint32_t i = 0; i < m->size(); ++i) {
      auto* e = static_cast<Menu*>(m->children()->at(int(i)));
      s += std::string(" ") + e->str() + (e->selectable() ? "+" : "-");
    }
    m->free();
    return s;
  };
  EXPECT_EQ(selectable(l), "List: Activate- Deactivate- Delete- Delete All-");
  rt::OrdCltn* m = model(2);
  l->setList(m);
  EXPECT_EQ(selectable(l), "List: Activate- Deactivate- Delete- Delete All+");
  item(m, 0)->changed(rt::sel<"leftButtonDown">);
  EXPECT_EQ(selectable(l), "List: Activate+ Deactivate+ Delete+ Delete All+");
}

TEST_F(ScrollListTest, DraggingNearTheBottomScrollsByItems) {
  fakeclock::install(&screen);
  ScrollList* l = list(10);
  rt::OrdCltn* m = model(10);
  l->setList(m);
  const int top = item(m, 0)->outsideTop();
  const PT near = pt_make(l->itemArea()->left() + 5, l->itemArea()->bottom() - 2);
  screen.mouseMove(pt_x(near), pt_y(near));
  screen.button(present::kButtonLeft, true);
  while (EventQ::readEvent() != kEvLeftButtonDown) {
  }
  // Held 0.6 s: a step of one item at once and one every 0.25 s, no insertion line meanwhile.
  fakeclock::releaseAfter(0.6);
  EXPECT_EQ(l->willAcceptDropOfAt(item(m, 0), near), 0);
  EXPECT_EQ(l->acceptY(), ScrollList::kNoLine);
  EXPECT_EQ(item(m, 0)->outsideTop(), top - 3 * 20);
  // The release is left for the drag to see.
  EXPECT_EQ(EventQ::readEvent(), kEvLeftButtonUp);
  EventQ::flush();
  fakeclock::uninstall();
}

// The processor time this thread has spent: the work done, whatever else the machine runs.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A walk over a long list (at 40,000 items, 800,000 pixels of items, far past the layers' 16-bit
// coordinates): the bar's length and every jump follow the 64-bit extent, the items seen are the
// ones the model's order puts there, and deleting the last one follows the layout rules. It gives
// the processor time it took and frees the list and its model, so that a second walk has the
// screen to itself.
void ScrollListTest::longListWalk(const int kItems, double* spent) {
  SCOPED_TRACE(std::to_string(kItems) + " items");
  const double started = threadSeconds();
  constexpr int kH = 20;
  ScrollList* l = list(10);
  rt::OrdCltn* m = model(kItems);
  l->setList(m);
  ASSERT_EQ(l->size(), uint32_t(kItems));
  const int top = l->itemArea()->top(), bottom = l->itemArea()->bottom();
  auto* bar = static_cast<ScrollBar*>(l->scroller()->widget());
  // The area's 100 rows over the items and the area's first row.
  EXPECT_NEAR(bar->getBarLength(), 100.0 / (kItems * kH + 1), 1e-9);
  EXPECT_EQ(item(m, 0)->outsideTop(), top + 1);

  // A press at one point of the bar, released at another (the same for a click).
  auto press = [&](int y, int releaseY) {
    const int x = bar->trough()->left() + 5;
    screen.mouseMove(x, y);
    screen.button(present::kButtonLeft, true);
    while (EventQ::readEvent() != kEvLeftButtonDown) {
    }
    if (releaseY != y) screen.mouseMove(x, releaseY);
    screen.button(present::kButtonLeft, false);
    bar->leftButtonDown();
    EventQ::flush();
  };
  auto troughClick = [&](int y) { press(y, y); };
  // The bar dragged far below the trough: the end.
  auto dragToEnd = [&] { press(bar->bar()->top() + 2, bar->trough()->bottom() + 100); };
  // The item whose rows hold the area's first row, and its place by the model's order.
  auto firstShown = [&]() {
    for (int i = 0; i < int(m->size()); ++i)
      if (item(m, i)->outsideTop() <= top + 1 && item(m, i)->outsideBottom() >= top + 1) return i;
    return -1;
  };
  auto shownInOrder = [&](int first) {
    for (int i = first; i < int(m->size()) && item(m, i)->outsideTop() <= bottom; ++i)
      if (item(m, i)->outsideTop() != item(m, first)->outsideTop() + (i - first) * kH) return false;
    return true;
  };

  // The trough's middle: the bar's centre there, the items from the bar's edge times the extent.
  const int troughTop = bar->trough()->top(), troughRows = bar->trough()->height();
  troughClick(troughTop + troughRows / 2);
  const double edge = bar->getBarEdgePosition();
  EXPECT_NEAR(edge + bar->getBarLength() / 2, double(troughRows / 2) / troughRows, 1e-6);
  const int mid = firstShown();
  ASSERT_GE(mid, 0);
  EXPECT_NEAR(mid, edge * (kItems * kH + 1) / kH, 2.0);
  EXPECT_TRUE(shownInOrder(mid));
  EXPECT_EQ(item(m, 0)->clipList(), nullptr) << "far items are never on the screen";

  // The bar at the end: the last item's last row on the area's last row.
  dragToEnd();
  EXPECT_FLOAT_EQ(bar->getBarEdgePosition(), 1 - bar->getBarLength());
  DropItem* last = item(m, kItems - 1);
  EXPECT_EQ(last->outsideBottom(), bottom);
  EXPECT_TRUE(shownInOrder(firstShown()));
  EXPECT_NE(last->clipList(), nullptr);

  // Selected and deleted: the one before keeps its place, which leaves the end above the last
  // row, so the list goes back to its start.
  last->changed(rt::sel<"leftButtonDown">);
  ASSERT_EQ(l->selection(), last);
  g_answer = 1;
  l->selectionDelete();
  ASSERT_EQ(m->size(), uint32_t(kItems - 1));
  EXPECT_STREQ(item(m, kItems - 2)->getTitleSTR(), std::to_string(kItems - 2).c_str());
  EXPECT_EQ(item(m, 0)->outsideTop(), top + 1);
  EXPECT_NEAR(bar->getBarEdgePosition(), 0.0, 1e-9);
  // And to the end again.
  dragToEnd();
  EXPECT_EQ(item(m, kItems - 2)->outsideBottom(), bottom);
  EXPECT_TRUE(shownInOrder(firstShown()));

  *spent = threadSeconds() - started;
  l->free();
  lists.pop_back();
  m->freeContents()->free();
  models.pop_back();
}

TEST_F(ScrollListTest, FortyThousandItemsScrollPageAndDelete) {
  // Laying out, scrolling and deleting stay linear in the number of items: ten times the items is
  // at most ten times the work (less: the screen's share stays the same), measured as this
  // thread's processor time, which a busy machine does not stretch. A step that searches or cuts
  // against every item (the invalid area, the front layers) makes it tens of times.
  // The best of a few walks of each size: a busy machine's cache and frequency changes only add
  // time, and the short walk is too short to judge from one. The walks stop once the best is below
  // `enough`: a further walk could only lower it, so the verdict is the same.
  auto best = [&](int items, int walks, double enough) {
    double least = 1e9;
    for (int i = 0; i < walks && least >= enough && !HasFatalFailure(); ++i) {
      double spent = 0;
      longListWalk(items, &spent);
      least = std::min(least, spent);
    }
    return least;
  };
  // Linear is 10 times (measured 10-17 on a loaded machine, where the larger walk's items no
  // longer stay in the cache); a step that is quadratic in the items is near 100 times.
  constexpr double kAtMost = 30;
  const double few = best(4000, 5, 0);
  ASSERT_FALSE(HasFatalFailure());
  const double many = best(40000, 3, kAtMost * few);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_LT(many, kAtMost * few) << few << " s for 4000 items, " << many << " s for 40000";
}

// A list is saved without its model, items or selection (they belong to the model's owner) and
// reads back as an empty list that takes a model again and scrolls it; the saving list keeps all.
TEST_F(ScrollListTest, SavedWithoutItsModelAndReadBackEmpty) {
  // Saved on its own: a layer's file also holds the layers behind it.
  ScrollList* l = ScrollList::create(ScrollList::staticClass());
  lists.push_back(l);
  rt::OrdCltn* m = model(12);
  item(m, 1)->setTitleSTR("not in the file");
  l->setTitleSTR("Saved List");
  l->setList(m);
  item(m, 1)->changed(rt::sel<"leftButtonDown">);
  const std::string text = rt::archive_text(l);
  EXPECT_NE(text.find("Saved List"), std::string::npos);
  EXPECT_EQ(text.find("not in the file"), std::string::npos);
  EXPECT_EQ(l->list(), m);
  EXPECT_EQ(l->selection(), item(m, 1));
  EXPECT_EQ(l->itemArea()->frontLayerCount(), 12u);
  EXPECT_EQ(item(m, 1)->backLayer(), l->itemArea());

  rt::ReadResult r = rt::archive_read_bytes(text);
  ASSERT_NE(r.root, nullptr) << r.error;
  ASSERT_TRUE(r.root->is<ScrollList>());
  auto* back = static_cast<ScrollList*>(r.root);
  lists.push_back(back);
  EXPECT_STREQ(back->getTitleSTR(), "Saved List");
  EXPECT_EQ(back->list(), nullptr);
  EXPECT_EQ(back->selection(), nullptr);
  EXPECT_EQ(back->itemArea()->frontLayerCount(), 0u);

  // Given a model on the screen, the read list lays it out and its bar scrolls it.
  back->attachTo(root);
  back->origin(pt_make(200, 10));
  back->extent(pt_make(150, back->itemArea()->top() - back->top() + 100));
  back->show();
  rt::OrdCltn* n = model(10);
  back->setList(n);
  EXPECT_EQ(item(n, 0)->outsideTop(), back->itemArea()->top() + 1);
  auto* bar = static_cast<ScrollBar*>(back->scroller()->widget());
  EXPECT_NEAR(bar->getBarLength(), double(back->itemArea()->height()) / (10 * 20 + 1), 1e-6);
  bar->startScroll();
  bar->setBarEdgePosition(1 - bar->getBarLength());
  bar->update(0);
  bar->endScroll();
  EXPECT_EQ(item(n, 9)->outsideBottom(), back->itemArea()->bottom());
}

// The right button opens the list's menu where it was pressed; "Delete" chosen there asks and
// deletes the selection; "Delete All" with nothing left to delete cannot be chosen.
TEST_F(ScrollListTest, TheContextMenuActsOnTheSelection) {
  ScrollList* l = list(10);
  rt::OrdCltn* m = model(3);
  l->setList(m);
  item(m, 1)->changed(rt::sel<"leftButtonDown">);
  // The menu opens where the pointer is; pressed near the screen's far corner it moves to fit,
  // so that the pointer ends up over the row wanted: released there, the row is chosen.
  auto pressPointFor = [&](int row) {
    Menu* menu = l->defaultMenu();
    auto* p = static_cast<PopUpMenu*>(PersisMenu::createInterfaceForButton(PopUpMenu::staticClass(), menu, 2));
    Layer* r = p->frontLayerAtIndex(uint32_t(row));
    const int dx = r->outsideLeft() + r->outsideWidth() / 2 - p->outsideLeft();
    const int dy = r->outsideTop() + r->outsideHeight() / 2 - p->outsideTop();
    Quad* area = popup_display_area();
    const PT at = pt_make(area->right() + 1 - p->outsideWidth() + dx, area->bottom() + 1 - p->outsideHeight() + dy);
    p->free();
    menu->free();
    return at;
  };
  auto chooseRow = [&](int row) {
    const PT at = pressPointFor(row);
    screen.mouseMove(pt_x(at), pt_y(at));
    screen.button(present::kButtonRight, true);
    while (EventQ::readEvent() != kEvRightButtonDown) {
    }
    screen.advance(10);
    screen.button(present::kButtonRight, false);
    EXPECT_EQ(l->rightButtonDown(), 1);
    EventQ::flush();
  };
  // Rows: the title, then Activate, Deactivate, Delete, Delete All.
  g_answer = 1;
  chooseRow(3);
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0], " Are you sure you want \n to delete this item ? ");
  EXPECT_EQ(order(m), "0 2 ");
  EXPECT_EQ(l->selection(), nullptr);
  chooseRow(4);
  EXPECT_EQ(g_asked.back(), " Are you sure you want to delete \n all the entries in the list ? ");
  EXPECT_EQ(m->size(), 0u);
  chooseRow(4);
  EXPECT_EQ(g_asked.size(), 2u) << "nothing to delete: no question";
}

// The model's own announcements reach the list's hook; its items' do not.
TEST_F(ScrollListTest, ModelChangesReachTheListsHook) {
  auto* l = static_cast<ModelWatchingList*>(ScrollList::create(ModelWatchingList::staticClass()));
  lists.push_back(l);
  rt::OrdCltn* m = model(2);
  l->setList(m);
  const int before = l->updates;
  m->changed(rt::sel<"add:">);
  EXPECT_EQ(l->updates, before + 1);
  item(m, 0)->changed(rt::sel<"title">);
  EXPECT_EQ(l->updates, before + 1);
}

// An item with a menu of its own shows it on the right button, with the item as receiver, and its
// list lets go of the selection. The list stands in the screen's far corner, so that the menu
// moves to fit there and the press falls on the menu's one entry, which the release chooses.
TEST_F(ScrollListTest, AnItemsOwnMenuOpensOnTheRightButton) {
  Quad* area = popup_display_area();
  root->originExtent(area->origin(), area->extent());
  ScrollList* l = list(10);
  auto* m = rt::make<rt::OrdCltn>();
  models.push_back(m);
  auto* it = static_cast<MenuDropItem*>(DropItem::create(MenuDropItem::staticClass()));
  m->add(it);
  l->setList(m);
  it->changed(rt::sel<"leftButtonDown">);
  ASSERT_EQ(l->selection(), it);
  Menu* menu = static_cast<Menu*>(it->defaultMenu());
  const PT at = farCornerRowPoint(menu, 1);
  menu->free();
  screen.mouseMove(pt_x(at), pt_y(at));
  screen.button(present::kButtonRight, true);
  while (EventQ::readEvent() != kEvRightButtonDown) {
  }
  screen.advance(10);
  screen.button(present::kButtonRight, false);
  EXPECT_EQ(it->rightButtonDown(), 1);
  EventQ::flush();
  EXPECT_EQ(it->pokes, 1);
  EXPECT_EQ(l->selection(), nullptr);
}

// The right button pressed on the list's empty area below its items, delivered as the program
// delivers events (from the root down to the front-most layer under the pointer), opens the list's
// menu: the item area leaves that button to its list. The list fills the screen's far corner, so
// that the menu moves to fit there and the press falls on "Delete All", which the release chooses.
TEST_F(ScrollListTest, TheRightButtonOnTheEmptyAreaOpensTheListsMenu) {
  Quad* area = popup_display_area();
  root->originExtent(area->origin(), area->extent());
  ScrollList* l = list(10);
  rt::OrdCltn* m = model(3);
  l->setList(m);
  const int T = l->itemArea()->top() - l->top();
  l->erase();
  l->originExtent(pt_make(int16_t(area->right() + 1 - 300), int16_t(area->bottom() + 1 - 300 - T)), pt_make(300, int16_t(T + 300)));
  l->show();
  // Rows of the menu: the title, then Activate, Deactivate, Delete, Delete All.
  Menu* menu = l->defaultMenu();
  const PT at = farCornerRowPoint(menu, 4);
  menu->free();
  const Layer* items = l->itemArea();
  ASSERT_TRUE(pt_x(at) > items->left() && pt_x(at) < items->right() && pt_y(at) < items->bottom()) << "inside the item area";
  ASSERT_GT(pt_y(at), l->firstTop() + l->contentsHeight()) << "below the items";
  g_answer = 1;
  pressAt(at, present::kButtonRight);
  screen.advance(10);
  screen.button(present::kButtonRight, false);
  root->processEvent();
  EventQ::flush();
  ASSERT_EQ(g_asked.size(), 1u) << "the menu's Delete All asks";
  EXPECT_EQ(g_asked[0], " Are you sure you want to delete \n all the entries in the list ? ");
  EXPECT_EQ(m->size(), 0u);
}

// Scrolling counts from where the items are, also after the list itself was moved.
TEST_F(ScrollListTest, ScrollsFromTheItemsPlaceAfterAMove) {
  ScrollList* l = list(10);
  rt::OrdCltn* m = model(10);
  l->setList(m);
  l->origin(pt_make(40, 60));
  const int top = l->itemArea()->top();
  ASSERT_EQ(item(m, 0)->outsideTop(), top + 1);
  l->scrollBy(-30);
  EXPECT_EQ(item(m, 0)->outsideTop(), top + 1 - 30);
  EXPECT_EQ(item(m, 2)->outsideTop(), top + 1 + 10);
  l->scrollBy(-1000);
  EXPECT_EQ(item(m, 9)->outsideBottom(), l->itemArea()->bottom() - 1) << "no further than the end";
}

}  // namespace
}  // namespace scroll_list_test
