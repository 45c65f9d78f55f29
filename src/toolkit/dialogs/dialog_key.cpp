/*
 * Makes a labelled key that follows the mouse while a button is held and tells its client when the
 * press ended inside. leftButtonDown runs mouseButtonDown, which reads modal events itself until
 * the release, and then sends the client "userPushed:" with the key as argument. The setters
 * return the key, so calls can be chained.
 */
#include "toolkit/dialogs/dialog_key.h"

#include "model/runtime/class_def.h"
#include "toolkit/dialogs/modal_wait.h"
#include "toolkit/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(DialogKey, BoxText, TS_BORDER_LAYER_DESC "@ii*@i", rt::Archivable::no, TS_FIELDS(action_, client_, useDelay_),
         TS_OP("useDelay:", useDelay));

DialogKey* DialogKey::labelClient(const char* label, rt::Object* client) {
  DialogKey* k = rt::make<DialogKey>();
  k->initialize();
  // A nil label becomes empty text; the key's size is the same for any label.
  k->text_ = label ? label : "";
  k->font_ = Font::defaultFont();
  k->textColor_ = stdBlack ? stdBlack->colorIndex() : 0;
  k->insideColorIndex(stdLightGrey ? stdLightGrey->colorIndex() : 7);
  k->borderColorIndex(stdDarkGrey ? stdDarkGrey->colorIndex() : 0);
  k->borderWidth(2);
  k->extent(pt_make(kWidth, kHeight));
  k->client_ = client;
  return k;
}

DialogKey* DialogKey::action(rt::Sel s) {
  action_ = s;
  return this;
}

DialogKey* DialogKey::client(rt::Object* c) {
  client_ = c;
  return this;
}

DialogKey* DialogKey::useDelay(int32_t flag) {
  useDelay_ = flag;
  return this;
}

DialogKey* DialogKey::mouseButtonDown() {
  bool inside = outsideContainsPt(gp_currentEvent.position);
  if (inside) pushIn();
  while (modalAnyButtonDown()) {
    // A timeout ends the tracking with the last known position, so the key can still count as
    // pressed.
    if (modalRead() == kEvTimeout) break;
    inside = outsideContainsPt(gp_currentEvent.position);
    if (inside)
      pushIn();
    else
      popOut();
  }
  popOut();
  return inside ? this : nullptr;
}

int DialogKey::leftButtonDown() {
  // A client that does not respond to "userPushed:" is passed over, and the answer is 1 either
  // way.
  if (mouseButtonDown() && client_ && client_->respondsTo(rt::sel<"userPushed:">))
    client_->perform(rt::sel<"userPushed:">, static_cast<rt::Object*>(this));
  return 1;
}
