/*
 * Serves fonts from a process-wide list and measures text through the platform record each font
 * holds. A request by name searches the list before loading, and the standard table is filled
 * through the same path on first demand, so its entries are shared like other fonts. Reading a
 * font from an archive reloads its record by name and enters it in the list; terminating one takes
 * it out and releases the record.
 */
#include "toolkit/graphics/font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/hooks.h"
#include "core/text/wide_mark.h"
#include "runtime/class_def.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_text.h"

TS_CLASS(Font, rt::Object, "#SS*", rt::Archivable::yes, TS_FIELDS(name_), TS_FACTORY("fontName:", fontName),
         TS_FACTORY("fontNameReq:", fontNameReq), TS_OP("widthOf:", widthOf), TS_OP("widthOf:numChars:", widthOfNumChars),
         TS_OP("widthOfM", widthOfM), TS_OP("height", height), TS_OP("fontName", fontName), TS_OP("str", str));

namespace {

// The list holds plain pointers and adds no shares of its own. Being a local static, it is built
// at the first call, whatever order the program's globals start in.
std::vector<Font*>& font_list() {
  static std::vector<Font*> list;
  return list;
}

Font* g_standard[Font::kStandardFontLevel + 1];
bool g_fonts_ready = false;

// Slots 2 and up; slot 1 is the same object as slot 3.
const char* const kStandardNames[Font::kStandardFontLevel + 1] = {
    "Courier New(-16)", nullptr,            "Courier New(-18B)", "Courier New(-12)", "Courier New(-20)",
    "Courier New(-24)", "Courier New(-36)", "Courier New(-48)",  "Courier New(-72)"};

}  // namespace

void Font::initFonts() {
  if (g_fonts_ready) return;
  ColorMap::startGraphics();
  g_fonts_ready = true;
  g_standard[0] = fontNameReq(kDefaultName);
  // Runs from slot 8 down to 2. Slot 1 has no name in the table and is filled when slot 3 is, so
  // nothing asks for its null entry.
  for (int32_t level = kStandardFontLevel; level >= 2; --level) {
    g_standard[level] = fontNameReq(kStandardNames[level]);
    if (level == 3) g_standard[1] = g_standard[3];
  }
}

Font* Font::fontName(const char* name) {
  if (!name) return nullptr;
  for (Font* f : font_list())
    if (std::strcmp(f->fontName(), name) == 0) {
      // A hit counts as one more share, which the caller has to give back like that of a newly
      // made font.
      f->shared();
      return f;
    }
  GpFontRecord* rec = gp_loadfont(name);
  // The font is named after the face really loaded. fontNameReq relies on this: it finds a
  // substitution by comparing the answered name with the requested one.
  const char* kept = name;
  if (!rec) {
    rec = gp_loadfont(kDefaultName);
    kept = kDefaultName;
  }
  if (!rec) return nullptr;
  Font* f = rt::make<Font>();
  f->rec_ = rec;
  f->name_ = kept;
  font_list().push_back(f);
  return f;
}

// A font text comes from data (settings, archives, scripts): a face that is not installed falls
// back to the default face with a diagnostic line rather than ending the program.
Font* Font::fontNameReq(const char* name) {
  Font* f = fontName(name);
  if (!f || (name && std::strcmp(f->fontName(), name) != 0))
    tb_printf("Font: |+fontNameReq:| cannot load font %s\n", name ? name : "(none)");
  return f;
}

// Answers the table's own pointer without adding a share.
Font* Font::standard(int32_t slot) {
  if (slot < 0 || slot > kStandardFontLevel) return nullptr;
  initFonts();
  return g_standard[slot];
}

// Each pair is a pixel size and its slot: 24 finds slot 5, "Courier New(-24)". The bold slot 2 is
// left out and can only be reached by number.
Font* Font::ofPixels(int32_t pixels) {
  static const int32_t kSlots[][2] = {{16, 0}, {12, 3}, {20, 4}, {24, 5}, {36, 6}, {48, 7}, {72, 8}};
  for (const auto& s : kSlots)
    if (s[0] == pixels) return standard(s[1]);
  return nullptr;
}

uint32_t Font::liveFonts() { return uint32_t(font_list().size()); }

int32_t Font::height() const { return gp_fontHeight(rec_); }

int32_t Font::widthOf(const char* text) const { return widthOfNumChars(text, -1); }

int32_t Font::widthOfNumChars(const char* text, int32_t count) const {
  int32_t length = int32_t(u_text_length(text));
  // For a text of length 3, a count of 2 measures two characters, while -1 or 7 measures all
  // three.
  if (count >= 0 && count <= length) length = count;
  if (length <= 0 || !rec_) return 0;
  return int32_t(uint16_t(gp_textwidth(rec_, text, length)));
}

// Splits the text in the middle and drops one character at a time, in turn from the end of the
// head and the start of the tail. "abcdef" is tried as "abc...def", "ab...def", "ab...ef" and so
// on. When both halves are used up the answer is "...", even if that is wider than room.
std::string Font::shortenedTo(const std::string& text, int32_t room) const {
  if (widthOf(text.c_str()) <= room) return text;
  std::string head = text.substr(0, text.size() / 2), tail = text.substr(text.size() / 2);
  // UTF-8 continuation bytes have 10 as their top bits. The head drops these before their lead
  // byte, the tail drops the lead byte first.
  auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  for (bool back = true; !head.empty() || !tail.empty(); back = !back) {
    if (widthOf((head + "..." + tail).c_str()) <= room) break;
    if (back && !head.empty()) {
      while (!head.empty() && continuation(head.back())) head.pop_back();
      if (!head.empty()) head.pop_back();
    } else {
      tail.erase(0, 1);
      while (!tail.empty() && continuation(tail.front())) tail.erase(0, 1);
    }
  }
  return head + "..." + tail;
}

int32_t Font::widthOfM() const { return rec_ ? int32_t(uint16_t(gp_textwidth(rec_, "M", -1))) : 0; }

rt::Object* Font::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object::awakeFrom(filer);
  // Only the name is kept in a file: the record is loaded again, as fontName: would.
  if (!rec_) {
    rec_ = gp_loadfont(fontName());
    if (!rec_) {
      rec_ = gp_loadfont(kDefaultName);
      name_ = kDefaultName;
    }
    // Listed so that a later fontName call can share this object; terminate takes it out again.
    font_list().push_back(this);
  }
  return this;
}

void Font::terminate() {
  auto& list = font_list();
  // Unlisted before the record goes, so a lookup cannot hand out a font whose record is released.
  // A font that was not listed is no problem here.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (rec_) gp_releaseFont(rec_);
  rec_ = nullptr;
  rt::Object::terminate();
}
