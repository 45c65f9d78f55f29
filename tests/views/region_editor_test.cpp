// The region map editor's interactive loops driven by a scripted event queue: two regions of a
// filled plot copied one at a time into the editor with the identifiers typed in the identifier
// box, then a region selected by a click on the editor's own plot. The plots stand side by side
// on the screen; every press is scripted 8 pixels right of and below its point, where the
// selection cursor's hot spot puts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cells/maps/region_cells.h"
#include "cells/maps/region_map_info.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "plot_cells/plot_data_cells.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/events/timer.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_window.h"
#include "platform/win/win_types.h"
#include "platform/present/headless_presenter.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/plot_fixture.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/fc_point_mapping.h"

namespace region_editor_test {
namespace {

constexpr int W = 40, H = 30;

// The application as the editor asks it: data to copy, the camera's size, pixels in its plots.
class CopyModel : public rt::OrdCltn {
  TS_OBJECT(CopyModel)
 public:
  rt::Object* lateral() const { return cvtr_; }
  int32_t anyDataValid() const { return 1; }
  uint32_t extent() const { return (uint32_t(W) << 16) | H; }
  rt::Object* cvtr_ = nullptr;
};

using namespace layertest;

// The scripted user of the identifier box: each time the box waits it types the next answer and
// Return, then does the next thing the script holds (a click or the end of the loop).
struct Answer {
  const char* keys;
  std::function<void()> then;
};
std::vector<Answer> g_answers;
present::HeadlessPresenter* g_screen = nullptr;
void scripted_user() {
  if (g_answers.empty()) {
    ADD_FAILURE() << "the box asked for more answers than the script holds";
    std::abort();
  }
  Answer a = g_answers.front();
  g_answers.erase(g_answers.begin());
  for (const char* c = a.keys; *c; ++c) g_screen->press(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
  g_screen->press(win::VK_RETURN);
  if (a.then) a.then();
}

// The read-out of a held press waits between its looks at the pointer; the script acts there.
std::function<void()> g_onSleep;
void sleep_hook(int32_t) {
  if (g_onSleep) g_onSleep();
}

class RegionEditorInput : public plottest::Drawing<LayerFixture> {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    colours();
    userAbortFlag = 0;
    g_screen = &screen;
    modalInputSource = &scripted_user;
    modalServeBetweenEvents = [] {};
    gp_backgroundModeFlag = 0;
    res = NumPC::internalUnitsUnitsConverterNew(nullptr, 15, nullptr);
    res->number(1e-6);
    model = rt::make<CopyModel>();
    model->cvtr_ = LateralBase::lateralResCell(LtUnCvtr::staticClass(), res);
    editor = RegionMapDC::make(nullptr, model);
  }
  void TearDown() override {
    for (FcPlotVw* v : views) {
      v->removeFromBackLayer();
      v->free();
    }
    for (FcPlotVwCfg* c : cfgs) c->free();
    if (source) source->free();
    editor->freeChildren();
    editor->free();
    model->cvtr_->free();
    res->free();
    model->free();
    userAbortFlag = 0;
    g_onSleep = nullptr;
    EventQ::flush();
    modalInputSource = nullptr;
    modalServeBetweenEvents = nullptr;
    g_answers.clear();
    Drawing::TearDown();
  }
  FcPlotVw* show(FcPlotDC* cell, int x) {
    cell->process();
    auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
    cfg->origin(uint32_t(pt_make(int16_t(x), 0)));
    cfg->extent(uint32_t(pt_make(200, 300)));
    cfg->zoomOn(1);
    auto* v = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, nullptr));
    v->attachTo(root);
    v->show();
    v->draw();
    views.push_back(v);
    cfgs.push_back(cfg);
    return v;
  }
  // The scripted press at a data point of a view, shifted by the cursor's hot spot.
  void click(FcPlotVw* v, int x, int y) {
    const PT p = v->plotLayer()->asAbsolute(dataPtToImagePt(pt_make(int16_t(x), int16_t(y)), v->placement()));
    screen.mouseMove(pt_x(p) + 8, pt_y(p) + 8);
    screen.button(present::kButtonLeft, true);
    screen.button(present::kButtonLeft, false);
  }
  void end() {
    screen.button(present::kButtonRight, true);
    screen.button(present::kButtonRight, false);
  }
  // A selection click on the editor's plot, then the end of the loop: the plot's read-out runs
  // while the button is held, so the release and the right press come once it follows the
  // pointer; the texts of its box while held are kept ("-" when hidden).
  std::vector<std::string> selectThenEnd(FcPlotVw* v, int x, int y) {
    useFakeClock();
    static const TimerHooks hooks{fakeclock::clock, sleep_hook, nullptr};
    timer_set_hooks(&hooks);
    const PT p = v->plotLayer()->asAbsolute(dataPtToImagePt(pt_make(int16_t(x), int16_t(y)), v->placement()));
    std::vector<std::string> texts;
    int looks = 0;
    g_onSleep = [&] {
      if (EventQ::eventReady()) return;
      MsgBox* b = v->readOutBox();
      if (looks++ == 0) {
        screen.mouseMove(pt_x(p) + 8, pt_y(p) + 8);
        return;
      }
      texts.push_back(b && b->visible() ? b->messageText() : "-");
      screen.button(present::kButtonLeft, false);
      end();
    };
    screen.mouseMove(pt_x(p) + 8, pt_y(p) + 8);
    screen.button(present::kButtonLeft, true);
    editor->userSelect();
    g_onSleep = nullptr;
    EXPECT_EQ(v->readOutBox(), nullptr) << "the release removes the box";
    return texts;
  }
  NumPC* res = nullptr;
  CopyModel* model = nullptr;
  RegionMapDC* editor = nullptr;
  FcPlotDC* source = nullptr;
  std::vector<FcPlotVw*> views;
  std::vector<FcPlotVwCfg*> cfgs;
};

