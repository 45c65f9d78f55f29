// The data-tree dumper's tab-separated and XML listings of an application tree.
#include <gtest/gtest.h>

#include <cstdio>

#include "cell_tree_fixture.h"
#include "model/cells/data_tree_dumper.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "views/item_configs.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace data_tree_dump_test {

namespace {

// Negative so that it cannot clash with the format codes the tests pass, which are 0, 1 and 2.
constexpr int kAsCreated = -1;  // the dumper's format code left as made

// Runs a dumper over the tree from root into a temporary file and returns that file's text. The
// result is a string of its own, so it stays valid once the directory object has gone out of
// scope.
std::string dump(rt::Object* root, int code) {
  TempDir dir;
  std::string p = dir / "tree.txt";
  FILE* f = fopen(p.c_str(), "w");
  auto* d = rt::make<DataTreeDumper>();
  // Skipping the call for kAsCreated leaves a new dumper's own default in force, which lets a test
  // check that default.
  if (code != kAsCreated) d->formatCode(code);
  // A null return means the dump succeeded. EXPECT is used because gtest's ASSERT macros cannot
  // return from a function with a result, and the cleanup below still runs after a mismatch.
  EXPECT_EQ(d->dumpBeginningAt(root, f), nullptr);
  // Closing flushes the stdio buffer; reading the file before this could give a cut-off listing.
  fclose(f);
  d->free();
  return TempDir::read(p);
}

}  // namespace

TEST(DataTreeDump, TabSeparatedListingOfTheApplication) {
  CellTree t;
  // The configuration is set as a class, not an instance; this one is what makes the plot's row
  // read Filled Plot and Output Graphic.
  t.plot->config_ = FcPlotVwCfg::staticClass();
  // Read-only turns this result's operation into Output Result, while the PV row, left writable,
  // stays Input Result.
  t.detail->readOnly_ = 1;
  // Code 0 puts the headings and an empty line before the rows. A cell without a category keeps
  // its column, hence the two tabs in a row, and the cell inside the nested data set is listed
  // under Sub Set, not Test App.
  EXPECT_EQ(dump(t.app, 0),
            "Process Node\tCategory\tComponent\tOperation\tName\n"
            "\n"
            "Test App\t\tButton\tInvoke\tMeasure\n"
            "Test App\t\tText Box\tInput Control\tComment:\n"
            "Test App\tZ Angles\tText Box\tInput Control\tMin\n"
            "Test App\tZ Angles\tText Box\tInput Control\tMax\n"
            "Test App\tMisc\tText Box\tInput Attribute\tTime\n"
            "Test App\t\tText Box\tInput Control\tLimit\n"
            "Test App\t\tNumber Box\tOutput Result\tDetail\n"
            "Test App\t\tNumber Box\tInput Result\tPV: Value\n"
            "Test App\tPlots\tFilled Plot\tOutput Graphic\tProfile Plot\n"
            "Sub Set\t\tNumber Box\tInput Result\tRMS\n");
  // Code 2 leaves out the headings, so the text starts with the first row: 8 characters of name, 2
  // tabs and "Bu" make 12.
  EXPECT_EQ(dump(t.app, 2).substr(0, 12), "Test App\t\tBu");
  // A new dumper starts like code 0: 47 characters of heading line, 1 for the empty line and 12 of
  // the first row make 60.
  EXPECT_EQ(dump(t.app, kAsCreated).substr(0, 60),
            "Process Node\tCategory\tComponent\tOperation\tName\n\nTest App\t\tBu");
}

// A walk that starts below the application reaches cells without a data set name: each such cell
// reports it (a result and a parameter alike) and is still listed, with an empty process node.
TEST(DataTreeDump, AWalkBelowTheApplicationReportsTheMissingDataSetName) {
  CellTree t;
  for (rt::Object* start : {static_cast<rt::Object*>(t.detail), static_cast<rt::Object*>(t.limit)}) {
    // Made anew for each start and before the dump, so the count covers this walk alone.
    RtErrors errors;
    std::string tsv = dump(start, 2);
    // Without at least one message the loop below would pass having checked nothing.
    ASSERT_GE(errors.count(), 1u);
    for (const std::string& m : errors.messages()) EXPECT_EQ(m, "dataSetNameIn = nil");
    // With no headings under code 2, the text opens with the row itself: an empty process node and
    // an empty category leave just their two tabs.
    EXPECT_EQ(tsv.substr(0, 2), "\t\t") << tsv;
  }
}

