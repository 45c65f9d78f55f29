/*
 * Keeps what one wavelength-tuning acquisition leaves behind and moves it to and from acquisition
 * data files. Each setter clears its item's validity bit, copies or takes over the data, and sets
 * the bit once that has worked; readers are expected to test the bit first, since the memory of an
 * invalid item may still be allocated. Saving passes the valid items to the file writer, while
 * loading reads into a local record and hands the items over through the same setters. The
 * pedestal takes another path: it is reached by selector through a manager object, and the matrix
 * behind it outlives this store's data.
 */
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"

#include <cfloat>
#include <cstring>

#include "app/app_camera.h"
#include "analysis/wavelength_tuning/fb_copies.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "applications/kvl_members.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/phase_acquisition/camera_pedestal.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "units/no_value.h"

// These selector strings are what the store uses to reach its pedestal manager, through perform
// and respondsTo, so they must match the names used further down. If "isCPMatValid" were renamed
// here alone, the store would simply report that there is no valid pedestal.
TS_CLASS(CamPedestalMgr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("isCPMatValid", isCPMatValid),
         TS_OP("setSysCameraPedMat:", setSysCameraPedMat), TS_OP("setCameraPedMat:", setCameraPedMat),
         TS_OP("getSysCameraPedMat:sysInfo:", getSysCameraPedMatSysInfo),
         TS_OP("getCameraPedMat:", getCameraPedMat));

// The by-name interface of the store. "reset:" and "clear" differ: the first only zeroes the
// validity bits and leaves the memory allocated, the second frees the data as freeAllData does.
TS_CLASS(PreExtWmDataMgr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("setAllowedStorage:", setAllowedStorage), TS_OP("setCamPedDataMgr:", setCamPedDataMgr),
         TS_OP("getCamPedDataMgr", getCamPedDataMgr), TS_OP("setAnalyzeState:", setAnalyzeState),
         TS_OP("getAnalyzeState", getAnalyzeState), TS_OP("setGenericPeakPos:", setGenericPeakPos),
         TS_OP("isAnyDataValid", isAnyDataValid), TS_OP("ringOfFire", ringOfFire),
         TS_OP("isWmDataAttrValid", isWmDataAttrValid), TS_OP("getWmDataAttr:", getWmDataAttr),
         TS_OP("isPhasePFValid", isPhasePFValid), TS_OP("getPhasePF", phasePFRecord), TS_OP("isFbMatValid", isFbMatValid),
         TS_OP("getFbMatRef", fbMatRecord), TS_OP("getFbMatCpy", fbMatRecord),
         TS_OP("isCamPedMatValid", isCamPedMatValid), TS_OP("setWmDataAttrTime:", setWmDataAttrTime),
         TS_OP("freeFbMat", freeFbMat), TS_OP("freeAllData", freeAllData), TS_OP("reset:", reset),
         TS_OP("clear", clear), TS_OP("saveAcqDataTo:", saveAcqDataTo), TS_OP("loadAcqDataFrom:", loadAcqDataFrom));

// ---- the pedestal

int32_t CamPedestalMgr::isCPMatValid() {
  // The library answers through an int8_t, so the result is widened to a plain 0 or 1 here.
  int8_t valid = 0;
  cp_is_mat_valid(&valid);
  return valid != 0;
}

// Returns 0 on success, otherwise a message number: the library's error number is translated, not
// passed on.
int32_t CamPedestalMgr::setSysCameraPedMat(void* si) {
  const int e = cp_set_sys_ped(static_cast<const sysInfo*>(si));
  return e ? errorNumToMessage(e) : 0;
}

// The result is kept in e while the file is forgotten, so the forgetting happens whether or not
// the library accepted the matrix.
int32_t CamPedestalMgr::setCameraPedMat(void* m) {
  const int e = cp_set_ped_mat(static_cast<const floatmat*>(m));
  // The matrix is no longer the one of the file last read: the next live set-up must read its
  // file again rather than keep this one.
  cp_forget_ped_file();
  return e ? errorNumToMessage(e) : 0;
}

