/*
 * Loads the GPIB library on first use, opens and identifies a waveform generator over it, and
 * fills the operation table that matches it. Opening binds the library, obtains a descriptor,
 * clears and resets the device, then stores the parts of its identity answer in the device record.
 * Mapping compares that stored manufacturer and model, so it has to come after a successful
 * opening. The library binding and the operation table are each one per process, whatever sysInfo
 * is passed, and nothing here locks them.
 */
#include "instrument/gpib/wave_gen.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/gpib/gpib_library.h"
#include "instrument/library_binding.h"

namespace wave_gen_local {

struct Gpib {
  ibdev_t ibdev;
  ibclr_t ibclr;
  ibwrt_t ibwrt;
  ibrd_t ibrd;
  ibonl_t ibonl;
  ThreadIbsta_t ThreadIbsta;
  ThreadIberr_t ThreadIberr;
  ThreadIbcnt_t ThreadIbcnt;
};

// A non-null handle marks the library as bound, and the pointers in lib may be called only then.
// The name outlives an unbinding, so the next opening loads the same library again.
struct Binding {
  std::string name = kGpibLibraryName;
  void* handle = nullptr;
  Gpib lib{};
};
Binding& binding() {
  static Binding b;
  return b;
}

// The member name is also the symbol looked up in the library, so renaming a member of Gpib
// changes which entry is searched for.
#define GPIB_ENTRY(n) {#n, offsetof(Gpib, n)}
constexpr libEntry kEntries[] = {GPIB_ENTRY(ibdev), GPIB_ENTRY(ibclr), GPIB_ENTRY(ibwrt), GPIB_ENTRY(ibrd),
                GPIB_ENTRY(ibonl), GPIB_ENTRY(ThreadIbsta), GPIB_ENTRY(ThreadIberr), GPIB_ENTRY(ThreadIbcnt)};
#undef GPIB_ENTRY

// Fills local copies first and stores them only on success, so a failed attempt leaves the binding
// untouched and the next opening tries again.
int bind() {
  Binding& b = binding();
  if (b.handle) return 0;
  Gpib lib{};
  void* handle = nullptr;
  if (int err = inst_bind_library("gpib_open_wave_gen", b.name.c_str(), kEntries, std::size(kEntries), &lib, &handle))
    return err;
  b.handle = handle;
  b.lib = lib;
  return 0;
}
const Gpib& gpib() { return binding().lib; }

// The error of the calling thread's last call: 0 without the error bit.
int status_error() {
  // Ask right after the call in question: another library call on this thread replaces the status.
  if (!(gpib().ThreadIbsta() & kGpibErrorBit)) return 0;
  return gpib_err_to_errno(gpib().ThreadIberr());
}

// Searched by value, so gaps in the numbering are harmless: 9 has no row and becomes ERR_UNKNOWN,
// while -1 counts as no error.
constexpr struct {
  int32_t iberr;
  int error;
} kErrors[] = {
    {-1, 0},
    {0, ERR_GPIB_SYSTEM_ERROR},
    {1, ERR_GPIB_NOT_CONTROLLER_IN_CHARGE},
    {2, ERR_GPIB_NO_LISTENERS},
    {3, ERR_GPIB_BAD_ADDRESS},
    {4, ERR_GPIB_INVALID_ARGUMENT},
    {5, ERR_GPIB_NOT_SYSTEM_CONTROLLER},
    {6, ERR_GPIB_IO_OPERATION_ABORTED},
    {7, ERR_GPIB_BOARD_DOES_NOT_EXIST},
    {8, ERR_GPIB_CANNOT_PERFORM_DMA},
    {10, ERR_GPIB_OVERLAPING_IO_OPERATION},
    {11, ERR_GPIB_INCOMPATIBLE_OPERATION},
    {12, ERR_GPIB_FILE_SYSTEM_OPERATION},
    {14, ERR_GPIB_COMMAND_ERROR},
    {15, ERR_GPIB_STATUS_BYTE_LOST},
    {16, ERR_GPIB_SRQ_ASSERTED},
    {20, ERR_GPIB_RETURN_BUFFER_FULL},
    {21, ERR_GPIB_BOARD_LOCKED},
    {22, ERR_GPIB_CALLBACK_FAILED_REARM},
    {23, ERR_GPIB_INVALID_HANDLE},
    {26, ERR_GPIB_ALREADY_WAITING},
    {27, ERR_GPIB_INTERFACE_RESET},
};

// The handle is tested as well because the entry pointers are null after an unbinding, even if a
// device still holds a descriptor.
bool online(const sysGpibDev* d) { return d && d->descriptor != -1 && binding().handle; }

// Replaces a text owned by the device record; the old one must be null or come from dm_alloc. An
// empty value or "0" is stored as null, which dwg_map_functions reads as not provided.
void set_text(char** field, const std::string& value) {
  if (*field) dm_free(*field);
  *field = nullptr;
  if (value.empty() || value == "0") return;
  *field = static_cast<char*>(dm_alloc(value.size() + 1));
  if (*field) std::memcpy(*field, value.c_str(), value.size() + 1);
}

// Takes the generator off line after a failed opening.
int offline(sysGpibDev* d, int err) {
  if (d->descriptor != -1) {
    gpib().ibonl(d->descriptor, 0);
    // The descriptor is forgotten only if the library accepted the call; otherwise it stays for a
    // later close. The caller still gets the error that made the opening fail.
    if (!(gpib().ThreadIbsta() & kGpibErrorBit)) d->descriptor = -1;
  }
  return err;
}

int identify(sysGpibDev* d) {
  int err = gpib_write(d, "*CLS");
  if (!err) err = gpib_write(d, "*RST");
  // A failed clear or reset is not final: *CLS is sent once more, and if that write succeeds the
  // identification goes on.
  if (err) {
    (void)gpib_write(d, "*CLS");
    if ((err = status_error())) return err;
  }
  // Dropped before the query, so a failed one cannot leave the identity of an earlier device
  // behind.
  for (char** t : {&d->manufacturer, &d->model, &d->serial, &d->firmware}) set_text(t, "");
  char answer[128] = {};
  if ((err = gpib_write_cmd(d, "*IDN?", answer, sizeof answer))) return err;
  std::string rest = answer, fields[4];
  // Splits at the first three commas and leaves the remainder to the firmware: "A,B,C,D,E" gives
  // A, B, C and "D,E". A short answer such as "A,B" leaves serial and firmware empty, hence null.
  // Blanks around the commas are kept.
  for (int i = 0; i < 3; ++i) {
    const size_t comma = rest.find(',');
    fields[i] = rest.substr(0, comma);
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    if (comma == std::string::npos) break;
  }
  fields[3] = rest;
  set_text(&d->manufacturer, fields[0]);
  set_text(&d->model, fields[1]);
  set_text(&d->serial, fields[2]);
  set_text(&d->firmware, fields[3]);
  return 0;
}

bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The stubs.
int stub_apply(sysInfo*, int, float, float, float) { return ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED; }
int stub_int(sysInfo*, int) { return ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED; }
int stub_function(sysInfo*, int*, int*) { return ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED; }
int stub_get(sysInfo*, float*) { return ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED; }
int stub_set(sysInfo*, float) { return ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED; }
int stub_none(sysInfo*) { return ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED; }
int stub_error(sysInfo*, int* code, char* text, size_t size) {
  *code = 0;
  if (text && size) *text = 0;
  return ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED;
}
bool stub_switch(sysInfo*) { return true; }

// The table of a generator that is not mapped.
constexpr dynWaveGenFuncs kUnmapped{stub_apply, stub_int,  stub_function, stub_get,  stub_get,
                                    stub_get,   stub_get,  stub_set,      stub_set,  stub_set,
                                    stub_none,  stub_none, stub_error,    stub_switch};

}  // namespace wave_gen_local

