// The script interface's raw service-data transfers: one object of a CAN node read or written by
// node, index and subindex, for service scripts. They pass the instrument layer's knowledge of
// the objects by, so a remote client's session writes only where its settings allow it, and every
// remote write goes to the log.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/app_access.h"
#include "app/app_instrument_link.h"
#include "app/script/app_script_call.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_registers.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"

namespace script_ops {
namespace {

constexpr uint32_t kReadRoom = 65536;
constexpr int32_t kBridgeOk = 1;

struct Address {
  int32_t node = 0, index = 0, sub = 0;
};

// The instrument check, the CAN board and the address; false after the failure text.
bool prepare(const Call& call, Address* a) {
  App* app = sessionApp(call);
  if (!app || !call.integer(1, &a->node) || !call.integer(2, &a->index) || !call.integer(3, &a->sub))
    return call.malformed(), false;
  // An interferometer without an instrument board is an instrument of another type here, not a
  // missing one.
  if (!interferometerHw(call, app)) return false;
  const auto* si = static_cast<const sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || si->board_type != kBoardCan) return call.fail(" Unsupported by instrument type. "), false;
  userAbortFlag = 0;
  if (a->node < 0 || a->node > 255 || a->sub < 0 || a->sub > 255)
    return call.fail(errorNumToText(ERR_INVALID_PARAM)), false;
  return true;
}

int invalid(const Call& call, const char* routine, const char* sizes) {
  tb_printf("%s expected size to be %s\n", routine, sizes);
  return call.fail(errorNumToText(ERR_INVALID_PARAM));
}

// The bridge status and the node's answer; 0 when both succeeded, else the failure (a write's
// length abort is left to the caller: 2).
int judge(const Call& call, const char* routine, int32_t status, const canSdoStatus& st, bool lengthRule) {
  if (status != kBridgeOk) {
    tb_printf("%s canErr = %d\n", routine, int(status));
    return call.fail(errorNumToText(can_err_to_errno(status)));
  }
  if (st.result != 1) {
    tb_printf("%s sdoResult= %d abortcode= %8.8lX\n", routine, int(st.result), static_cast<unsigned long>(st.abortCode));
    if (lengthRule && (st.abortCode == 0x06070010 || st.abortCode == 0x06070012 || st.abortCode == 0x06070013)) return 2;
    return call.fail(errorNumToText(ERR_CAN_SDO_LED_ERROR));
  }
  return 0;
}

int32_t readObject(const Address& a, void* buffer, uint32_t size, canSdoStatus* st) {
  return can_sdo_read_raw(uint8_t(a.node), uint16_t(a.index), uint8_t(a.sub), buffer, size, st, 1);
}

int32_t writeObject(const Address& a, const void* buffer, uint32_t size, canSdoStatus* st) {
  return can_sdo_write_raw(uint8_t(a.node), uint16_t(a.index), uint8_t(a.sub), buffer, size, st, 1);
}

int readInt(const Call& call) {
  static const char* const kRoutine = "tqs_read_sdo_int";
  Address a;
  int32_t size = 0;
  const bi_app_arg* result = call.arg(5, 'I');
  if (!result || !call.integer(4, &size)) return call.malformed();
  if (!prepare(call, &a)) return 1;
  if (size != 1 && size != 2 && size != 4) return invalid(call, kRoutine, "1, 2 or 4");
  uint8_t data[4] = {};
  canSdoStatus st{};
  // The size is judged on a transfer that succeeded: a failed one transferred nothing.
  if (judge(call, kRoutine, readObject(a, data, uint32_t(size), &st), st, false)) return 1;
  if (st.size != uint32_t(size))
    return call.failf("Data size is %d bytes.  Use readsdoint%d() instead", int(st.size), int(st.size * 8));
  int32_t v = 0;
  if (size == 1) v = data[0];
  if (size == 2) v = int16_t(uint16_t(data[0] | data[1] << 8));
  if (size == 4) v = int32_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
  *static_cast<int32_t*>(result->p) = v;
  return 0;
}

int readReal(const Call& call) {
  static const char* const kRoutine = "tqs_read_sdo_real";
  Address a;
  int32_t size = 0;
  const bi_app_arg* result = call.arg(5, 'R');
  if (!result || !call.integer(4, &size)) return call.malformed();
  if (!prepare(call, &a)) return 1;
  if (size != 4 && size != 8) return invalid(call, kRoutine, "4 or 8");
  uint8_t data[8] = {};
  canSdoStatus st{};
  if (judge(call, kRoutine, readObject(a, data, uint32_t(size), &st), st, false)) return 1;
  if (st.size != uint32_t(size))
    return call.failf("Data size is %d bytes.  Use readsdoreal%d() instead", int(st.size), int(st.size * 8));
  double v = 0;
  if (size == 4) {
    float f = 0;
    std::memcpy(&f, data, 4);
    v = f;
  } else {
    std::memcpy(&v, data, 8);
  }
  *static_cast<double*>(result->p) = v;
  return 0;
}

// readsdo$: the object is read once; the text is its data up to the first zero byte, at most
// 65 535 characters, of which as many as the destination holds are copied. The length is
// answered in any case.
int readText(const Call& call) {
  Address a;
  const bi_app_arg* length = call.arg(4, 'N');
  const bi_app_arg* out = call.arg(5, 'T');
  if (!length) return call.malformed();
  *static_cast<int32_t*>(length->p) = 0;
  if (!prepare(call, &a)) return 1;
  std::vector<char> data(kReadRoom, '\0');
  canSdoStatus st{};
  const int32_t status = readObject(a, data.data(), kReadRoom, &st);
  if (judge(call, "tqs_read_sdo_string", status, st, false)) return 1;
  const size_t n = strnlen(data.data(), kReadRoom - 1);
  *static_cast<int32_t*>(length->p) = int32_t(n);
  if (out && out->i > 0) {
    const size_t copied = n < size_t(out->i) ? n : size_t(out->i) - 1;
    std::memcpy(out->p, data.data(), copied);
    static_cast<char*>(out->p)[copied] = '\0';
  }
  return 0;
}

int writeInt(const Call& call) {
  static const char* const kRoutine = "tqs_write_sdo_int";
  Address a;
  int32_t size = 0, value = 0;
  if (!call.integer(4, &size) || !call.integer(5, &value)) return call.malformed();
  if (!prepare(call, &a)) return 1;
  if (size != 1 && size != 2 && size != 4) return invalid(call, kRoutine, "1, 2 or 4");
  if (calibrationRefused(call)) return 1;
  noteRemoteAction("writesdoint%d node %d %04X/%d = %d", int(size * 8), int(a.node), unsigned(a.index), int(a.sub),
                   int(value));
  const uint32_t u = uint32_t(value);
  const uint8_t data[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  canSdoStatus st{};
  const int verdict = judge(call, kRoutine, writeObject(a, data, uint32_t(size), &st), st, true);
  if (verdict != 2) return verdict;
  const int others[3][2] = {{16, 32}, {8, 32}, {8, 16}};
  const int* o = others[size == 1 ? 0 : size == 2 ? 1 : 2];
  return call.failf("Invalid data length. Try using writesdoint%d() or writesdoint%d() instead.", o[0], o[1]);
}

int writeReal(const Call& call) {
  static const char* const kRoutine = "tqs_write_sdo_real";
  Address a;
  int32_t size = 0;
  double value = 0;
  if (!call.integer(4, &size) || !call.real(5, &value)) return call.malformed();
  if (!prepare(call, &a)) return 1;
  if (size != 4 && size != 8) return invalid(call, kRoutine, "4 or 8");
  if (calibrationRefused(call)) return 1;
  noteRemoteAction("writesdoreal%d node %d %04X/%d = %g", int(size * 8), int(a.node), unsigned(a.index), int(a.sub),
                   value);
  uint8_t data[8] = {};
  if (size == 4) {
    const float f = float(value);
    std::memcpy(data, &f, 4);
  } else {
    std::memcpy(data, &value, 8);
  }
  canSdoStatus st{};
  const int verdict = judge(call, kRoutine, writeObject(a, data, uint32_t(size), &st), st, true);
  if (verdict != 2) return verdict;
  return call.failf("Invalid data length. Try using writesdoreal%d() instead.", size == 4 ? 64 : 32);
}

int writeText(const Call& call) {
  Address a;
  const char* text = call.text(4);
  if (!text) return call.malformed();
  if (!prepare(call, &a)) return 1;
  if (calibrationRefused(call)) return 1;
  noteRemoteAction("writesdostr node %d %04X/%d, %zu bytes", int(a.node), unsigned(a.index), int(a.sub),
                   std::strlen(text));
  canSdoStatus st{};
  return judge(call, "tqs_write_sdo_string", writeObject(a, text, uint32_t(std::strlen(text)), &st), st, false) ? 1 : 0;
}

}  // namespace

const Operation kSdoOperations[] = {
    {"tqs_read_sdo_int", readInt},       {"tqs_read_sdo_real", readReal},   {"tqs_read_sdo_string", readText},
    {"tqs_write_sdo_int", writeInt},     {"tqs_write_sdo_real", writeReal}, {"tqs_write_sdo_string", writeText},
};
const size_t kSdoOperationCount = sizeof kSdoOperations / sizeof kSdoOperations[0];

}  // namespace script_ops
