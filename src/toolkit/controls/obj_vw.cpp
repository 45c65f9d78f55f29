#include "toolkit/controls/obj_vw.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "runtime/class_def.h"

TS_CLASS(ObjVw, Button, TS_BORDER_LAYER_DESC "@c@@@@" "@****iiiiiii@@iiif@@@@" "@", rt::Archivable::no,
         TS_FIELDS(objective_), TS_OP("objective", objective), TS_OP("objective:", objectiveSet),
         TS_OP("setText", setText));

std::string objective_row_text(const ObjectiveRow& o) {
  const char* title = o.title ? o.title : "";
  const char* na = o.na ? o.na : "";
  char text[256];
  if (o.nomMag == 0) return title;
  if (o.zoomRequired) {
    std::snprintf(text, sizeof text, " %11s %5s %5.1fX ", title, na, double(o.nomMag));
    return text;
  }
  float cal = o.calMag;
  char mark = ' ';
  if (cal < 0) {
    cal = -cal;
    mark = '*';
  }
  char calText[32];
  if (cal != 0) std::snprintf(calText, sizeof calText, "%c%6.2fX", mark, double(cal));
  else std::snprintf(calText, sizeof calText, "   none ");
  bool anySet = false;
  for (int i = 0; o.refCoords && i < 6; ++i) anySet = anySet || o.refCoords[i] != FLT_MAX;
  std::snprintf(text, sizeof text, " %11s %5s %5.1fX %8s %3s ", title, na, double(o.nomMag), calText,
                anySet ? "yes" : " no");
  return text;
}

ObjVw* ObjVw::objective(rt::Object* o) {
  auto* v = static_cast<ObjVw*>(Button::create(staticClass()));
  return v->objectiveSet(o);
}

ObjVw* ObjVw::objectiveSet(rt::Object* o) {
  objective_ = o;
  return setText();
}

ObjVw* ObjVw::setText() {
  if (!objective_) {
    error("objective not set");
    return this;
  }
  ObjectiveRow row{};
  row.title = objective_->perform(rt::sel<"labelSTR">).str();
  row.na = objective_->perform(rt::sel<"naSTR">).str();
  row.nomMag = float(objective_->perform(rt::sel<"nomMag">).dbl());
  row.zoomRequired = int(objective_->perform(rt::sel<"zoomRequired">).integer());
  if (!row.zoomRequired) {
    row.calMag = float(objective_->perform(rt::sel<"calMag">).dbl());
    row.refCoords = static_cast<const float*>(objective_->perform(rt::sel<"refCoords">).ptr());
  }
  assignSTR(objective_row_text(row).c_str());
  return this;
}
