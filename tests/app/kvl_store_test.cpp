// The store of a wavelength-tuning acquisition's raw material: its validity bits, the attributes
// an analysis sees, the frames handed over without a copy, its acquisition data file read back by
// an outside reader, and the process-wide camera pedestal through its manager.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/wavelength_tuning/ftpsi.h"
#include "app/app_camera.h"
#include "applications/app_families.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "core/frame_queue.h"
#include "core/fs/config_dirs.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/phase_acquisition/camera_pedestal.h"
#include "runtime/char_string.h"
#include "support/capture_printf.h"
#include "support/pedestal_file.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"

namespace kvl_store_test {

namespace {

std::string taken(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

struct Store {
  PreExtWmDataMgr* s = rt::make<PreExtWmDataMgr>();
  ~Store() { s->free(); }
  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  PreExtWmDataMgr* operator->() const { return s; }
};

// Frames of w x h pixels and n buckets, 8 bits each, pixel value (x + 3 y + 7 b) mod 256.
void make_frames(fbmat* fb, int16_t w, int16_t h, int16_t n) {
  dm_init_fbmat(fb);
  fb->separate_blocks = 1;
  fb->elem_size = 1;
  fb->elem_res = 8;
  const windowInfo win{0, 0, w, h};
  ASSERT_EQ(dm_resize_fbmat(fb, &win, n, 0), 0);
  for (int b = 0; b < n; ++b) {
    auto* p = static_cast<uint8_t*>(fb->blocks ? fb->blocks[b] : static_cast<uint8_t*>(fb->matrix) + size_t(b) * w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p[y * w + x] = uint8_t(x + 3 * y + 7 * b);
  }
}

const uint8_t* bucket(const fbmat* fb, int b) {
  const size_t plane = size_t(fb->window.width) * fb->window.height * size_t(fb->elem_size);
  return fb->blocks ? static_cast<const uint8_t*>(fb->blocks[b]) : static_cast<const uint8_t*>(fb->matrix) + plane * b;
}

TEST(KvlStore, ValidityBitsFollowTheirItemsTheAllowedStorageAndTheWholeWord) {
  Store st;
  EXPECT_FALSE(st->isAnyDataValid());
  EXPECT_EQ(st->ringOfFire(), 0);
  EXPECT_EQ(st->getAnalyzeState(), 1);
  EXPECT_FALSE(st->isCamPedMatValid()) << "no pedestal without a manager";
  dbl_ary a;
  dm_init_dbl_ary(&a);
  ASSERT_EQ(dm_resize_dbl_ary(&a, 3, 0), 0);
  a.count = 3;
  for (int i = 0; i < 3; ++i) a.items[i] = 0.5 * i;
  fbmat fb;
  make_frames(&fb, 8, 6, 4);
  const uint8_t attr[kWmDataAttrBytes] = {};
  st->setWmDataAttr(attr);
  st->setSwInfoValid(1);
  st->setFbMatAsRef(&fb);
  fb = fbmat{};
  st->setMaskValid(1);
  st->setPhasePF(&a);
  st->setIntensPF(&a);
  st->setMonPhase(&a);
  EXPECT_EQ(st->validFlags(), 0x1CF);
  EXPECT_EQ(st->getPhasePF()->items[2], 1.0) << "a copy of the values";
  EXPECT_NE(st->getPhasePF()->items, a.items);
  st->setAllowedStorage(0x004);
  EXPECT_EQ(st->validFlags(), 0x004) << "only the frames remain";
  st->setMaskValid(1);
  EXPECT_EQ(st->validFlags(), 0x00C) << "later setters ignore the allowed storage";
  st->setAllDataValid(1);
  EXPECT_EQ(st->validFlags(), 0xFFF);
  for (auto clear : {&PreExtWmDataMgr::setWmDataAttrValid, &PreExtWmDataMgr::setSwInfoValid,
                     &PreExtWmDataMgr::setFbMatValid, &PreExtWmDataMgr::setMaskValid,
                     &PreExtWmDataMgr::setCamPedMatValid, &PreExtWmDataMgr::setVsyncTimeValid,
                     &PreExtWmDataMgr::setPhasePFValid, &PreExtWmDataMgr::setIntensPFValid,
                     &PreExtWmDataMgr::setMonPhaseValid, &PreExtWmDataMgr::setWmSensorsValid})
    (st.s->*clear)(0);
  EXPECT_EQ(st->validFlags(), 0xC00);
  EXPECT_TRUE(st->isAnyDataValid()) << "bits 10 and 11 stand for no item";
  st->setAllDataValid(0);
  EXPECT_FALSE(st->isAnyDataValid());
  st->setWmDataAttrTime(77);
  int32_t t = -1;
  std::memcpy(&t, st->getAllData()->wm_attr + 4, 4);
  EXPECT_EQ(t, 0) << "no time into attributes that are not valid";
  dm_free_dbl_ary(&a);
}

TEST(KvlStore, FramesAreTakenOverWithoutACopy) {
  Store st;
  fbmat fb;
  make_frames(&fb, 8, 6, 4);
  void** blocks = fb.blocks;
  void* first = blocks ? blocks[0] : fb.matrix;
  st->setFbMatAsRef(&fb);
  fb = fbmat{};
  ASSERT_TRUE(st->isFbMatValid());
  EXPECT_EQ(st->getFbMatRef()->blocks, blocks);
  EXPECT_EQ(bucket(st->getFbMatRef(), 0), first);
  // A copy keeps the caller's frames apart.
  fbmat mine;
  make_frames(&mine, 8, 6, 4);
  EXPECT_EQ(st->setFbMatAsCopy(&mine), 0);
  EXPECT_NE(bucket(st->getFbMatRef(), 1), bucket(&mine, 1));
  EXPECT_EQ(std::memcmp(bucket(st->getFbMatRef(), 3), bucket(&mine, 3), 48), 0);
  dm_free_fbmat(&mine);
}

TEST(KvlStore, AGenericPeakAnalysisSeesACustomCavityOfThePeak) {
  Store st;
  ftpsi_param anal{};
  anal.n_frames = 120;
  anal.cav_len = 0.2;
  anal.n_surfaces = 3;
  anal.n_peaks = 3;
  st->setWmDataAttrFromAcq(&anal, nullptr, nullptr, nullptr, nullptr, 1);
  st->setAnalyzeState(4)->setGenericPeakPos(0.05);
  uint8_t seen[kWmDataAttrBytes], stored[kWmDataAttrBytes];
  st->getWmDataAnalAttr(seen);
  st->getWmDataAttr(stored);
  auto i32 = [](const uint8_t* r, int o) {
    int32_t v;
    std::memcpy(&v, r + o, 4);
    return v;
  };
  auto f64 = [](const uint8_t* r, int o) {
    double v;
    std::memcpy(&v, r + o, 8);
    return v;
  };
  EXPECT_EQ(i32(seen, 820), 5);
  EXPECT_EQ(f64(seen, 800), 0.05);
  EXPECT_EQ(i32(seen, 824), 2);
  EXPECT_EQ(i32(seen, 828), 1);
  EXPECT_EQ(f64(stored, 800), 0.2);
  EXPECT_EQ(i32(stored, 824), 3);
  EXPECT_EQ(st->ringOfFire(), 1);
}

// An outside reader of the attribute block, written from the record's layout table.
constexpr const char* kReader = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
a = data[976:976 + 1736]
assert len(a) == 1736
frames, = struct.unpack_from('<i', a, 748)
tune, = struct.unpack_from('<d', a, 760)
opd, = struct.unpack_from('<d', a, 800)
setup, = struct.unpack_from('<i', a, 820)
awm, = struct.unpack_from('<i', a, 896)
floats = struct.unpack_from('<7f', a, 900)
width, height = struct.unpack_from('<ii', a, 340)
print(frames, repr(tune), repr(opd), setup, awm, width, height)
print(' '.join(repr(f) for f in floats))
)PY";

TEST(KvlStore, ASavedAcquisitionReadsBackAndAnOutsideReaderFindsItsAttributes) {
  TempDir dir;
  const std::string path = dir / "scan.wmd";
  Store st;
  ftpsi_param anal{};
  anal.n_frames = 5;
  anal.acq_value = 6.0e9;
  anal.cav_len = 0.1;
  acqParms ap{};
  kvl_acq_fields(&ap)->cavitySetupType = 1;
  acParms ac{};
  ac.awm_enable = 1;
  for (int i = 0; i < 7; ++i) ac.awm_results.values[i] = i + 1;
  ac.awm_results.values[6] = HUGE_VAL;  // no value
  cameraParams cam{};
  cam.width = 8;
  cam.height = 6;
  st->setWmDataAttrFromAcq(&anal, nullptr, &ap, &ac, &cam, 0);
  fbmat fb;
  make_frames(&fb, 8, 6, 5);
  st->setFbMatAsRef(&fb);
  fb = fbmat{};
  int_ary vs;
  dm_init_int_ary(&vs);
  ASSERT_EQ(dm_resize_int_ary(&vs, 5, 0), 0);
  vs.count = 5;
  for (int i = 0; i < 5; ++i) vs.items[i] = 1000 + 16 * i;
  st->setVsyncTime(&vs);
  dm_free_int_ary(&vs);
  EXPECT_EQ(taken(st->saveAcqDataTo(path.c_str())), "");

  const std::string script = dir / "reader.py";
  std::ofstream(script) << kReader;
  const std::string out = run_shell("/usr/bin/python3 " + script + " " + path);
  // Results 1, 2, 4, 5, 6, 7, 3 of the control record; no value as the largest float.
  EXPECT_EQ(out, "5 6000000000.0 0.1 1 1 8 6\n1.0 2.0 4.0 5.0 6.0 3.4028234663852886e+38 3.0\n");

  Store back;
  EXPECT_EQ(taken(back->loadAcqDataFrom(path.c_str())), "");
  ASSERT_TRUE(back->isFbMatValid());
  EXPECT_TRUE(back->isWmDataAttrValid());
  EXPECT_TRUE(back->isVsyncTimeValid());
  EXPECT_FALSE(back->isMaskValid());
  EXPECT_EQ(std::memcmp(back->getAllData()->wm_attr, st->getAllData()->wm_attr, kWmDataAttrBytes), 0);
  for (int b = 0; b < 5; ++b) EXPECT_EQ(std::memcmp(bucket(back->getFbMatRef(), b), bucket(st->getFbMatRef(), b), 48), 0);
  EXPECT_EQ(back->getVsyncTime()->items[4], 1064);

  // Nothing to save without frames; a failed load leaves the store empty.
  Store empty;
  empty->setMaskValid(1);
  EXPECT_EQ(taken(empty->saveAcqDataTo((dir / "none.wmd").c_str())), " There is no data to save. ");
  CapturePrintf cap;
  EXPECT_NE(taken(back->loadAcqDataFrom((dir / "missing.wmd").c_str())), "");
  EXPECT_FALSE(back->isAnyDataValid());
}

TEST(KvlStore, AFileWhoseWindowExceedsItsCameraIsRefusedBeforeItsFramesAreRead) {
  TempDir dir;
  const std::string path = dir / "wide.wmd";
  Store st;
  cameraParams cam{};
  cam.width = 4;  // the frames below are 8 pixels wide
  cam.height = 6;
  st->setWmDataAttrFromAcq(nullptr, nullptr, nullptr, nullptr, &cam, 0);
  fbmat fb;
  make_frames(&fb, 8, 6, 3);
  st->setFbMatAsRef(&fb);
  fb = fbmat{};
  ASSERT_EQ(taken(st->saveAcqDataTo(path.c_str())), "");
  CapturePrintf cap;
  Store back;
  EXPECT_NE(taken(back->loadAcqDataFrom(path.c_str())), "");
  EXPECT_FALSE(back->isAnyDataValid());
  EXPECT_EQ(back->getFbMatRef()->blocks, nullptr);
  EXPECT_EQ(back->getFbMatRef()->matrix, nullptr);
  EXPECT_NE(cap.text().find("does not fit a 4x6 camera"), std::string::npos) << cap.text();
}

// The pedestal file of the current mode: n dark frames summed per pixel at the level given.
void write_pedestal(const std::string& path, float level, int n) {
  datamat sum;
  dm_init_data(&sum);
  sum.window = {0, 0, 8, 6};
  ASSERT_EQ(dm_alloc_data(&sum), 0);
  for (int i = 0; i < 48; ++i) sum.matrix[i] = int32_t(level * n);
  write_pedestal_sum(path, sum, n);
  dm_free_data(&sum);
}

TEST(KvlStore, ALoadedPedestalGivesWayToTheLiveOneAtTheNextLiveSetUp) {
  TempDir dir;
  setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
  tb_reset_config_dirs();
  CapturePrintf cap;
  sysInfo si{};
  si.acqModeSlot = 0;
  si.acqSubsample = 1;
  si.acqWidth = 8;
  si.acqHeight = 6;
  si.camera_rate = 30;
  char name[kCpPathBytes], cdir[kCpPathBytes], live[kCpPathBytes];
  ASSERT_EQ(gen_cam_ped_filename(name, cdir, live, &si), 0);
  write_pedestal(live, 20, 10);
  auto* peds = rt::make<CamPedestalMgr>();
  ASSERT_EQ(peds->setSysCameraPedMat(&si), 0) << cap.text();
  // A loaded acquisition brings its own pedestal.
  floatmat loaded;
  dm_init_float(&loaded);
  loaded.window = {0, 0, 8, 6};
  ASSERT_EQ(dm_alloc_float(&loaded), 0);
  for (int i = 0; i < 48; ++i) loaded.matrix[i] = 55;
  ASSERT_EQ(peds->setCameraPedMat(&loaded), 0);
  dm_free_float(&loaded);
  // Live again, the file unchanged: the mode's own pedestal is read back, not the loaded one kept.
  ASSERT_EQ(peds->setSysCameraPedMat(&si), 0);
  floatmat now{};
  cp_get_ped_mat(&now);
  ASSERT_NE(now.matrix, nullptr);
  EXPECT_FLOAT_EQ(now.matrix[0], 20);
  EXPECT_TRUE(peds->isCPMatValid());
  peds->free();
  cp_free_ped();
  unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
}

}  // namespace

}  // namespace kvl_store_test
