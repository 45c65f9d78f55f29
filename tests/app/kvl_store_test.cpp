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
#include "app_build.h"
#include "app/app_camera.h"
#include "applications/app_families.h"
#include "applications/kvl_members.h"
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

// A field of the attribute record at its byte offset.
template <class T>
T field(const uint8_t* record, int offset) {
  T v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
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
  // By name, under either name, the store answers its own frames: no copy the caller would free.
  EXPECT_EQ(st->perform(rt::sel<"getFbMatRef">).ptr(), static_cast<void*>(st->getFbMatRef()));
  EXPECT_EQ(st->perform(rt::sel<"getFbMatCpy">).ptr(), static_cast<void*>(st->getFbMatRef()));
  dm_free_fbmat(&mine);

  // A window whose rows are stored wider than they are (6 pixels at a stride of 8): every
  // bucket's rows come over whole, the last row too.
  fbmat narrow;
  dm_init_fbmat(&narrow);
  narrow.elem_size = 1, narrow.elem_res = 8;
  const windowInfo six{0, 0, 6, 5};
  ASSERT_EQ(dm_resize_fbmat(&narrow, &six, 3, 0), 0);
  ASSERT_EQ(narrow.stored.width, 8);
  const size_t plane = size_t(narrow.stored.width) * size_t(narrow.stored.height);
  for (int b = 0; b < 3; ++b)
    for (size_t i = 0; i < plane; ++i) static_cast<uint8_t*>(narrow.blocks[b])[i] = uint8_t(1 + i + 50 * b);
  ASSERT_EQ(st->setFbMatAsCopy(&narrow), 0);
  const fbmat* kept = st->getFbMatRef();
  ASSERT_EQ(kept->stored.width, 8);
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(std::memcmp(kept->blocks[b], narrow.blocks[b], plane), 0);
  }
  dm_free_fbmat(&narrow);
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
  EXPECT_EQ(field<int32_t>(seen, 820), 5);
  EXPECT_EQ(field<double>(seen, 800), 0.05);
  EXPECT_EQ(field<int32_t>(seen, 824), 2);
  EXPECT_EQ(field<int32_t>(seen, 828), 1);
  EXPECT_EQ(field<double>(stored, 800), 0.2);
  EXPECT_EQ(field<int32_t>(stored, 824), 3);
  EXPECT_EQ(st->ringOfFire(), 1);
}

// Each item's validity bit is its own (0x001 attributes up to 0x200 sensor samples; 0x010 the
// pedestal) and the array setters set theirs; an attribute record that is not valid answers no
// ring mode whatever its field holds, and the field's low 16 bits are answered unsigned.
TEST(KvlStore, EachItemHasItsBitAndTheRingModeIsItsFieldsLow16BitsUnsigned) {
  const struct {
    PreExtWmDataMgr* (PreExtWmDataMgr::*set)(int32_t);
    int32_t (PreExtWmDataMgr::*is)() const;
    int32_t bit;
  } items[] = {
      {&PreExtWmDataMgr::setWmDataAttrValid, &PreExtWmDataMgr::isWmDataAttrValid, 0x001},
      {&PreExtWmDataMgr::setSwInfoValid, &PreExtWmDataMgr::isSwInfoValid, 0x002},
      {&PreExtWmDataMgr::setFbMatValid, &PreExtWmDataMgr::isFbMatValid, 0x004},
      {&PreExtWmDataMgr::setMaskValid, &PreExtWmDataMgr::isMaskValid, 0x008},
      {&PreExtWmDataMgr::setCamPedMatValid, nullptr, 0x010},
      {&PreExtWmDataMgr::setVsyncTimeValid, &PreExtWmDataMgr::isVsyncTimeValid, 0x020},
      {&PreExtWmDataMgr::setPhasePFValid, &PreExtWmDataMgr::isPhasePFValid, 0x040},
      {&PreExtWmDataMgr::setIntensPFValid, &PreExtWmDataMgr::isIntensPFValid, 0x080},
      {&PreExtWmDataMgr::setMonPhaseValid, &PreExtWmDataMgr::isMonPhaseValid, 0x100},
      {&PreExtWmDataMgr::setWmSensorsValid, &PreExtWmDataMgr::isWmSensorsValid, 0x200},
  };
  for (const auto& item : items) {
    Store st;
    (st.s->*item.set)(7);  // any nonzero flag sets
    EXPECT_EQ(st->validFlags(), item.bit) << std::hex << item.bit;
    if (item.is) {
      EXPECT_EQ((st.s->*item.is)(), 1) << std::hex << item.bit;
    }
    EXPECT_TRUE(st->isAnyDataValid()) << std::hex << item.bit;
    (st.s->*item.set)(0);
    EXPECT_EQ(st->validFlags(), 0) << std::hex << item.bit;
  }
  {
    Store st;
    int_ary vs;
    dm_init_int_ary(&vs);
    ASSERT_EQ(dm_resize_int_ary(&vs, 2, 0), 0);
    vs.count = 2;
    st->setVsyncTime(&vs);
    wm_sensor_ary sensors{};
    wmSensorSample one{{1, 2, 3, 4}};
    sensors.capacity = sensors.count = 1;
    sensors.items = &one;
    st->setWmSensors(&sensors);
    EXPECT_EQ(st->validFlags(), 0x220);
    EXPECT_EQ(st->getWmSensors()->items[0].ch[3], 4);
    st->setVsyncTime(nullptr);
    EXPECT_EQ(st->validFlags(), 0x200) << "a nil array clears its bit";
    dm_free_int_ary(&vs);
  }
  const std::pair<int16_t, int32_t> rings[] = {{0, 0}, {1, 1}, {32767, 32767}, {-1, 65535}, {-32768, 32768}};
  for (const auto& [flag, answered] : rings) {
    Store st;
    st->setWmDataAttrFromAcq(nullptr, nullptr, nullptr, nullptr, nullptr, flag);
    EXPECT_EQ(st->ringOfFire(), answered) << flag;
    uint8_t a[kWmDataAttrBytes];
    st->getWmDataAttr(a);
    EXPECT_EQ(field<int32_t>(a, 868), int32_t(flag)) << "the 16-bit flag widened with its sign";
    st->setWmDataAttrValid(0);
    EXPECT_EQ(st->ringOfFire(), 0) << flag;
  }
}