int32_t CamPedestalMgr::getSysCameraPedMatSysInfo(void* out, void* si) {
  const int e = cp_get_sys_ped_mat(static_cast<const sysInfo*>(si), static_cast<floatmat*>(out));
  return e ? errorNumToMessage(e) : 0;
}

// Answers the manager itself, not a status, so a caller who needs to know whether there is a
// pedestal asks isCPMatValid first.
CamPedestalMgr* CamPedestalMgr::getCameraPedMat(void* out) {
  if (out) cp_get_ped_mat(static_cast<floatmat*>(out));
  return this;
}

// ---- the store

int32_t kvl_data_inversion(const sysInfo* si) { return si ? int32_t(si->invertData ^ si->ftpsiInvertData) : 0; }

namespace {

// These are message numbers, which go straight to messageText; library error numbers must pass
// through errorNumToMessage first.
constexpr int32_t kWmdMsgNoData = 794, kWmdMsgNoMemory = 809, kWmdMsgInternal = 614;

// Copies at most size - 1 characters and writes no terminator when the text is longer, so the
// record must be zeroed beforehand. With size 40, 39 characters are kept and the fortieth byte
// stays NUL. A null text leaves the field as it was.
void wmd_text(uint8_t* rec, int32_t offset, int32_t size, const char* text) {
  if (!text) return;
  std::strncpy(reinterpret_cast<char*>(rec + offset), text, size_t(size - 1));
}

// The record holds these results as floats, so a missing value is written as FLT_MAX instead of
// being narrowed like a measurement.
float wmd_float(double v) { return is_no_value(v) ? FLT_MAX : float(v); }

rt::CharString* wmd_message(int32_t number) { return rt::make<rt::CharString>(messageText(number)); }

}  // namespace

// The attribute bytes are zeroed so that fields read before an acquisition give 0, and the frame
// record starts with separate_blocks set, a state that freeFbMat and freeAllData restore.
PreExtWmDataMgr::PreExtWmDataMgr() : genericPeakPos_(kNoValue) {
  ac_ftpsi_data_init(&data_);
  std::memset(data_.wm_attr, 0, sizeof data_.wm_attr);
  data_.frames.separate_blocks = 1;
}

PreExtWmDataMgr* PreExtWmDataMgr::forApplication(rt::Object* pedestalMgr) {
  auto* store = rt::make<PreExtWmDataMgr>();
  store->setAllowedStorage(int32_t(kWmdAll));
  store->setCamPedDataMgr(pedestalMgr);
  return store;
}

// Narrowing the mask invalidates at once the items it excludes: flags 0x00D with a mask of 0x005
// become 0x005, which drops the acquisition mask. Only the bit goes; the item's memory is not
// freed.
PreExtWmDataMgr* PreExtWmDataMgr::setAllowedStorage(int32_t mask) {
  allowed_ = uint32_t(mask);
  flags_ &= allowed_;
  return this;
}

PreExtWmDataMgr* PreExtWmDataMgr::setCamPedDataMgr(rt::Object* mgr) {
  pedMgr_ = mgr;
  return this;
}

PreExtWmDataMgr* PreExtWmDataMgr::setAnalyzeState(int32_t s) {
  analyzeState_ = s;
  return this;
}

PreExtWmDataMgr* PreExtWmDataMgr::setGenericPeakPos(double metres) {
  genericPeakPos_ = metres;
  return this;
}

// Gives the low 16 bits of the stored mode as a non-negative number: a mode of -1, stored
// sign-extended, comes back as 65535. Without valid attributes the answer is 0.
int32_t PreExtWmDataMgr::ringOfFire() const {
  if (!bit(kWmdAttr)) return 0;
  return int32_t(uint16_t(wmd_get<int32_t>(data_.wm_attr, kWmdAttrRingMode) & 0xFFFF));
}

