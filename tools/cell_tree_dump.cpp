// Prints the cell tree of a phase map cell made from its three creation words, one line per cell
// (path, class, label, key, flags, default), as the golden listings in tests/data/cells hold them:
//   cell_tree_dump <options> <results> <plots>     (numbers, 0x... accepted)
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "cells/ph_mat_dc.h"
#include "model/cells/cell_tree_dump.h"
#include "model/runtime/class.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cell_tree_dump <options> <results> <plots>\n");
    return 2;
  }
  uint32_t words[3];
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    words[i] = static_cast<uint32_t>(std::strtoul(argv[i + 1], &end, 0));
    if (!end || *end) {
      std::fprintf(stderr, "cell_tree_dump: not a number: %s\n", argv[i + 1]);
      return 2;
    }
  }
  if (!rt::freeze_classes()) return 1;
  auto* app = rt::make<App>();
  PhMatDC* cell = PhMatDC::masterModelOptionsResultsPlots(nullptr, app, words[0], words[1], words[2]);
  if (!cell) return 1;
  cell_tree_dump(cell, stdout);
  cell->freeChildren();
  cell->free();
  app->free();
  return 0;
}