// The attribute record by its layout: signed bytes widened, the calibration flags the top four
// bits of the status word, texts cut to 39 and 81 characters and zero-filled, the full-scale count
// truncated, the data inversion the two calibration bytes exclusive-or'ed, no wavelength-meter
// results unless the control record carries them, and a record not given leaves its group zero.
TEST(KvlStore, TheAttributeRecordIsFilledByItsLayout) {
  auto text = [](const uint8_t* r, int o, int n) { return std::string(reinterpret_cast<const char*>(r + o), size_t(n)); };
  sysInfo si{};
  si.board_type = 0xFF;  // -1 as a signed byte
  si.sysIndex = -2;
  si.wmStatusFlags = 0x9ABCDEF0u;
  si.wmAdcOffs[0] = 40000;
  si.wmPhsOffs[2] = 0.1;
  const std::string lot(45, 'L'), comment(90, 'C');
  acqParms ap{};
  ap.part_lot_num = lot.c_str();
  ap.comment = comment.c_str();
  ap.camera_max_count = 4095.9;
  acParms ac{};
  for (int i = 0; i < 7; ++i) ac.awm_results.values[i] = i + 1;  // not carried: awm_enable is 0
  Store st;
  st->setWmDataAttrFromAcq(nullptr, &si, &ap, &ac, nullptr, 0);
  uint8_t a[kWmDataAttrBytes];
  st->getWmDataAttr(a);
  EXPECT_EQ(field<int32_t>(a, 92), -1);
  EXPECT_EQ(field<int32_t>(a, 100), -2);
  EXPECT_EQ(field<uint32_t>(a, 220), 0x9ABCDEF0u);
  EXPECT_EQ(field<uint32_t>(a, 260), 0x90000000u);
  EXPECT_EQ(field<uint32_t>(a, 240), 40000u);
  EXPECT_EQ(field<float>(a, 272), float(0.1));
  EXPECT_EQ(text(a, 440, 40), std::string(39, 'L') + '\0');
  EXPECT_EQ(text(a, 560, 84), std::string(81, 'C') + std::string(3, '\0'));
  EXPECT_EQ(field<int32_t>(a, 836), 4095);
  EXPECT_EQ(field<int32_t>(a, 896), 0);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(field<float>(a, 900 + 4 * k), 0.0f) << k;
  EXPECT_EQ(field<int32_t>(a, 340), 0) << "no camera record, no camera size";
  EXPECT_EQ(field<int32_t>(a, 748), 0) << "no analysis record, no frame count";

  const struct {
    uint8_t invert, ftpsiInvert;
    int32_t recorded;
  } inversions[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}, {1, 3, 2}};
  for (const auto& c : inversions) {
    si.invertData = c.invert;
    si.ftpsiInvertData = c.ftpsiInvert;
    st->setWmDataAttrFromAcq(nullptr, &si, nullptr, nullptr, nullptr, 0);
    st->getWmDataAttr(a);
    EXPECT_EQ(field<int32_t>(a, 852), c.recorded) << int(c.invert) << " " << int(c.ftpsiInvert);
  }

  // Every field of the record in its place, each from its own source.
  {
    cameraParams cam{2.5e-6f, 3.5e-6f, 640, 480};
    ftpsi_param anal{};
    anal.n_frames = 128, anal.grab_rate = 60.5, anal.acq_value = 6e9, anal.d1_len = 0.011, anal.index_n = 1.46;
    anal.thickness = 0.006, anal.d2_len = 0.013, anal.cav_len = 0.0415, anal.mon_opd = 0.12, anal.n_surfaces = 4;
    anal.n_peaks = 6, anal.phase_res_mode = 2, anal.spare_flag = 1;
    acqParms full{};
    const std::string name = "slab 7", serial = "S-0042";
    full.part_name = name.c_str(), full.part_ser_num = serial.c_str();
    full.lateral_res = 1.25e-5, full.acq_mode = 7;
    kvlAcqFields* k = kvl_acq_fields(&full);
    k->cavitySetupType = 3, k->monitorPhase = 2, k->fso = 5, k->resFactor = 1.75, k->ftpsiPhaseRes = 1;
    k->refrIndex2 = 1.52, k->wavelength2 = 6.33e-7, k->groupIndex = 1.48;
    acParms withAwm{};
    withAwm.awm_enable = 1;
    for (int i = 0; i < 7; ++i) withAwm.awm_results.values[i] = 10 + i;
    withAwm.awm_results.values[5] = HUGE_VAL;  // not measured
    si.system_type = 31, si.sysSerial = 7777;
    st->setWmDataAttrFromAcq(&anal, &si, &full, &withAwm, &cam, 0);
    st->getWmDataAttr(a);
    EXPECT_EQ(field<int32_t>(a, 88), 31);
    EXPECT_EQ(field<int32_t>(a, 96), 7777);
    EXPECT_EQ(field<int32_t>(a, 340), 640);
    EXPECT_EQ(field<int32_t>(a, 344), 480);
    EXPECT_EQ(field<float>(a, 348), 3.5e-6f) << "the second pixel size";
    EXPECT_EQ(field<float>(a, 352), 2.5e-6f) << "the first pixel size";
    EXPECT_EQ(field<float>(a, 356), 1.25e-5f);
    EXPECT_EQ(text(a, 480, 7), name + '\0');
    EXPECT_EQ(text(a, 520, 7), serial + '\0');
    const std::pair<int, double> doubles[] = {{752, 60.5},  {760, 6e9},   {768, 0.011},  {776, 1.46},
                                              {784, 0.006}, {792, 0.013}, {800, 0.0415}, {808, 0.12},
                                              {856, 1.75},  {872, 1.52},  {880, 6.33e-7}, {888, 1.48}};
    for (auto [at, v] : doubles) EXPECT_EQ(field<double>(a, at), v) << at;
    const std::pair<int, int32_t> ints[] = {{748, 128}, {816, 7}, {820, 3}, {824, 4}, {828, 6}, {832, 2},
                                            {840, 2},   {844, 1}, {848, 5}, {864, 1}, {896, 1}};
    for (auto [at, v] : ints) EXPECT_EQ(field<int32_t>(a, at), v) << at;
    // The results in the order 1, 2, 4, 5, 6, 7, 3; one not measured is the largest float.
    const float awm[7] = {10, 11, 13, 14, FLT_MAX, 16, 12};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(field<float>(a, 900 + 4 * i), awm[i]) << i;
  }

  // The time goes into a valid record only.
  st->setWmDataAttrTime(1234);
  st->getWmDataAttr(a);
  EXPECT_EQ(field<int32_t>(a, 4), 1234);
}

