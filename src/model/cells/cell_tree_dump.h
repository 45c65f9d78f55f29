// A plain listing of a cell tree for reviews and golden tests: one tab-separated line per cell,
// depth first in creation order (a data cell, then its buttons, parameters, attributes and
// children, each with its own tree), with the columns
//   path     idents from the root joined with "/"
//   class    the cell's class
//   label    its label
//   key      its menu key
//   flags    B, P, A or D for the list that holds it (the root: D), then r read-only,
//            n data invalid when filed in, l the holder (or the data cell that holds its menu)
//            listens to the cell (is its dependent)
//   default  the value as text when the cell holds one, else "-"; a number with the decimal
//            places of its item
#pragma once
#include <cstdio>
#include <string>

#include "runtime/object.h"

std::string cell_tree_dump(rt::Object* root);
// The same for cells held by an object outside the tree (a manager that hands its cells to an
// application): "l" then says that this listener is a dependent of the cell.
std::string cell_tree_dump_heard_by(rt::Object* root, rt::Object* listener);
void cell_tree_dump(rt::Object* root, FILE* out);
