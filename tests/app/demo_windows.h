// The windows the print and script tests add to the bundled demonstration application as a user
// does through its cell menus, and what they read back: the window that shows a cell, Python's
// readings of the files written (PIL for pictures, the csv module for tables) and a statistics
// window's table as it stands on the screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/application_file.h"
#include "app/views/app_vw.h"
#include "model/cells/cell_text.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/controls/string_layer.h"
#include "views/data_vw.h"
#include "views/number/num_vw.h"
#include "toolkit/platform/gp_window.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/stats/stats_vw.h"
#include "views/stats/stats_vw_cfg.h"
#include "views/std_vw.h"

namespace demowin {

// The file dialog's user: types the path into the name line and accepts it.
struct TypeThePath : fdlg::FileDialogUser {
  std::string path;
  std::string said;
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    s.typeName(path);
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string& text) override { said += text; }
  bool ask(const std::string&) override { return true; }
};

inline std::string ident_of(rt::Object* o) {
  rt::Object* cell = o->respondsTo(rt::sel<"dataObject">) ? o->perform(rt::sel<"dataObject">).obj() : nullptr;
  return cell ? cells::text_of(cell, "identSTR") : "";
}

// The top-level entry of a menu list that adds the cell with the ident (whose source has the
// ident source, when one is named).
inline rt::Object* entry_for(rt::OrdCltn* list, const char* ident, const char* source) {
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    rt::Object* e = list->at(int(i));
    if (ident_of(e) == ident) {
      rt::Object* cell = e->perform(rt::sel<"dataObject">).obj();
      rt::Object* from = cell && cell->respondsTo(rt::sel<"dataSource">) ? cell->perform(rt::sel<"dataSource">).obj() : nullptr;
      if (!source || (from && cells::text_of(from, "identSTR") == source)) return e;
    }
    rt::Object* kids = e->respondsTo(rt::sel<"children">) ? e->perform(rt::sel<"children">).obj() : nullptr;
    if (kids && kids->isKindOf(rt::OrdCltn::staticClass()))
      if (rt::Object* found = entry_for(static_cast<rt::OrdCltn*>(kids), ident, source)) return found;
  }
  return nullptr;
}

// Chooses the entry as the user does and answers the configuration it added.
inline Config* choose(StdVwCfg* window, rt::OrdCltn* list, const char* ident, PT origin, PT extent,
               const char* source = nullptr) {
  rt::Object* entry = entry_for(list, ident, source);
  Config* made = nullptr;
  if (entry) {
    const uint32_t before = window->frontConfigs() ? window->frontConfigs()->size() : 0;
    window->menuSelection(entry);
    rt::OrdCltn* fronts = window->frontConfigs();
    if (fronts && fronts->size() > before) made = static_cast<Config*>(fronts->at(int(fronts->size() - 1)));
  }
  if (list) list->freeContents()->free();
  if (made) made->origin(uint32_t(origin))->extent(uint32_t(extent));
  return made;
}

// The first layer in the tree (of the class, when one is given) whose configuration shows the cell
// with the ident: a window, or an item of one such as a button or a number box.
inline Layer* view_on(Layer* l, const std::string& ident, const rt::Class* kind = nullptr) {
  if ((!kind || l->isKindOf(kind)) && l->respondsTo(rt::sel<"config">)) {
    rt::Object* cfg = l->perform(rt::sel<"config">).obj();
    rt::Object* cell = cfg && cfg->respondsTo(rt::sel<"client">) ? cfg->perform(rt::sel<"client">).obj() : nullptr;
    if (cell && cells::text_of(cell, "identSTR") == ident) return l;
  }
  for (uint32_t i = 0; i < l->frontLayerCount(); ++i)
    if (Layer* found = view_on(l->frontLayerAtIndex(i), ident, kind)) return found;
  return nullptr;
}

// The window in the tree whose configuration shows the cell with the ident.
inline StdVw* window_on(Layer* l, const std::string& ident) {
  return static_cast<StdVw*>(view_on(l, ident, StdVw::staticClass()));
}