// Changes the bits only; no item is filled, checked or freed.
PreExtWmDataMgr* PreExtWmDataMgr::setAllDataValid(int32_t f) {
  flags_ = f ? uint32_t(kWmdAll) : 0u;
  return this;
}

PreExtWmDataMgr* PreExtWmDataMgr::getWmDataAttr(void* out) {
  if (out) std::memcpy(out, data_.wm_attr, sizeof data_.wm_attr);
  return this;
}

PreExtWmDataMgr* PreExtWmDataMgr::setWmDataAttr(const void* attr) {
  if (attr) std::memcpy(data_.wm_attr, attr, sizeof data_.wm_attr);
  return flag(kWmdAttr, 1);
}

PreExtWmDataMgr* PreExtWmDataMgr::getSwInfo(void* out) {
  if (out) std::memcpy(out, &swInfo_, sizeof swInfo_);
  return this;
}

PreExtWmDataMgr* PreExtWmDataMgr::setSwInfo(const void* sw) {
  if (sw) std::memcpy(&swInfo_, sw, sizeof swInfo_);
  return flag(kWmdSwInfo, 1);
}

// After the call both records point at the same frames, so the caller must drop its own pointers
// without freeing them. A null source only clears the bit and keeps the old memory, whereas a
// source with neither matrix nor blocks also frees the frames held before.
PreExtWmDataMgr* PreExtWmDataMgr::setFbMatAsRef(void* frames) {
  flag(kWmdFbMat, 0);
  auto* src = static_cast<fbmat*>(frames);
  if (!src) return this;
  dm_free_fbmat(&data_.frames);
  if (!src->matrix && !src->blocks) return this;
  data_.frames = *src;
  return flag(kWmdFbMat, 1);
}

// The bit is cleared first, so each early return leaves the frames invalid, including the null
// source that answers 0.
int32_t PreExtWmDataMgr::setFbMatAsCopy(const void* frames) {
  flag(kWmdFbMat, 0);
  const auto* src = static_cast<const fbmat*>(frames);
  if (!src) return 0;
  fbmat& dst = data_.frames;
  // A store that never held frames takes the kind of pixel of the ones it copies.
  if (dst.elem_size < 1) dst.elem_size = src->elem_size, dst.elem_res = src->elem_res;
  if (dm_resize_fbmat(&dst, &src->window, src->n_buckets, 0)) {
    // Reported, and the operation fails with the store's frames marked invalid.
    tb_printf("setFbMatAsCopy: %s\n", messageText(kWmdMsgNoMemory));
    return kWmdMsgNoMemory;
  }
  // Each bucket whole, rows at the stored (aligned) width; a source of another window, stored
  // window or kind of pixel is not copied.
  if (src->elem_size == dst.elem_size && std::memcmp(&src->window, &dst.window, sizeof dst.window) == 0)
    (void)mt_copy_fb(src, &dst);
  flag(kWmdFbMat, 1);
  return 0;
}

// The bit is set only after both the resize and the copy have worked. A null source invalidates
// the mask and still answers 0.
int32_t PreExtWmDataMgr::setMask(const void* msk) {
  flag(kWmdMask, 0);
  const auto* src = static_cast<const mask*>(msk);
  if (!src) return 0;
  if (dm_resize_mask(&data_.msk, &src->window, 0)) {
    tb_printf("setMask: %s\n", messageText(kWmdMsgNoMemory));
    return kWmdMsgNoMemory;
  }
  if (mt_copy_mask(src, &data_.msk)) {
    tb_printf("setMask: %s\n", messageText(kWmdMsgInternal));
    return kWmdMsgInternal;
  }
  flag(kWmdMask, 1);
  return 0;
}

PreExtWmDataMgr* PreExtWmDataMgr::getCamPedMat(void* out) {
  if (pedMgr_ && out) pedMgr_->perform(rt::sel<"getCameraPedMat:">, rt::Value::record(out, 0));
  return this;
}

