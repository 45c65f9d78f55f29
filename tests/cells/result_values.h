// A result as a window asks for it: its group recomputed, then the result itself; no value when
// it is not valid.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "model/cells/data_cell.h"
#include "results/numeric/num_dc.h"
#include "units/no_value.h"

inline double fresh_value(NumDC* n) {
  n->dataStale(1);
  n->requestData();
  return n->dataValid() ? n->number() : kNoValue;
}

inline double member_value(DataCell* group, const char* ident) {
  group->dataStale(1);
  group->requestData();
  auto* n = static_cast<NumDC*>(group->lookupCell((std::string(group->identSTR()) + "/" + ident).c_str()));
  EXPECT_NE(n, nullptr) << ident;
  return n ? fresh_value(n) : kNoValue;
}
