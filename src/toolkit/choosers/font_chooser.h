// The colour and font choosers. The font travels as a one-line description: face name, "(",
// height (negative for a character height), flag letters, ")" - letters B bold, I italic,
// U underline, O strike-out (either case), "V" text running upward and "v" downward. Whoever
// shows the choosers (the toolkit-drawn dialog, or a scripted user in tests) is a ChooserUser.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace fdlg {

struct FontDescription {
  std::string name;
  int32_t size = 0;
  int32_t underline = 0, italic = 0, bold = 0, strikeOut = 0;
  int32_t angle = 0;  // tenths of a degree: 0, 900 or -900
};

// The font record a chooser starts from and gives back.
struct LogFont {
  static constexpr size_t kFaceBytes = 31;  // face names are cut to this, on a character boundary
  int32_t height = 0, weight = 0, escapement = 0, orientation = 0;
  uint8_t italic = 0, underline = 0, strikeOut = 0;
  std::string faceName;
};

enum : uint32_t {
  CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_ENABLEHOOK = 0x10,
  CF_SCREENFONTS = 0x1, CF_ENABLEHOOK = 0x8, CF_INITTOLOGFONTSTRUCT = 0x40, CF_EFFECTS = 0x100,
  SCREEN_FONTTYPE = 0x2000,
};

struct ColorRequest {
  uint32_t start = 0;  // 0x00BBGGRR
  std::array<uint32_t, 16>* custom = nullptr;  // the user may redefine them
  uint32_t flags = 0;
  uint32_t chosen = 0;
};

struct FontRequest {
  LogFont start;
  uint32_t flags = 0, color = 0, fontType = 0;
  LogFont chosen;
};

class ChooserUser {
 public:
  virtual ~ChooserUser() = default;
  // True with a choice; false with the failure's code (0 for a cancel).
  virtual bool chooseColor(ColorRequest& r, uint32_t& error) = 0;
  virtual bool chooseFont(FontRequest& r, uint32_t& error) = 0;
  // A plain box with an OK button.
  virtual void message(const std::string& text) = 0;
};

// Whoever answers the choosers from now on (none: the default user below).
void setChooserUser(ChooserUser* user);
// Who answers when no user is set: the toolkit's drawn choosers where the toolkit is linked in;
// none: every chooser fails quietly.
void setDefaultChooserUser(ChooserUser* user);

void win_font_description_parse(const char* text, FontDescription& out);
std::string fontDescriptionOf(const LogFont& f);
// The record a chooser starts from for a description.
LogFont logFontOf(const FontDescription& d);

// 1 with the chosen font's description in the buffer. A description that does not fit leaves
// the buffer as it was and answers 0 with the room it needs in *needed, so the caller can ask
// again with enough room (chooseFont below cannot run short at all).
int win_choose_font(char* buffer, int capacity, int* needed = nullptr);
// The same on a string that takes the choice whatever its length; 1 with a choice.
int chooseFont(std::string& description);
// 1 with the chosen colour's components (0..255) written.
int win_choose_color(uint16_t* red, uint16_t* green, uint16_t* blue);
// The text of a chooser failure (empty for 0, a cancel).
const char* commonDialogErrorText(uint32_t code);
void win_common_dialog_error_box(uint32_t code);

}  // namespace fdlg
