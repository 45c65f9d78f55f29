// The phase map cell's cell trees for the creation words the applications use, against listings
// checked by hand against the tables of its cells; and the few operations around them.
#include <gtest/gtest.h>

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
#include "views/params/sel_pc.h"
#include "test_data.h"

namespace {

struct PhMatTree : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = rt::make<App>();
  ~PhMatTree() override { app->free(); }
  PhMatDC* made(uint32_t options, uint32_t results, uint32_t plots) {
    return rt::class_named("PhMatDC")
        ->perform(rt::sel<"masterModel:options:results:plots:">, app, options, results, plots)
        .as<PhMatDC>();
  }
};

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
    EXPECT_EQ(cell_tree_dump(cell), golden(c.file)) << c.file;
    cell->freeChildren();
    cell->free();
  }
}

TEST_F(PhMatTree, ClassMasterModelAndRegistration) {
  auto* cell = rt::class_named("PhMatDC")->perform(rt::sel<"masterModel:">, app).as<PhMatDC>();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->options(), 0u);
  EXPECT_EQ(cell->results(), 31u);
  EXPECT_EQ(cell->plots(), 0xFFFFFFFFu);
  EXPECT_EQ(cell->datamatPtr(), cell->ownMap());
  EXPECT_EQ(cell->copyMat(), 1);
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
  ASSERT_EQ(dm_resize_data(cell->ownMap(), &big, 0), 0);
  int32_t* ownBuffer = cell->ownMap()->matrix;
  datamat other{};
  const windowInfo w{3, 2, 4, 3};
  ASSERT_EQ(dm_resize_data(&other, &w, 0), 0);
  for (int k = 0; k < 12; ++k) other.matrix[k] = k * k - 5;
  EXPECT_EQ(cell->perform(rt::sel<"datamatPtr:">, rt::Value::record(&other, 0)).obj(), cell);
  EXPECT_EQ(cell->perform(rt::sel<"datamatPtr">).ptr(), static_cast<void*>(&other));
  EXPECT_EQ(cell->ownMap()->matrix, ownBuffer) << "the own map is not released";
  EXPECT_EQ(cell->perform(rt::sel<"copyMatFrom:">, rt::Value::record(&other, 0)).obj(), cell);
  datamat* own = cell->ownMap();
  EXPECT_EQ(cell->perform(rt::sel<"datamatPtr">).ptr(), static_cast<void*>(own));
  EXPECT_EQ(own->matrix, ownBuffer) << "48 values hold 12";
  EXPECT_EQ(std::memcmp(&own->window, &w, sizeof w), 0);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(own->matrix[k], k * k - 5) << k;
  // A larger source grows the own map.
  const windowInfo wide{0, 0, 10, 10};
  ASSERT_EQ(dm_resize_data(&other, &wide, 0), 0);
  for (int k = 0; k < 100; ++k) other.matrix[k] = 1000 - k;
  cell->perform(rt::sel<"copyMatFrom:">, rt::Value::record(&other, 0));
  EXPECT_EQ(own->window.width, 10);
  for (int k = 0; k < 100; ++k) ASSERT_EQ(own->matrix[k], 1000 - k) << k;
  other.matrix[0] = 7;
  EXPECT_EQ(own->matrix[0], 1000) << "a copy, not the source's buffer";
  cell->freeChildren();
  cell->free();
  dm_free_data(&other);
}

TEST_F(PhMatTree, SurfaceSelectionWithoutSphere) {
  PhMatDC* cell = made(0x2, 0, 0);
  auto* sel = static_cast<SelPC*>(cell->removeTypePC());
  sel->removeKey(2);
  std::string labels;
  for (int i = 0; i < sel->size(); ++i) labels += std::string(sel->labelAt(i)) + ",";
  EXPECT_EQ(labels, "None,Piston,Plane,Cylinder,");
  EXPECT_EQ(sel->selectionKey(), 1);
  cell->freeChildren();
  cell->free();
}
