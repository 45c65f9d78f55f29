/*
 * Registers a lay-curve source that answers selectors from its own fields, and fills and frees its
 * curves.
 */
#include "views/lay_source_stub.h"

#include <gtest/gtest.h>

#include "core/record_alloc.h"

TS_CLASS(LaySourceStub, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("anglesToPlot:", anglesToPlot), TS_OP("textureLayCltn", lay), TS_OP("ampThreshold", ampThreshold));

// Entry 0 is left untouched; amplitudes {0.2, 0.9} make entry 1 the points (0, 0.2), (1, 0.9).
void LaySourceStub::amplitudes(const std::vector<float>& amp) {
  curves.resize(2);
  flt_pnt2_ary& c = curves[1];
  EXPECT_EQ(dm_resize_flt_pnt2_ary(&c, int32_t(amp.size()), 0), 0);
  for (size_t p = 0; p < amp.size(); ++p) c.items[p] = {float(p), amp[p]};
  c.count = int32_t(amp.size());
}

// Points are freed while the list still holds their records, before the base class's own teardown.
void LaySourceStub::terminate() {
  for (flt_pnt2_ary& c : curves) dm_free_flt_pnt2_ary(&c);
  curves.clear();
  DataCell::terminate();
}
