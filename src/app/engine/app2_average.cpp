// Averaging several data files into the application: the first file is an ordinary load, each
// further one is read, checked against the first, aligned to its fiducials when asked for,
// brought to its height scale and added to running sums; after the last one the current map is
// the point-wise average of the points enough files had. The state belongs to the application
// and lives from the first file of a selection to the end of the averaging.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/kernels/fiducial_registration.h"
#include "analysis/texture/maps/data_attr_check.h"
#include "app/engine/app2.h"
#include "app/app_host.h"
#include "app/file_manager/file_manager.h"
#include "core/errors.h"
#include "core/map/matrix_average.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/numeric/limits_status_mgr.h"
#include "results/numeric/process_dc.h"
#include "runtime/char_string.h"

namespace {

constexpr const char* kTooFew =
    " Cannot perform files averaging.\n The number of files loaded is less the minimum required. ";


// Both separators count, so "data\run/a.dat" gives "a.dat". A path without a separator comes back
// whole.
std::string afterLastSeparator(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

// Created by averageMultiData on the first file and kept between its calls. done counts the files
// already summed, so done == 0 marks the next file as the first. The camera size, scale factors
// and fiducials come from that first file, and later files are checked and scaled against them.
struct App2::AvgState {
  int32_t done = 0, selected = 0;
  int32_t cameraWidth = 0, cameraHeight = 0;
  double scale = 0, obliquity = 0, wavelength = 0, counts = 0;
  int32_t nFiducials = 0;
  bool similarity = true;
  double fx[7]{}, fy[7]{};
  std::string firstName;
  doublemat sum{};
  shortmat count{};
  double lastAlignErr = 0;
  bool lastAligned = false;
  ~AvgState() { release(); }
  // Can run before either matrix was allocated, for instance when too few files were selected, so
  // both members have to start zeroed.
  void release() {
    dm_free_double(&sum);
    dm_free_short(&count);
  }
};

// Clearing the pointer makes the next averageMultiData start afresh. It also allows a repeated
// call: userAvgLoadData calls this even when the averaging has already ended itself.
void App2::endAverage() {
  delete avg_;
  avg_ = nullptr;
}

App2* App2::userAvgLoadData() {
  resetContextAttributes();
  avgLoadInProgress(1);
  if (auto* fm = fileManager() && fileManager()->isKindOf(FileManager::staticClass())
                     ? static_cast<FileManager*>(fileManager())
                     : nullptr) {
    fm->setup()->notify(1)->verbose(1);
    fm->loadForUsing(2, this, rt::sel<"averageMultiData:">, nullptr, 1);
  }
  avgLoadInProgress(0);
  // A selection that ended early leaves nothing for the next one.
  endAverage();
  return this;
}

rt::CharString* App2::averageMultiData(const char* path) {
  if (!startupSettings.useWindowsDialogs) return nullptr;
  if (!avg_) avg_ = new AvgState;
  AvgState& s = *avg_;
  datamat work{}, aligned{};
  std::string message;
  int err = 0;
  bool failed = false;
  // A missing cell, or one that does not answer the selector, reads as 0. Without P_AVG_MIN_ACCUM
  // the minimum is therefore 0 and no selection is refused as too small.
  auto numberOf = [this](const char* ident) {
    ParamCell* c = valueCellWithIdent(ident);
    return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : 0.0;
  };
  auto keyOf = [this](const char* ident) {
    ParamCell* c = valueCellWithIdent(ident);
    return c && c->respondsTo(rt::sel<"selectionKey">) ? c->perform(rt::sel<"selectionKey">).integer() : 0;
  };
  const double minAccum = numberOf("P_AVG_MIN_ACCUM");
  auto* fm = fileManager() && fileManager()->isKindOf(FileManager::staticClass())
                 ? static_cast<FileManager*>(fileManager())
                 : nullptr;

  if (s.done == 0) {
    s.selected = fm ? fm->nFilesSelected() : 1;
    // Refused before anything is loaded: a minimum of 3 with two files selected could not be met
    // at any point.
    if (minAccum > s.selected) {
      message = kTooFew;
      failed = true;
    } else {
      rt::CharString* loaded = loadDataFrom(path);
      if (s.selected <= 1 || loaded) {
        // One file is a plain load; a first file that did not load ends the averaging.
        endAverage();
        if (loaded) userAbortFlag = 1;
        return loaded;
      }
      datamat* cn = cnmatPtr(0);
      // Sums and counts take the first map's window. A point starts with the no-data value and a
      // count of 0, which keeps "nothing added yet" apart from a real sum of zero.
      s.sum.window = s.count.window = cn->window;
      if ((err = dm_alloc_double(&s.sum)) == 0 && (err = dm_alloc_short(&s.count)) == 0) {
        for (int32_t i = 0; i < s.sum.size; ++i) s.sum.matrix[i] = double(kNoFloat);
        mt_fill_short(&s.count, 0);
      }
      if (err) {
        // The first file stays loaded.
        endAverage();
        userAbortFlag = 1;
        return rt::make<rt::CharString>(messageText(errorNumToMessage(err)));
      }
      const dfAttr& a = *dfattrPtr();
      s.cameraWidth = a.camera_width;
      s.cameraHeight = a.camera_height;
      s.scale = a.intf_scale_factor;
      s.obliquity = a.obliquity_factor;
      s.wavelength = a.wavelength_in;
      s.counts = App2::countsPerFringe(a.phase_res);
      s.nFiducials = 0;
      if (keyOf("P_ALIGNMENT") == 1) {
        // Key 2 turns the similarity fit off, and then three fiducials are needed instead of two.
        s.similarity = keyOf("P_ALIGNMENT_SCALING") != 2;
        s.nFiducials = a.n_fiducials_a;
        if (!s.similarity && s.nFiducials < 3) message = " Three or more fiducials required. ";
        else if (s.nFiducials < 2) message = " Two or more fiducials required. ";
        // Coordinates lie flat as x, y pairs: fiducial 2 is at elements 4 and 5. The local arrays
        // hold seven.
        for (int i = 0; i < s.nFiducials && i < 7; ++i) {
          s.fx[i] = a.fiducials_a[2 * i];
          s.fy[i] = a.fiducials_a[2 * i + 1];
        }
        failed = !message.empty();
      }
      s.firstName = afterLastSeparator(path);
      if (!failed) {
        // The first map is added from a copy, so it goes through the same accumulate and free
        // steps as later files while the current map stays intact.
        work.window = cn->window;
        if ((err = dm_alloc_data(&work)) == 0) err = mt_copy(cn, &work);
        failed = err != 0;
      }
    }
  } else {
    dfAttr attr{};
    // Cleared for each further file, so the alignment result passed on at the end belongs to the
    // last file alone.
    s.lastAligned = false;
    if ((err = df_read_data_file(path, nullptr, &attr, nullptr, &work)) != 0) {
      // err is zeroed to keep this text, since a remaining err replaces the message further down.
      // Out of memory keeps its code and gets its own text there.
      if (err != ERR_NO_MEM) message = messageText(errorNumToMessage(ERR_CANT_READ_FILE)), err = 0;
      failed = true;
    }
    char reason[512] = "";
    if (!failed && check_data_attrs(&attr, nullptr, &work, 1, reason)) {
      char text[600];
      std::snprintf(text, sizeof text, messageText(622), reason);
      message = text;
      failed = true;
    }
    if (!failed && !work.matrix) message = messageText(816), failed = true;
    if (!failed && (attr.camera_width != s.cameraWidth || attr.camera_height != s.cameraHeight)) {
      char text[1024];
      std::snprintf(text, sizeof text, "%s\n%s camera size does not match %s camera size.",
                    "Cannot perform files averaging.", afterLastSeparator(path).c_str(), s.firstName.c_str());
      // Already shown to the user here, so message stays empty and the failure returns no text.
      app_host().confirmError(text);
      failed = true;
    }
    if (!failed && s.nFiducials > 0) {
      if (attr.n_fiducials_a != s.nFiducials) {
        message = messageText(477);
        failed = true;
      } else {
        double cx[7], cy[7];
        for (int i = 0; i < s.nFiducials && i < 7; ++i) {
          cx[i] = attr.fiducials_a[2 * i];
          cy[i] = attr.fiducials_a[2 * i + 1];
        }
        aligned.window = work.window;
        fidXform xf{};
        xf.n_pairs = s.nFiducials;
        if ((err = dm_alloc_data(&aligned)) == 0)
          err = mt_register_by_fiducials(s.fx, s.fy, cx, cy, s.similarity ? 1 : 0, &xf, &work, &aligned);
        if (err) {
          failed = true;
        } else {
          // After the swap work holds the aligned map, and the unaligned one is freed through
          // aligned.
          std::swap(work, aligned);
          s.lastAligned = true;
          s.lastAlignErr = xf.rms_resid;
        }
      }
    }
    if (!failed) {
      // Converts this file's counts to the first file's height per count. With twice the first
      // file's wavelength and all else equal, k is 2 and a count of 100 becomes 200.
      const double k = s.counts * attr.intf_scale_factor * attr.obliquity_factor * attr.wavelength_in /
                       (App2::countsPerFringe(attr.phase_res) * s.scale * s.obliquity * s.wavelength);
      if (std::fabs(k - 1) > 1e-6) failed = (err = mt_multiply(&work, k, App2::kDataLo, App2::kDataHi)) != 0;
    }
  }

  if (!failed) {
    failed = (err = mt_accumulate(&work, &s.sum, &s.count)) != 0;
    if (!failed) ++s.done;
  }
  dm_free_data(&work);
  dm_free_data(&aligned);
  if (!failed && s.done < s.selected) {
    // With three files, the first two calls return here and leave the state for the next. An abort
    // falls through as a failure without text.
    if (!checkAbort(this)) return nullptr;
    failed = true;
  }
  if (!failed) {
    // Counts are 16-bit, so a minimum of 40000 is capped at 32767 before the conversion.
    const auto least = int16_t(std::min(minAccum, 32767.0));
    failed = (err = mt_average(cnmatPtr(0), &s.sum, &s.count, least)) != 0;
  }
  if (err) message = messageText(errorNumToMessage(err));
  rt::CharString* answer = message.empty() ? nullptr : rt::make<rt::CharString>(message);
  // Copied out first because endAverage deletes the object s refers to.
  const bool aligned_last = s.lastAligned;
  const double alignErr = s.lastAlignErr;
  endAverage();
  // Both tests are needed: an abort or a camera size mismatch fails with no answer text.
  if (failed || answer) {
    userAbortFlag = 1;
    resetAfterFailure();
    setDataStale(0);
    return answer;
  }
  answer = afterDataChange(aligned_last, alignErr);
  if (!userAbortFlag) {
    if (auto* p = static_cast<ProcessDC*>(processDC()); p && p->autoStore() == 2) p->accumulate();
    loadingData(1);
    doReports();
    loadingData(0);
  }
  // An answered message (the alignment tolerance, a result out of limits) ends the selection as
  // an abort, as every other message of the averaging does.
  if (answer) userAbortFlag = 1;
  setDataStale(0);
  return answer;
}
