/*
 * Loads the acquisition library at run time, fills a table of its functions and uses that table to
 * copy device, camera and mode ids into the system record. One process-wide record, g_acq_mgr,
 * holds the handle, the table and the lock descriptor, and nothing here guards it between threads.
 * After acq_mgropen succeeds, the order is acq_getdevices, acq_getinputdev, acq_getinputmodes, as
 * each reads ids the previous one stored. Those three call through the table without testing for a
 * bound library. The system lock is separate: opening does not take it, but acq_mgrclose with a
 * record gives it up.
 */
#include "instrument/acq_manager.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fs/config_dirs.h"
#include "core/fs/user_dirs.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/console_prompt.h"
#include "instrument/live_display.h"

namespace {

struct AcqManager {
  void* handle = nullptr;
  AcqLibrary lib{};
  // True only once InitDeviceMgr has succeeded, so during an open the handle can be set while this
  // is still false.
  bool bound = false;
  int32_t onboard = 0;
  int lock_fd = -1;
  std::string name = kAcqLibraryName;
  std::string lock_path;  // empty: the user's runtime directory
};
AcqManager g_acq_mgr;

// The entry points in binding order, with their places in AcqLibrary.
struct AcqEntry {
  const char* name;
  size_t offset;
};
// One identifier gives both the symbol name and the member offset, so a function cannot land in
// another's slot.
#define ACQ_ENTRY(n) {#n, offsetof(AcqLibrary, n)}
// A list shorter than kAcqEntryPoints would still compile and leave rows with a null name, so the
// constant must change together with the list.
const AcqEntry kAcqEntries[kAcqEntryPoints] = {
    ACQ_ENTRY(InitDeviceMgr),          ACQ_ENTRY(FreeDeviceResources),
    ACQ_ENTRY(GetNumAcqDevices),       ACQ_ENTRY(GetFirstAcqDeviceName),
    ACQ_ENTRY(GetNextAcqDeviceName),   ACQ_ENTRY(GetAcqDeviceId),
    ACQ_ENTRY(SetCurrentAcqDevice),    ACQ_ENTRY(OpenDevice),
    ACQ_ENTRY(CloseDevice),            ACQ_ENTRY(ReadDevice),
    ACQ_ENTRY(AcquireStart),           ACQ_ENTRY(AcquireStop),
    ACQ_ENTRY(AcqDeviceQuery),         ACQ_ENTRY(AcqDeviceSet),
    ACQ_ENTRY(GetLastAcqError),        ACQ_ENTRY(GetNumInputDevices),
    ACQ_ENTRY(GetFirstInputDeviceName), ACQ_ENTRY(GetNextInputDeviceName),
    ACQ_ENTRY(GetInputDeviceId),       ACQ_ENTRY(SetCurrentInputDevice),
    ACQ_ENTRY(GetCurrentInputDevice),  ACQ_ENTRY(AcqInputDeviceQuery),
    ACQ_ENTRY(AcqInputDeviceSet),      ACQ_ENTRY(GetNumInputModes),
    ACQ_ENTRY(GetFirstInputModeName),  ACQ_ENTRY(GetNextInputModeName),
    ACQ_ENTRY(GetInputModeId),         ACQ_ENTRY(SetCurrentInputMode),
    ACQ_ENTRY(GetCurrentInputMode),    ACQ_ENTRY(AcqInputModeQuery),
    ACQ_ENTRY(AcqInputModeSet),
};
#undef ACQ_ENTRY

// A row's position is the library's code, so rows cannot be reordered. Several codes share one
// program error: 17, 21 and 25 all become ERR_LOST_FRAME.
struct ErrorRow {
  const char* text;
  int error;
};
// The library's codes 1-26.
const ErrorRow kErrors[27] = {
    {"", 0},
    {"Device Open", ERR_ACQ_DEVICE_OPEN},
    {"Control File", ERR_ACQ_CMD},
    {"Host Resource", ERR_ACQ_CMD},
    {"Input Device Open", ERR_ACQ_DEVICE_OPEN},
    {"Device Busy", ERR_ACQ_DEVICE_BUSY},
    {"Device Closed", ERR_ACQ_DEVICE_CLOSE},
    {"Device Not Ready", ERR_ACQ_CMD},
    {"Device Buffer", ERR_ACQ_CMD},
    {"Out Of Memory", ERR_ACQ_CMD},
    {"Invalid Device Mode Specified", ERR_ACQ_INVALID_MODE},
    {"Invalid Device Specified", ERR_ACQ_CMD},
    {"Invalid Parameter", ERR_ACQ_CMD},
    {"Missing Parameter", ERR_ACQ_CMD},
    {"System", ERR_ACQ_CMD},
    {"System Resource", ERR_ACQ_CMD},
    {"Timed Out Waiting for Frames", ERR_ACQ_TIMEOUT},
    {"Frame Buffer Overflow", ERR_LOST_FRAME},
    {"Data Corrupt", ERR_FRAME_DATA_CORRUPT},
    {"Unknown", ERR_ACQ_CMD},
    {"Device", ERR_ACQ_CMD},
    {"Missed Frame", ERR_LOST_FRAME},
    {"Device Initialize", ERR_ACQ_CMD},
    {"Configuration File Invalid", ERR_ACQ_CFGFILE_INVALID},
    {"Cannot Find File", ERR_CANT_OPEN_FILE},
    {"Field Drop", ERR_LOST_FRAME},
    {"Attempt to use unsupported functionality", ERR_ACQ_CMD},
};

// Also serves as the clean-up for a half-finished open. The library name, the lock path and a held
// lock survive it.
void unbind() {
  ld_release();
  if (g_acq_mgr.handle) {
    // The library's own clean-up runs only after a successful initialisation, and before dlclose,
    // which may unmap its code.
    if (g_acq_mgr.bound && g_acq_mgr.lib.FreeDeviceResources) g_acq_mgr.lib.FreeDeviceResources();
    dlclose(g_acq_mgr.handle);
  }
  g_acq_mgr.handle = nullptr;
  // The old pointers would dangle once the library is unloaded.
  g_acq_mgr.lib = AcqLibrary{};
  g_acq_mgr.bound = false;
}

}  // namespace

