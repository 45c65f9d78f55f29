// The video monitor window of a real application on a headless screen, over the simulated
// acquisition device: the window the application window makes, its own cells repaired after
// loading, the outputs it writes into the overlay (the records decoded by tools/overlay_record.py,
// the bytes against the screen's own pixels through the translation rules worked from their
// table), the automatic update and the monitor frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/application_file.h"
#include "app_build.h"
#include "app_windows.h"
#include "hardware/interf_hw.h"
#include "instrument/acq_test_support.h"
#include "results/numeric/num_dc.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/id_array.h"
#include "runtime/ord_cltn.h"
#include "core/hooks.h"
#include "support/overlay_record.h"
#include "toolkit/controls/string_layer.h"
#include "views/menu_entries.h"
#include "toolkit/controls/menu.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/modal_script.h"
#include "toolkit/resources/bit_map.h"
#include "views/item_configs.h"
#include "views/item_vw.h"
#include "views/monitor/vid_mon_vw.h"
#include "views/number/num_vw.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"

class VidMonWindow : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    app = build("App");
    ASSERT_NE(app, nullptr);
    appCfg = rt::make<AppVwCfg>();
    appCfg->client(app);
  }
  void TearDown() override {
    free_app_windows(window, appCfg);
    for (NumDC* r : results) r->free();
    for (ParamCell* c : cells) c->free();
    if (app) {
      app->instrHardware(nullptr);
      app->free();
    }
    if (hw) hw->free();
    colors->free();
    gp_backgroundModeFlag = 0;
    ModalScriptFixture::TearDown();
  }
  VidMonVwCfg* newWindow() { return new_app_window<VidMonVwCfg>(appCfg, &AppVwCfg::newVidMonViewConfig); }
  VidMonVw* open(VidMonVwCfg* cfg) { return window = open_app_window<VidMonVw>(cfg, root); }
  // The instrument on the simulated device, its monitor 640 x 480, a frame grabber present.
  void instrument(Started& started) {
    ASSERT_EQ(started.result, 0);
    started.fixedMonitor(640, 480);
    started.si->frameGrabberType = 1;
    hw = InterfHw::withSysInfo(nullptr, started.si);
    app->instrHardware(hw);
    app->liveData(1);
  }
  NumDC* result(const char* label, double value) {
    NumDC* r = NumDC::masterModelNew(NumDC::staticClass(), app);
    r->labelSTR(label)->identSTR("D_VIDMON_RESULT");
    if (value == value) r->number(value);
    results.push_back(r);
    return r;
  }
  // An item configuration at a place relative to the application layer; one of the cell.
  static Config* place(VidMonVwCfg* cfg, Config* made, uint32_t origin) {
    made->origin(origin);
    cfg->addFrontConfig(made);
    return made;
  }
  static Config* item(VidMonVwCfg* cfg, rt::Object* cell, uint32_t origin) {
    return place(cfg, Config::createInterfaceFor(cell->perform(rt::sel<"configClass">).cls(), cell, cfg->masterConfig()),
                 origin);
  }

  ColorMap* colors = nullptr;
  App* app = nullptr;
  AppVwCfg* appCfg = nullptr;
  VidMonVw* window = nullptr;
  InterfHw* hw = nullptr;
  std::vector<NumDC*> results;
  std::vector<ParamCell*> cells;
};

