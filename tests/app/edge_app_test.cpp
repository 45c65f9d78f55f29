// The edge blend application: its whole tree as the golden files give it (with the diagnostics
// option off and on), its four cells and two menus, its features and the edge map following the
// mask editor between the two notices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "model/cells/cell_tree_dump.h"
#include "model/cells/data_cell.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "test_data.h"
#include "toolkit/controls/menu.h"

namespace edge_app_test {

// A mask editor as far as its dependents hear it.
class EdgeEditorStub : public rt::Object {
  TS_OBJECT(EdgeEditorStub)
 public:
  void* defaultMask() { return nullptr; }
};
TS_CLASS(EdgeEditorStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("defaultMask", defaultMask));

namespace {

App* new_edge_app() {
  const rt::Class* k = rt::class_named("EdgeApp");
  return k ? k->perform(rt::sel<"new">).as<App>() : nullptr;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// TS_WRITE_VEXOR_TREES=1 rewrites the golden files.
TEST(EdgeBlendApp, TreeIsTheGoldenDump) {
  for (int diagnostics : {0, 1}) {
    SCOPED_TRACE(diagnostics);
    resetStartupOptions();
    startupSettings.diagnosticsEnabled = diagnostics;
    App* app = new_edge_app();
    ASSERT_NE(app, nullptr);
    const std::string got = cell_tree_dump(app);
    const std::string file =
        std::string(TS_TEST_DATA) + "/app/vexor_trees/EdgeApp" + (diagnostics ? "_diag.txt" : ".txt");
    if (std::getenv("TS_WRITE_VEXOR_TREES")) std::ofstream(file) << got;
    EXPECT_EQ(got, read_text(file)) << file;
    app->free();
  }
  resetStartupOptions();
}

TEST(EdgeBlendApp, CellsMenusFeaturesAndTheMaskEditor) {
  resetStartupOptions();
  App* app = new_edge_app();
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(app->labelSTR(), "Edge Blend Application");
  const struct {
    const char *cls, *label;
    int parent;  // row, -1 the application
  } tree[] = {{"IyMatDC", "Intensity Map", -1},
              {"IySlcDC", "Intensity Profile", 0},
              {"EdgeMatDC", "Edge Map", -1},
              {"PhSlcDC", "Edge Profile", 2}};
  // Its own four among the application's data sets, in their order.
  std::vector<DataCell*> cells;
  for (uint32_t i = 0; i < app->datasets()->size(); ++i) {
    auto* c = static_cast<DataCell*>(app->datasets()->at(int(i)));
    if (cells.size() < 4 && c->isMemberOf(rt::class_named(tree[cells.size()].cls))) cells.push_back(c);
  }
  ASSERT_EQ(cells.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(tree[i].cls);
    EXPECT_STREQ(cells[i]->labelSTR(), tree[i].label);
    EXPECT_EQ(cells[i]->parent(), tree[i].parent < 0 ? static_cast<DataCell*>(app) : cells[size_t(tree[i].parent)]);
  }
  EXPECT_EQ(cells[2]->dataSelector(), rt::sel<"cnmatPtr">);

  auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                    .as<rt::OrdCltn>();
  ASSERT_NE(menus, nullptr);
  std::vector<std::string> got;
  for (uint32_t i = 0; i < menus->size(); ++i) {
    auto* menu = static_cast<Menu*>(menus->at(int(i)));
    std::string line = menu->str();
    for (uint32_t j = 0; menu->children() && j < menu->children()->size(); ++j) {
      auto* item = static_cast<Menu1*>(menu->children()->at(int(j)));
      for (size_t k = 0; k < cells.size(); ++k)
        if (item->dataObject() == cells[k]) line += std::string(" ") + item->str() + "=" + std::to_string(k);
      EXPECT_EQ(item->selector(), rt::intern("menuSelection:"));
      EXPECT_EQ(item->receiver(), static_cast<rt::Object*>(app));
    }
    got.push_back(line);
  }
  menus->freeContents();
  menus->free();
  EXPECT_EQ(got, (std::vector<std::string>{"Intensity Map=0 Profile=1", "Edge Map=2 Profile=3"}));

  // Set by 0-based position; unlike the family's base, 10, 13, 18, 21, 31, 33, 34 and 35 are clear.
  const auto* rec = static_cast<const int32_t*>(app->isA()->perform(rt::sel<"appFeaturesPtr">).ptr());
  ASSERT_NE(rec, nullptr);
  std::vector<int> set;
  for (int i = 0; i < 40; ++i)
    if (rec[i]) set.push_back(i);
  EXPECT_EQ(set, (std::vector<int>{0, 1, 2, 5, 6, 8, 9, 11, 12, 14, 15, 16, 17, 19, 23, 24, 25, 26}));

  // Without a mask editor both notices do nothing; with one the edge map hears it in between.
  app->perform(rt::sel<"addMaskEditorChildDependents">);
  app->perform(rt::sel<"removeMaskEditorChildDependents">);
  auto* editor = rt::make<EdgeEditorStub>();
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  app->perform(rt::sel<"addMaskEditorChildDependents">);
  cells[2]->dataStale(0);
  editor->changed();
  EXPECT_EQ(cells[2]->dataStale(), 1);
  app->perform(rt::sel<"removeMaskEditorChildDependents">);
  cells[2]->dataStale(0);
  editor->changed();
  EXPECT_EQ(cells[2]->dataStale(), 0);
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  editor->free();
  app->free();
}

}  // namespace

}  // namespace edge_app_test