// Takes effect at the next acq_mgropen; a library already bound stays in use.
void acq_set_library(const char* name_or_path) {
  g_acq_mgr.name = name_or_path ? name_or_path : kAcqLibraryName;
}
// The pointer leads to the manager's own table, whose entries turn null on unbinding, so it should
// not be kept across a close or reopen.
const AcqLibrary* acq_library() { return g_acq_mgr.bound ? &g_acq_mgr.lib : nullptr; }
int32_t acq_onboard_proc() { return g_acq_mgr.onboard; }

namespace {

// The library reads its initialisation file from the system directory (SystemRoot where it is
// set, else the configuration directory, which holds the library's other files here): its
// contents go to the log, so that a service engineer sees what the devices started with.
void listIniFile(const char* name) {
  const char* root = std::getenv("SystemRoot");
  if (!root) root = tb_get_config_dir();
  if (!root) {
    tb_printf("Cannot access SystemRoot environment variable\n");
    return;
  }
  const std::string path = std::string(root) + "/" + name;
  struct stat st {};
  // Failing here only skips the listing; acq_mgropen still goes on to initialise the library.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    tb_printf("Cannot access INI file %s\n", path.c_str());
    return;
  }
  tb_printf("Contents of INI file %s:\n", path.c_str());
  u_print_file(path.c_str(), "  ");
}

}  // namespace

