#include "instrument/motion/pendant_menu.h"

#include <cstring>

#include "instrument/motion/motion.h"

namespace {
dtMenu* g_menu = nullptr;

std::string centred(const std::string& line, size_t width) {
  if (line.size() >= width) return line.substr(0, width);
  const size_t left = (width - line.size()) / 2;
  return std::string(left, ' ') + line + std::string(width - line.size() - left, ' ');
}
}  // namespace

dtMenu* dt_current_menu() { return g_menu; }

int dt_set_fkey_repeat(mcInfo*, dtMenu* menu) {
  // The repeat of each key belongs to the controller's menu programming, which the drivers here
  // do not offer: the keys send one event per press.
  g_menu = menu;
  return 0;
}

std::string dt_format_display(const char* text) {
  const std::string all = text ? text : "";
  if (!g_menu) return all;
  const size_t nl = all.find('\n');
  const std::string first = all.substr(0, nl), second = nl == std::string::npos ? "" : all.substr(nl + 1);
  const size_t length = g_menu->display.size(), half = length / 2;
  return centred(first, half) + centred(second, length - half);
}
