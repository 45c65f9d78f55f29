// The region map editor's filled plot on a real X server (a private Xvfb): two identifiers
// painted into the editor and one region selected, the editor's plot window dumped and its
// picture compared with the numpy rendering of tools/fc_plot_reference.py of the display values
// (1 and 17 for the two identifiers, 32 for the selected region) over the range 1..32.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cells/maps/region_cells.h"
#include "cells/maps/region_map_info.h"
#include "model/startup/abort_check.h"
#include "plot_cells/plot_data_cells.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "runtime/class.h"
#include "views/params/num_pc.h"
#include "runtime/ord_cltn.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/plot_fixture.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace {

using namespace layertest;
using plottest::rgb_of;

// Model handed to the editor. It answers one operation, "lateralUnitsConverter", which the table
// at the end of the file binds to lateral().
class EditorModel : public rt::OrdCltn {
  TS_OBJECT(EditorModel)
 public:
  rt::Object* lateral() const { return cvtr_; }
  // Borrowed, not owned: the test sets it, and frees the converter itself before the model.
  rt::Object* cvtr_ = nullptr;
};

class RegionEditorOnX : public plottest::Drawing<gptest::X11Fixture<LayerFixture>> {
 protected:
  bool drivesInput() const override { return false; }
};

// Ids go into a region map and the editor turns them into display values. Those values then take
// two paths, through the plot to the X window and through a file to the Python script, and the two
// pictures must agree pixel by pixel.
TEST_F(RegionEditorOnX, TheEditorsPlotShowsTheDisplayValuesOfItsIds) {
  ColorMap* colours = this->colours();
  ASSERT_NE(colours, nullptr);
  auto* model = rt::make<EditorModel>();
  // Pixels of 1 um: the editor's plot shows x and y in pixels through the lateral converter.
  NumPC* res = NumPC::internalUnitsUnitsConverterNew(nullptr, 15, nullptr);
  res->number(1e-6);
  model->cvtr_ = LateralBase::lateralResCell(LtUnCvtr::staticClass(), res);
  RegionMapDC* editor = RegionMapDC::make(nullptr, model);
  auto* info = rt::make<RegionMapInfo>();
  constexpr int kW = 60, kH = 40;
  const windowInfo w{0, 0, kW, kH};
  // Sizes the map to the 60 x 40 window first, since the loops below write straight into its
  // matrix.
  ASSERT_EQ(info->dataWindowMaxUniqRegionIDs(&w, 100), 0);
  // Id 130 in two blocks (regions 0 and 1), id 144 in one (region 2); region 1 selected.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      int32_t id = kNoData;
      // Columns 20..23 and 36..39 stay without data, so the two blocks of id 130 do not touch and
      // count as separate regions.
      if (y >= 5 && y < 35 && x >= 4 && x < 20) id = 130;
      if (y >= 5 && y < 35 && x >= 40 && x < 56) id = 144;
      if (y >= 5 && y < 15 && x >= 24 && x < 36) id = 130;
      info->regionMatPtr()->matrix[y * kW + x] = id;
    }
  editor->regionMapInfo(info);
  userAbortFlag = 0;
  // The first update finds the regions, so that region 1 exists to be selected; the second brings
  // the selection into the display values.
  editor->myUpdateAll();
  ASSERT_EQ(editor->dataValid(), 1);
  ASSERT_EQ(editor->regionCount(), 3);
  ASSERT_EQ(info->setSelectedRegion(1), 0);
  editor->myUpdateAll();
  const datamat* shown = static_cast<datamat*>(editor->plotRegionMatPtr());
  std::vector<int32_t> values(shown->matrix, shown->matrix + kW * kH);
  // Row 10 crosses all three blocks. Regions 0 and 1 share id 130, yet only region 1 shows 32:
  // selection goes by region, not by id.
  ASSERT_EQ(values[10 * kW + 10], 1);
  ASSERT_EQ(values[10 * kW + 30], 32);
  ASSERT_EQ(values[10 * kW + 50], 17);

  FcPlotDC* cell = nullptr;
  for (uint32_t k = 0; k < editor->children()->size(); ++k)
    if (auto* c = dynamic_cast<FcPlotDC*>(editor->children()->at(int(k)))) cell = c;
  ASSERT_NE(cell, nullptr);
  cell->process();
  auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
  cfg->origin(uint32_t(pt_make(0, 0)));
  cfg->extent(uint32_t(pt_make(400, 300)));
  auto* view = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, nullptr));
  view->attachTo(root);
  // Colour fit 0 and colour set 4 must match what the script is told below, or the pictures
  // differ.
  cfg->zoomOn(1)->showScales(1)->colorFit(0)->colorSetIndex(4);
  view->show();
  view->draw();
  // X requests are buffered, so the drawing has to reach the server before the window is dumped.
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "editor.xwd", &shot));

  GraphicLayer* layer = view->plotLayer();
  const int lx = layer->outsideLeft(), ly = layer->outsideTop();
  const GraphicBuffer* img = layer->imagePtr();
  // Only the left part of the image is compared: a width of 300 gives A = 222.
  const int A = int(float(img->width) / 1.35f), H = img->height;
  const int32_t start = ColorMap::colorSetStart(4);
  std::string set;
  for (int e = 0; e < ColorMap::colorSetSize(4); ++e)
    set += (e ? "," : "") + std::to_string(colours->colorIndexAt(start + e));
  // The buffer takes only the fixed fields; the colour list, whose length varies, is appended
  // while writing the file.
  char json[512];
  std::snprintf(json, sizeof json,
                "{\"width\": %d, \"height\": %d, \"A\": %d, \"H\": %d, \"min\": 1, \"max\": 32, "
                "\"high_clip\": 33, \"low_clip\": 0, \"color_fit\": 0, \"high_clip_colour\": 0, "
                "\"low_clip_colour\": 0, \"no_data_colour\": %d, \"background\": %d, \"set\": [",
                kW, kH, A, H, colours->colorIndexAt(colours->blackIndex()),
                colours->colorIndexAt(colours->backgroundIndex()));
  // Both streams are temporaries, closed at the end of their statements, so the files are complete
  // when the script starts.
  std::ofstream(tmp / "case.json") << json << set << "]}";
  std::ofstream(tmp / "map.i32", std::ios::binary)
      .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
  const std::string cmd = "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/fc_plot_reference.py " +
                          (tmp / "case.json") + " " + (tmp / "map.i32") + " " + (tmp / "out.i32");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(tmp / "out.i32", std::ios::binary);
  const std::string out((std::istreambuf_iterator<char>(f)), {});
  // A missing or short output fails here, before the bytes are read as A x H integers.
  ASSERT_EQ(out.size(), size_t(A) * size_t(H) * 4);
  const auto* expect = reinterpret_cast<const int32_t*>(out.data());
  long wrong = 0;
  // The last two columns are skipped, but the row stride stays A: pixel (3, 2) is entry 2 * A + 3.
  // Entries are colour indices, turned into RGB for the comparison.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < A - 2; ++x) wrong += shot.at(lx + x, ly + y) != rgb_of(expect[size_t(y) * size_t(A) + size_t(x)]);
  EXPECT_EQ(wrong, 0) << "pixels of the editor's picture unlike numpy's";
  // Three display values, three colours besides the no-data and background ones.
  std::set<uint32_t> seen;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < A - 2; ++x) seen.insert(shot.at(lx + x, ly + y));
  // Guards against a match in which the display values share a colour: three values and the
  // no-data cells between them make four.
  EXPECT_GE(seen.size(), 4u);
  view->free();
  cfg->free();
  editor->freeChildren();
  editor->free();
  model->cvtr_->free();
  res->free();
  model->free();
}

}  // namespace

#include "runtime/class_def.h"
TS_CLASS(EditorModel, rt::OrdCltn, "#SS@II", rt::Archivable::no, TS_FIELDS(), TS_OP("lateralUnitsConverter", lateral));