// Any earlier binding is dropped first, and each error return leaves the manager unbound. A null
// ini_name is handed to the library as it is; the default name then appears only in the failure
// message.
int acq_mgropen(const char* ini_name) {
  const char* op = "acq_mgropen";
  unbind();
  tb_printf("Loading library %s\n", g_acq_mgr.name.c_str());
  // RTLD_NOW makes an unresolved function fail here rather than at its first call during a
  // measurement.
  g_acq_mgr.handle = dlopen(g_acq_mgr.name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!g_acq_mgr.handle) {
    tb_printf("%s: %s missing\n", op, g_acq_mgr.name.c_str());
    return ERR_ACQ_MISSING_DLL;
  }
  for (const AcqEntry& e : kAcqEntries) {
    void* fn = dlsym(g_acq_mgr.handle, e.name);
    if (!fn) {
      tb_printf("%s: %s invalid or corrupted\n", op, g_acq_mgr.name.c_str());
      unbind();
      return ERR_ACQ_INVALID_DLL;
    }
    // The members have different function types, so the address is copied as bytes to the entry's
    // offset instead of being cast for each one.
    std::memcpy(reinterpret_cast<char*>(&g_acq_mgr.lib) + e.offset, &fn, sizeof fn);
  }
  const char* cfg = tb_get_config_dir();
  // VODIDARES alone decides for all three variables: if it is set, the other two are left as they
  // are; if not, all are overwritten. This must precede InitDeviceMgr for the library to see them
  // while starting.
  if (!std::getenv("VODIDARES") && cfg) {
    setenv("VODIDARES", cfg, 1);
    setenv("VODIDAVCF", cfg, 1);
    setenv("VODIDADCF", cfg, 1);
  }
  tb_printf("Initializing %s\n", g_acq_mgr.name.c_str());
  if (ini_name) {
    tb_printf("INI file = %s\n", ini_name);
    listIniFile(ini_name);
  }
  if (!g_acq_mgr.lib.InitDeviceMgr(ini_name)) {
    tb_printf("%s: %s initialization failed - verify that %s is correct\n", op, g_acq_mgr.name.c_str(),
              ini_name ? ini_name : kAcqIniName);
    unbind();
    return ERR_ACQ_INIT_DEV;
  }
  // From here acq_library() answers with the table, already so when ts_ld_init runs.
  g_acq_mgr.bound = true;
  // The grabber's live-display module is optional: without it the program runs as before.
  if (ts_ld_init()) {
    ld_release();
    tb_printf("Tessaray control of live display settings is not enabled.\n");
  }
  return 0;
}

// The library is unloaded before the lock is dropped, so a waiting process gets in only after this
// one has let go of the devices. With a null record the lock stays held.
void acq_mgrclose(sysInfo* si) {
  unbind();
  if (si) {
    acq_release_system_lock();
    si->acqInitialized = 0;
  }
}

// Zero means either no error or no bound library.
int acq_get_last_error() {
  if (!g_acq_mgr.bound) return 0;
  int code = g_acq_mgr.lib.GetLastAcqError();
  if (code == 0) return 0;
  // Codes outside 1-26, negative ones included, give ERR_UNKNOWN, whereas the library's own
  // "Unknown", code 19, gives ERR_ACQ_CMD.
  const ErrorRow& row = (code >= 1 && code <= 26) ? kErrors[code] : ErrorRow{"Unknown", ERR_UNKNOWN};
  tb_printf("Acq Error: %s\n", row.text);
  return row.error;
}

// The count is stored only after every id has been read, so a failure part way leaves it at 0 and
// acq_getinputdev then refuses to run.
int acq_getdevices(sysInfo* si) {
  const char* op = "acq_getdevices";
  si->acqDevice = 0;
  si->acqDeviceCount = 0;
  std::memset(si->acqDeviceIds, 0, sizeof si->acqDeviceIds);
  const AcqLibrary& L = g_acq_mgr.lib;
  int n = L.GetNumAcqDevices();
  // Devices beyond the third are ignored, not treated as an error.
  if (n > 3) n = 3;
  if (n < 1) return ERR_ACQ_INIT_DEV;
  for (int i = 0; i < n; ++i) {
    const char* name = i == 0 ? L.GetFirstAcqDeviceName() : L.GetNextAcqDeviceName();
    if (!name) return tb_printf("%s: specified device does not exist\n", op), ERR_ACQ_INIT_DEV;
    uint32_t id = L.GetAcqDeviceId(name);
    if (!id) return tb_printf("%s: cannot retrieve specified device ID\n", op), ERR_ACQ_INIT_DEV;
    si->acqDeviceIds[i] = id;
  }
  si->acqDeviceCount = n;
  si->acqDevice = si->acqDeviceIds[0];
  return 0;
}