TS_CLASS(CopyModel, rt::OrdCltn, "#SS@II", rt::Archivable::no, TS_FIELDS(), TS_OP("lateralUnitsConverter", lateral),
         TS_OP("anyDataValid", anyDataValid), TS_OP("cameraCoordExtent", extent));

TEST_F(RegionEditorInput, CopyTwoRegionsWithTypedIdsThenSelectOne) {
  // Two regions of data: A (x 2..9, y 3..8) and B (x 20..29, y 10..19).
  std::vector<int32_t> values(W * H, kNoData);
  auto inA = [](int x, int y) { return x >= 2 && x <= 9 && y >= 3 && y <= 8; };
  auto inB = [](int x, int y) { return x >= 20 && x <= 29 && y >= 10 && y <= 19; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (inA(x, y) || inB(x, y)) values[size_t(y * W + x)] = 100 * y + x;
  datamat m{W * H, windowInfo{0, 0, W, H}, values.data(), nullptr};
  source = FcPlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr);
  source->dataPtr(&m);
  FcPlotVw* from = show(source, 0);
  ASSERT_EQ(from->dataPlotted(), 1);
  static_cast<SelPC*>(editor->param("P_COPY_DATA_MODE"))->selectionKey(2);

  // Copy A as 12 and B as "7x" (digits then letters: 7), then end the loop.
  g_answers = {{"12", [&] { click(from, 25, 15); }}, {"7x", [&] { end(); }}};
  click(from, 5, 5);
  editor->userCopyData();
  EXPECT_TRUE(g_answers.empty());
  ASSERT_EQ(editor->dataValid(), 1);
  const datamat* ids = editor->regionMatPtr();
  ASSERT_NE(ids, nullptr);
  int wrong = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      wrong += ids->matrix[y * W + x] != (inA(x, y) ? 12 : inB(x, y) ? 7 : kNoData);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(editor->regionCount(), 2);
  EXPECT_EQ(editor->undoDepth(), 1) << "one undo copy for the copy loop";

  // A click on the editor's own plot selects the region under it.
  FcPlotDC* own = nullptr;
  for (uint32_t k = 0; k < editor->children()->size(); ++k)
    if (auto* c = dynamic_cast<FcPlotDC*>(editor->children()->at(int(k)))) own = c;
  ASSERT_NE(own, nullptr);
  FcPlotVw* mine = show(own, 200);
  ASSERT_EQ(mine->dataPlotted(), 1);
  // While the button is held the plot reads out the region under the pointer.
  const std::vector<std::string> held = selectThenEnd(mine, 25, 15);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0], " (  25,  15)  No Name               UserID:    7  Points:  100 ");
  EXPECT_EQ(editor->regionMapInfo()->selectedRegionCount(), 1);
  EXPECT_EQ(editor->regionMapInfo()->isSelectedRegion(1), 1);
  EXPECT_EQ(static_cast<datamat*>(editor->plotRegionMatPtr())->matrix[15 * W + 25], 32);

  // Change ID of the selected region to a typed 9; undo brings 7 back.
  g_answers = {{"9", nullptr}};
  editor->userChangeID();
  EXPECT_EQ(editor->regionMatPtr()->matrix[15 * W + 25], 9);
  EXPECT_EQ(editor->regionMatPtr()->matrix[5 * W + 5], 12);
  EXPECT_EQ(editor->undoDepth(), 2);
  editor->userUndo();
  EXPECT_EQ(editor->regionMatPtr()->matrix[15 * W + 25], 7);
}

