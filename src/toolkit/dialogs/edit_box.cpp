#include "toolkit/dialogs/edit_box.h"

#include <algorithm>

#include "runtime/class_def.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/geometry/pt_arith.h"
#include "toolkit/graphics/color_map.h"

TS_CLASS(EditBox, MsgBox, TS_BORDER_LAYER_DESC "@@@s@@i", rt::Archivable::no,
         TS_FIELDS(editorFrame_, editor_, escaped_), TS_FACTORY("new", create), TS_OP("promptSTR:", promptSTR),
         TS_OP("defaultValueSTR:", defaultValueSTR), TS_OP("editor:", editor), TS_OP("editor", editor),
         TS_OP("maxRows:", maxRows), TS_OP("maxCols:", maxCols), TS_OP("hangOff:", hangOffLayer), TS_OP("center:", center), TS_OP("edit", edit),
         TS_OP("wasEscaped", wasEscaped), TS_OP("delete", deleteBox));

namespace {
// Room around the field inside its frame, in both directions.
constexpr int kEditMargin = 40;
}  // namespace

EditBox* EditBox::create(const rt::Class* cls) {
  return static_cast<EditBox*>(MsgBox::create(cls ? cls : staticClass()));
}

void EditBox::madeNew() {
  // The title strip: green, black text, titled by defaultTitleSTR.
  setTextColors(titleLayer(), stdBlack, stdGreen);
  BorderLayer* frame = rt::make<BorderLayer>();
  frame->initialize();
  frame->borderWidth(partBorderWidth());
  editorFrame_ = frame;
  addFrontLayer(frame);
  editor(StringEdit::strMaxValueSize(nullptr, "", 10));
  format();
  centreOnDesktop();
}

EditBox* EditBox::promptSTR(const char* text) {
  messageSTR(text ? text : "");
  return this;
}

const char* EditBox::prompt() const { return messageText(); }

EditBox* EditBox::defaultValueSTR(const char* text) {
  if (editor_) editor_->assignSTR(text ? text : "");
  return this;
}

EditBox* EditBox::editor(StringEdit* e) {
  if (e == editor_) return this;
  if (editor_) {
    editorFrame_->removeFrontLayer(editor_);
    editor_->free();
  }
  editor_ = e;
  if (e) editorFrame_->addFrontLayer(e);
  return this;
}

// Both pass the size on to the editor by name, so a caller's own editor class can take part; an
// editor that takes neither is a broken contract.
EditBox* EditBox::maxRows(int32_t n) {
  if (editor_ && editor_->respondsTo(rt::sel<"maxRows:">))
    editor_->perform(rt::sel<"maxRows:">, n);
  else
    error(rt::sel<"maxRows:">, "The editor does not respond to this message");
  return this;
}

EditBox* EditBox::maxCols(int32_t n) {
  if (editor_ && editor_->respondsTo(rt::sel<"maxValueSize:">))
    editor_->perform(rt::sel<"maxValueSize:">, n);
  else if (editor_ && editor_->respondsTo(rt::sel<"maxCols:">))
    editor_->perform(rt::sel<"maxCols:">, n);
  else
    error(rt::sel<"maxCols:">, "The editor does not respond to this message");
  return this;
}

int32_t EditBox::columns() const { return editor_ ? editor_->maxValueSize() : 0; }

EditBox* EditBox::hangOffLayer(rt::Object* layer) {
  if (layer && layer->isKindOf(Layer::staticClass())) hangOff(static_cast<Layer*>(layer));
  return this;
}

EditBox* EditBox::center(PT point) {
  outsideCenter(point);
  return this;
}

int32_t EditBox::wasEscaped() const { return escaped_; }

EditBox* EditBox::edit() {
  escaped_ = 1;
  if (!editor_) return this;
  if (modalBackground()) {
    // The default stands, as if the user had pressed Return at once.
    logText(title(), prompt());
    escaped_ = 0;
    return this;
  }
  if (modalNobodyToAnswer()) {
    // No display and no scripted input: nothing could ever end the edit.
    logText(title(), prompt());
    return this;
  }
  const bool wasVisible = visible() != 0;
  if (!wasVisible) show();
  const bool enabled = editor_->isEnabled() != 0;
  editor_->enableEditing();
  editor_->activate();
  escaped_ = editor_->wasEscaped();
  if (!enabled) editor_->disableEditing();
  if (!wasVisible) erase();
  return this;
}

// ---- layout: title, the prompt's body (when there is a prompt), then the framed field

MsgBox* EditBox::setSelf() {
  Layer* title = titleLayer();
  Layer* body = applicationLayer();
  const bool prompted = body && body->frontLayerCount() > 0;
  const int editorW = editor_ ? editor_->outsideWidth() : 0, editorH = editor_ ? editor_->outsideHeight() : 0;
  int w = editorW + kEditMargin;
  if (title) w = std::max<int>(w, title->outsideWidth());
  if (prompted) w = std::max<int>(w, body->outsideWidth());
  int y = (title ? title->outsideHeight() : 0) + 2;
  if (prompted) y += body->outsideHeight();
  extent(pt_make(w, y + editorH + kEditMargin));
  if (editorFrame_) {
    editorFrame_->outsideOrigin(pt_add(origin(), pt_make(0, y)));
    editorFrame_->outsideExtent(pt_make(w, editorH + kEditMargin));
    if (editor_) editor_->outsideCenter(editorFrame_->center());
  }
  return this;
}

MsgBox* EditBox::resetApplicationLayer() {
  Layer* body = applicationLayer();
  if (!body) return this;
  const int top = titleLayer() ? titleLayer()->adjacentBottom() + 2 : this->top();
  body->outsideOrigin(pt_make(left(), top));
  body->outsideExtent(pt_make(width(), body->outsideHeight()));
  if (body->frontLayerCount() == 1) body->frontLayerAtIndex(0)->outsideCenter(body->center());
  return this;
}
