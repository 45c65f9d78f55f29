/*
 * Hands a masks file to a mask editor, opens or raises that editor, and passes questions on to a
 * cell's master model. Editor and model are known only as rt::Object, so they are driven by
 * selector, with respondsTo asked before operations they may lack. The directory-cell form of
 * loading only finds the directory and leaves checks, path and messages to load_masks_file.
 */
#include "cells/managers/own_mask_editor.h"

#include <cstdint>
#include <string>

#include "model/cells/data_cell.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "views/params/fname_pc.h"
#include "cells/message_codes.h"

namespace {


rt::CharString* message_text(int32_t n) { return rt::make<rt::CharString>(messageText(n)); }

}  // namespace

rt::CharString* load_masks_file(rt::Object* editor, const char* file, const char* dir) {
  if (!editor) return message_text(kMsgNoMaskEditor);
  if (!file || !*file || !dir || !*dir) return message_text(kMsgInvalidParameter);
  // Names stored by other systems separate with '\'; here the path is joined with '/'.
  std::string path = dir;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  path += '/';
  path += file;
  // Covers the directory and the name alike: "maps\" with "old\a.msk" ends as "maps/old/a.msk".
  for (char& c : path)
    if (c == '\\') c = '/';
  rt::Owned<rt::CharString> p(rt::CharString::str(rt::CharString::staticClass(), path.c_str()));
  // An editor that cannot load masks yields a message here too, so both kinds of failure are
  // reported in one form, with the path.
  rt::Owned<rt::Object> answer(editor->respondsTo(rt::sel<"loadMasksFrom:">)
                                   ? editor->perform(rt::sel<"loadMasksFrom:">, static_cast<rt::Object*>(p.get())).obj()
                                   : message_text(kMsgNoMaskEditor));
  if (!answer) return nullptr;
  // Any answer but nil is a refusal; one that is not a string gives an empty reason. why points
  // into answer, which must live until the message is formatted.
  const char* why = answer->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(answer.get())->str() : "";
  return rt::CharString::sprintf(messageText(kMsgMasksLoad), path.c_str(), why);
}

rt::CharString* load_masks_file_in(rt::Object* editor, const char* file, rt::Object* dirCell) {
  // Held until the call below returns, since that works on the characters of this string. A null
  // directory is answered there with the invalid-parameter message.
  rt::Owned<rt::CharString> dir(dirCell && dirCell->isKindOf(DirNamePC::staticClass())
                                    ? static_cast<DirNamePC*>(dirCell)->formattedDirString()
                                    : nullptr);
  return load_masks_file(editor, file, dir ? dir->str() : nullptr);
}

void open_own_mask_editor(DataCell* cell, rt::Object* editor) {
  if (!editor) return;
  // An editor already on screen is only raised; preparing it again is left out.
  if (editor->respondsTo(rt::sel<"visible">) && editor->perform(rt::sel<"visible">).integer()) {
    editor->perform(rt::sel<"toFront">);
    return;
  }
  // Comes before the notification, because the views open the window in response to it.
  if (editor->respondsTo(rt::sel<"prepareToOpen">)) editor->perform(rt::sel<"prepareToOpen">);
  cell->changed(rt::sel<"openMaskEditor">);
}

rt::Value ask_master_model(DataCell* cell, rt::Sel op) {
  rt::Object* model = cell ? cell->masterModel() : nullptr;
  return model && model->respondsTo(op) ? model->perform(op) : rt::Value();
}