inline std::string python(const std::string& script, const std::string& path) {
  const std::string command = "/usr/bin/python3 -c '" + script + "' " + path + " 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Python's reading of a picture: "width height".
constexpr const char* kPicture =
    "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]); im.load(); print(im.size[0], im.size[1])";
// A statistics table read with Python's csv module, one line per row, its cells joined by "|".
inline std::string csv_rows(const std::string& path, char delimiter) {
  const std::string script = std::string("import csv, sys\nfor r in csv.reader(open(sys.argv[1]), delimiter=\"") +
                             (delimiter == '\t' ? "\\t" : ",") + "\"):\n    print(\"|\".join(c.strip() for c in r))";
  return python(script, path);
}

inline std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The statistics window's table as it stands on the screen: its row and statistic labels beside
// the texts its columns show, the column labels and units above, one line per row.
inline std::string shown_table(StatsVw* w) {
  std::string out = std::string(w->statsConfig()->titleSTR()) + "\n";
  std::string labels, units;
  for (NumVw* c : w->columns()) {
    labels += "|" + trimmed(c->labelLayer() ? c->labelLayer()->str() : "");
    units += "|" + trimmed(c->unitsLayer() ? c->unitsLayer()->str() : "");
  }
  out += labels + "\n" + units + "\n";
  for (size_t r = 0; r < size_t(w->maxIndex()); ++r) {
    out += trimmed(w->rowLabels()[r]->str());
    for (NumVw* c : w->columns()) out += "|" + trimmed(c->numberLayers()[r]->str());
    out += "\n";
  }
  for (size_t k = 0; k < w->statLabels().size(); ++k) {
    out += trimmed(w->statLabels()[k]->str());
    for (NumVw* c : w->columns()) out += "|" + trimmed(c->statLayers()[k]->str());
    out += "\n";
  }
  return out;
}

// A histogram beside the filled plot of the demonstration's map, and a data window on the map's
// crosshair profile with its plot, its length and size items and the slice and process statistics
// windows over them; answers the profile plot's ident (a fatal failure when one is missing).
inline std::string add_demo_windows(AppVwCfg* app) {
  std::string plot;
  [&] {
    DataVwCfg* data = nullptr;
    rt::OrdCltn* fronts = app->frontConfigs();
    for (uint32_t i = 0; i < fronts->size(); ++i)
      if (fronts->at(int(i))->isKindOf(DataVwCfg::staticClass()) &&
          cells::text_of(static_cast<DataVwCfg*>(fronts->at(int(i)))->client(), "identSTR") == "D_PH_TST_MAT")
        data = static_cast<DataVwCfg*>(fronts->at(int(i)));
    ASSERT_NE(data, nullptr);
    // The filled plot draws its crosshair, which gives the profiles their lines.
    for (uint32_t i = 0; i < data->frontConfigs()->size(); ++i)
      if (rt::Object* c = data->frontConfigs()->at(int(i)); c->isKindOf(FcPlotVwCfg::staticClass()))
        static_cast<FcPlotVwCfg*>(c)->sliceMode(8);
    ASSERT_NE(choose(data, data->plotMenuCltn(), "D_HIST_PLOT", pt_make(620, 400), pt_make(150, 120)), nullptr);
    auto* profile = static_cast<DataVwCfg*>(
        choose(app, app->dataViewMenuCltn(), "D_PH_SLC_CH_X", pt_make(200, 300), pt_make(400, 300), "D_PH_TST_MAT"));
    ASSERT_NE(profile, nullptr);
    rt::OrdCltn* plots = profile->plotMenuCltn();
    ASSERT_NE(plots, nullptr);
    plot = ident_of(plots->at(0));
    ASSERT_NE(choose(profile, plots, plot.c_str(), pt_make(10, 30), pt_make(300, 200)), nullptr);
    // The profile's PV and rms items, and the statistics windows over them.
    ASSERT_NE(choose(profile, profile->resultMenuCltn(), "D_LEN", pt_make(10, 240), pt_make(0, 0)), nullptr);
    ASSERT_NE(choose(profile, profile->resultMenuCltn(), "D_Size", pt_make(150, 240), pt_make(0, 0)), nullptr);
    ASSERT_NE(choose(profile, profile->resultMenuCltn(), "D_SLICE_STATS", pt_make(10, 300), pt_make(0, 0)), nullptr);
    ASSERT_NE(choose(profile, profile->resultMenuCltn(), "D_PROC_STATS", pt_make(200, 300), pt_make(0, 0)), nullptr);
  }();
  return plot;
}

// The application's window as the desktop opens a new application on a 1024 x 768 screen, and the
// map's data window with its filled plot chosen from the menus, the colours spread over the map's
// whole range; `plot` and `view` stay nil when a menu did not offer them. Closed with close().
struct MapPlot {
  AppVwCfg* cfg = nullptr;
  AppVw* window = nullptr;
  DataVwCfg* data = nullptr;
  FcPlotVwCfg* plot = nullptr;
  FcPlotVw* view = nullptr;
  MapPlot(App* app, Layer* root, const char* ident) {
    cfg = rt::make<AppVwCfg>();
    cfg->client(app);
    cfg->createSystemConfigs();
    root->originExtent(0, pt_make(1024, 768));
    window = AppVw::forApp(app, cfg);
    window->attachTo(root);
    window->outsideOrigin(pt_make(0, 0));
    window->outsideExtent(pt_make(1020, 760));
    window->show();
    cfg->activateAll();
    gp_backgroundModeFlag = 1;
    data = static_cast<DataVwCfg*>(choose(cfg, cfg->dataViewMenuCltn(), ident, pt_make(20, 20), pt_make(700, 560)));
    if (data)
      plot = dynamic_cast<FcPlotVwCfg*>(
          choose(data, data->plotMenuCltn(), "D_FC_PLOT", pt_make(10, 10), pt_make(460, 380)));
    gp_backgroundModeFlag = 0;
    if (!plot) return;
    plot->colorFit(0);
    window->show();
    cfg->activateAll();
    StdVw* shown = window_on(window, ident);
    view = shown ? dynamic_cast<FcPlotVw*>(window_on(shown, "D_FC_PLOT")) : nullptr;
  }
  ~MapPlot() {
    window->free();
    cfg->freeFrontConfigs();
    cfg->free();
  }
  MapPlot(const MapPlot&) = delete;
  MapPlot& operator=(const MapPlot&) = delete;
};

}  // namespace demowin
