#include "plot_cells_support.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "model/startup/abort_check.h"
#include "runtime/class_def.h"
#include "test_data.h"

// Many names lead to a few methods: the record names return record_ as an untyped pointer, and the
// validity names return valid_. Nothing checks the type, so a test must point record_ at the kind
// of record its cell expects. A cell that asks for a new name needs an entry here.
TS_CLASS(PlotSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("datamatPtr", record), TS_OP("peakvalInfoPtr", peakval),
         TS_OP("sliceCltn", slices), TS_OP("overallPeak", overallPeak), TS_OP("overallValley", overallValley),
         TS_OP("probInfoPtr", record), TS_OP("requestProbInfo", requestData), TS_OP("probInfoValid", dataValid),
         TS_OP("afcInfoPtr", record), TS_OP("requestAfcInfo", requestData), TS_OP("afcInfoValid", dataValid),
         TS_OP("spectrumCltn", record), TS_OP("requestSpectrumInfo", requestData),
         TS_OP("spectrumInfoValid", dataValid), TS_OP("sizeArray", sizes), TS_OP("autocovCltn", record),
         TS_OP("requestAutocovInfo", requestData), TS_OP("autocovInfoValid", dataValid),
         TS_OP("textureLayCltn", record), TS_OP("textureLayInfoValid", dataValid), TS_OP("psfInfoPtr", record),
         TS_OP("ampFreqCltn", record), TS_OP("ampFreqInfoValid", dataValid), TS_OP("envirNoiseCltn", record),
         TS_OP("envirNoiseInfoValid", dataValid), TS_OP("slicePtr", record), TS_OP("resultsPtr", record2),
         TS_OP("sliceInfoValid", dataValid), TS_OP("requestRVolumeInfo", requestData),
         TS_OP("rVolumeInfoValid", dataValid), TS_OP("rVolumeInfoPtr", record), TS_OP("brdfVectorPtr", record),
         TS_OP("getTopDataDirSTR", topDir));
TS_CLASS(PlotHeightConverter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("convert:from:to:", convertFromTo));
TS_CLASS(PlotModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("tberrNum:", tberrNum),
         TS_OP("lateralRes", lateralRes), TS_OP("numericAperture", numericAperture),
         TS_OP("heightUnitsConverter", heightUnitsConverter));

// Each line is a key followed by numbers, and a repeated key appends to its list. The numbers go
// through strtod, which also takes "inf" for an open limit. A file that cannot be opened gives an
// empty table, which shows up as missing keys in ref_values.
RefTable read_reference(const char* file) {
  RefTable out;
  std::ifstream f(std::string(TS_TEST_DATA) + "/plots/" + file);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string key, v;
    s >> key;
    while (s >> v) out[key].push_back(std::strtod(v.c_str(), nullptr));
  }
  return out;
}

const std::vector<double>& ref_values(const RefTable& t, const std::string& key) {
  // Static, because the function returns a reference and needs something that outlives the call
  // when the key is missing.
  static const std::vector<double> none;
  auto it = t.find(key);
  EXPECT_NE(it, t.end()) << key;
  return it == t.end() ? none : it->second;
}

void expect_curve(const flt_pnt2_ary& c, const std::vector<double>& x, const std::vector<double>& y,
                  const std::string& what, double tol) {
  // Keeps the loop within both lists. It ends this helper alone; the calling test goes on.
  ASSERT_EQ(c.count, int32_t(y.size())) << what;
  for (int32_t j = 0; j < c.count; ++j) {
    // An empty x list means that the caller compares y alone.
    if (!x.empty()) {
      EXPECT_NEAR(c.items[j].x, x[j], 1e-5 * (1 + std::fabs(x[j]))) << what << " x " << j;
    }
    // The tolerance is absolute near zero and relative for large values: with tol 1e-6, a y of 100
    // may differ by about 1e-4.
    EXPECT_NEAR(c.items[j].y, y[j], tol * (1 + std::fabs(y[j]))) << what << " y " << j;
  }
}

void expect_limits(const D2PlotDC* c, const std::vector<double>& lim, const std::string& what) {
  ASSERT_EQ(lim.size(), 4u);
  const double got[4] = {c->xAxisMin(), c->xAxisMax(), c->yAxisMin(), c->yAxisMax()};
  for (int i = 0; i < 4; ++i) {
    // Open limits are compared exactly, since the difference of two infinities is not a number.
    // The sign counts too.
    if (std::isinf(lim[i])) {
      EXPECT_EQ(got[i], lim[i]) << what << " limit " << i;
    } else {
      EXPECT_NEAR(got[i], lim[i], 1e-5 * (1 + std::fabs(lim[i]))) << what << " limit " << i;
    }
  }
}

PlotCellsTest::PlotCellsTest() {
  userAbortFlag = 0;
  // The member initialisers have already made both objects when this body runs.
  model->height_ = height;
}

PlotCellsTest::~PlotCellsTest() {
  // Cells go first, because they were given the source and the model and may still refer to them
  // while being freed.
  for (D2PlotDC* c : cells) c->free();
  source->free();
  height->free();
  model->free();
  userAbortFlag = 0;
}
