/*
 * Cuts the serial byte stream into frames and answers them: a select gets ACK or NAK, a poll gets
 * the value with a check character. frame_size answers 0 until a frame is complete, and handle
 * then takes that frame whole. Each fault counter drops by one when its fault is used, so normal
 * answers return by themselves.
 */
#include "sim/sim_temp_controller.h"

#include <cstdio>

namespace {
constexpr uint8_t kTcEot = 0x04, kTcStx = 0x02, kTcEtx = 0x03, kTcEnq = 0x05, kTcAck = 0x06, kTcNak = 0x15;
constexpr size_t kTcHead = 5;  // EOT and the four address characters
}  // namespace

uint8_t SimTempController::bcc(const uint8_t* b, size_t n) {
  uint8_t x = 0;
  for (size_t i = 0; i < n; ++i) x ^= b[i];
  return x;
}

size_t SimTempController::frame_size(const uint8_t* d, size_t n) const {
  if (n < 1) return 0;
  if (d[0] != kTcEot) return 1;  // stray bytes are dropped one by one
  if (n < kTcHead + 2) return 0;
  if (d[kTcHead] == 'E' && d[kTcHead + 1] == 'E') return kTcHead + 2;
  if (d[kTcHead] == kTcStx) {
    for (size_t i = kTcHead + 1; i < n; ++i)
      if (d[i] == kTcEtx) return i + 2 <= n ? i + 2 : 0;
    return 0;
  }
  for (size_t i = kTcHead; i < n; ++i)
    if (d[i] == kTcEnq) return i + 1;
  return 0;
}

void SimTempController::handle(const std::vector<uint8_t>& f, std::vector<uint8_t>* out) {
  frames.push_back(f);
  if (silent || f.size() < kTcHead + 2 || f[0] != kTcEot) return;
  if (f[kTcHead] == 'E' && f[kTcHead + 1] == 'E') {
    ++error_reports;
    for (uint8_t b : {uint8_t('E'), uint8_t('2'), kTcEtx}) out->push_back(b);
    return;
  }
  if (f[kTcHead] == kTcStx) {
    selects.emplace_back(f.begin() + kTcHead + 1, f.end() - 2);
    // The check covers the text and ETX but not STX, the same span as in the poll answer below.
    const bool intact = bcc(f.data() + kTcHead + 1, f.size() - kTcHead - 2) == f.back();
    if (nak > 0 || !intact) {
      if (nak > 0) --nak;
      out->push_back(kTcNak);
      return;
    }
    out->push_back(kTcAck);
    return;
  }
  if (eot > 0) {
    --eot;
    out->push_back(kTcEot);
    return;
  }
  const std::string code(f.begin() + kTcHead, f.begin() + kTcHead + 2);
  std::string text = answer_code.empty() ? code : answer_code;
  if (!pv_text.empty()) {
    text += pv_text;
  } else {
    char v[32];
    std::snprintf(v, sizeof v, "%.1f", pv);
    text += v;
  }
  std::vector<uint8_t> body(text.begin(), text.end());
  body.push_back(kTcEtx);
  uint8_t check = bcc(body.data(), body.size());
  if (wrong_bcc > 0) {
    --wrong_bcc;
    // Adding one makes the check differ from the right one for any body.
    check = uint8_t(check + 1);
  }
  out->push_back(kTcStx);
  out->insert(out->end(), body.begin(), body.end());
  out->push_back(check);
}
