// Archives of the real archivable classes (cells, configurations, layers) as a hostile file may
// give them: links that come back on themselves, lists of one kind of member holding nil or
// another kind, texts shared inside a graph that is then deep-copied. Every case is refused as a
// load error or survives writing back, reading again, deep copying and freeing without a report.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "model/cells/config.h"
#include "model/cells/data_cell.h"
#include "model/cells/data_set.h"
#include "model/cells/param_cell.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/dep_object.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "test_data.h"
#include "toolkit/layers/layer.h"
#include "toolkit/layers/layer_group.h"

namespace hostile_archive_test {

namespace {

std::vector<std::string>& reports() {
  static std::vector<std::string> r;
  return r;
}
void record_report(rt::Object*, const char* fmt, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, args);
  reports().push_back(text);
}

class HostileArchive : public testing::Test {
 protected:
  void SetUp() override {
    reports().clear();
    keep_ = rt::set_error_hook(&record_report);
  }
  void TearDown() override { rt::set_error_hook(keep_); }
  rt::ErrorHook keep_ = nullptr;
};

const std::string H = "#AsciiFiler i3 \n";

// Lets go of a graph as the program does: a tree's owner frees its front members first.
void release(rt::Object* o) {
  if (o->is<Layer>()) static_cast<Layer*>(o)->freeFrontLayers();
  if (o->is<Config>()) static_cast<Config*>(o)->freeFrontConfigs();
  if (o->is<rt::OrdCltn>()) static_cast<rt::OrdCltn*>(o)->freeContents();
  o->free();
}

// A data cell record with the given parent record and label/ident records.
std::string dataCell(const char* parent, const char* label = "0", const char* ident = "0") {
  return std::string("0 #DataCell @0 @0 @") + parent + " @0 *0 *0 $0 *0 @0 @0 @0 @0 @" + label + " c0 @" + ident +
         " @0 i1 i0 c0 i0 i0 d0 d0 d0 i0 i0 @0 @0 \n";
}
// A sharable layer record with the given controller record.
std::string dropItem(const char* controller) {
  return std::string("0 #DropItem i0 i65537 i0 @0 @0 i0 @") + controller +
         " @0 @0 @0 i0 i0 s0 @0 @0 @0 i0 i0 i0 @0 @0 i0 i0 @0 \n";
}
// A layer group (a framed layer) with the given border colour record.
std::string layerGroup(const char* border) {
  return std::string("0 #LayerGroup i0 i65537 i0 @0 @0 i0 @0 @0 @0 @0 i0 i0 s1 @") + border +
         " @0 @0 i1 i1 i0 i0 s0 \n";
}
const std::string kText = "0 #CharString i1 *1\"x \n";
const std::string kFrontList = "4 #OrdCltn @3 i0 i1 \n";

TEST_F(HostileArchive, CyclesAndWrongMembersAreLoadErrors) {
  struct Case {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"cell its own parent", H + dataCell("1"), "its links come back to it"},
      {"two cells each other's parent", H + dataCell("2") + dataCell("1"), "its links come back to it"},
      {"parameter cell its own parent", H + "0 #ParamCell @1 @0 @0 @0 @0 i0 i0 i0 c2 \n", "its links come back to it"},
      {"configuration its own back, shared when attached", H + "0 #Config @0 @0 @0 @1 @0 l0 l0 i1 i1 \n",
       "its links come back to it"},
      {"layer its own back layer", H + "0 #Layer i0 i65537 i0 @1 @0 i0 @0 @0 @0 @0 i1 i0 \n", "its links come back"},
      // Layers that may be shared, so that only the cycle can refuse them.
      {"two layers each other's controller", H + dropItem("2") + dropItem("1"), "its links come back"},
      {"three layers controlling in a ring", H + dropItem("2") + dropItem("3") + dropItem("1"), "its links come back"},
      // A framed layer's colours are colours: a layer there (itself, whose end would end it
      // again) is painted with and copied as one.
      {"layer group its own border colour", H + layerGroup("1"), "a colour of it is no colour"},
      {"layer group with a layer as its border colour", H + layerGroup("2") + layerGroup("0"),
       "a colour of it is no colour"},
      {"front configurations holding nil",
       H + "0 #Config @0 @0 @0 @0 @2 l0 l0 i0 i1 \n" + kFrontList + "4 #IdArray i4 $0 @0 @0 @0 @0 \n", "holds nil"},
      {"front configurations holding a text",
       H + "0 #Config @0 @0 @0 @0 @2 l0 l0 i0 i1 \n" + kFrontList + "4 #IdArray i4 $0 @4 @0 @0 @0 \n" + kText,
       "holds an object of another class"},
      {"front layers holding nil",
       H + "0 #Layer i0 i65537 i0 @0 @2 i0 @0 @0 @0 @0 i0 i0 \n" + kFrontList + "4 #IdArray i4 $0 @0 @0 @0 @0 \n",
       "holds nil"},
      {"front layers holding a text",
       H + "0 #Layer i0 i65537 i0 @0 @2 i0 @0 @0 @0 @0 i0 i0 \n" + kFrontList + "4 #IdArray i4 $0 @4 @0 @0 @0 \n" +
           kText,
       "holds an object of another class"},
  };
  CapturePrintf quiet;
  for (const Case& c : cases) {
    rt::ReadResult r = rt::archive_read_bytes(c.text, "hostile");
    EXPECT_EQ(r.root, nullptr) << c.what;
    EXPECT_NE(r.error.find(c.why), std::string::npos) << c.what << ": " << r.error;
    if (r.root) r.root->free();
  }
  EXPECT_EQ(reports(), std::vector<std::string>{});
}

