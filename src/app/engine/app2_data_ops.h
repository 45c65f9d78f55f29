// The engine's data operations for callers that hold an application without its class (the
// script interface): whether the application is one of the engine's (App2), and its data
// operation of a code with an argument in place of the dialogs a user answers.
#pragma once
#include <cstdint>

class App;
namespace rt {
class CharString;
}

bool app2_is_engine(App* app);
// App2's manipulateData (non-interactive): nil, or the failure text the caller frees. Only for an
// application app2_is_engine accepts.
rt::CharString* app2_manipulate_data(App* app, int32_t code, void* argument);
