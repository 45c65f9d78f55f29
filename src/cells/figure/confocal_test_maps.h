// The two maps of a radius-of-curvature measurement: test-surface maps without the sphere, cone and
// homogeneity cells and the per-measurement save button, with a radius group after their Seidel
// group, the confocal map's ("Radius of Curvature", which also reads the cat's-eye map it is
// handed) and the cat's-eye map's ("Null Error"). The confocal map has no nominal radius either.
#pragma once
#include "cells/test_map/test_map_cell.h"

class ConfocalRadCrvDC;
class CatseyeRadCrvDC;

class ConfocalDC : public PhTstDC {
  TS_OBJECT(ConfocalDC)
 public:
  ConfocalDC() = default;
  explicit ConfocalDC(rt::ArchiveInit a) : PhTstDC(a) {}
  ConfocalDC(const ConfocalDC&) = default;
  // "masterModel:lateralUnitsConverter:heightUnitsConverter:": the test map, its radius group
  // after "D_SEIDELS", ident "D_CONFOCAL_MAT".
  static ConfocalDC* make(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* height);
  // The factory's reshaping steps, in the order it sends them.
  ConfocalDC* removeResults();
  ConfocalDC* removeParameters();
  ConfocalDC* removeAttributes();
  ConfocalDC* removeActuators();
  ConfocalDC* addResults();
  ConfocalDC* addParameters() { return this; }
  ConfocalDC* addAttributes() { return this; }
  ConfocalDC* addActuators() { return this; }
  // The group in waves and millimetres, not yet added anywhere.
  ConfocalRadCrvDC* defaultRadCrvDC();
  rt::Object* catseyeDataSource(rt::Object* map);
  ConfocalRadCrvDC* radCrvDC() const { return radCrvDC_; }

 private:
  ConfocalRadCrvDC* radCrvDC_ = nullptr;
  rt::Object* heightConverter_ = nullptr;
};

class CatseyeDC : public PhTstDC {
  TS_OBJECT(CatseyeDC)
 public:
  CatseyeDC() = default;
  explicit CatseyeDC(rt::ArchiveInit a) : PhTstDC(a) {}
  CatseyeDC(const CatseyeDC&) = default;
  static CatseyeDC* make(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* height);
  // The factory's reshaping steps, in the order it sends them.
  CatseyeDC* removeResults();
  CatseyeDC* removeParameters();
  CatseyeDC* removeAttributes();
  CatseyeDC* removeActuators();
  CatseyeDC* addResults();
  CatseyeDC* addParameters() { return this; }
  CatseyeDC* addAttributes() { return this; }
  CatseyeDC* addActuators() { return this; }
  CatseyeRadCrvDC* defaultNullErrorDC();
  CatseyeRadCrvDC* nullErrorDC() const { return nullErrorDC_; }

 private:
  CatseyeRadCrvDC* nullErrorDC_ = nullptr;
  rt::Object* heightConverter_ = nullptr;
};
