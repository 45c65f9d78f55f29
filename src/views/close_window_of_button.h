// The close-window command of button items: closes the standard window whose button the user has
// just pressed.
#pragma once

namespace rt {
class Object;
}

// Among the cell's button configurations whose item lies under the pointer and whose window is a
// standard window, the first whose item is visible there has its window closed.
void closeWindowOfButton(rt::Object* cell);
