// The phase map cell's cell trees for the creation words the applications use, against listings
// checked by hand against the tables of its cells; and the few operations around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "cells/phase/phase_map_cell.h"
#include "core/record_alloc.h"
#include "model/cells/cell_tree_dump.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "test_data.h"

namespace {

// Class registration is frozen once for the suite, before any test looks a class up by name. Each
// test gets its own App, made by the member initializer and freed in the destructor. That
// destructor runs after the test body, so a test must free its cells itself while the App they
// depend on still exists.
struct PhMatTree : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = rt::make<App>();
  ~PhMatTree() override { app->free(); }
  // Builds the cell by sending the creation message to the class found by name, so the test takes
  // the same dynamic route as a lookup at run time. The caller owns the result and ends it with
  // freeChildren() and then free().
  PhMatDC* made(uint32_t options, uint32_t results, uint32_t plots) {
    return rt::class_named("PhMatDC")
        ->perform(rt::sel<"masterModel:options:results:plots:">, app, options, results, plots)
        .as<PhMatDC>();
  }
};

// A file that cannot be opened yields an empty string, so a missing listing shows up as a failed
// comparison and not as a skipped case.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST_F(PhMatTree, CellTreesOfTheCreationWords) {
  struct Case {
    uint32_t options, results, plots;
    const char* file;
  } const cases[] = {
      {0, 31, 0xFFFFFFFF, "tree_default.tsv"},          // the class's own masterModel:
      {2, 0x3E7C1F, 0xFFFFFFFF, "tree_two_sphere.tsv"},  // sphere applications
      {2, 0x3C7C1F, 5, "tree_three_flat.tsv"},
      {0x71, 31, 0xFFFFFFFF, "tree_all.tsv"},
      {0x67, 31, 5, "tree_bits.tsv"},                    // bit-set surface removal
      {0, 0, 1, "tree_bare.tsv"},                        // the least: a hidden PV and a filled plot
      {0x7F, 0x3FFFFF, 0x3F, "tree_every.tsv"},
  };
  for (const Case& c : cases) {
    PhMatDC* cell = made(c.options, c.results, c.plots);
    ASSERT_NE(cell, nullptr);
    // The dump is compared whole, header included, so a cell added, dropped or moved fails the
    // row. It has to be taken before freeChildren(), while the tree is still there.
    EXPECT_EQ(cell_tree_dump(cell), golden(c.file)) << c.file;
    cell->freeChildren();
    cell->free();
  }
}

// The direct cells of a tree (path and class), the peak-to-valley cell's own parts left out.
std::string directCells(const std::string& dump) {
  // Each line needs at least one tab: without one, the start of the class field lies past the end
  // of the line and substr throws.
  std::istringstream in(dump);
  std::string line, out;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::string path = line.substr(0, line.find('\t'));
    // The class is the text between the first and second tabs. For "M/D_RA", tab, "RaDC", tab, the
    // path has 6 characters and the second tab is at 11, so 11 - 6 - 1 = 4 characters are taken
    // from position 7.
    const std::string cls = line.substr(path.size() + 1, line.find('\t', path.size() + 1) - path.size() - 1);
    // Exactly one slash means a direct child: the root's path has none and deeper cells have more.
    // "M/D_RA" with class RaDC comes out as "D_RA:RaDC ", and the trailing space is part of the
    // expected strings.
    if (std::count(path.begin(), path.end(), '/') != 1 || cls == "PvDC" || cls == "PhMatDC") continue;
    out += path.substr(path.find('/') + 1) + ":" + cls + " ";
  }
  return out;
}

