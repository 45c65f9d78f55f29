// What a notice means to a result group that owns a parameter tree, an attribute tree and a row of
// parameter and attribute cells it watches: a cell that was freed is forgotten, so the group never
// reads it again, and the group learns which of its parameters spoke.
#pragma once

namespace rt {
class Object;
}
class MnuPC;
class ParamCell;

// Forgets `sender` wherever the group holds it when `freed`; answers the index of the parameter
// cell `sender` is among `params[0..n)`, or -1 when it is none of them.
int paramGroupNotice(rt::Object* sender, bool freed, MnuPC*& paramTree, MnuPC*& attribTree,
                     ParamCell** params, ParamCell** attribs, int n);
