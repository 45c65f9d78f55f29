#include "cells/param_group_notice.h"

#include "views/params/mnu_pc.h"

int paramGroupNotice(rt::Object* sender, bool freed, MnuPC*& paramTree, MnuPC*& attribTree,
                     ParamCell** params, ParamCell** attribs, int n) {
  if (freed && sender == paramTree) paramTree = nullptr;
  if (freed && sender == attribTree) attribTree = nullptr;
  int spoke = -1;
  for (int i = 0; i < n; ++i) {
    if (freed && sender == attribs[i]) attribs[i] = nullptr;
    if (sender != params[i]) continue;
    spoke = i;
    if (freed) params[i] = nullptr;
  }
  return spoke;
}
