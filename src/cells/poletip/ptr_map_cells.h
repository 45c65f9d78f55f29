// The pole-tip recession cells of a magnetic-head application: the reference map of the test area
// ("PTR Map": trimmed, filtered, fitted and levelled), the map of the pole tips under it with the
// recession statistics of all poles and of each pole, and the etched area beside the poles with
// its etch and trim depths.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/result_records.h"

class NumPC;
class SelPC;
class BoolPC;

// "Pole Tips Map": the poles cut from the parent's map by the application's masks, cleaned and
// measured. Statistics are in phase counts; "Max PTR" is the lowest point (the deepest recession).
class PoleTipRecMat3DC : public MatDC {
  TS_OBJECT(PoleTipRecMat3DC)
 public:
  PoleTipRecMat3DC() = default;
  explicit PoleTipRecMat3DC(rt::ArchiveInit a) : MatDC(a) {}
  PoleTipRecMat3DC(const PoleTipRecMat3DC&) = default;
  static PoleTipRecMat3DC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                 rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  // Statistics of all poles (index 0) and of poles 1-3.
  struct Stats {
    double maxPtr, avgPtr, medianPtr, minPtr;
  };
  Stats stats[4] = {};
  double nPtr = 0;
  double ptrPercent[4] = {};
  double upperPtrPercent[4] = {};
  int32_t nPtrUsed = 0;
  double points = 0;

  // nPTR points, PTR %, PTR % 1-3, Upper PTR %, Upper PTR % 1-3, trim, trim 1-3, clip, spike height.
  NumPC* nPtrParam = nullptr;
  NumPC* percent[4] = {};
  NumPC* upperPercent[4] = {};
  NumPC* trim = nullptr;
  NumPC* poleTrim[3] = {};
  NumPC* clipSigma = nullptr;
  BoolPC* spikes = nullptr;
  NumPC* spikeHeight = nullptr;
  NumPC* trimA = nullptr;
  BoolPC* spikesA = nullptr;
  NumPC* spikeHeightA = nullptr;

 private:
  int run(const datamat* source, rt::Object* ptrCell, const char** message);
};

// The same cell under the name of the read-write head application.
class MRPoleTipRecMat3DC : public PoleTipRecMat3DC {
  TS_OBJECT(MRPoleTipRecMat3DC)
 public:
  MRPoleTipRecMat3DC() = default;
  explicit MRPoleTipRecMat3DC(rt::ArchiveInit a) : PoleTipRecMat3DC(a) {}
  MRPoleTipRecMat3DC(const MRPoleTipRecMat3DC&) = default;
};

// "PTR Map": the test area of the application's pole-tip cell, trimmed and filtered, with its
// piston, plane, sphere and cylinder fits and the chosen one removed.
class PoleTipRecMat2DC : public MatDC {
  TS_OBJECT(PoleTipRecMat2DC)
 public:
  PoleTipRecMat2DC() = default;
  explicit PoleTipRecMat2DC(rt::ArchiveInit a) : MatDC(a) {}
  PoleTipRecMat2DC(const PoleTipRecMat2DC&) = default;
  static PoleTipRecMat2DC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                 rt::Object* height);
  PoleTipRecMat2DC* windowInfoSelector(rt::Sel s);
  rt::Sel windowInfoSelector() const { return windowSel_; }
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  void* fitWindowPtr() { return &fitWindow; }
  double radius() const { return radius_; }
  void* plnSurfInfoPtr() { return &plane; }
  void* sphSurfInfoPtr() { return &sphere; }
  void* cylSurfInfoPtr() { return &cylinder; }

  windowInfo fitWindow{};
  double radius_ = 0;
  surfInfo plane{}, sphere{}, cylinder{};
  NumPC* trim = nullptr;
  SelPC* trimMode = nullptr;
  SelPC* filter = nullptr;
  SelPC* filterType = nullptr;
  BoolPC* filterTrim = nullptr;
  SelPC* filterSize = nullptr;
  SelPC* remove = nullptr;
  NumPC* trimA = nullptr;
  SelPC* trimModeA = nullptr;
  SelPC* filterA = nullptr;
  SelPC* filterTypeA = nullptr;
  BoolPC* filterTrimA = nullptr;
  SelPC* filterSizeA = nullptr;
  SelPC* removeA = nullptr;

 protected:
  static PoleTipRecMat2DC* build(PoleTipRecMat2DC* c, rt::Object* model, rt::Object* lateral, rt::Object* height,
                                 bool withTrim, bool withModelPlot);
  int run(const datamat* source, const windowInfo* area, int flipRow);

 private:
  rt::Sel windowSel_{};
};

// "PTR Map (Test)": the reference map without the trim.
class MRPoleTipRecMat2DC : public PoleTipRecMat2DC {
  TS_OBJECT(MRPoleTipRecMat2DC)
 public:
  MRPoleTipRecMat2DC() = default;
  explicit MRPoleTipRecMat2DC(rt::ArchiveInit a) : PoleTipRecMat2DC(a) {}
  MRPoleTipRecMat2DC(const MRPoleTipRecMat2DC&) = default;
  static MRPoleTipRecMat2DC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                   rt::Object* height);
};

// "Etch Area Map": the etched area around the pole, its plane-fit rms, deepest point and the mean
// depths left, right, above and below the pole.
class PoleTipEtchMatDC : public MatDC {
  TS_OBJECT(PoleTipEtchMatDC)
 public:
  PoleTipEtchMatDC() = default;
  explicit PoleTipEtchMatDC(rt::ArchiveInit a) : MatDC(a) {}
  PoleTipEtchMatDC(const PoleTipEtchMatDC&) = default;
  static PoleTipEtchMatDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                 rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  double rms = 0, maxEtchDepth = 0;
  double trimLeft = 0, trimRight = 0, trimLR = 0;
  double undershootTop = 0, undershootBottom = 0, undershootTB = 0;
  SelPC* regions = nullptr;
  NumPC* trim = nullptr;
  SelPC* trimMode = nullptr;

 private:
  int run(rt::Object* parent, const datamat* etch, const windowInfo* area);
};

// Kept for the read-write head application's class list: it never measures.
class MRPoleTipEtchMatDC : public PoleTipEtchMatDC {
  TS_OBJECT(MRPoleTipEtchMatDC)
 public:
  MRPoleTipEtchMatDC() = default;
  explicit MRPoleTipEtchMatDC(rt::ArchiveInit a) : PoleTipEtchMatDC(a) {}
  MRPoleTipEtchMatDC(const MRPoleTipEtchMatDC&) = default;
  DataCell* process() override { return this; }
};
