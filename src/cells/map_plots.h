// The plots a map cell offers of its map, in pixels and phase counts: the process statistics, the
// filled, oblique, 3-D, solid-model and slice-distribution plots and (unless left out) the
// histogram, children of the cell in that order.
#pragma once

class DataCell;
namespace rt {
class Object;
}

void add_map_plots(DataCell* c, rt::Object* model, rt::Object* lateral, rt::Object* height, bool histogram = true);
