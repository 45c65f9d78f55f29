// A white-light scan file analysed as if it had just been scanned, and the scan the acquisition
// keeps for a later save. The scan memory is process-wide, as the acquisition is: one scan is held
// at a time, behind a lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "analysis/white_light/fda_parms.h"
#include "analysis/white_light/swl_file.h"
#include "core/result_records.h"
#include "files/data_file/data_file_header.h"

// The analysis fields that follow from the application's connection settings in the record: the
// values the data-file header carries.
void swli_connection_to_fda(swliLoadParms* r);

// Loads a scan file back into the record and analyses it as if it had just been scanned: the
// record's settings (the caller's, then the parameter file's when one is named, read before and
// again after the file's own values are filled in, so that its values win), the file's frames,
// optics and step, a mask from `mask_file` when named, and, where the file holds the whole scan,
// the peak frames found again from its frames. Answers the map in `out` (the frame
// window; the points outside `msk`, or else outside the file's mask, no data), the intensity in
// `inten` (the scan's frames, or one frame the analysis fills with remove_fringes set) and the
// data-file attributes in `attr`, each optional but `out` (unneeded with skip_fda); whatever they
// held is released first. The record's references to the load's own frames and maps are cleared
// again on return. 0, or an error number with, where there is one, its explanation in msg.
// Nothing is deleted; "disc.swl" and "repaired.swl" are written only when asked, into the
// analysis's dump directory.
[[nodiscard]] int ac_load_and_process_swli(const char* path, const char* parmFile, swliLoadParms* parms,
                                           const mask* msk, acmat* inten, datamat* out, dfAttr* attr, char* msg,
                                           size_t msgSize);

// The status report a load sends as its analysis starts (2, "FDA_START"): the program's hook
// hands it to the remote-access client while that link is active. None unless set.
constexpr int kSwliReportFdaStart = 2;
void swli_set_status_report(void (*report)(int number));

// The discriminator of the scan acquisition over a stored whole scan: the frames around each
// pixel's largest rise into a new queue of `qsize` frames, with the peak frames and the rises
// (contrasts) over the scan's window. The three outputs must be empty (ERR_INVALID_PARAM, as for
// a scan without frames or of other than 1- or 2-byte samples); on failure they are freed.
[[nodiscard]] int swli_rerun_discriminator(const fbmat* scan, int32_t qsize, fbmat* queue, datamat* pfn,
                                           shortmat* contrast);

// The intensity frames of the record's scan (ramBuf when it has frames, else pxfbuf) for the
// information block's frame count: copied from a whole scan, else each frame taken from the
// queue slot around the pixel's peak frame and 65535 elsewhere; with inten_cntrl the frame-to-
// frame differences (0 equal, 1 falling, 2 rising) of a whole scan.
[[nodiscard]] int swli_build_intensity(const swliLoadParms* parms, const swliInfo* info, acmat* inten);

// The signal repair of a whole scan in pxfbuf, which keeps every sample as it is, and with an
// information block the queue written as "repaired.swl" in the dump directory.
void swli_repair_signal(swliLoadParms* parms, const swliInfo* info);