// Asks the manager each time and does not look at the kWmdCamPed bit, because the shared matrix
// can change without this store being told. The manager may be any object, hence the respondsTo
// test before the call.
int32_t PreExtWmDataMgr::isCamPedMatValid() {
  return pedMgr_ && pedMgr_->respondsTo(rt::sel<"isCPMatValid">) &&
         pedMgr_->perform(rt::sel<"isCPMatValid">).integer() != 0;
}

namespace {
// Overloads with one signature, so that copyArray can size each kind of array by its type alone.
int wmd_resize(int_ary* a, int32_t n) { return dm_resize_int_ary(a, n, 0); }
int wmd_resize(dbl_ary* a, int32_t n) { return dm_resize_dbl_ary(a, n, 0); }
int wmd_resize(wm_sensor_ary* a, int32_t n) {
  // The new block is obtained before the old one is released, so a failed allocation leaves the
  // array as it was. At least one element is requested, so a count of 0 still asks for a non-empty
  // block. Old samples are not carried over.
  auto* items = static_cast<wmSensorSample*>(dm_alloc(size_t(n > 0 ? n : 1) * sizeof(wmSensorSample)));
  if (!items) return ERR_NO_MEM;
  dm_free(a->items);
  a->items = items;
  a->capacity = n;
  a->count = n;
  return 0;
}
}  // namespace

// Shared body of the array setters below. A null source just invalidates the item, but a source
// with a count of 0 makes it valid and empty, so a caller for whom empty means absent must test
// the count first, as loadAcqDataFrom does.
template <class Ary>
PreExtWmDataMgr* PreExtWmDataMgr::copyArray(uint32_t b, Ary* dst, const void* src) {
  flag(b, 0);
  const auto* from = static_cast<const Ary*>(src);
  if (!from) return this;
  // An array the store cannot hold leaves the item empty and invalid.
  if (wmd_resize(dst, from->count)) return this;
  dst->count = from->count;
  if (from->count > 0 && from->items)
    std::memcpy(dst->items, from->items, sizeof(*from->items) * size_t(from->count));
  return flag(b, 1);
}

PreExtWmDataMgr* PreExtWmDataMgr::setVsyncTime(const void* a) { return copyArray(kWmdVsync, &data_.vsync_time, a); }
PreExtWmDataMgr* PreExtWmDataMgr::setPhasePF(const void* a) { return copyArray(kWmdPhasePF, &data_.phase_per_fr, a); }
PreExtWmDataMgr* PreExtWmDataMgr::setIntensPF(const void* a) { return copyArray(kWmdIntensPF, &data_.inten_per_fr, a); }
PreExtWmDataMgr* PreExtWmDataMgr::setMonPhase(const void* a) { return copyArray(kWmdMonPhase, &data_.phase, a); }
PreExtWmDataMgr* PreExtWmDataMgr::setWmSensors(const void* a) { return copyArray(kWmdSensors, &data_.wm_sensors, a); }