// Nearly every row sets a single bit, so a cell that appears under the wrong bit is caught at
// once. An empty string means the bit adds no direct cell that directCells() lists. Row 0xA is the
// exception: 0x8 alone adds nothing, but together with 0x2 it changes the class of both surface
// cells from SelPC to SurfSelPC.
TEST_F(PhMatTree, EachBitOfTheWordsMakesItsOwnCells) {
  struct Case {
    uint32_t options, results, plots;
    const char* cells;
  } const cases[] = {
      {0x1, 0, 0, "P_TRIM_CNT:NumPC P_TRIM_MODE:SelPC A_TRIM_CNT:NumPC A_TRIM_MODE:SelPC "},
      {0x2, 0, 0, "P_REM_SURF_TYPE:SelPC A_REM_SURF_TYPE:SelPC "},
      {0x4, 0, 0, ""},
      {0x8, 0, 0, ""},  // the bit-set surface cell only with removal itself
      {0xA, 0, 0, "P_REM_SURF_TYPE:SurfSelPC A_REM_SURF_TYPE:SurfSelPC "},
      {0x10, 0, 0,
       "P_FILTER:SelPC P_FILTER_TYPE:SelPC P_FILTER_TRIM:BoolPC P_FILTER_SIZE:SelPC A_FILTER:SelPC "
       "A_FILTER_TYPE:SelPC A_FILTER_TRIM:BoolPC A_FILTER_SIZE:SelPC "},
      {0x20, 0, 0, "P_SPIKES:BoolPC P_SPIKE_VAL:NumPC A_SPIKES:BoolPC A_SPIKE_VAL:NumPC "},
      {0x40, 0, 0, "B_SAVE_DATA:ActPC "},
      {0, 0x1, 0, ""},
      {0, 0x2, 0, "D_RMS:RmsDC "},
      {0, 0x4, 0, "D_RA:RaDC "},
      {0, 0x8, 0, "D_SIZE_X:NumDC D_SIZE_Y:NumDC "},
      {0, 0x10, 0, "D_NP:NpDC "},
      {0, 0x20, 0, "D_RSK_RKU:RskuDC "},
      {0, 0x40, 0, "D_RZD:RzDDC "},
      {0, 0x80, 0, "D_RZI:RzIDC "},
      {0, 0x100, 0, "D_R3ZI:R3zIDC "},
      {0, 0x200, 0, "D_SW_HT:SwHtDC "},
      {0, 0x400, 0, "D_RAD_CURV:RadDC "},
      {0, 0x800, 0, "D_POWER:PwrDC "},
      {0, 0x1000, 0, "D_SAG:SagDC "},
      {0, 0x2000, 0, "D_SAGX:SagxDC "},
      {0, 0x4000, 0, "D_SAGY:SagyDC "},
      {0, 0x8000, 0, "D_AVG_HT:AvgHtDC "},
      {0, 0x10000, 0, "D_TILT:TiltDC "},
      {0, 0x20000, 0,
       "P_ZERN_TERMS:SelPC P_ZERN_SAMPLE:SelPC A_ZERN_TERMS:SelPC A_ZERN_SAMPLE:SelPC D_ZERNIKES:ZernikeDC "
       "D_SEIDELS:SeidelDC "},
      {0, 0x40000, 0, "D_PWRX:PwrxDC "},
      {0, 0x80000, 0, "D_PWRY:PwryDC "},
      {0, 0x100000, 0, "D_ASTMAG:AstMagDC "},
      {0, 0x200000, 0, "D_ASTANG:AstAngDC "},
      {0, 0x400000, 0, ""},
      {0, 0, 0x1, "D_FC_PLOT:FcPlotDC "},
      {0, 0, 0x2, "D_3D_PLOT:D3PlotDC "},
      {0, 0, 0x4, "D_OBL_PLOT:ObPlotDC "},
      {0, 0, 0x8, "D_SD_PLOT:SdPlotDC "},
      {0, 0, 0x10, "D_HIST_PLOT:HistPlotDC "},
      {0, 0, 0x20, "D_3D_SOLID_PLOT:D3SModelPlotDC "},
      {0, 0, 0x40, ""},
  };
  for (const Case& c : cases) {
    // Prints the three words in hex with any failure, since the rows share the same assertions and
    // could not be told apart otherwise.
    SCOPED_TRACE(testing::Message() << std::hex << c.options << " " << c.results << " " << c.plots);
    PhMatDC* cell = made(c.options, c.results, c.plots);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(directCells(cell_tree_dump(cell)), c.cells);
    // Bit 0 of the results adds no cell of its own; it shows only in the peak-to-valley cell's
    // menu key, 3 when set and 0 when clear. Results 0x1 therefore expects 3, and 0x2 expects 0.
    EXPECT_EQ(cell->peakvalDC()->menuKey(), c.results & 1 ? 3 : 0);
    cell->freeChildren();
    cell->free();
  }
  // The choices and limits the cells start with.
  PhMatDC* cell = made(0x37, 0x20000, 0);  // every option but the bit-set surface cell
  // Searches the parameters first, then the attributes, and compares identifiers by content. A
  // list that is null is passed over, and an identifier found in neither gives nullptr.
  auto find = [&](const char* ident) -> ParamCell* {
    for (rt::OrdCltn* list : {cell->parameters(), cell->attributes()})
      for (uint32_t i = 0; list && i < list->size(); ++i) {
        auto* c = static_cast<ParamCell*>(list->at(int(i)));
        if (std::string(c->identSTR()) == ident) return c;
      }
    return nullptr;
  };
  // Writes a selection cell as "key:label " in list order, so order, keys and labels are checked
  // in one comparison. An absent cell gives an empty string. The cast is unchecked, so the
  // identifier must name a SelPC.
  auto keys = [&](const char* ident) {
    auto* sel = static_cast<SelPC*>(find(ident));
    std::string k;
    for (int i = 0; sel && i < sel->size(); ++i) k += std::to_string(sel->keyAt(i)) + ":" + sel->labelAt(i) + " ";
    return k;
  };
  std::string sizes;
  // The odd sizes from 3 to 49, 24 entries, each labelled with its own number.
  for (int n = 3; n <= 49; n += 2) sizes += std::to_string(n) + ":" + std::to_string(n) + " ";
  EXPECT_EQ(keys("P_FILTER_SIZE"), sizes);
  EXPECT_EQ(keys("P_REM_SURF_TYPE"), "-1:None 0:Piston 1:Plane 2:Sphere 3:Cylinder ");
  // What was removed: a piston removal is recorded as such, so the record names it too.
  EXPECT_EQ(keys("A_REM_SURF_TYPE"), "0:Piston 1:Plane 2:Sphere 3:Cylinder ");
  EXPECT_EQ(keys("P_FILTER"), "0:Off 1:Lo-Pass 2:Hi-Pass ");
  EXPECT_EQ(keys("P_FILTER_TYPE"), "0:Average 1:Median 2:2 Sigma ");
  EXPECT_EQ(keys("P_TRIM_MODE"), "0:All 1:Outside ");
  EXPECT_EQ(keys("P_ZERN_TERMS"), "0:None 3:3 4:4 9:9 16:16 25:25 36:36 37:37 ");
  EXPECT_EQ(keys("P_ZERN_SAMPLE"), "1:1 2:2 3:3 4:4 ");
  // These labels begin with a space, unlike those of P_ZERN_SAMPLE, though the keys are the same.
  EXPECT_EQ(keys("A_ZERN_SAMPLE"), "1: 1 2: 2 3: 3 4: 4 ");
  EXPECT_EQ(static_cast<NumPC*>(find("P_TRIM_CNT"))->minNumber(), 0);
  EXPECT_EQ(static_cast<NumPC*>(find("P_TRIM_CNT"))->defaultPrec(), 0);
  EXPECT_EQ(static_cast<NumPC*>(find("P_SPIKE_VAL"))->minNumber(), 0);
  EXPECT_EQ(static_cast<NumPC*>(find("P_SPIKE_VAL"))->defaultPrec(), 2);
  cell->freeChildren();
  cell->free();
}

