// Prints a cell tree, one line per cell (path, class, label, key, flags, default), as the golden
// listings in tests/data/cells hold them:
//   cell_tree_dump <options> <results> <plots>     a phase map cell from its three creation words
//                                                  (numbers, 0x... accepted)
//   cell_tree_dump <class> [<slope type>]          a map or profile cell made by its factory with
//                                                  an application of its own and no converters
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "cells/phase/phase_map_cell.h"
#include "model/cells/cell_tree_dump.h"
#include "runtime/class.h"

namespace {

// The profile and map cells by class name; null for an unknown name.
DataCell* make_cell(const char* name, App* app, int32_t slopeType) {
  const rt::Class* cls = rt::class_named(name);
  if (!cls) return nullptr;
  rt::Value v;
  if (!std::strcmp(name, "PhSlcDC") || !std::strcmp(name, "PhSlcFThDC"))
    v = cls->perform(rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                     app, nullptr, nullptr, nullptr);
  else if (!std::strcmp(name, "RdSlcDC"))
    v = cls->perform(rt::sel<"masterModel:lateralUnitsConverter:angularUnitsConverter:heightUnitsConverter:">, app,
                     nullptr, nullptr, nullptr);
  else if (!std::strcmp(name, "SlpMatDC"))
    v = cls->perform(rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:slopeType:">, app, nullptr,
                     nullptr, slopeType);
  else if (!std::strcmp(name, "SlpSlcDC"))
    v = cls->perform(rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:">, app, nullptr, nullptr);
  else if (!std::strcmp(name, "PeaksValleysDC") || !std::strcmp(name, "SummitsDC"))
    v = cls->perform(rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:"
                             "slopeUnitsConverter:areaUnitsConverter:invAreaUnitsConverter:">,
                     app, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  else if (!std::strcmp(name, "StepHtSlcDC"))
    v = cls->perform(rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, app, nullptr, nullptr);
  else
    v = cls->perform(rt::sel<"masterModel:">, app);
  return v.as<DataCell>();
}

}  // namespace

int main(int argc, char** argv) {
  const bool byName = argc >= 2 && std::isalpha(static_cast<unsigned char>(argv[1][0]));
  if (!(byName ? argc <= 3 : argc == 4)) {
    std::fprintf(stderr, "usage: cell_tree_dump <options> <results> <plots> | <class> [<slope type>]\n");
    return 2;
  }
  if (!rt::freeze_classes()) return 1;
  auto* app = rt::make<App>();
  DataCell* cell = nullptr;
  if (byName) {
    cell = make_cell(argv[1], app, argc == 3 ? std::atoi(argv[2]) : 0);
    if (!cell) {
      std::fprintf(stderr, "cell_tree_dump: no cell of class %s\n", argv[1]);
      app->free();
      return 2;
    }
  } else {
    uint32_t words[3];
    for (int i = 0; i < 3; ++i) {
      char* end = nullptr;
      words[i] = static_cast<uint32_t>(std::strtoul(argv[i + 1], &end, 0));
      if (!end || *end) {
        std::fprintf(stderr, "cell_tree_dump: not a number: %s\n", argv[i + 1]);
        return 2;
      }
    }
    cell = PhMatDC::masterModelOptionsResultsPlots(nullptr, app, words[0], words[1], words[2]);
    if (!cell) return 1;
  }
  cell_tree_dump(cell, stdout);
  cell->freeChildren();
  cell->free();
  app->free();
  return 0;
}