TEST_F(VidMonWindow, ANewWindowHoldsItsButtonsAndControl) {
  VidMonVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  EXPECT_STREQ(cfg->titleSTR(), "Video Monitor Output");
  EXPECT_STREQ(cfg->iconLabelSTR(), "Video Monitor");
  EXPECT_EQ(cfg->client(), app);
  EXPECT_EQ(cfg->masterConfig(), appCfg);
  EXPECT_EQ(cfg->autoUpdate(), 0);
  const struct {
    const char* label;
    uint32_t origin;
    const rt::Class* cell;
  } expect[] = {{"Update", 0x0042016A, ActPC::staticClass()},
                {"Clear", 0x00BA016A, ActPC::staticClass()},
                {"Auto Update:", 0x00420182, BoolPC::staticClass()}};
  rt::OrdCltn* fronts = cfg->frontConfigs();
  ASSERT_EQ(fronts ? fronts->size() : 0, 3u);
  for (int i = 0; i < 3; ++i) {
    auto* f = static_cast<Config*>(fronts->at(i));
    ASSERT_TRUE(f->client() && f->client()->isKindOf(expect[i].cell)) << i;
    EXPECT_STREQ(static_cast<ParamCell*>(f->client())->labelSTR(), expect[i].label);
    EXPECT_EQ(f->origin(), expect[i].origin) << expect[i].label;
  }
  EXPECT_EQ(cfg->actuators()->at(0), static_cast<Config*>(fronts->at(0))->client());
  EXPECT_EQ(cfg->parameters()->at(0), static_cast<Config*>(fronts->at(2))->client());
  VidMonVw* v = open(cfg);
  EXPECT_EQ(v->extent(), pt_make(339, 440));
  EXPECT_STREQ(v->defaultWindowTypeSTR(), "Video Monitor Window");
  // The items stand at their places relative to the application layer.
  Layer* area = v->applicationLayer();
  ASSERT_EQ(area->frontLayerCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(area->asRelative(area->frontLayerAtIndex(i)->origin()), expect[i].origin) << expect[i].label;
  Menu1* menu = v->defaultMenu();
  const std::string texts = menu_entries(menu);
  menu->free();
  EXPECT_EQ(texts.substr(0, texts.find(", Window Control")),
            "Video Monitor Window ... [New Button [Update, Clear], New Control [Auto Update:], Copy Output Box, "
            "New Annotation, Copy to Clipboard")
      << texts;
}

TEST_F(VidMonWindow, ASavedWindowComesBackWithExactlyItsThreeCellsWorking) {
  VidMonVwCfg* cfg = newWindow();
  ASSERT_NE(cfg, nullptr);
  // Saved with a third button and without the buttons' action names, "Auto Update:" on.
  cfg->actuators()->capacity(3);
  auto* extra = rt::make<ActPC>();
  extra->labelSTR("Extra");
  cfg->actuators()->atPut(2, extra);
  for (uint32_t i = 0; i < 2; ++i) static_cast<ActPC*>(cfg->actuators()->at(i))->actionSelector(rt::Sel());
  static_cast<BoolPC*>(cfg->parameters()->at(0))->state(1);
  cfg->removeFromBackConfig();
  rt::AsciiFiler writer;
  const std::string text = writer.archiveText(cfg);
  cfg->attachTo(appCfg);
  rt::AsciiFiler reader;
  reader.quiet(true);
  rt::Object* read = reader.readBytes(text);
  ASSERT_TRUE(read && read->isKindOf(VidMonVwCfg::staticClass())) << text;
  auto* loaded = static_cast<VidMonVwCfg*>(read);
  // The record brought a copy of the application window's configuration as the master: the
  // loaded window belongs to the real one.
  Config* readMaster = loaded->masterConfig();
  loaded->masterConfig(appCfg);
  if (readMaster && readMaster != appCfg) readMaster->free();
  loaded->client(app);
  ASSERT_EQ(loaded->actuators()->capacity(), 2u);
  ASSERT_EQ(loaded->parameters()->capacity(), 1u);
  const char* labels[] = {"Update", "Clear"};
  const char* actions[] = {"updateResults", "clearResults"};
  for (uint32_t i = 0; i < 2; ++i) {
    auto* a = static_cast<ActPC*>(loaded->actuators()->at(i));
    EXPECT_STREQ(a->labelSTR(), labels[i]);
    EXPECT_EQ(a->actionSelector(), rt::intern(actions[i]));
    EXPECT_EQ(a->client(), loaded);
  }
  EXPECT_EQ(loaded->autoUpdate(), 1);
  // Engaged, the three items find their own cells again.
  EXPECT_EQ(loaded->engageClientsAll(), 1);
  rt::OrdCltn* fronts = loaded->frontConfigs();
  ASSERT_EQ(fronts ? fronts->size() : 0, 3u);
  rt::Object* cells[] = {loaded->actuators()->at(0), loaded->actuators()->at(1), loaded->parameters()->at(0)};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<Config*>(fronts->at(i))->client(), cells[i]) << i;
  // "Update" works: without a monitor it does nothing, and says nothing.
  static_cast<ActPC*>(cells[0])->actuate();
  loaded->freeFrontConfigs();
  loaded->free();
}

