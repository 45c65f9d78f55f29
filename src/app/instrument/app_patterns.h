// The stage-control pattern commands for an application held without its class (the
// application's entries of the same names call them): the loading, alignment, running and
// continuing of patterns, a list of pattern files run over and over until the run is stopped, and
// the map windows of the pattern that runs while no editor answers for one. The editor itself is
// made by the application on first use; a pattern's own positions and measurements are the
// editor's.
#pragma once
#include <string>

class App;
namespace rt {
class CharString;
}

namespace app_patterns {

// Makes the pattern file the editor's pattern, the one the commands run: nil, or the failure's
// text the caller frees.
rt::CharString* load_from(App* app, const char* path);
void open_position_editor(App* app);
void open_status_view(App* app);
void user_align(App* app);
void user_load(App* app);
// "Run Pattern" or "Continue Pattern" with its framing: the busy cursor (unless the caller holds
// one), the attributes reset, the run and its report.
void run_command(App* app, bool continuing, bool ownBusyCursor);
// The runs without their framing: nil, or the editor's text the caller frees.
rt::CharString* run(App* app);
rt::CharString* cont(App* app);

}  // namespace app_patterns
