// The phase context over number and selection cells: creation tells nobody, rebinding tells its
// dependents once when a value differs, a cell's change is always passed on while notification is
// on, and a freed cell is forgotten.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "hardware/phase_context.h"
#include "results/stub_cells.h"
#include "runtime/class_def.h"

// Counts the notifications it hears.
class Listener : public rt::Object {
  TS_OBJECT(Listener)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    if (aspect == rt::Sel(rt::sel<"changed">)) ++heard;
  }
  int heard = 0;
};
TS_CLASS(Listener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace phase_context_test {
namespace {

struct Cells {
  StubNumber* scale = StubNumber::with(1.0);
  StubNumber* wave = StubNumber::with(632.8e-9);
  StubSelection* res = rt::make<StubSelection>();
  Cells() { res->key_ = 1; }
  ~Cells() {
    scale->free();
    wave->free();
    res->free();
  }
};

TEST(PhaseContext, CreationRebindingAndCellChanges) {
  Cells cells;
  Listener* l = rt::make<Listener>();
  PhaseContext* pc = PhaseContext::newWithCells(nullptr, cells.scale, cells.wave, cells.res, nullptr);
  pc->addDependent(l);
  EXPECT_EQ(pc->obliquityFactor(), 1.0);
  EXPECT_EQ(pc->quorPhaseRes(), 1);
  EXPECT_EQ(pc->intfScaleFactor(), 1.0);
  EXPECT_EQ(pc->wavelengthIn(), 632.8e-9);
  EXPECT_EQ(pc->notify(), 1);
  EXPECT_EQ(l->heard, 0);

  struct Step {
    const char* name;
    void (*act)(Cells&, PhaseContext*);
    int heard;  // notifications this step adds
  } steps[] = {
      {"rebinding to equal values", [](Cells& c, PhaseContext* p) { p->bindCells(c.scale, c.wave, c.res, nullptr); }, 0},
      {"a changed key, rebound", [](Cells& c, PhaseContext* p) {
         c.res->key_ = 2;
         p->bindCells(c.scale, c.wave, c.res, nullptr);
       }, 1},
      {"a cell's change", [](Cells& c, PhaseContext*) { c.scale->number(0.5); }, 1},
      {"a change to the same value is still passed on", [](Cells& c, PhaseContext*) { c.scale->number(0.5); }, 1},
      {"notification off: cached silently", [](Cells& c, PhaseContext* p) {
         p->setNotify(0);
         c.wave->number(550e-9);
         p->bindCells(c.scale, c.wave, c.res, nullptr);
       }, 0},
      {"on again: the next change is heard", [](Cells& c, PhaseContext* p) {
         p->setNotify(1);
         c.res->selectionKey(0);
       }, 1},
      {"a NaN counts as a change on rebinding", [](Cells& c, PhaseContext* p) {
         p->setNotify(0);
         c.scale->number(std::nan(""));
         p->setNotify(1);
         p->bindCells(c.scale, c.wave, c.res, nullptr);
       }, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const int before = l->heard;
    s.act(cells, pc);
    EXPECT_EQ(l->heard - before, s.heard);
  }
  EXPECT_EQ(pc->wavelengthIn(), 550e-9);
  EXPECT_EQ(pc->quorPhaseRes(), 0);
  pc->removeDependent(l);
  pc->free();
  l->free();
}

TEST(PhaseContext, ResolutionCodesAndAFreedCell) {
  struct Row {
    int32_t key, code;
  } rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {-1, 2}};
  for (const Row& r : rows) {
    Cells cells;
    cells.res->key_ = r.key;
    PhaseContext* pc = PhaseContext::newWithCells(nullptr, cells.scale, cells.wave, cells.res, nullptr);
    EXPECT_EQ(pc->quorPhaseRes(), r.code) << r.key;
    EXPECT_EQ(pc->userPhaseRes(), r.key);
    pc->free();
  }
  // A cell freed first leaves the context with its last value; terminating the context later
  // does not touch it.
  Cells cells;
  StubNumber* obliquity = StubNumber::with(0.9);
  PhaseContext* pc = PhaseContext::newWithCells(nullptr, cells.scale, cells.wave, cells.res, obliquity);
  EXPECT_EQ(pc->obliquityFactor(), 0.9);
  obliquity->free();
  EXPECT_EQ(pc->obliquityFactor(), 0.9);
  pc->free();
}

// Rebinding compares each of the four values, not the cells: one value differing is one
// notification, other cells with the same values none. A cell's change refreshes its own value
// only; a sender that is none of the cells, or another aspect, is not passed on.
TEST(PhaseContext, EachValueOnRebindingAndEachCellsChange) {
  Cells cells;
  StubNumber* obliquity = StubNumber::with(0.9);
  StubNumber* scale2 = StubNumber::with(2.0);
  StubNumber* scaleSame = StubNumber::with(1.0);
  StubNumber* wave2 = StubNumber::with(550e-9);
  StubSelection* res2 = rt::make<StubSelection>();
  res2->key_ = 0;
  Listener* l = rt::make<Listener>();
  struct Bind {
    const char* name;
    rt::Object *scale, *wave, *res, *obliquity;
    int heard;
  } binds[] = {
      {"the same cells", cells.scale, cells.wave, cells.res, obliquity, 0},
      {"another cell, the same value", scaleSame, cells.wave, cells.res, obliquity, 0},
      {"the scale factor", scale2, cells.wave, cells.res, obliquity, 1},
      {"the wavelength", cells.scale, wave2, cells.res, obliquity, 1},
      {"the resolution key", cells.scale, cells.wave, res2, obliquity, 1},
      {"no obliquity cell: 1 for 0.9", cells.scale, cells.wave, cells.res, nullptr, 1},
  };
  for (const Bind& b : binds) {
    SCOPED_TRACE(b.name);
    PhaseContext* pc = PhaseContext::newWithCells(nullptr, cells.scale, cells.wave, cells.res, obliquity);
    pc->addDependent(l);
    l->heard = 0;
    pc->bindCells(b.scale, b.wave, b.res, b.obliquity);
    EXPECT_EQ(l->heard, b.heard);
    pc->removeDependent(l);
    pc->free();
  }

  PhaseContext* pc = PhaseContext::newWithCells(nullptr, cells.scale, cells.wave, cells.res, obliquity);
  pc->addDependent(l);
  l->heard = 0;
  cells.scale->number(3.0);
  cells.wave->number(480e-9);
  cells.res->selectionKey(2);
  obliquity->number(0.8);
  EXPECT_EQ(l->heard, 4);
  EXPECT_EQ(pc->intfScaleFactor(), 3.0);
  EXPECT_EQ(pc->wavelengthIn(), 480e-9);
  EXPECT_EQ(pc->userPhaseRes(), 2);
  EXPECT_EQ(pc->obliquityFactor(), 0.8);
  l->heard = 0;
  pc->updateBecause(scale2, rt::sel<"changed">);
  cells.scale->changed(rt::sel<"value">);
  EXPECT_EQ(l->heard, 0) << "a stranger's change, or another aspect";
  EXPECT_EQ(pc->intfScaleFactor(), 3.0);
  pc->removeDependent(l);
  pc->free();

  // Missing cells among the first three read as 0, a missing obliquity cell as 1.
  PhaseContext* bare = PhaseContext::newWithCells(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(bare->intfScaleFactor(), 0.0);
  EXPECT_EQ(bare->wavelengthIn(), 0.0);
  EXPECT_EQ(bare->userPhaseRes(), 0);
  EXPECT_EQ(bare->obliquityFactor(), 1.0);
  bare->free();
  for (rt::Object* o : std::initializer_list<rt::Object*>{obliquity, scale2, scaleSame, wave2, res2, l}) o->free();
}

}  // namespace
}  // namespace phase_context_test