TEST_F(VidMonWindow, OutputsAreWrittenIntoTheOverlay) {
  Started started;
  instrument(started);
  ColorMap* map = ColorMap::current();
  ASSERT_NE(map, nullptr);
  VidMonVwCfg* cfg = newWindow();
  NumDC* shown = result("Height", 0.05);
  NumDC* invalid = result("Tilt", std::nan(""));
  Config* box = item(cfg, shown, 0x000A000A);
  item(cfg, invalid, 0x000A0046);
  // A parameter's number item: valid, but not read-only.
  auto* count = rt::make<NumPC>();
  count->labelSTR("Count:");
  count->number(3);
  cells.push_back(count);
  item(cfg, count, 0x000A00F0);
  auto* parameter = static_cast<BoolPC*>(cfg->parameters()->at(0));
  AnnotVwCfg* note = AnnotVwCfg::masterConfig(nullptr, appCfg);
  note->borderWidth(0);
  place(cfg, note, 0x000A00A0);
  VidMonVw* v = open(cfg);
  Layer* area = v->applicationLayer();
  auto* boxView = static_cast<NumVw*>(box->view());
  ASSERT_TRUE(boxView && boxView->isKindOf(NumVw::staticClass()));
  // The value on green and the label on yellow.
  boxView->numLayer()->insideColorIndex(map->greenIndex());
  boxView->labelLayer()->insideColorIndex(map->yellowIndex());
  boxView->display();
  // With a 640 x 480 monitor the window's monitor area is 320 x 240.
  const PT extent = v->getVidMonVwCurCoordExtent(started.si);
  ASSERT_EQ(extent, pt_make(320, 240));
  const int before = started.sim.graphics_count();
  cfg->displayResults();
  // The result box and the annotation: not the invalid result, the parameter, the buttons or the control.
  ASSERT_EQ(started.sim.graphics_count(), before + 2);
  EXPECT_TRUE(started.si->videoMonitorUsed & kOverlayResults);
  auto* overlay_pixel = started.sim.overlay_pixel;
  auto* image = started.sim.graphics_image;
  // The Part's rules in their order: value on green with the label on yellow, and any other output.
  const int16_t black = map->blackIndex(), white = map->whiteIndex(), yellow = map->yellowIndex();
  const int16_t green = map->greenIndex(), blue = map->blueIndex(), text = map->textIndex();
  const std::vector<std::pair<int, int>> rules[] = {
      {{black, 255}, {yellow, 255}, {green, 2}, {blue, 2}, {text, 228}},
      {{text, 255}, {blue, 2}, {yellow, 255}}};
  (void)white;
  Layer* views[] = {boxView, static_cast<Layer*>(note->view())};
  for (int k = 0; k < 2; ++k) {
    Layer* l = views[k];
    const PT at = area->asRelative(l->outsideOrigin());
    const int w = l->outsideWidth(), h = l->outsideHeight(), row = w + w % 2;
    uint8_t record[80];
    ASSERT_TRUE(started.sim.graphics_get(before + k, record));
    const std::vector<long> fields{7, row, h, 320, 240, pt_x(at), pt_y(at), 1, 2, 1, 1};
    EXPECT_EQ(overlay_record_fields(record), fields) << k;
    std::vector<uint8_t> bytes(size_t(row) * size_t(h));
    ASSERT_EQ(image(before + k, bytes.data(), int64_t(bytes.size())), int64_t(bytes.size()));
    // The screen's own pixels under the item through the rules.
    BitMap* screen = BitMap::create()->fromDisplayAtSize(l->outsideOrigin(), l->outsideExtent());
    int32_t* indexes = screen->asColorIndexes();
    ASSERT_NE(indexes, nullptr);
    int mismatched = 0, unshown = 0, set = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int want = 1;
        const int index = indexes[y * w + x] & 0xFF;
        for (auto [colour, value] : rules[k])
          if ((colour & 0xFF) == index) want = value;
        const uint8_t got = bytes[size_t(y) * size_t(row) + size_t(x)];
        mismatched += got != want;
        set += want != 1;
        // The monitor shows it at two pixels a unit; the value 1 leaves the cleared overlay.
        const int shown_value = overlay_pixel((pt_x(at) + x) * 2, (pt_y(at) + y) * 2);
        unshown += shown_value != (got == 1 ? 0 : got);
      }
    EXPECT_EQ(mismatched, 0) << k;
    EXPECT_EQ(unshown, 0) << k;
    EXPECT_GT(set, 0) << k;
    dm_free(indexes);
    screen->free();
  }
  // Automatic updates: none while "Auto Update:" is off, after every analysis once it is on.
  app->resultsToVideoMonitor();
  EXPECT_EQ(started.sim.graphics_count(), before + 2);
  parameter->state(1);
  app->resultsToVideoMonitor();
  EXPECT_EQ(started.sim.graphics_count(), before + 4);
  // "Update" clears and writes again; without a monitor context nothing happens at all.
  static_cast<ActPC*>(cfg->actuators()->at(0))->actuate();
  EXPECT_EQ(started.sim.graphics_count(), before + 6);
  app->liveData(0);
  static_cast<ActPC*>(cfg->actuators()->at(0))->actuate();
  app->resultsToVideoMonitor();
  EXPECT_EQ(started.sim.graphics_count(), before + 6);
  app->liveData(1);
  // Closed to its icon while "Auto Update:" is on, the window stays active.
  cfg->deactivateAll();
  EXPECT_EQ(cfg->active(), 1);
  parameter->state(0);
  cfg->deactivateAll();
  EXPECT_EQ(cfg->active(), 0);
  // Engaged while iconized (as an application loads): active only with "Auto Update:" on.
  cfg->iconized(1);
  EXPECT_EQ(cfg->engageClientsAll(), 1);
  EXPECT_EQ(cfg->active(), 0);
  parameter->state(1);
  EXPECT_EQ(cfg->engageClientsAll(), 1);
  EXPECT_EQ(cfg->active(), 1);
  EXPECT_EQ(box->active(), 1);
  EXPECT_EQ(cfg->iconized(), 1);
}