PreExtWmDataMgr* PreExtWmDataMgr::setWmDataAttrFromAcq(const ftpsi_param* anal, const sysInfo* si, acqParms* ap,
                                                        const acParms* ac, const cameraParams* cam,
                                                        int16_t ringOfFire) {
  flag(kWmdAttr, 0);
  // Built in a zeroed local record and stored whole at the end, so fields of a source passed as
  // null read 0 and nothing survives from the previous acquisition.
  uint8_t r[kWmDataAttrBytes] = {};
  if (si) {
    wmd_put<int32_t>(r, 88, si->system_type);
    // Going through int8_t keeps the sign: a board type byte of 0xFF is stored as -1, not 255.
    wmd_put<int32_t>(r, 92, int32_t(int8_t(si->board_type)));
    wmd_put<int32_t>(r, 96, si->sysSerial);
    wmd_put<int32_t>(r, 100, int32_t(si->sysIndex));
    wmd_put<float>(r, 200, si->wmReading1);
    wmd_put<float>(r, 204, si->wmReading2);
    wmd_put<uint32_t>(r, 212, si->wmPoweredS);
    wmd_put<uint32_t>(r, 216, si->wmCalAgeS);
    wmd_put<uint32_t>(r, 220, si->wmStatusFlags);
    // Two runs of four 4-byte fields, side by side: gains at 224 to 236, offsets at 240 to 252.
    for (int k = 0; k < 4; ++k) {
      wmd_put<float>(r, 224 + 4 * k, si->wmAdcGain[k]);
      wmd_put<uint32_t>(r, 240 + 4 * k, si->wmAdcOffs[k]);
    }
    wmd_put<float>(r, 256, si->wmSysGain);
    // Only the top four bits of the status word are repeated here: 0x80000003 gives 0x80000000.
    wmd_put<uint32_t>(r, 260, si->wmStatusFlags & 0xF0000000u);
    for (int k = 0; k < 3; ++k) wmd_put<float>(r, 264 + 4 * k, float(si->wmPhsOffs[k]));
    wmd_put<int32_t>(r, kWmdAttrInverted, kvl_data_inversion(si));
  }
  if (cam) {
    wmd_put<int32_t>(r, kWmdAttrCameraWidth, cam->width);
    wmd_put<int32_t>(r, kWmdAttrCameraHeight, cam->height);
    wmd_put<float>(r, 348, cam->pixelWidth);
    wmd_put<float>(r, 352, cam->pixelHeight);
  }
  if (ap) {
    const kvlAcqFields* k = kvl_acq_fields(ap);
    wmd_put<float>(r, 356, float(ap->lateral_res));
    wmd_text(r, 440, 40, ap->part_lot_num);
    wmd_text(r, 480, 40, ap->part_name);
    wmd_text(r, 520, 40, ap->part_ser_num);
    wmd_text(r, 560, 82, ap->comment);
    wmd_put<int32_t>(r, 816, ap->acq_mode);
    wmd_put<int32_t>(r, kWmdAttrSetupType, k->cavitySetupType);
    wmd_put<int32_t>(r, 836, int32_t(ap->camera_max_count));
    wmd_put<int32_t>(r, 840, k->monitorPhase);
    wmd_put<int32_t>(r, 848, k->fso);
    wmd_put<double>(r, 856, k->resFactor);
    wmd_put<int32_t>(r, 864, k->ftpsiPhaseRes);
    wmd_put<double>(r, 872, k->refrIndex2);
    wmd_put<double>(r, 880, k->wavelength2);
    wmd_put<double>(r, 888, k->groupIndex);
  }
  if (anal) {
    wmd_put<int32_t>(r, kWmdAttrFrames, anal->n_frames);
    wmd_put<double>(r, 752, anal->grab_rate);
    wmd_put<double>(r, kWmdAttrTuneRange, anal->acq_value);
    wmd_put<double>(r, 768, anal->d1_len);
    wmd_put<double>(r, 776, anal->index_n);
    wmd_put<double>(r, 784, anal->thickness);
    wmd_put<double>(r, 792, anal->d2_len);
    wmd_put<double>(r, kWmdAttrCavityOpd, anal->cav_len);
    wmd_put<double>(r, 808, anal->mon_opd);
    wmd_put<int32_t>(r, kWmdAttrSurfaces, anal->n_surfaces);
    wmd_put<int32_t>(r, kWmdAttrCavities, anal->n_peaks);
    wmd_put<int32_t>(r, 832, anal->phase_res_mode);
    wmd_put<int32_t>(r, 844, int32_t(anal->spare_flag));
  }
  // When this is skipped, the valid field and the seven results stay 0, so a reader must test the
  // valid field before using them.
  if (ac && ac->awm_enable) {
    wmd_put<int32_t>(r, kWmdAttrAwmValid, 1);
    // The control record's seven results in the file's order.
    constexpr int kOrder[7] = {0, 1, 3, 4, 5, 6, 2};
    // Value 2 moves to the end and those after it close up: value 3 lands at 900 + 8 = 908 and
    // value 2 at 900 + 24 = 924.
    for (int i = 0; i < 7; ++i)
      wmd_put<float>(r, kWmdAttrAwmResults + 4 * i, wmd_float(ac->awm_results.values[kOrder[i]]));
  }
  wmd_put<int32_t>(r, kWmdAttrRingMode, int32_t(ringOfFire));
  return setWmDataAttr(r);
}

