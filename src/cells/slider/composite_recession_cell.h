// "Composite Recession": on a two-rail slider, one profile across both rails at a set distance
// from the rail ends, levelled on a line through the peak of the chosen rail's inner edge and the
// other rail; on the chosen rail the glass recession (its lowest point) and the core recession
// (the sharpest peak near a nominal distance from the rail's outer edge), each with its location
// along the profile; and the end offset error.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/texture/profiles/slider_profiles.h"
#include "model/cells/data_set.h"
#include "plot_cells/other_plot_cells.h"

class CMHRecDC : public DataSet {
  TS_OBJECT(CMHRecDC)
 public:
  CMHRecDC();
  explicit CMHRecDC(rt::ArchiveInit a);
  CMHRecDC(const CMHRecDC&) = delete;
  // "masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:".
  static CMHRecDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                         rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  DataCell* clear() override;
  const rt::Class* configClass() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  void* slicePtr() { return &profile_; }
  // The core and glass points as the profile plot marks them: height and profile point of each.
  void* resultsPtr() { return &marks_; }
  int32_t coreRecValid() const;
  ParamCell* param(const char* ident) const;
  ParamCell* attrib(const char* ident) const;

  // Every field the largest int32 (no value) until a run stores it.
  coreGlassResult result_{};

 private:
  int run(rt::Object* source, int32_t* message);
  std::vector<ParamCell*> params_, attribs_;
  slice profile_{};
  coreRecessionRefs marks_{};
  rt::Object* lateral_ = nullptr;
};
