// The application's stage side: the stage-control manager construction makes for an application
// with the stage-control feature (owned; construction's release frees it with the other
// managers), through which the homing, the reference positions, the pendant's keys and the
// patterns move the stages, and the stage-control pattern editor, made on first use for an
// application with the pattern feature and held as the application's other editors are. A stage
// manager's new axes reach the pattern editor. It lives on the main thread, as the application does.
#pragma once

namespace rt {
class Object;
}

struct AppStage {
  rt::Object* controlMgr = nullptr;
  rt::Object* patternEditor = nullptr;
};