// Does nothing while the attributes are invalid, and must follow setWmDataAttrFromAcq, which
// replaces the whole record and would wipe the wavelength. The same order holds for
// setWmDataAttrTime.
PreExtWmDataMgr* PreExtWmDataMgr::setWmDataAttrFinalWavelength(double metres) {
  if (bit(kWmdAttr)) wmd_put<double>(data_.wm_attr, kWmdAttrFinalWave, metres);
  return this;
}

PreExtWmDataMgr* PreExtWmDataMgr::setWmDataAttrTime(int32_t seconds) {
  if (bit(kWmdAttr)) wmd_put<int32_t>(data_.wm_attr, kWmdAttrTime, seconds);
  return this;
}

// The overrides go into the caller's copy, so a later save still writes the settings of the
// acquisition. The caller's buffer must hold the full kWmDataAttrBytes.
PreExtWmDataMgr* PreExtWmDataMgr::getWmDataAnalAttr(void* out) {
  if (!out) return this;
  auto* r = static_cast<uint8_t*>(out);
  std::memcpy(r, data_.wm_attr, sizeof data_.wm_attr);
  if (analyzeState_ == 4) {
    wmd_put<int32_t>(r, kWmdAttrSetupType, 5);
    wmd_put<double>(r, kWmdAttrCavityOpd, genericPeakPos_);
    wmd_put<int32_t>(r, kWmdAttrSurfaces, 2);
    wmd_put<int32_t>(r, kWmdAttrCavities, 1);
  }
  return this;
}

PreExtWmDataMgr* PreExtWmDataMgr::freeFbMat() {
  flag(kWmdFbMat, 0);
  dm_free_fbmat(&data_.frames);
  data_.frames.separate_blocks = 1;
  return this;
}

// The pedestal is left alone, as it belongs to the manager, and so are the allowed mask, the
// analysis state and the peak position. The software information keeps its bytes but loses its
// bit.
PreExtWmDataMgr* PreExtWmDataMgr::freeAllData() {
  ac_ftpsi_data_free(&data_);
  data_.frames.separate_blocks = 1;
  flags_ = 0;
  return this;
}

// Frames are the one item a file cannot do without; each other item is passed as null when it is
// not valid, so that stale memory behind a clear bit is not written.
rt::CharString* PreExtWmDataMgr::saveAcqDataTo(const char* path) {
  if (!bit(kWmdFbMat)) return wmd_message(kWmdMsgNoData);
  uint8_t attr[kWmDataAttrBytes] = {};
  swinfo sw{};
  floatmat ped{};
  const bool withPed = isCamPedMatValid() != 0;
  if (bit(kWmdAttr)) getWmDataAttr(attr);
  if (bit(kWmdSwInfo)) getSwInfo(&sw);
  if (withPed) getCamPedMat(&ped);
  const int e = ac_ftpsi_write_data_file(
      path, bit(kWmdSwInfo) ? &sw : nullptr, bit(kWmdAttr) ? attr : nullptr, &data_.frames,
      bit(kWmdMask) ? &data_.msk : nullptr, withPed ? &ped : nullptr, bit(kWmdVsync) ? &data_.vsync_time : nullptr,
      bit(kWmdPhasePF) ? &data_.phase_per_fr : nullptr, bit(kWmdIntensPF) ? &data_.inten_per_fr : nullptr,
      bit(kWmdMonPhase) ? &data_.phase : nullptr, bit(kWmdSensors) ? &data_.wm_sensors : nullptr);
  return e ? wmd_message(errorNumToMessage(e)) : nullptr;
}

