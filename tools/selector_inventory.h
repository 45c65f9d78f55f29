// The inventory of what an application's windows can send: every selector its menus and
// sub-menus, buttons, choices and instrument refills name, with the object it goes to and whether
// that object answers it.
//   selector_inventory <cfg directory>     prints one line per unanswered selector
#pragma once
#include <string>
#include <vector>

class App;
namespace rt {
class Object;
class Sel;
}  // namespace rt
class AppVwCfg;
class Layer;

namespace inventory {

struct Sent {
  std::string application;  // the application file or class it was found in
  std::string kind;         // "menu", "button", "choice" (a cell's reaction), "part" (a reaction's
                            // send to a part of the application), "refill"
  std::string receiver;     // the class of the object the selector goes to
  std::string selector;
  std::string where;        // the menu path, the button's or the choice's cell
  bool answered = false;  // by a class of the program: what only a stand-in answers is not
};

// Whether a class of the program answers op for the receiver: a stand-in (a class of test code)
// does not count, only the nearest class of the program it derives from.
bool answered(rt::Object* receiver, rt::Sel op);

// What the application sends: its buttons, its cells' reactions (to it and to its parts) and
// instrument refills, and,
// with a base layer to open its window over, every menu of every window of the window's tree
// (the windows are opened and freed again).
std::vector<Sent> collect(App* app, AppVwCfg* cfg, Layer* base, const std::string& name);

// Every bundled application: each .app file of the directory, loaded, and each registered
// application class made anew with its standard windows.
std::vector<Sent> collect_all(const std::string& cfgDir, Layer* base);

}  // namespace inventory
