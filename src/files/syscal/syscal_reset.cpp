/*
 * Returns a sysInfo record to its defaults. The order matters: the port is closed and the owned
 * texts and structures are released while the record still says what it holds, and only then are
 * the plain fields overwritten. Several defaults double as the mark of a value not given:
 * syscal_write.cpp compares with the same numbers and leaves the line out, so a default changed
 * here must be changed there too.
 */
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "files/syscal/syscal.h"

namespace {

// The readouts whose handle is the serial port their driver opened.
bool pos_instr_on_serial_port(int32_t kind) { return kind == 2 || kind == 3 || kind == 5 || kind == 9; }

}  // namespace

void syscal_reset(sysInfo* si) {
  // The record forgets its position instrument: a port still open would stay open, out of reach.
  if (pos_instr_on_serial_port(si->posInstrType) && si->posInstrHandle != -1) (void)sio_close(&si->posInstrHandle);
  si_free_text(&si->instrName);
  si_free_text(&si->instrComm);
  for (char*& f : si->cameraFiles) si_free_text(&f);
  if (si->badPixelInfo) dm_free(si->badPixelInfo);
  si->badPixelInfo = nullptr;
  si->badPixelCount = 0;
  si_free_text(&si->rampConfigFile);
  si_free_text(&si->motionConfig);
  si_free_text(&si->motionDevice);
  for (char*& n : si->posInstrNames) si_free_text(&n);
  si_free_text(&si->tempSensorPort);
  si_free_text(&si->llcInstrPort);
  si_free_text(&si->pendantMenuFile);
  si_free_pendant_menu(si);
  can_free_info(si);
  for (char*& f : si->axisCompFiles) si_free_text(&f);
  // p is a reference, so the null lands in the record itself; the writer takes a null as an axis
  // without PidVals lines.
  for (sysPid*& p : si->pid) {
    if (p) dm_free(p);
    p = nullptr;
  }
  si_free_text(&si->absWaveMeterPort);
  ftp_free_info(si);
  rqi_enc_zoom_free(si);
  si_free_text(&si->badPixelFileName);

  si->frameGrabberType = 0;
  si->boardVersion = 0;
  si->unitNumber = 0;
  si->systemCode = 0;
  si->sysSerial = 0;
  si->board_type = 0;
  si->system_type = 0;
  si->cameraType = 0;
  si->lightType = 1;
  // In metres: the writer multiplies by 1e6, so this default is printed as 0.632800. The zero
  // wavelengths after it end the list there.
  si->wavelengths[0] = {6.328e-7, 0};
  for (int i = 1; i < kSysWavelengths; ++i) si->wavelengths[i] = {0, 0};
  for (int i = 0; i < kSysMags; ++i) {
    si->magZoomIds[i] = -2;
    si->nomMags[i] = si->sysMags[i] = 0;
    si->cameraTrans[i][0] = si->cameraTrans[i][1] = 0;
    sdcInfo& e = si->sdcCal[i];
    e = sdcInfo{};
    // FLT_MAX marks a coordinate not set; the writer leaves out an SdcCal entry while one of these
    // six still holds it.
    e.camCenter[0] = e.camCenter[1] = e.camDiamEnd1[0] = e.camDiamEnd1[1] = FLT_MAX;
    e.camDiamEnd2[0] = e.camDiamEnd2[1] = FLT_MAX;
  }
  si->magCount = 0;
  si->scanCal[0] = si->scanCal[1] = 1.0;
  for (int s = 0; s < 2; ++s) {
    sysLlcSet& l = si->llc[s];
    l.rangeLow = l.rangeHigh = 0;
    l.target = s == 0 ? 150 : 0;
    l.config = s == 0 ? 1 : 0;
    l.freq = 35000;
    l.alignModePct = 100;
  }
  si->llcOptions = 0;
  si->pztPower = -1;
  si->pifocPolarity = 0;
  si->cameraDark = 0;
  si->adcClock = 0;
  si->splitDir = 0;
  si->splitFirst = 0;
  si->maxCameraSel = 0;
  si->cameraAlign = 0;
  si->cameraPll = 1;
  // A negative first coordinate ends the list, so the writer counts no bad pixels after this.
  for (auto& p : si->calBadPixels) p[0] = p[1] = -1;
  si->badPixelFileFlag = 0;
  si->cameraOptions = 0;
  si->zAxisCal = 1.0f;
  si->zAxisBacklash = 5.0;
  si->zEncoder = si->zCanClosedLoop = 0;
  si->xAxisBacklash = si->yAxisBacklash = 0;
  si->posInstrType = 0;
  si->posInstrHandle = -1;
  si->wmLink = -1;
  si->dmiMode = 24;
  si->indexAir = 1.0002714;
  si->errorDetect = si->laserStable = 1;
  si->dmiInitialized = si->posParam6 = 0;
  si->dmiLastCount = 0;
  si->lastPos = si->dmiZeroPos = 0;
  si->tempSensorType = 0;
  si->llcInstrType = 0;
  si->turret = 0;
  si->turret2 = 5;
  si->zoom = 0;
  si->invertData = 0;
  si->touchScreen = 0;
  si->radCrvFocCal = si->radCrvPwrCal = 1.0f;
  si->noIntensAvg = 0;
  si->usePzt = si->useLaps = si->useWand = si->useZoom = 1;
  si->ringSpot = 0;
  si->useDualBrushMotor = si->useFocusNdw = 1;
  si->wmCalStatus = 0;
  si->wmMonOpd = 0;
  // An infinite first value means unset: the writer prints the pair only when that value is
  // positive and finite.
  si->wmTuneRange[0] = INFINITY, si->wmTuneRange[1] = 0;
  si->wmTuneRate[0] = INFINITY, si->wmTuneRate[1] = 0;
  si->wmMaxBuckets = 1900;
  si->wmMaxMemory = 2147483647;
  si->ftpsiInvertData = 0;
  si->absWaveMeterMode = 0;
  // Four hours in seconds (4 * 3600); the writer prints SleepTimeout only for another value.
  si->sleepTimeout = 14400;
  si->diffDiskRate = -1;
  si->diffDiskFraction = 0.85f;
  std::memset(&si->encodedRadiusScale, 0, sizeof si->encodedRadiusScale);
  std::memset(&si->intfRadiusScale, 0, sizeof si->intfRadiusScale);
}