// Until a generator is found and mapped, every operation answers that it is not mapped.
dynWaveGenFuncs dwg_function_table = wave_gen_local::kUnmapped;

void gpib_set_library(const char* name_or_path) {
  gpib_unbind_library();
  wave_gen_local::binding().name = name_or_path ? name_or_path : kGpibLibraryName;
}

// Close devices before this: once the handle is null, gpib_close_wave_gen returns 0 without taking
// the device off line or resetting its descriptor.
void gpib_unbind_library() {
  wave_gen_local::Binding& b = wave_gen_local::binding();
  if (b.handle) dlclose(b.handle);
  b.handle = nullptr;
  b.lib = wave_gen_local::Gpib{};
}

int gpib_alloc_dev(sysInfo* si) { return gpib_create_dev(si); }

int gpib_err_to_errno(int32_t iberr) {
  for (const auto& row : wave_gen_local::kErrors)
    if (row.iberr == iberr) return row.error;
  return ERR_UNKNOWN;
}

int gpib_write(sysGpibDev* d, const char* command) {
  if (!wave_gen_local::online(d)) return ERR_GPIB_INVALID_HANDLE;
  wave_gen_local::gpib().ibwrt(d->descriptor, command, int64_t(std::strlen(command)));
  return wave_gen_local::status_error();
}