TEST_F(RegionEditorInput, CancelledCopyAndSelectModes) {
  std::vector<int32_t> values(W * H, kNoData);
  // Three blocks: two of the same height (copied as one id) and one apart.
  auto in = [](int x, int y, int x0) { return x >= x0 && x < x0 + 6 && y >= 4 && y < 10; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (in(x, y, 2) || in(x, y, 14) || in(x, y, 26)) values[size_t(y * W + x)] = 500;
  datamat m{W * H, windowInfo{0, 0, W, H}, values.data(), nullptr};
  source = FcPlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr);
  source->dataPtr(&m);
  FcPlotVw* from = show(source, 0);
  // "All Data" copies the three blocks; a blank answer cancels it and pushes no undo copy.
  g_answers = {{"", [&] { end(); }}};
  click(from, 4, 6);
  editor->userCopyData();
  EXPECT_EQ(editor->undoDepth(), 0);
  EXPECT_EQ(editor->dataValid(), 0);
  g_answers = {{"40", [&] { end(); }}};
  click(from, 4, 6);
  editor->userCopyData();
  ASSERT_EQ(editor->regionCount(), 3);
  EXPECT_EQ(editor->undoDepth(), 1);
  FcPlotDC* own = nullptr;
  for (uint32_t k = 0; k < editor->children()->size(); ++k)
    if (auto* c = dynamic_cast<FcPlotDC*>(editor->children()->at(int(k)))) own = c;
  FcPlotVw* mine = show(own, 200);
  // "Regions With Same ID": one click selects all three pieces of id 40.
  static_cast<SelPC*>(editor->param("P_SELECT_MODE"))->selectionKey(2);
  (void)selectThenEnd(mine, 16, 6);
  EXPECT_EQ(editor->regionMapInfo()->selectedRegionCount(), 3);
  // Another select mode starts from no selection; one click then selects one piece.
  static_cast<SelPC*>(editor->param("P_SELECT_MODE"))->selectionKey(1);
  (void)selectThenEnd(mine, 28, 6);
  EXPECT_EQ(editor->regionMapInfo()->selectedRegionCount(), 1);
  EXPECT_EQ(editor->regionMapInfo()->isSelectedRegion(2), 1);
  // A click outside the editor's plot ends the loop and changes nothing.
  click(from, 4, 6);
  editor->userSelect();
  EXPECT_EQ(editor->regionMapInfo()->selectedRegionCount(), 1);
}

TEST_F(RegionEditorInput, EscapeInTheNameDialogCancels) {
  static_cast<SelPC*>(editor->param("P_REGION_ID_SET"))->selectionKey(2);
  keys({27});
  const regionIdent id = editor->getRegionIdentFromUser(nullptr, nullptr);
  EXPECT_LT(id.id, 0);
  EXPECT_EQ(editor->nameDialog(), nullptr) << "the dialog is gone";
  EXPECT_EQ(userAbortFlag, 0);
}

}  // namespace
}  // namespace region_editor_test
