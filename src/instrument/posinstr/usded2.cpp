/*
 * Reaches an encoder bus through a driver library that is bound at run time, not linked. One
 * process-wide Binding holds the library's name, handle and entry pointers, and the calls go
 * through it. Opening an instrument loads the library if need be, while position, reset and zero
 * refuse to run without it. Closing an instrument shuts the bus but keeps the library bound, until
 * it is unloaded or another one is named.
 */
#include "instrument/posinstr/usded2.h"

#include <dlfcn.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/library_binding.h"
#include "instrument/posinstr/sei_entry.h"
#include "units/no_value.h"

namespace {

constexpr int32_t kUsded2Kind = 7;
constexpr const char* kDefaultLibrary = "libSEIDrv32.so";

// Filled in by byte offset from kEntries, so a new member also needs a row there or it stays null.
struct SeiLibrary {
  InitializeSEI_t InitializeSEI;
  IsInitialized_t IsInitialized;
  CloseSEI_t CloseSEI;
  ResetSEI_t ResetSEI;
  ED2SetOrigin_t ED2SetOrigin;
  ED2GetPosition1_t ED2GetPosition1;
  ED2GetPosition2_t ED2GetPosition2;
  ED2SetPosition1_t ED2SetPosition1;
  ED2SetPosition2_t ED2SetPosition2;
};

// Gives both the symbol to look up and the place its address goes, so a member must be spelled
// exactly like the library's symbol.
#define SEI_ENTRY(name) {#name, offsetof(SeiLibrary, name)}
const libEntry kEntries[] = {
    SEI_ENTRY(InitializeSEI), SEI_ENTRY(IsInitialized),   SEI_ENTRY(CloseSEI),
    SEI_ENTRY(ResetSEI),      SEI_ENTRY(ED2SetOrigin),    SEI_ENTRY(ED2GetPosition1),
    SEI_ENTRY(ED2GetPosition2), SEI_ENTRY(ED2SetPosition1), SEI_ENTRY(ED2SetPosition2),
};
#undef SEI_ENTRY

// Process-wide, as the library is: loaded once and kept.
struct Binding {
  std::string name = kDefaultLibrary;
  void* handle = nullptr;
  SeiLibrary lib{};
};
Binding& binding() {
  static Binding b;
  return b;
}
// The pointers are null until a load succeeds; callers have to test usded2_lib_loaded() first.
const SeiLibrary& sei() { return binding().lib; }

// The bus number the device text ends in.
int sei_number(const sysInfo* si, int32_t* number) {
  const char* device = si->posInstrNames[0];
  const size_t n = device ? std::strlen(device) : 0;
  // The length test guards the index n - 1 for a null or empty text. Only the last character
  // counts, so numbers run from 0 to 9: a text ending in "I3" gives 3. The cast is needed because
  // isdigit is undefined for negative values.
  if (!n || !std::isdigit(static_cast<unsigned char>(device[n - 1]))) {
    tb_printf("\"%s\" does not end with a digit\r\n", device ? device : "");
    return ERR_INVALID_PARAM;
  }
  *number = device[n - 1] - '0';
  return 0;
}

}  // namespace

// Unloads first, as a load does nothing while a library is bound; the new name takes effect at the
// next load. Null or empty brings back the default.
void usded2_set_library(const char* name_or_path) {
  (void)usded2_unload_lib();
  binding().name = name_or_path && *name_or_path ? name_or_path : kDefaultLibrary;
}

int usded2_lib_loaded() { return binding().handle ? 1 : 0; }

int usded2_load_lib(sysInfo* si) {
  if (!si || si->posInstrType != kUsded2Kind) return ERR_INVALID_PARAM;
  Binding& b = binding();
  if (b.handle) return 0;
  // Binding goes into local variables, and the shared state changes only on success, so a failed
  // load still counts as not loaded and can be tried again.
  SeiLibrary lib{};
  void* handle = nullptr;
  if (inst_bind_library("usded2_load_lib", b.name.c_str(), kEntries, std::size(kEntries), &lib, &handle))
    return ERR_USDED2_UNABLE_TO_LOAD_LIB;
  b.handle = handle, b.lib = lib;
  return 0;
}