// Ends the text on top of the last byte received, which is taken to be the line end: the five
// bytes "1.50\n" become "1.50". An answer without a line end loses its last character. An error or
// an empty answer gives an empty string.
int gpib_read(sysGpibDev* d, char* buffer, size_t size) {
  if (!wave_gen_local::online(d)) return ERR_GPIB_INVALID_HANDLE;
  // Without this, size - 1 would wrap around and there would be no room for the string end.
  if (size == 0) return ERR_GPIB_INVALID_ARGUMENT;
  // One byte is kept for the string end.
  wave_gen_local::gpib().ibrd(d->descriptor, buffer, int64_t(size - 1));
  if (int err = wave_gen_local::status_error()) {
    buffer[0] = 0;
    return err;
  }
  int64_t n = wave_gen_local::gpib().ThreadIbcnt();
  if (n < 0) n = 0;
  if (n > int64_t(size - 1)) n = int64_t(size - 1);
  buffer[n > 0 ? n - 1 : 0] = 0;
  return 0;
}

// A null response makes this a plain write. After a failure *CLS is sent and its own result
// dropped, so the first error is returned, but the thread status then belongs to the *CLS.
int gpib_write_cmd(sysGpibDev* d, const char* command, char* response, size_t size) {
  if (!wave_gen_local::online(d)) return ERR_GPIB_INVALID_HANDLE;
  int err = gpib_write(d, command);
  if (!err && response) err = gpib_read(d, response, size);
  if (err) (void)gpib_write(d, "*CLS");
  return err;
}

int gpib_open_wave_gen(sysInfo* si, int keep) {
  sysGpibDev* d = si->gpibDev;
  if (!d) {
    tb_printf("GPIB Information not present\n");
    return ERR_HW_FAIL;
  }
  if (int err = wave_gen_local::bind()) return err;
  // Keeping a descriptor skips only the address checks and ibdev; the device is still cleared,
  // reset and identified again.
  const bool reuse = d->descriptor != -1 && keep;
  if (d->descriptor != -1 && !keep)
    if (int err = gpib_close_wave_gen(si)) return err;
  if (!reuse) {
    const struct {
      int32_t value;
      const char* line;
    } checks[] = {{d->board, "Invalid GPIB board ID\n"},
                  {d->primary, "Invalid GPIB primary address\n"},
                  {d->secondary, "Invalid GPIB secondary address\n"}};
    // Only -1 counts as not set, so 0 passes for all three.
    for (const auto& c : checks)
      if (c.value == -1) {
        tb_printf("%s", c.line);
        return ERR_HW_FAIL;
      }
    d->descriptor = wave_gen_local::gpib().ibdev(d->board, d->primary, d->secondary, 11, 1, 0);
    if (d->descriptor == -1) {
      tb_printf("Invalid GPIB device handle\n");
      return ERR_HW_FAIL;
    }
  }
  wave_gen_local::gpib().ibclr(d->descriptor);
  // From here a failure takes the device off line, even when the descriptor was a kept one.
  if (int err = wave_gen_local::status_error()) return wave_gen_local::offline(d, err);
  if (int err = wave_gen_local::identify(d)) return wave_gen_local::offline(d, err);
  return 0;
}

int gpib_close_wave_gen(sysInfo* si) {
  sysGpibDev* d = si->gpibDev;
  // Closing a device that is not open succeeds, so a repeated close does no harm.
  if (!wave_gen_local::online(d)) return 0;
  wave_gen_local::gpib().ibonl(d->descriptor, 0);
  // On failure the descriptor is kept, so the close can be tried again.
  if (int err = wave_gen_local::status_error()) return err;
  d->descriptor = -1;
  return 0;
}

void dwg_reset_table(sysInfo*) { dwg_function_table = wave_gen_local::kUnmapped; }

void dwg_map_functions(sysInfo* si) {
  // Starting from the stubs means each early return below leaves them in place. Nothing is
  // returned, so callers notice a failed mapping by the not-mapped error of the operations.
  dwg_reset_table(si);
  const sysGpibDev* d = si->gpibDev;
  if (!d) return;
  if (!d->manufacturer) {
    tb_printf("Cannot map waveform functions, device manufacturer was not provided\n");
    return;
  }
  if (!d->model) {
    tb_printf("Cannot map waveform functions, device model number was not provided\n");
    return;
  }
  const char* m = d->manufacturer;
  const char* n = d->model;
  if ((wave_gen_local::same(m, "PRAGMATIC") || wave_gen_local::same(m, "PRAGMATIC INSTRUMENTS")) && (wave_gen_local::same(n, "2416A") || wave_gen_local::same(n, "MODEL 2416A")))
    return dwg_fill_table(dwgSet::k2416A);
  if (wave_gen_local::same(m, "AGILENT TECHNOLOGIES") && wave_gen_local::same(n, "33220A")) return dwg_fill_table(dwgSet::k33220A);
  if (wave_gen_local::same(m, "HEWLETT-PACKARD") && wave_gen_local::same(n, "33120A")) return dwg_fill_table(dwgSet::k33120A);
  tb_printf("Unknown waveform generator manufacture-model combination\n");
  tb_printf("\tManufacturer: \"%s\"\n\tModel Number: \"%s\"\n", m, n);
}