// Only the generic-peak state (4) shows an analysis the custom cavity of the peak.
TEST(KvlStore, OnlyTheGenericPeakStateChangesWhatAnAnalysisSees) {
  ftpsi_param anal{};
  anal.cav_len = 0.2;
  anal.n_surfaces = 3;
  anal.n_peaks = 3;
  for (int32_t state : {1, 3, 4, 5}) {
    Store st;
    st->setWmDataAttrFromAcq(&anal, nullptr, nullptr, nullptr, nullptr, 0);
    st->setAnalyzeState(state)->setGenericPeakPos(0.05);
    uint8_t seen[kWmDataAttrBytes], stored[kWmDataAttrBytes];
    st->getWmDataAnalAttr(seen);
    st->getWmDataAttr(stored);
    EXPECT_EQ(std::memcmp(seen, stored, kWmDataAttrBytes) == 0, state != 4) << state;
  }
}

// Every concrete application of the family keeps its scans in a store that allows every item and
// reaches the application's own pedestal manager.
TEST(KvlStore, EachConcreteApplicationsStoreAllowsEveryItemAndHasItsPedestal) {
  Options options;
  for (const char* cls : {"KVLTwoSurfApp", "KVLCustomCavApp", "KVLPWinApp", "KVLPHomApp", "KVLOrvaneTwoSphereApp"}) {
    App* made = build(cls);
    auto* app = dynamic_cast<KVLApp*>(made);
    ASSERT_NE(app, nullptr) << cls;
    std::vector<rt::Object*> stores = {app->getAcqPreExtDataMgr()};
    if (auto* hom = dynamic_cast<KVLPHomApp*>(app)) stores = {hom->getFcAcqPreExtDataMgr(), hom->getEcAcqPreExtDataMgr()};
    for (rt::Object* o : stores) {
      auto* store = dynamic_cast<PreExtWmDataMgr*>(o);
      ASSERT_NE(store, nullptr) << cls;
      EXPECT_EQ(store->allowedStorage(), 4095) << cls;
      EXPECT_NE(app->getCamPedestalMgr(), nullptr) << cls;
      EXPECT_EQ(store->getCamPedDataMgr(), app->getCamPedestalMgr()) << cls;
    }
    made->free();
  }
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
