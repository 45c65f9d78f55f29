// The asphere analysis: shows the asphere results that travel in the header of the application's
// current data (the equation, zones, optimisation, Rv, V offset, outer percentage, distortion and
// its uncertainty) and two per-zone diagnostic plots read from text files in a directory the user
// names. It computes nothing; after a data file is loaded the application asks it to compare the
// maximum distortion with the user's high limit.
#pragma once
#include <cstdint>

#include "model/cells/data_set.h"

class AsphereDiagXYPlotDC;
class DirNamePC;
class NumDC;
class NumPC;
class SelPC;

class AsphereAnalysisDC : public DataSet {
  TS_OBJECT(AsphereAnalysisDC)
 public:
  AsphereAnalysisDC() = default;
  explicit AsphereAnalysisDC(rt::ArchiveInit a) : DataSet(a) {}
  // "masterModel:"
  static AsphereAnalysisDC* masterModelNew(const rt::Class* cls, rt::Object* model);

  const rt::Class* configClass() override;
  DataCell* process() override;
  // Warns when "Maximum Distortion:" holds a value above its high limit; changes nothing.
  AsphereAnalysisDC* checkMaximumDistortion();
  const char* getTopDataDirSTR() const;

  // The distortion warning (a warning confirmation); replaceable for callers without a screen.
  static void (*warn)(const char* text);

  NumPC* equationR0() const { return eqR0_; }
  NumDC* maximumDistortion() const { return maxDistortion_; }
  NumDC* distortionUncertainty() const { return distortionUncert_; }

 private:
  void resetCells();

  DirNamePC* topDir_ = nullptr;
  NumPC* eqR0_ = nullptr;
  NumPC* eqK_ = nullptr;
  NumPC* coef_[21] = {};
  NumPC* zones_ = nullptr;
  NumPC* r0_ = nullptr;
  SelPC* r0Optimization_ = nullptr;
  SelPC* optimizations_ = nullptr;
  SelPC* optimizationMode_ = nullptr;
  NumPC* optimizedR0_ = nullptr;
  NumPC* optimizedK_ = nullptr;
  NumPC* rv_ = nullptr;
  NumPC* vOffset_ = nullptr;
  NumPC* outerPct_ = nullptr;
  NumDC* maxDistortion_ = nullptr;
  NumDC* distortionUncert_ = nullptr;
};
