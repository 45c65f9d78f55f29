// The application's windows of its own: the mask editor and the lateral calibrator it opened
// (null until opened; the mask editor may be the one the editors' slot holds), the three editors
// it makes on first use (mask, stage-pattern and text editor, each a layer of the application's
// window that the application deletes in its terminate, forgetting every slot that named it),
// and the diagnostic plot with the private copy of the map it shows (the plot belongs to the
// application's window, the copy to the application, freed in its terminate). Main thread only.
#pragma once

#include "core/records.h"

namespace rt {
class Object;
}

struct AppWindows {
  rt::Object* maskEditor = nullptr;
  rt::Object* calibrator = nullptr;
  rt::Object* leastEditors[3]{};
  rt::Object* dbgPlotView = nullptr;
  datamat dbgPlotCopy{};
};
