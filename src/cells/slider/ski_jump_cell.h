// "Ski Jump": on a two-rail slider, how far one air-bearing rail rises near its end above a
// reference surface fitted to both rails over a band further in, along two profiles on the
// rail's inner margins; and the end offset error, the rows between the first row reaching across
// the middle of the map and the first one that sees the two rails apart.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/texture/profiles/slider_profiles.h"
#include "model/cells/data_set.h"

class NumPC;
class SelPC;

class SkiJmpDC : public DataSet {
  TS_OBJECT(SkiJmpDC)
 public:
  SkiJmpDC() = default;
  explicit SkiJmpDC(rt::ArchiveInit a) : DataSet(a) {}
  SkiJmpDC(const SkiJmpDC&) = delete;
  // "masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:".
  static SkiJmpDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                         rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  DataCell* clear() override;
  const rt::Class* configClass() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  // The two profiles along the rail after the reference surface was removed, for the plot.
  void* sliceCltn() { return &profiles_; }
  ParamCell* param(const char* ident) const;
  ParamCell* attrib(const char* ident) const;

  // End offset error (pixels), ski jump 1 and 2 (phase counts); the largest int32 is no value.
  skiJumpResult result_{};

 private:
  int run(rt::Object* source, int32_t* message);
  void releaseProfiles();
  std::vector<ParamCell*> params_, attribs_;
  std::vector<slice*> profiles_;
  rt::Object* lateral_ = nullptr;
};