TEST_F(PhMatTree, ClassMasterModelAndRegistration) {
  // Only the application is passed, so the three words checked below come from the class itself.
  // They equal the first row of the listing test.
  auto* cell = rt::class_named("PhMatDC")->perform(rt::sel<"masterModel:">, app).as<PhMatDC>();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->options(), 0u);
  EXPECT_EQ(cell->results(), 31u);
  EXPECT_EQ(cell->plots(), 0xFFFFFFFFu);
  EXPECT_EQ(cell->datamatPtr(), cell->ownMap());
  EXPECT_EQ(cell->copyMat(), 1);
  // The list may be null when nothing depends on the application, so it is asserted before use;
  // after the free, either a null list or one without the cell is accepted.
  ASSERT_NE(app->dependents(), nullptr);
  EXPECT_TRUE(app->dependents()->contains(cell));
  EXPECT_EQ(cell->peakvalDC()->menuKey(), 3);
  cell->freeChildren();
  cell->free();
  // Freed, the cell no longer listens to the application.
  EXPECT_TRUE(!app->dependents() || !app->dependents()->contains(cell));
}

// The map worked on, set by name: another's map is pointed at and never adopted (the cell leaves
// it alone when freed); a copy takes the source's window and values into the cell's own map,
// whose larger buffer is kept, and points the cell back at it.
TEST_F(PhMatTree, MapPointedAtOrCopiedByName) {
  PhMatDC* cell = made(0, 0, 0);
  const windowInfo big{0, 0, 8, 6};
  // Gives the own map room for 8 x 6 = 48 values first, so that the later copy of 4 x 3 = 12 fits
  // without a new buffer.
  ASSERT_EQ(dm_resize_data(cell->ownMap(), &big, 0), 0);
  int32_t* ownBuffer = cell->ownMap()->matrix;
  // Zero-initialised so that the first resize starts from an empty map. The test owns its buffer
  // and releases it at the end.
  datamat other{};
  const windowInfo w{3, 2, 4, 3};
  ASSERT_EQ(dm_resize_data(&other, &w, 0), 0);
  // Runs from -5 to 116 with no value repeated, so negative values are covered and a shifted or
  // reordered copy would be noticed.
  for (int k = 0; k < 12; ++k) other.matrix[k] = k * k - 5;
  EXPECT_EQ(cell->perform(rt::sel<"datamatPtr:">, rt::Value::record(&other, 0)).obj(), cell);
  EXPECT_EQ(cell->perform(rt::sel<"datamatPtr">).ptr(), static_cast<void*>(&other));
  EXPECT_EQ(cell->ownMap()->matrix, ownBuffer) << "the own map is not released";
  EXPECT_EQ(cell->perform(rt::sel<"copyMatFrom:">, rt::Value::record(&other, 0)).obj(), cell);
  datamat* own = cell->ownMap();
  EXPECT_EQ(cell->perform(rt::sel<"datamatPtr">).ptr(), static_cast<void*>(own));
  EXPECT_EQ(own->matrix, ownBuffer) << "48 values hold 12";
  // Compares the whole window, so the source's origin of 3, 2 must come across as well as its
  // size.
  EXPECT_EQ(std::memcmp(&own->window, &w, sizeof w), 0);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(own->matrix[k], k * k - 5) << k;
  // A larger source grows the own map.
  const windowInfo wide{0, 0, 10, 10};
  ASSERT_EQ(dm_resize_data(&other, &wide, 0), 0);
  for (int k = 0; k < 100; ++k) other.matrix[k] = 1000 - k;
  cell->perform(rt::sel<"copyMatFrom:">, rt::Value::record(&other, 0));
  EXPECT_EQ(own->window.width, 10);
  // Reads through own->matrix and not ownBuffer, because growing from 48 to 100 values may have
  // replaced the buffer. ASSERT stops at the first mismatch instead of reporting up to a hundred.
  for (int k = 0; k < 100; ++k) ASSERT_EQ(own->matrix[k], 1000 - k) << k;
  other.matrix[0] = 7;
  EXPECT_EQ(own->matrix[0], 1000) << "a copy, not the source's buffer";
  cell->freeChildren();
  cell->free();
  // Released last; the copy has already pointed the cell back at its own map, so the cell does not
  // refer to this one when it is freed.
  dm_free_data(&other);
}

TEST_F(PhMatTree, SurfaceSelectionWithoutSphere) {
  PhMatDC* cell = made(0x2, 0, 0);
  auto* sel = static_cast<SelPC*>(cell->removeTypePC());
  // The argument is a key, not a position: key 2 is Sphere, whereas position 2 in the list, which
  // starts with None at key -1, is Plane.
  sel->removeKey(2);
  std::string labels;
  for (int i = 0; i < sel->size(); ++i) labels += std::string(sel->labelAt(i)) + ",";
  EXPECT_EQ(labels, "None,Piston,Plane,Cylinder,");
  // Key 1 is Plane, which is still in the list, so the selection stays valid without Sphere.
  EXPECT_EQ(sel->selectionKey(), 1);
  cell->freeChildren();
  cell->free();
}
