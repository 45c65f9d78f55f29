/*
 * Hangs NumDC cells that read doubles inside the given cell by address, so the fields must outlive
 * them.
 */
#include "cells/poletip/field_results.h"

#include "cells/cell_makers.h"
#include "results/numeric/num_dc.h"

void add_field_results(DataCell* cell, rt::Object* model, const FieldResult* rows, int n, int32_t width, int32_t prec) {
  for (int i = 0; i < n; ++i) {
    const FieldResult& r = rows[i];
    NumDC* d = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, r.units,
                                                             model_converter(model, r.converter));
    d->identSTR(r.ident)->labelSTR(r.label)->menuKey(3);
    d->dataType('d');
    d->dataPtr(r.field);
    d->dataSource(cell);
    // The tests differ because 0 is a real number of decimals but not a usable width.
    if (width > 0) d->defaultWidth(width);
    if (prec >= 0) d->defaultPrec(prec);
    cell->addChild(d);
  }
}
