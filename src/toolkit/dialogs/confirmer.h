// A yes-or-no question on the screen: a yellow framed text with " Yes " and " No " fields, opened
// over a saved copy of the screen in front of the root layer, that waits for a click on a field
// and puts the screen back. The root's quit question and the window frames use it. Clicks are
// judged at the position of the release that ends them. In background mode nobody can answer: the
// question is logged and answered No.
#pragma once
#include <cstdint>

#include "toolkit/dialogs/box_text.h"

class Confirmer : public BoxText {
  TS_OBJECT(Confirmer)
 public:
  Confirmer() = default;
  explicit Confirmer(rt::ArchiveInit a) : BoxText(a) {}

  // A styled confirmer showing the text (lines separated by '\n'), not yet shown.
  static Confirmer* str(const char* text);
  // Asks the text at the pointer: 1 for Yes, 0 for No.
  static int askSTR(const char* text);

  const char* defaultYesStr() const { return " Yes "; }
  const char* defaultNoStr() const { return " No "; }
  BoxText* defaultYesObject();
  BoxText* defaultNoObject();
  BoxText* yes() const { return yes_; }
  BoxText* no() const { return no_; }
  const char* yesStr() const;
  const char* noStr() const;
  Confirmer* yes(BoxText* field);
  Confirmer* no(BoxText* field);
  Confirmer* yesSTR(const char* text);
  Confirmer* noSTR(const char* text);
  PT defaultExtent() const override;
  Quad* extent(PT e) override;
  using BoxText::extent;
  Confirmer* format();
  Confirmer* defaultFormat();

  // Centres the confirmer on the pointer and waits until a field is clicked.
  int ask();
  // Opens it at the point; one click decides (outside both fields counts as No).
  int askAt(PT p);
  // Opens it at the point and waits until Yes or No is clicked (clicks elsewhere are ignored).
  int forceAnswerAt(PT p);

  Layer* displayLayer() override;
  void terminate() override;

 private:
  BoxText* answerField(const char* label);
  void replaceField(BoxText*& slot, BoxText* field);
  // Waits for a press and its release; the release's position.
  PT readClick();
  template <class Judge>
  int openAndAsk(PT p, Judge judge);

  BoxText* yes_ = nullptr;
  BoxText* no_ = nullptr;
};

// The styled look of confirmers and prompters: font slot 4, black text on yellow, a flat black
// border of 4.
void styleAsQuestion(BoxText* t);
