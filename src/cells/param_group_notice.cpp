/*
 * Finds a notice's sender in a row of watched parameter cells.
 */
#include "cells/param_group_notice.h"

int paramGroupNotice(rt::Object* sender, const rt::Watch<ParamCell>* params, int n) {
  // Without the null test, a null sender could match an emptied watch.
  for (int i = 0; i < n; ++i)
    if (sender && sender == params[i]) return i;
  return -1;
}
