// The PMAC controller's communication library and the device link of a motion record: binding the
// library by name, the table of open devices (three at most, each counted), every variable access
// and online command preceded by reading the controller's waiting output, whose state characters
// (3 needs reset, 5 kill switch; the last one wins) reach the caller's state cell, and the host
// interrupt armed on an eventfd that the library signals from its own thread.
#pragma once
#include <cstdint>

#include "instrument/motion/drivers/pmac_entry_points.h"

struct mcInfo;
struct sysInfo;

// comm_handle = device number XOR the letters "PMAC".
constexpr uint32_t kPmacHandleKey = 0x991A1238;
constexpr const char* kPmacLibraryName = "libPComm32.so";

struct PmacEntryPoints {
  OpenPmacDevice_t OpenPmacDevice;
  ClosePmacDevice_t ClosePmacDevice;
  PmacGetVariableLong_t PmacGetVariableLong;
  PmacGetVariableDouble_t PmacGetVariableDouble;
  PmacSetVariableLong_t PmacSetVariableLong;
  PmacSetVariableDouble_t PmacSetVariableDouble;
  PmacGetResponseA_t PmacGetResponseA;
  PmacReadReady_t PmacReadReady;
  PmacGetLineA_t PmacGetLineA;
  PmacINTRFireEventInit_t PmacINTRFireEventInit;
  PmacINTRTerminate_t PmacINTRTerminate;
  PmacFlush_t PmacFlush;
  PmacUnused_t PmacINTRFuncCallInit, PmacDownloadA, PmacAbortDownload, PmacSetMaxDownloadErrors, PmacConfigure;
};

// The library file to bind (null: kPmacLibraryName beside the program), as the configuration names it.
void pmac_set_library(const char* name_or_path);
bool pmac_library_bound();

int pmac_load_library();
int pmac_open_device(uint32_t device, int32_t* state);
int pmac_close_device(uint32_t device);
void pmac_read_output(uint32_t device, char* buffer, int count);
void pmac_drain_output(uint32_t device, int32_t* state);
int32_t pmac_get_long(uint32_t device, char letter, uint32_t number, int32_t fallback, int32_t* state);
double pmac_get_double(uint32_t device, char letter, uint32_t number, double fallback, int32_t* state);
int pmac_set_long(uint32_t device, char letter, uint32_t number, int32_t value, int32_t* state);
int pmac_set_double(uint32_t device, char letter, uint32_t number, double value, int32_t* state);
// The response copy, when asked for, is the caller's to free with std::free.
void pmac_send_command(uint32_t device, const char* command, char** copy, int32_t* state);
bool pmac_arm_interrupt(uint32_t device, int event_fd);
void pmac_intr_terminate(uint32_t device);
// The state characters of a text applied to the cell.
void pmac_note_state(const char* text, int32_t* state);

int mc_open_comm_pmac(sysInfo* si, const char* name, uint8_t startup, uint8_t clear_errors);
int mc_close_comm_pmac(sysInfo* si, mcInfo* mc);
int mc_flush_comm_pmac(int64_t handle);

// The device number of an open PMAC record.
int mc_pmac_device(mcInfo* mc, uint32_t* device);