int usded2_unload_lib() {
  Binding& b = binding();
  if (!b.handle) return ERR_USDED2_LIB_NOT_LOADED;
  dlclose(b.handle);
  // The entry pointers go together with the handle, since they point into code that may no longer
  // be mapped. The bus should be closed beforehand: after this, pi_usded2_close does nothing.
  b.handle = nullptr, b.lib = SeiLibrary{};
  return 0;
}

int pi_usded2_open(sysInfo* si, uint8_t force_reset) {
  if (!si || si->posInstrType != kUsded2Kind) return ERR_INVALID_PARAM;
  if (!usded2_lib_loaded())
    if (int e = usded2_load_lib(si)) return e;
  int32_t number = 0;
  int e = sei_number(si, &number);
  if (!e) {
    int32_t mode = kSeiModeNormal;
    if (force_reset == 1) {
      // Only a bus that is up is reset. A failed reset is not fatal here, since the initialisation
      // that follows decides the outcome.
      if (sei().IsInitialized()) (void)pi_usded2_reset(si);
      mode = kSeiModeAfterReset;
    }
    if (sei().InitializeSEI(number, mode) != 0) {
      tb_printf("InitializeSEI() failed\n");
      e = ERR_POS_INSTR_COMM;
    } else if (sei().IsInitialized() == 0) {
      tb_printf("IsInitialized() returned NOT INITIALIZED\n");
      e = ERR_POS_INSTR_COMM;
    }
  }
  // Closes the bus after any failure past loading, including a device text without a number; the
  // library stays loaded.
  if (e) pi_usded2_close(si);
  return e;
}

int pi_usded2_pos(sysInfo* si, double* mm) {
  // Without a library mm is not touched. For a null record or another kind the call returns 0 with
  // kNoValue, so a result of 0 alone does not mean that a position was read.
  if (!usded2_lib_loaded()) return ERR_USDED2_LIB_NOT_LOADED;
  *mm = kNoValue;
  if (!si || si->posInstrType != kUsded2Kind) return 0;
  int32_t number = 0;
  if (int e = sei_number(si, &number)) return e;
  float position = 0;
  if (sei().ED2GetPosition1(number, &position) != 0) {
    tb_printf("pi_usded2_pos() failed");
    return ERR_POS_INSTR_COMM;
  }
  *mm = position;
  return 0;
}

int pi_usded2_reset(sysInfo* si) {
  if (!usded2_lib_loaded()) return ERR_USDED2_LIB_NOT_LOADED;
  // Nothing to do for another kind of instrument counts as success.
  if (!si || si->posInstrType != kUsded2Kind) return 0;
  if (sei().ResetSEI() != 0) {
    tb_printf("pi_usded2_reset() failed");
    return ERR_POS_INSTR_COMM;
  }
  return 0;
}

int pi_usded2_zero(sysInfo* si) {
  if (!usded2_lib_loaded()) return ERR_USDED2_LIB_NOT_LOADED;
  if (!si || si->posInstrType != kUsded2Kind) return 0;
  int32_t number = 0;
  if (int e = sei_number(si, &number)) return e;
  // Acts on the one bus number from the device text, unlike the reset, which takes no number.
  if (sei().ED2SetOrigin(number) != 0) {
    tb_printf("pi_usded2_zero() failed");
    return ERR_POS_INSTR_COMM;
  }
  return 0;
}

void pi_usded2_close(sysInfo* si) {
  // The library's answer is dropped, so a failed close goes unnoticed by the caller.
  if (usded2_lib_loaded() && si && si->posInstrType == kUsded2Kind) (void)sei().CloseSEI();
}
