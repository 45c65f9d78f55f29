// The inventory of what an application's windows can send: every selector its menus and
// sub-menus, buttons, choices and instrument refills name, with the object it goes to and whether
// that object answers it.
//   selector_inventory <cfg directory>     prints one line per unanswered selector
#pragma once
#include <string>
#include <vector>

class App;
class AppVwCfg;
class Layer;

namespace inventory {

struct Sent {
  std::string application;  // the application file or class it was found in
  std::string kind;         // "menu", "button", "choice", "refill"
  std::string receiver;     // the class of the object the selector goes to
  std::string selector;
  std::string where;        // the menu path, the button's or the choice's cell
  bool answered = false;
};

// What the application sends: its buttons, its cells' reactions and instrument refills, and,
// with a base layer to open its window over, every menu of every window of the window's tree
// (the windows are opened and freed again).
std::vector<Sent> collect(App* app, AppVwCfg* cfg, Layer* base, const std::string& name);

// Every bundled application: each .app file of the directory, loaded, and each registered
// application class made anew with its standard windows.
std::vector<Sent> collect_all(const std::string& cfgDir, Layer* base);

}  // namespace inventory
