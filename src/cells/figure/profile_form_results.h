// The form of a profile cell's profiles: the sag and the radius of curvature of each profile's
// parabola fit ("curvInfoCltn" after "requestCurvInfo" and "curvInfoValid"), and the quad test of
// circular profiles ("Quad Test").
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/result_groups.h"

// One value per profile, computed from the profile fits into the values the base reads.
class ProfileFormDC : public Num1DC {
  TS_OBJECT(ProfileFormDC)
 public:
  ProfileFormDC() = default;
  explicit ProfileFormDC(rt::ArchiveInit a) : Num1DC(a) {}
  ProfileFormDC(const ProfileFormDC& o) : Num1DC(o) {}
  int32_t calc() override;

 protected:
  static ProfileFormDC* made(const rt::Class* cls, rt::Object* model, const char* label, const char* ident);
  // The value of one profile's fit (no value when the fit cannot give one).
  virtual double valueOf(const curvInfo&) const { return kNoValue; }
  // Called before the fits are read: false when the result holds no values at all.
  virtual bool prepare() { return true; }

 private:
  std::vector<double> values_;
  dbl_ary view_{};
};

// "Sag", "D_SAG": -(x2 L^2) / 4 of each profile of L > 0 points.
class Sag1DC : public ProfileFormDC {
  TS_OBJECT(Sag1DC)
 public:
  Sag1DC() = default;
  explicit Sag1DC(rt::ArchiveInit a) : ProfileFormDC(a) {}
  static Sag1DC* masterModelNew(const rt::Class* cls, rt::Object* model);

 protected:
  double valueOf(const curvInfo& fit) const override;
};

// "RadCrv", "D_RAD_CURV": p^2 / (2 (-x2)) of each profile of more than 2 points, p its point
// spacing in the result's units (the pixel size times the end points' distance over L - 1); 0 for
// a straight profile. No values without a lateral calibration.
class Rad1DC : public ProfileFormDC {
  TS_OBJECT(Rad1DC)
 public:
  Rad1DC() = default;
  explicit Rad1DC(rt::ArchiveInit a) : ProfileFormDC(a) {}
  static Rad1DC* masterModelNew(const rt::Class* cls, rt::Object* model);

 protected:
  bool prepare() override;
  double valueOf(const curvInfo& fit) const override;

 private:
  double pixel_ = 0;  // in internal units, for the current calc
};

// "Quad Test", "D_QUAD_TEST": for each circular profile of the parent's "sliceCltn" the largest
// peak-to-valley within a quarter of the circle ("Quad PV") and the angles of its peak and valley
// in degrees; no values for a linear profile cell. Made by
// "masterModel:heightUnits:heightUnitsConverter:".
class QuadTestDC : public MnuDC {
  TS_OBJECT(QuadTestDC)
 public:
  QuadTestDC() = default;
  explicit QuadTestDC(rt::ArchiveInit a) : MnuDC(a) {}
  static QuadTestDC* make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* heightConverter);
  DataCell* process() override;
  void terminate() override;
  void* peakvalArray() { return &arrays_[0].view; }
  void* peakAngleArray() { return &arrays_[1].view; }
  void* valleyAngleArray() { return &arrays_[2].view; }

 private:
  struct Values {
    std::vector<double> v;
    dbl_ary view{};
    void bind() { view = {int32_t(v.size()), int32_t(v.size()), v.empty() ? nullptr : v.data()}; }
  };
  Values arrays_[3];
  rt::Object* angleConverter_ = nullptr;  // owned
};
