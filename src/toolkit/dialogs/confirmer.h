// A yes-or-no question on the screen: a yellow framed text with " Yes " and " No " fields, opened
// over a saved copy of the screen in front of the root layer, that waits for a click on a field
// and puts the screen back. The root's quit question and the window frames use it. Clicks are
// judged at the position of the release that ends them. In background mode nobody can answer: the
// question is logged and answered No.
#pragma once
#include <cstdint>

#include "toolkit/controls/string_layer.h"

class Confirmer : public StringLayer {
  TS_OBJECT(Confirmer)
 public:
  Confirmer() = default;
  explicit Confirmer(rt::ArchiveInit a) : StringLayer(a) {}

  // A styled confirmer showing the text (lines separated by '\n'), not yet shown.
  static Confirmer* str(const char* text);
  // The question's text (str() of the text layer, hidden by the factory above).
  const char* question() const { return StringLayer::str(); }
  // Asks the text at the pointer: 1 for Yes, 0 for No.
  static int askSTR(const char* text);

  const char* defaultYesStr() const { return " Yes "; }
  const char* defaultNoStr() const { return " No "; }
  StringLayer* defaultYesObject();
  StringLayer* defaultNoObject();
  StringLayer* yes() const { return yes_; }
  StringLayer* no() const { return no_; }
  const char* yesStr() const;
  const char* noStr() const;
  Confirmer* yes(StringLayer* field);
  Confirmer* no(StringLayer* field);
  Confirmer* yesSTR(const char* text);
  Confirmer* noSTR(const char* text);
  PT defaultExtent() const override;
  Quad* extent(PT e) override;
  using StringLayer::extent;
  // The text's extent: its widest line by all its lines.
  PT textExtent() const;
  Confirmer* format() override;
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
  StringLayer* answerField(const char* label);
  void replaceField(StringLayer*& slot, StringLayer* field);
  // Waits for a click or a key that answers: a key's answer (Return Yes, Escape No, as the
  // dialogs take them), the judge's answer for a click's release point (-1: ask on), 0 when the
  // input ran out with nothing more to come.
  template <class Judge>
  int readAnswer(Judge judge);
  template <class Judge>
  int openAndAsk(PT p, Judge judge);

  StringLayer* yes_ = nullptr;
  StringLayer* no_ = nullptr;
};

// The styled look of confirmers and prompters: font slot 4, black text on yellow, a flat black
// border of 4.
void styleAsQuestion(StringLayer* t);
// A question's lines centred at the point (in the layer's own coordinates), in its font and
// colours.
void drawQuestionText(StringLayer* l, PT centre);