int acq_getinputdev(sysInfo* si) {
  const char* op = "acq_getinputdev";
  si->primaryCamera = si->secondaryCamera = 0;
  si->cameraCount = 0;
  std::memset(si->inputDeviceIds, 0, sizeof si->inputDeviceIds);
  if (si->acqDeviceCount < 1) return ERR_ACQ_INIT_DEV;
  const AcqLibrary& L = g_acq_mgr.lib;
  for (int d = 0; d < si->acqDeviceCount && d < 3; ++d) {
    if (!L.SetCurrentAcqDevice(si->acqDeviceIds[d]))
      return tb_printf("%s: cannot set selected acquisition device\n", op), ERR_ACQ_INVALID_DEVICE;
    int n = L.GetNumInputDevices();
    if (n < 1) return tb_printf("%s: no valid input devices\n", op), ERR_ACQ_INVALID_DEVICE;
    for (int i = 0; i < n && i < 3; ++i) {
      const char* name = i == 0 ? L.GetFirstInputDeviceName() : L.GetNextInputDeviceName();
      // A camera without a name leaves a zero in its slot, which the ranking below passes over.
      if (!name) continue;
      uint32_t id = L.GetInputDeviceId(name);
      if (!id) return tb_printf("%s: cannot set selected input device\n", op), ERR_ACQ_INVALID_DEVICE;
      si->inputDeviceIds[d][i] = id;
    }
  }
  // Slots form the outer loop, so the first camera of every device ranks before any second camera.
  // With cameras A and B on device 0 and C on device 1 the order is A, C, B: A is primary, C
  // secondary, and the count is 3.
  for (int slot = 0; slot < 3; ++slot)
    for (int d = 0; d < 3; ++d) {
      uint32_t id = si->inputDeviceIds[d][slot];
      if (!id) continue;
      if (!si->primaryCamera) si->primaryCamera = id;
      else if (!si->secondaryCamera) si->secondaryCamera = id;
      ++si->cameraCount;
    }
  return 0;
}

// On return the library keeps the last device, camera and mode selected here, which with two
// cameras are the secondary's.
int acq_getinputmodes(sysInfo* si) {
  const char* op = "acq_getinputmodes";
  si->primaryModeCount = si->secondaryModeCount = 0;
  std::memset(si->modeIds, 0, sizeof si->modeIds);
  if (!si->primaryCamera) return ERR_ACQ_INIT_DEV;
  const AcqLibrary& L = g_acq_mgr.lib;
  if (!L.SetCurrentAcqDevice(si->acqDevice))
    return tb_printf("%s: Cannot select the current acquisition device\n", op), ERR_ACQ_INVALID_DEVICE;
  if (!L.SetCurrentInputDevice(si->primaryCamera))
    return tb_printf("%s: Cannot set selected input device\n", op), ERR_ACQ_INVALID_DEVICE;
  int n = L.GetNumInputModes();
  if (n < 1) return tb_printf("%s: No valid input modes\n", op), ERR_ACQ_INVALID_DEVICE;
  // Each group in modeParams has six places: 0-5 integration period, 6-11 bytes per sample, 12-17
  // bits per sample.
  if (n > 6)
    return tb_printf("%s: Number of input modes exceeds maximum\n", op), ERR_ACQ_INVALID_DEVICE;
  auto query = [&](const char* p, double* v) { return L.AcqInputModeQuery(p, v) != 0; };
  for (int slot = 0; slot < n; ++slot) {
    const char* name = slot == 0 ? L.GetFirstInputModeName() : L.GetNextInputModeName();
    if (!name) continue;
    uint32_t id = L.GetInputModeId(name);
    if (!id) return tb_printf("%s: Cannot obtain mode ID\n", op), ERR_ACQ_INVALID_DEVICE;
    // AcqInputModeQuery takes no mode id, so the mode must be made current before its values are
    // asked for.
    if (!L.SetCurrentInputMode(id))
      return tb_printf("%s: Cannot set selected input mode\n", op), ERR_ACQ_INVALID_DEVICE;
    double rate = 0, w = 0, h = 0, xs = 1, ys = 1, bits = 0, period = 0;
    query("DATA RATE", &rate);
    query("MAX USER WIDTH", &w);
    query("MAX USER HEIGHT", &h);
    // A missing or zero scale becomes 1, which keeps the divisions below defined.
    if (!query("X DATA SCALE", &xs) || xs == 0) xs = 1;
    if (!query("Y DATA SCALE", &ys) || ys == 0) ys = 1;
    if (!query("DATA RESOLUTION", &bits) || bits <= 0) bits = 8;
    si->modeRates[slot] = rate;
    // A width of 1024 with a scale of 2 is stored as 512; fractions are cut off.
    si->modeSizes[slot][0] = int16_t(w / xs);
    si->modeSizes[slot][1] = int16_t(h / ys);
    si->modeParams[12 + slot] = int32_t(bits);
    // Rounds bits up to whole bytes: 8 gives 1, while 10 gives 17 / 8 = 2.
    si->modeParams[6 + slot] = (int32_t(bits) + 7) / 8;
    // Without a reported period it is derived from the rate: 30 gives 1000 / 30, stored as 33.
    if (query("MEAS INTEGRATION PERIOD", &period)) si->modeParams[slot] = int32_t(period);
    else si->modeParams[slot] = rate > 0 ? int32_t(1000 / rate) : 0;
    si->modeIds[slot] = id;
    ++si->primaryModeCount;
  }
  if (si->cameraCount > 1) {
    // The first device is still selected, so a switch is needed only when the secondary camera is
    // not in its second slot.
    bool same_device = si->inputDeviceIds[0][1] == si->secondaryCamera;
    if (!same_device && si->acqDeviceCount > 1) L.SetCurrentAcqDevice(si->acqDeviceIds[1]);
    if (!L.SetCurrentInputDevice(si->secondaryCamera))
      return tb_printf("%s: Cannot set selected input device\n", op), ERR_ACQ_INVALID_DEVICE;
    if (const char* name = L.GetFirstInputModeName()) {
      uint32_t id = L.GetInputModeId(name);
      if (!id) return tb_printf("%s: Cannot obtain mode ID\n", op), ERR_ACQ_INVALID_DEVICE;
      if (!L.SetCurrentInputMode(id))
        return tb_printf("%s: Cannot set selected input mode\n", op), ERR_ACQ_INVALID_DEVICE;
      // Slot 7 lies clear of the primary camera's slots 0-5. Only the secondary's first mode is
      // recorded.
      si->modeIds[7] = id;
      si->secondaryModeCount = 1;
    }
  }
  si->lastModeSlot = int8_t(si->primaryModeCount - 1);
  double buffers = 0;
  // A refused query leaves the record's earlier value in place.
  if (L.AcqDeviceQuery("GRAB DATA BUFFERS", &buffers)) si->grabDataBuffers = int32_t(buffers);
  return 0;
}