rt::CharString* PreExtWmDataMgr::loadAcqDataFrom(const char* path) {
  // Done before the file is opened, so even a load refused at the header leaves the store empty.
  freeAllData();
  // The header first, nothing allocated: a window beyond the camera the file was taken with, or
  // more buckets than an analysis takes, is refused before the frames are read.
  uint8_t header[kFtpsiHeaderBytes];
  uint8_t attr[kWmDataAttrBytes] = {};
  if (int e = ac_ftpsi_read_data_file(path, header, nullptr, attr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr))
    return wmd_message(errorNumToMessage(e));
  windowInfo w{};
  int32_t buckets = 0;
  ac_ftpsi_header_extent(header, &w, &buckets);
  const int32_t camW = wmd_get<int32_t>(attr, kWmdAttrCameraWidth), camH = wmd_get<int32_t>(attr, kWmdAttrCameraHeight);
  // The coordinates are widened before the sum so that it cannot wrap in a narrower type. On a
  // camera 1024 wide, x 600 with width 424 ends exactly at the edge and passes, while width 425 is
  // refused. A file that records no camera size skips this test, but not the one on buckets.
  const bool beyondCamera = camW > 0 && camH > 0 && (int32_t(w.x) + w.width > camW || int32_t(w.y) + w.height > camH);
  if (beyondCamera || buckets < 0 || buckets > kWmdMaxBuckets) {
    tb_printf("loadAcqDataFrom: window (%d,%d,%d,%d) of %d buckets does not fit a %dx%d camera\n", w.x, w.y,
              w.width, w.height, buckets, camW, camH);
    return wmd_message(errorNumToMessage(ERR_CORRUPT_DATA_FILE));
  }
  ftpsiAcqData local{};
  ac_ftpsi_data_init(&local);
  swinfo sw{};
  // The second pass reads the contents into a local record, so the store is filled only once the
  // whole read has succeeded.
  int e = ac_ftpsi_read_data_file(path, header, &sw, local.wm_attr, &local.frames, &local.msk, &local.cam_ped,
                                  &local.vsync_time, &local.phase_per_fr, &local.inten_per_fr, &local.phase,
                                  &local.wm_sensors);
  if (!e) {
    setWmDataAttr(local.wm_attr);
    if (local.frames.matrix || local.frames.blocks) {
      // The store now owns these frames. The local record is emptied straight afterwards, because
      // ac_ftpsi_data_free below would otherwise release memory the store is using.
      setFbMatAsRef(&local.frames);
      local.frames.matrix = nullptr;
      local.frames.blocks = nullptr;
      local.frames = fbmat{};
    }
    if (local.msk.matrix) e = setMask(&local.msk) ? ERR_NO_MEM : 0;
    // The pedestal goes to the manager only after the mask was accepted. Nothing later can fail
    // the load, so a failed one does not replace the shared matrix, which emptying this store
    // could not undo.
    if (!e && pedMgr_ && local.cam_ped.matrix)
      pedMgr_->perform(rt::sel<"setCameraPedMat:">, rt::Value::record(&local.cam_ped, 0));
    if (!e) {
      // An empty array means the file had no such item, so its setter is not called and its bit
      // stays clear.
      if (local.vsync_time.count > 0) setVsyncTime(&local.vsync_time);
      if (local.phase_per_fr.count > 0) setPhasePF(&local.phase_per_fr);
      if (local.inten_per_fr.count > 0) setIntensPF(&local.inten_per_fr);
      if (local.phase.count > 0) setMonPhase(&local.phase);
      if (local.wm_sensors.count > 0) setWmSensors(&local.wm_sensors);
    }
  }
  // Runs on success and failure alike: the mask and the arrays were copied into the store, so the
  // local ones are still to be released.
  ac_ftpsi_data_free(&local);
  if (e) {
    // A mask failure comes after the attributes and frames were stored, so everything is dropped
    // and no half-loaded acquisition remains.
    freeAllData();
    return wmd_message(errorNumToMessage(e));
  }
  return nullptr;
}

void PreExtWmDataMgr::terminate() {
  // The data are released while the object is still whole, before the base class ends it.
  freeAllData();
  rt::Object::terminate();
}
