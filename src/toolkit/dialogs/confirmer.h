// A yes-or-no question on the screen: a yellow framed text with " Yes " and " No " fields, opened
// at the pointer in front of the root layer, that waits until one of the fields is clicked. This
// is its least form (the text and the fields are drawn by the confirmer itself).
#pragma once
#include <string>
#include <vector>

#include "toolkit/border_layer.h"

class Font;

class Confirmer : public BorderLayer {
  TS_OBJECT(Confirmer)
 public:
  Confirmer();
  // A styled confirmer showing the text (lines separated by '\n'), not yet shown.
  static Confirmer* str(const char* text);
  // Asks the text at the pointer: 1 for Yes, 0 for No.
  static int askSTR(const char* text);

  Confirmer* assignSTR(const char* text);
  const char* defaultYesStr() const { return " Yes "; }
  const char* defaultNoStr() const { return " No "; }
  PT defaultExtent() const override;
  Confirmer* format();
  // Centres the confirmer on the pointer and waits for an answer.
  int ask();
  // Opens it at the point and waits until Yes or No is clicked (clicks elsewhere are ignored).
  int forceAnswerAt(PT p);
  // Opens it at the point; one click decides (outside both fields counts as No).
  int askAt(PT p);
  // The answer fields' outside rectangles in window coordinates: origin and extent.
  struct Box {
    PT origin, extent;
    bool contains(PT p) const;
  };
  Box yesBox() const { return fieldBox(yesAt_, defaultYesStr()); }
  Box noBox() const { return fieldBox(noAt_, defaultNoStr()); }
  Layer* paintBackground() override;
  void terminate() override;

 private:
  // The text's width and height in the confirmer's font.
  PT textExtent() const;
  // A field's outside extent: its text plus 10 pixels each way, plus its border.
  PT fieldOutsideExtent(const char* label) const;
  Box fieldBox(PT centre, const char* label) const;
  void drawField(PT centre, const char* label);
  void open(PT at);
  void close();
  // 1 or 0 once a field is clicked (judged at the release's position), -1 for a click elsewhere.
  int readClick();

  std::vector<std::string> lines_;
  Font* font_ = nullptr;
  PT textAt_ = 0, yesAt_ = 0, noAt_ = 0;  // centres, relative to the inside origin
};