// Does nothing while no library is bound, and the library's answer is dropped.
void pl_graphics_command(acqGraphicsCommand* cmd) {
  if (g_acq_mgr.bound && g_acq_mgr.lib.AcqDeviceSet) g_acq_mgr.lib.AcqDeviceSet("GRAPHICS COMMAND", cmd);
}

void pl_set_display_mode(int32_t mode) {
  acqGraphicsCommand cmd{};
  int32_t ten = 10;
  std::memcpy(cmd.bytes, &ten, 4);
  // The mode goes in as a 32-bit word at byte 48; apart from it and the word at byte 0, the record
  // stays zero.
  std::memcpy(cmd.bytes + 48, &mode, 4);
  pl_graphics_command(&cmd);
}

// The lock is an advisory lock on a file of the user's private runtime directory (else of a
// private directory in the user's cache), created 0600; another process holding it makes the wait
// end after wait_ms. Never a shared directory: another user could hold the name there.
std::string acq_lock_path() {
  if (!g_acq_mgr.lock_path.empty()) return g_acq_mgr.lock_path;
  std::string dir;
  if (!u_private_dir(&dir)) return "";
  return dir + "/QUORTSCAL.lock";
}

void acq_set_lock_path(const char* path) { g_acq_mgr.lock_path = path ? path : ""; }

int acq_take_system_lock(int wait_ms) {
  // Takes are not counted: a second take succeeds at once, and a single release gives the lock up.
  if (g_acq_mgr.lock_fd >= 0) return 0;
  std::string path = acq_lock_path();
  // O_NOFOLLOW refuses a symbolic link as the lock file, and O_CLOEXEC keeps a program started
  // from here from inheriting the descriptor and with it the lock.
  int fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    tb_printf("acq_mgrinit: Cannot create system resource\n");
    return ERR_ACQ_INIT_DEV;
  }
  // The lock is tried before the time is checked, so a wait of 0 still makes one attempt. A wait
  // of 25 tries at 0, 10, 20 and 30 ms.
  for (int waited = 0;; waited += 10) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (waited >= wait_ms) {
      tb_printf("acq_mgrinit: Acquisition system in use by another process\n");
      close(fd);
      return ERR_CANT_LOCK_FILE;
    }
    usleep(10000);
  }
  g_acq_mgr.lock_fd = fd;
  return 0;
}

void acq_release_system_lock() {
  // Closing the descriptor drops the lock; the file itself stays for the next user.
  if (g_acq_mgr.lock_fd >= 0) close(g_acq_mgr.lock_fd);
  g_acq_mgr.lock_fd = -1;
}