TEST(DataTreeDump, XmlBlocksAreWellFormed) {
  CellTree t;
  // The label holds all four characters the expected text shows escaped: <, >, & and the double
  // quote.
  t.measure->labelSTR("Measure <fast> & \"clean\"");
  std::string xml = dump(t.app, 1);
  EXPECT_EQ(xml.substr(0, 10), "<DataCell>");
  // An empty category is still written, as an empty element, so each block keeps its five fields
  // in order.
  EXPECT_NE(xml.find("<DataCell>\n  <ProcessNode>Test App</ProcessNode>\n  <Category></Category>\n"
                     "  <Component>Button</Component>\n  <Operation>Invoke</Operation>\n"
                     "  <Name>Measure &lt;fast&gt; &amp; &quot;clean&quot;</Name>\n</DataCell>\n"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("<fast>"), std::string::npos);
}

TEST(DataTreeDump, CellTypes) {
  CellTree t;
  auto* d = rt::make<DataTreeDumper>();
  // Joins the component and operation that the dumper fills into two caller-owned strings, so one
  // comparison checks both. The text is copied out before the strings are freed.
  auto info = [&](rt::Object* cell) {
    auto* c = rt::make<rt::CharString>();
    auto* o = rt::make<rt::CharString>();
    d->getCellTypeInfo(cell, c, o);
    std::string s = std::string(c->str()) + "|" + o->str();
    c->free();
    o->free();
    return s;
  };
  EXPECT_EQ(info(t.pv), "Number Box|Input Result");
  t.pv->readOnly_ = 1;
  EXPECT_EQ(info(t.pv), "Number Box|Output Result");
  // This class gives no known component, and the operation is then Unknown too, although the cell
  // is still read-only from the step above.
  t.pv->config_ = StdVwCfg::staticClass();
  EXPECT_EQ(info(t.pv), "UNKNOWN|Unknown");
  // A newly made cell, with no configuration set here, is given its own class name as component.
  auto* plain = rt::make<DataCell>();
  EXPECT_EQ(info(plain), "DataCell|Unknown");
  plain->free();
  auto* param = rt::make<ParamCell>();
  EXPECT_EQ(info(param), "ParamCell|Unknown");
  param->free();
  EXPECT_EQ(info(t.measure), "Button|Invoke");
  // For a parameter the second word of the operation depends on the ident: the same cell was Input
  // Attribute in the full listing, and this ident leaves Input but makes the rest Unknown.
  t.time->identSTR("X_ODD");
  EXPECT_EQ(info(t.time), "Text Box|Input Unknown");
  // The returned string is the caller's to free. It ends in one newline, so the empty line seen in
  // a full listing is not part of it.
  rt::CharString* h = d->formatColumnHeadingsTextTsv();
  EXPECT_STREQ(h->str(), "Process Node\tCategory\tComponent\tOperation\tName\n");
  h->free();
  d->free();
}

// Every configuration class of the cell type table gives its component; item configurations take
// the operation from the cell (here a writable result), window configurations their own word.
TEST(DataTreeDump, EveryRowOfTheCellTypeTable) {
  struct Row {
    const char* config;
    const char* component;
    const char* operation;
  } rows[] = {
      {"ActVwCfg", "Button", "Input Result"},
      {"AnnotVwCfg", "Annotation", "Input Result"},
      {"BoolVwCfg", "Boolean Box", "Input Result"},
      {"ExecVwCfg", "Button", "Input Result"},
      {"IsoCntrlCfg", "List Box", "Input Result"},
      {"NumVwCfg", "Number Box", "Input Result"},
      {"UNumVwCfg", "Number Box", "Input Result"},
      {"AccNumVwCfg", "Number Box", "Input Result"},
      {"AnNumVwCfg", "Number Box", "Input Result"},
      {"AreaNumVwCfg", "Number Box", "Input Result"},
      {"InvAngNumVwCfg", "Number Box", "Input Result"},
      {"InvAreaNumVwCfg", "Number Box", "Input Result"},
      {"LnNumVwCfg", "Number Box", "Input Result"},
      {"HtNumVwCfg", "Number Box", "Input Result"},
      {"LtNumVwCfg", "Number Box", "Input Result"},
      {"SfNumVwCfg", "Number Box", "Input Result"},
      {"SlNumVwCfg", "Number Box", "Input Result"},
      {"VelNumVwCfg", "Number Box", "Input Result"},
      {"VoNumVwCfg", "Number Box", "Input Result"},
      {"PassFailVwCfg", "Pass/Fail Box", "Input Result"},
      {"ScriptVwCfg", "Button", "Input Result"},
      {"SelVwCfg", "List Box", "Input Result"},
      {"StrVwCfg", "Text Box", "Input Result"},
      {"FName1VwCfg", "Filename Box", "Input Result"},
      {"FNameVwCfg", "Filename Box", "Input Result"},
      {"SerNumVwCfg", "Text Box", "Input Result"},
      {"SurfCtlCfg", "Selection Box", "Input Result"},
      {"SurfVwCfg", "List Box", "Input Result"},
      {"TimeVwCfg", "Time Box", "Input Result"},
      {"MtfTableVwCfg", "MTF Table", "Output Graphic"},
      {"D2PlotVwCfg", "X-Y Plot", "Output Graphic"},
      {"CCPlotVwCfg", "Control Chart", "Output Graphic"},
      {"D3PlotVwCfg", "3D Plot", "Output Graphic"},
      {"FcPlotVwCfg", "Filled Plot", "Output Graphic"},
      {"ObPlotVwCfg", "Oblique Plot", "Output Graphic"},
      {"SdPlotVwCfg", "Solid Plot", "Output Graphic"},
      {"SlcPlotVwCfg", "Slice Plot", "Output Graphic"},
      {"SeidVwCfg", "Seidel Table", "Output"},
      {"StatsVwCfg", "Statistics Table", "Output"},
      {"AdvTxtStatsVwCfg", "Statistics Table", "Output"},
      {"ProcStatsVwCfg", "Statistics Table", "Output"},
      {"SlcStatsVwCfg", "Statistics Table", "Output"},
      {"ZernVwCfg", "Zernike Table", "Output"},
  };
  CellTree t;
  auto* d = rt::make<DataTreeDumper>();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.config);
    // The lookup is by name at run time, so a class that is not registered stops the test here
    // instead of leaving the cell with a null configuration.
    const rt::Class* cls = rt::class_named(r.config);
    ASSERT_NE(cls, nullptr);
    // One writable result serves all rows. Only its configuration changes, so differences in the
    // answers come from the table alone.
    t.pv->config_ = cls;
    // New strings for each row keep a word left by the previous row from satisfying the checks.
    auto* c = rt::make<rt::CharString>();
    auto* o = rt::make<rt::CharString>();
    d->getCellTypeInfo(t.pv, c, o);
    EXPECT_STREQ(c->str(), r.component);
    EXPECT_STREQ(o->str(), r.operation);
    c->free();
    o->free();
  }
  d->free();
}

TEST(DataTreeDump, AResultHoldingADataSetListsOnlyItself) {
  CellTree t;
  // Detached first, so that the data set hangs under the result alone when it is added there.
  t.sub->removeFromParent();
  t.pv->addChild(t.sub);
  std::string tsv = dump(t.app, 2);
  // RMS is the cell inside the moved data set; its absence shows that the walk does not go down
  // into a result's children.
  EXPECT_EQ(tsv.find("RMS"), std::string::npos);
  // The result's own row must still be there, otherwise an empty listing would also pass the check
  // above.
  EXPECT_NE(tsv.find("Test App\t\tNumber Box\tInput Result\tPV: Value\n"), std::string::npos);
}

}  // namespace data_tree_dump_test