TEST_F(VidMonWindow, TheMonitorFrameShowsWithAnInstrument) {
  VidMonVwCfg* cfg = newWindow();
  Started started;
  instrument(started);
  VidMonVw* v = open(cfg);
  Layer* area = v->applicationLayer();
  const PT e = v->getVidMonVwCurCoordExtent(started.si);
  const int w = pt_x(e), h = pt_y(e);
  ASSERT_EQ(e, pt_make(320, 240));
  BitMap* screen = BitMap::create()->fromDisplayAtSize(area->origin(), pt_make(w + 1, h + 1));
  int32_t* px = screen->asColorIndexes();
  ASSERT_NE(px, nullptr);
  const int16_t white = ColorMap::current()->whiteIndex();
  int off = 0;
  for (int x = 0; x < w; ++x) off += (px[x] & 0xFF) != (white & 0xFF) || (px[(h - 1) * (w + 1) + x] & 0xFF) != (white & 0xFF);
  for (int y = 0; y < h; ++y) off += (px[y * (w + 1)] & 0xFF) != (white & 0xFF) || (px[y * (w + 1) + w - 1] & 0xFF) != (white & 0xFF);
  EXPECT_EQ(off, 0);
  // Inside and outside the frame the application layer's own colour.
  EXPECT_NE(px[5 * (w + 1) + 5] & 0xFF, white & 0xFF);
  EXPECT_NE(px[5 * (w + 1) + w] & 0xFF, white & 0xFF);
  dm_free(px);
  screen->free();
}

