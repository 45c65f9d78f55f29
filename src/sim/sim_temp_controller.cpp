#include "sim/sim_temp_controller.h"

#include <cstdio>

namespace {
constexpr uint8_t kEot = 0x04, kStx = 0x02, kEtx = 0x03, kEnq = 0x05, kAck = 0x06, kNak = 0x15;
constexpr size_t kHead = 5;  // EOT and the four address characters
}  // namespace

uint8_t SimTempController::bcc(const uint8_t* b, size_t n) {
  uint8_t x = 0;
  for (size_t i = 0; i < n; ++i) x ^= b[i];
  return x;
}

size_t SimTempController::frame_size(const uint8_t* d, size_t n) const {
  if (n < 1) return 0;
  if (d[0] != kEot) return 1;  // stray bytes are dropped one by one
  if (n < kHead + 2) return 0;
  if (d[kHead] == 'E' && d[kHead + 1] == 'E') return kHead + 2;
  if (d[kHead] == kStx) {
    for (size_t i = kHead + 1; i < n; ++i)
      if (d[i] == kEtx) return i + 2 <= n ? i + 2 : 0;
    return 0;
  }
  for (size_t i = kHead; i < n; ++i)
    if (d[i] == kEnq) return i + 1;
  return 0;
}

void SimTempController::handle(const std::vector<uint8_t>& f, std::vector<uint8_t>* out) {
  frames.push_back(f);
  if (silent || f.size() < kHead + 2 || f[0] != kEot) return;
  if (f[kHead] == 'E' && f[kHead + 1] == 'E') {
    ++error_reports;
    for (uint8_t b : {uint8_t('E'), uint8_t('2'), kEtx}) out->push_back(b);
    return;
  }
  if (f[kHead] == kStx) {
    selects.emplace_back(f.begin() + kHead + 1, f.end() - 2);
    const bool intact = bcc(f.data() + kHead + 1, f.size() - kHead - 2) == f.back();
    if (nak > 0 || !intact) {
      if (nak > 0) --nak;
      out->push_back(kNak);
      return;
    }
    out->push_back(kAck);
    return;
  }
  if (eot > 0) {
    --eot;
    out->push_back(kEot);
    return;
  }
  const std::string code(f.begin() + kHead, f.begin() + kHead + 2);
  std::string text = answer_code.empty() ? code : answer_code;
  if (!pv_text.empty()) {
    text += pv_text;
  } else {
    char v[32];
    std::snprintf(v, sizeof v, "%.1f", pv);
    text += v;
  }
  std::vector<uint8_t> body(text.begin(), text.end());
  body.push_back(kEtx);
  uint8_t check = bcc(body.data(), body.size());
  if (wrong_bcc > 0) {
    --wrong_bcc;
    check = uint8_t(check + 1);
  }
  out->push_back(kStx);
  out->insert(out->end(), body.begin(), body.end());
  out->push_back(check);
}
