// The Tarn board's hardware layer: the board's byte registers at unit 0 of the register access,
// with the zoom motor, the shutter, the PZT supply and its DAC, the ramp memory of four slots,
// the light-level DAC, and the fault, status and switch bits. One board per process; its state
// is process-wide and wants one caller at a time. Every operation answers one of the layer's own
// result codes below (not error numbers: the board functions translate them).
#pragma once
#include <cstdint>

#include "core/sys_info.h"

enum : int {
  kTarnOk = 0,
  kTarnZoomTimeout = 4,
  kTarnZoomOverCurrent = 5,
  kTarnBadSlot = 16,
  kTarnSlotNotLoaded = 32,
  kTarnNotOpen = 256,
  kTarnRegisterFailed = 512,
  kTarnRampLoadError = 1024,
  kTarnRampStatusNotClear = 2048,
};

// Ramp status flags (tarnReadRampStatus).
enum : uint8_t {
  kTarnRampRunning = 0x01,
  kTarnStackFault = 0x02,
  kTarnGroundFault = 0x04,
  kTarnRampHvOff = 0x08,
  kTarnInstSupplyFault = 0x40,
  kTarnCtrlrSupplyFault = 0x80,
};

constexpr int kTarnRampSlots = 4;
constexpr int kTarnSlotWords = 16384;
constexpr int kTarnScaledMax = 15883;
constexpr int16_t kTarnPztOff = -8192, kTarnPztZero = -7692;

int tarnHwInit();
int tarnHwDone();
bool tarnHwIsOpen();

int tarnZoomCtrl(int target);
int tarnZoomStop();
int tarnReadZoomLow(int* at);
int tarnReadZoomHigh(int* at);
int tarnReadZoomOC(int* tripped);
int tarnZoomClearOC();

int tarnShutter(int open);

int tarnPztPower(int on);
int tarnPztSwitchA(int on);
int tarnPztSwitchB(int on);
int tarnWritePztDac(uint16_t value);
int tarnReadPztDac(uint16_t* value);
int tarnReadPztDacSet(uint16_t* value);
int tarnSlewPztDac(int16_t target);

int tarnClearStackFault();
int tarnClearGroundFault();
int tarnReadStackFault(int* set);
int tarnReadGroundFault(int* set);
int tarnReadRampBusy(int* set);
int tarnReadRampHv(int* off);
int tarnReadCtrlrFault(int* fault);
int tarnReadInstFault(int* fault);
int tarnReadRampStatus(uint8_t* flags);

int tarnRampLoad(int slot, double scale, int count, uint16_t rate, const uint16_t* values);
int tarnRampStart(int slot);
int tarnWriteRampWord(uint32_t address, uint16_t word);
int tarnReadRampWord(uint32_t address, uint16_t* word);
int tarnSelectRampPage(uint32_t address);

int tarnWriteLLC(uint16_t value);
int tarnReadLLC(uint16_t* value);
// Remembers a level set elsewhere (the Peralux attenuator) as the last light level.
void tarnSetLastLLC(uint16_t value);
int tarnLlcRange(int range);

int tarnReadBoardType(uint8_t* type);
int tarnReadVersions(int* first, int* second);
int tarnReadSwitchA(int* set);
int tarnReadSwitchB(int* set);
int tarnReadSwitchC(int* set);

// The light level of system type 21, set through the camera's shutter (error numbers): 2 to 800
// on camera type 18, 2 to 532 on every other camera.
int llc_shutter_set_level(sysInfo* si, int level);
int llc_shutter_get_level(sysInfo* si, int* level);