TEST_F(VidMonWindow, NewItemsFromTheMenusAndCopiedOutputBoxes) {
  gp_backgroundModeFlag = 1;  // new items and copies are placed without a drag
  VidMonVwCfg* cfg = newWindow();
  VidMonVw* w = open(cfg);
  rt::OrdCltn* fronts = cfg->frontConfigs();
  // "Update" under "New Button": a second button item of the same cell.
  rt::OrdCltn* buttons = cfg->actuatorMenuCltn();
  ASSERT_EQ(buttons ? buttons->size() : 0, 2u);
  cfg->perform(rt::sel<"newConfig:">, buttons->at(0));
  buttons->freeContents();
  buttons->free();
  ASSERT_EQ(fronts->size(), 4u);
  EXPECT_EQ(static_cast<Config*>(fronts->at(3))->client(), cfg->actuators()->at(0));
  cfg->newAnnotation();
  ASSERT_EQ(fronts->size(), 5u);
  auto* note = static_cast<ItemVwCfg*>(fronts->at(4));
  EXPECT_TRUE(note->isKindOf(AnnotVwCfg::staticClass()));
  EXPECT_EQ(note->borderWidth(), 0);
  EXPECT_EQ(w->applicationLayer()->frontLayerCount(), 5u);
  // Other windows' boxes: a result, the same result as a memory list, a control, an annotation.
  NumDC* r = result("Copied", 1.5);
  auto* other = static_cast<StdVwCfg*>(Config::createInterfaceFor(ParamVwCfg::staticClass(), app, appCfg));
  appCfg->addFrontConfig(other);
  auto made = [&](Config* c) {
    c->origin(0);
    other->addFrontConfig(c);
    return c;
  };
  Config* resultBox = made(Config::createInterfaceFor(r->configClass(), r, appCfg));
  Config* memoryBox = made(Config::createInterfaceFor(r->configClass(), r, appCfg));
  memoryBox->perform(rt::sel<"viewMode:">, 2);
  rt::Object* control = cfg->parameters()->at(0);
  Config* controlBox = made(Config::createInterfaceFor(control->perform(rt::sel<"configClass">).cls(), control, appCfg));
  Config* otherNote = made(AnnotVwCfg::masterConfig(nullptr, appCfg));
  const std::vector<Layer*> boxes = show_item_column({resultBox, memoryBox, controlBox, otherNote}, root, 560, 300);
  auto inside = [](Layer* l) { return pt_make(l->centerX(), l->centerY()); };
  click(inside(boxes[2]));  // a control: nothing
  click(inside(boxes[1]));  // a memory list: nothing
  click(inside(boxes[0]));  // the result: copied
  click(inside(boxes[3]));  // the annotation: copied
  then([&] {
    EXPECT_EQ(EventQ::origin(), inside(boxes[3])) << "the pointer goes back to the click";
    screen.mouseMove(700, 20);
    screen.click(present::kButtonRight);
  });
  w->cloneOutputItem();
  ASSERT_EQ(fronts->size(), 7u);
  const Config* sources[] = {resultBox, otherNote};
  for (int i = 0; i < 2; ++i) {
    auto* copy = static_cast<ItemVwCfg*>(fronts->at(5 + i));
    EXPECT_NE(copy, sources[i]);
    EXPECT_EQ(copy->client(), sources[i]->client());
    EXPECT_EQ(copy->borderWidth(), 0);
  }
  EXPECT_EQ(w->applicationLayer()->frontLayerCount(), 7u);
  for (Layer* l : boxes) {
    l->erase();
    l->removeFromBackLayer();
    l->free();
  }
}