// What our own writer writes of each class reads back, writes the same text again, deep-copies
// and frees without a report; so do a text shared by two fields of one cell and a cell a list
// holds twice, whose copies must hold as many shares as the originals, while links that own
// nothing (a front configuration's or layer's back link) take none.
TEST_F(HostileArchive, RealClassesRoundTripDeepCopyAndFree) {
  std::vector<std::string> texts;
  auto written = [&](rt::Object* o) {
    texts.push_back(rt::archive_text(o));
    o->free();
  };
  written(rt::make<DataCell>());
  written(rt::make<DataSet>());
  written(rt::make<ParamCell>());
  written(rt::make<LayerGroup>());  // its three colours in their slots
  auto* config = rt::make<Config>();
  config->addFrontConfig(rt::make<Config>());
  texts.push_back(rt::archive_text(config));
  release(config);
  auto* layer = rt::make<Layer>();
  layer->addFrontLayer(rt::make<Layer>());
  texts.push_back(rt::archive_text(layer));
  release(layer);
  auto* twice = rt::make<rt::OrdCltn>();
  auto* cell = rt::make<DataCell>();
  cell->labelSTR("held twice");
  twice->add(cell)->add(cell->shared());
  texts.push_back(rt::archive_text(twice));
  release(twice);
  texts.push_back(H + dataCell("0", "2", "2") + kText);  // label and ident one shared text
  texts.push_back(H + dropItem("2") + dropItem("2"));    // a layer controlled by another, no ring
  for (const std::string& text : texts) {
    rt::ReadResult r = rt::archive_read_bytes(text, "good");
    ASSERT_NE(r.root, nullptr) << text << r.error;
    std::string again = rt::archive_text(r.root);
    rt::ReadResult r2 = rt::archive_read_bytes(again, "again");
    ASSERT_NE(r2.root, nullptr) << again << r2.error;
    rt::Object* copy = r.root->deepCopy();
    ASSERT_NE(copy, nullptr) << text;
    release(copy);
    release(r2.root);
    release(r.root);
    EXPECT_EQ(reports(), std::vector<std::string>{}) << text;
    reports().clear();
  }
}

// Archives the fuzzer found whose deep copies leaked: a configuration serving a configuration
// (its own back, or one serving it in turn), and a layer listed in front of one layer while it
// names another as its back. Each is refused with its reason; the same layer graph with its links
// agreeing reads, deep-copies and is let go of as the program does, under the leak checker of the
// sanitizer build. Each layer of it is its own controller: a layer that controls another holds it,
// and a front layer held elsewhere is only detached when its tree is let go of, so a controlled
// pair outlives the tree. What the test let go of is destroyed before it ends, so the checker
// judges this test's own release whatever test runs after it.
TEST_F(HostileArchive, DeepCopiesOfTheFuzzersFindingsLeakNothing) {
  auto fixture = [](const char* name) {
    std::ifstream in(std::string(TS_TEST_DATA) + "/fuzz/fuzz_archive_reader/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"config_deepcopy_leak", "Config: its client is a configuration"},
      {"config_deepcopy_leak2", "Config: its client is a configuration"},
      {"layer_graph_deepcopy_leak", "Layer: a member of its front list stands in front of another"},
  };
  CapturePrintf quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = fixture(c.name);
    ASSERT_FALSE(text.empty());
    rt::ReadResult r = rt::archive_read_bytes(text, c.name);
    EXPECT_EQ(r.root, nullptr);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  }
  std::string agreeing = fixture("layer_graph_deepcopy_leak");
  const std::pair<std::string, std::string> edits[] = {
      {"0 #Layer i0 i65537 i0 @4 @0 i0 @4 ", "0 #Layer i0 i65537 i0 @1 @0 i0 @5 "},  // back: the list's owner
      {"0 #Layer i0 i65537 i0 @1 @6 i0 @1 ", "0 #Layer i0 i65537 i0 @1 @6 i0 @4 "},
  };
  for (const auto& [wrong, right] : edits) {
    ASSERT_NE(agreeing.find(wrong), std::string::npos) << wrong;
    agreeing.replace(agreeing.find(wrong), wrong.size(), right);
  }
  rt::ReadResult r = rt::archive_read_bytes(agreeing, "agreeing");
  ASSERT_NE(r.root, nullptr) << r.error;
  rt::Object* copy = r.root->deepCopy();
  ASSERT_NE(copy, nullptr);
  release(copy);
  release(r.root);
  rt::detail::flush_quarantine();
  EXPECT_EQ(reports(), std::vector<std::string>{});
}

}  // namespace

}  // namespace hostile_archive_test
