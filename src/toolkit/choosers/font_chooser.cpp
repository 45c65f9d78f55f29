/*
 * Turns one-line font descriptions into font records and back, and runs the font and colour
 * choosers through whichever ChooserUser is installed. A font request is parsed into a
 * FontDescription, turned into a LogFont for the user to start from, and the LogFont chosen is
 * written back as text. The C-style entry points return 1 for a choice and 0 otherwise, and leave
 * the caller's values alone on 0. The installed users and the sixteen custom colours are plain
 * globals without locking.
 */
#include "toolkit/choosers/font_chooser.h"

#include <cstring>

namespace fdlg {
namespace {

// Both pointers are borrowed: nothing here deletes a user, so it must outlive its installation.
ChooserUser* gFontUser = nullptr;
ChooserUser* gFontDefaultUser = nullptr;
ChooserUser* font_user() { return gFontUser ? gFontUser : gFontDefaultUser; }

// The user's own colours live for the run; they start white.
std::array<uint32_t, 16> gCustomColors;
// Needed because the array starts as zeros, which would show as black; the first colour request
// fills it with white.
bool gCustomColorsSet = false;

constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;

// The face name cut to at most n bytes without splitting a UTF-8 character.
std::string cutFace(const std::string& name, size_t n) {
  if (name.size() <= n) return name;
  // name[end] is the first byte to be dropped. While it is a continuation byte, the cut would fall
  // inside a character, so it moves back. With n = 31 and a two-byte character at bytes 30 and 31,
  // end drops to 30 and the whole character goes.
  size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

void setChooserUser(ChooserUser* user) {
  gFontUser = user;
}

void setDefaultChooserUser(ChooserUser* user) { gFontDefaultUser = user; }

const char* commonDialogErrorText(uint32_t code) {
  static const struct {
    uint32_t code;
    const char* text;
  } kTexts[] = {
      {0, ""},
      {1, "Invalid structure size passed to Common Dialog."},
      {2, "Failure initializing Common Dialog."},
      {3, "Failure finding custom template for Common Dialog."},
      {4, "Instance handle not passed to Common Dialog."},
      {5, "Failure loading specified string."},
      {6, "Failure finding specified resource."},
      {7, "Failure loading specified resource."},
      {8, "Failure locking specified resource."},
      {9, "Failure allocating memory for internal Common Dialog structure."},
      {10, "Failure locking memory for internal Common Dialog structure."},
      {11, "No hook function passed to Common Dialog but ENABLEHOOK\n\r was passed as a flag."},
      {0x2001, "No fonts exist."},
      {0x2002, "Font max size specified is smaller than min size."},
      {0xFFFF, "Creation of Common Dialog failed on call to DialogBox()."},
  };
  for (const auto& t : kTexts)
    if (t.code == code) return t.text;
  return "Unknown error.";
}

void win_common_dialog_error_box(uint32_t code) {
  // Code 0 is a cancel, so the user sees no box for it.
  if (code != 0 && font_user()) font_user()->message(commonDialogErrorText(code));
}

// Fills out from scratch, so nothing of its earlier content survives. "Arial(-12bi)" gives name
// "Arial", size -12, bold 1 and italic 1.
void win_font_description_parse(const char* text, FontDescription& out) {
  out = FontDescription();
  if (!text) return;
  const char* open = std::strchr(text, '(');
  // The name is kept whatever follows, so a description without a size still names its face.
  out.name.assign(text, open ? size_t(open - text) : std::strlen(text));
  if (out.name.size() > 255) out.name = cutFace(out.name, 255);
  if (!open) return;
  const char* p = open + 1;
  bool negative = *p == '-';
  if (negative) ++p;
  int64_t size = 0;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    digits = true;
    // Growth stops once size has nine digits, so the largest value is 999999999 and fits int32_t
    // even when negated. Further digits are still consumed.
    if (size < 100000000) size = size * 10 + (*p - '0');
  }
  out.size = int32_t(negative ? -size : size);
  // Without a usable height the flag letters are not read, and the style fields keep their zeros.
  if (!digits || out.size == 0) return;
  for (; *p && *p != ')'; ++p) {
    switch (*p) {
      case 'B': case 'b': out.bold = 1; break;
      case 'I': case 'i': out.italic = 1; break;
      case 'O': case 'o': out.strikeOut = 1; break;
      case 'U': case 'u': out.underline = 1; break;
      case 'V': out.angle = 900; break;
      case 'v': out.angle = -900; break;
      default: break;
    }
  }
}

LogFont logFontOf(const FontDescription& d) {
  LogFont f;
  f.faceName = cutFace(d.name, LogFont::kFaceBytes);
  f.height = d.size;
  f.weight = d.bold ? 700 : 400;
  f.italic = uint8_t(d.italic);
  f.underline = uint8_t(d.underline);
  f.strikeOut = uint8_t(d.strikeOut);
  f.escapement = f.orientation = d.angle;
  return f;
}

std::string fontDescriptionOf(const LogFont& f) {
  std::string s = f.faceName + "(" + std::to_string(f.height);
  if (f.underline) s += 'u';
  if (f.italic) s += 'i';
  // Any weight from 600 up counts as bold, so a 900 face comes back through logFontOf as 700.
  if (f.weight >= 600) s += 'b';
  if (f.strikeOut) s += 'o';
  // Only the sign of the orientation survives: 450 is written as 'V', which parses back as 900.
  if (f.orientation > 0) s += 'V';
  if (f.orientation < 0) s += 'v';
  return s + ")";
}

int chooseFont(std::string& description) {
  ChooserUser* u = font_user();
  if (!u) return 0;
  FontRequest r;
  if (!description.empty()) {
    FontDescription d;
    win_font_description_parse(description.c_str(), d);
    r.start = logFontOf(d);
  } else {
    r.start.weight = 400;  // a plain font of the chooser's first face
  }
  r.flags = CF_SCREENFONTS | CF_ENABLEHOOK | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  r.color = kWhite;
  r.fontType = SCREEN_FONTTYPE;
  uint32_t error = 0;
  if (!u->chooseFont(r, error)) {
    win_common_dialog_error_box(error);
    return 0;
  }
  // The user may return a longer face name than a record allows, so the cut is applied again
  // before the text is built.
  r.chosen.faceName = cutFace(r.chosen.faceName, LogFont::kFaceBytes);
  description = fontDescriptionOf(r.chosen);
  return 1;
}

int win_choose_font(char* buffer, int capacity, int* needed) {
  if (capacity <= 0) return 0;
  std::string description = buffer ? buffer : "";
  if (!chooseFont(description)) return 0;
  // The terminator needs a byte too: "Arial(-12)" has 10 characters and needs a capacity of 11.
  if (description.size() >= size_t(capacity)) {
    if (needed) *needed = int(description.size() + 1);
    return 0;
  }
  std::memcpy(buffer, description.c_str(), description.size() + 1);
  return 1;
}

int win_choose_color(uint16_t* red, uint16_t* green, uint16_t* blue) {
  ChooserUser* u = font_user();
  if (!red || !green || !blue || !u) return 0;
  if (!gCustomColorsSet) {
    gCustomColors.fill(kWhite);
    gCustomColorsSet = true;
  }
  ColorRequest r;
  r.start = kGrey;  // every chooser starts at grey, whatever the caller had
  // The user edits the shared array through this pointer, so redefined colours are there again at
  // the next call, even after a cancel.
  r.custom = &gCustomColors;
  r.flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
  uint32_t error = 0;
  if (!u->chooseColor(r, error)) {
    win_common_dialog_error_box(error);
    return 0;
  }
  *red = uint16_t(r.chosen & 0xFF);
  *green = uint16_t((r.chosen >> 8) & 0xFF);
  *blue = uint16_t((r.chosen >> 16) & 0xFF);
  return 1;
}

}  // namespace fdlg
