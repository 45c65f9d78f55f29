// What the plot data cell tests share: a source whose data operations answer the records a test
// gives it, an application that records the error numbers it is handed and answers its pixel
// size, height scale and numerical aperture, the reference tables written by the tools' scripts,
// and comparisons of curves and limits with them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/result_records.h"
#include "plot_cells/plot_data_cells.h"
#include "runtime/class.h"
#include "runtime/object.h"

class PlotSource : public rt::Object {
  TS_OBJECT(PlotSource)
 public:
  bool sharable() const override { return true; }
  void requestData() { ++requests_; }
  int32_t dataValid() const { return valid_; }
  void* record() { return record_; }
  void* peakval() { return &pv_; }
  void* slices() { return &slices_; }
  void* sizes() { return &sizes_; }
  double overallPeak() const { return peak_; }
  double overallValley() const { return valley_; }
  void* record2() { return record2_; }
  const char* topDir() const { return dir_.c_str(); }
  void* record_ = nullptr;
  void* record2_ = nullptr;
  std::string dir_;
  peakvalInfo pv_{};
  std::vector<slice*> slices_;
  dbl_ary sizes_{};
  double peak_ = 0, valley_ = 0;
  int32_t valid_ = 1, requests_ = 0;
};

// Converts 1 height count (102) into `scale_` Angstroms (11).
class PlotHeightConverter : public rt::Object {
  TS_OBJECT(PlotHeightConverter)
 public:
  bool sharable() const override { return true; }
  double convertFromTo(double v, int32_t from, int32_t to) const { return from == 102 && to == 11 ? v * scale_ : v; }
  double scale_ = 1;
};

class PlotModel : public rt::Object {
  TS_OBJECT(PlotModel)
 public:
  bool sharable() const override { return true; }
  void tberrNum(int32_t n) { err_ = n; }
  double lateralRes() const { return res_; }
  double numericAperture() const { return aperture_; }
  rt::Object* heightUnitsConverter() const { return height_; }
  int32_t err_ = 0;
  double res_ = 0, aperture_ = 0;
  rt::Object* height_ = nullptr;
};

// "<case>.<field>" -> values of a reference file under tests/data/plots.
using RefTable = std::map<std::string, std::vector<double>>;
RefTable read_reference(const char* file);
const std::vector<double>& ref_values(const RefTable& t, const std::string& key);

void expect_curve(const flt_pnt2_ary& c, const std::vector<double>& x, const std::vector<double>& y,
                  const std::string& what, double tol = 1e-6);
void expect_limits(const D2PlotDC* c, const std::vector<double>& lim, const std::string& what);

// Cells made for a test, fed by one source, reporting to one application; freed at the end.
struct PlotCellsTest : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  PlotModel* model = rt::make<PlotModel>();
  PlotSource* source = rt::make<PlotSource>();
  PlotHeightConverter* height = rt::make<PlotHeightConverter>();
  std::vector<D2PlotDC*> cells;
  PlotCellsTest();
  ~PlotCellsTest() override;
  template <class T>
  T* make(int32_t x = 0, rt::Object* xc = nullptr, int32_t y = 0) {
    auto* c = static_cast<T*>(D2PlotDC::masterModelUnits(T::staticClass(), model, x, xc, y, nullptr));
    c->dataSource(source);
    cells.push_back(c);
    return c;
  }
};
