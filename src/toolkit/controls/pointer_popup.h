// A small layer shown next to the pointer until the user does something else: any event other
// than a pointer move ends it (and is delivered afterwards), and so does moving the pointer more
// than 40 pixels away.
#pragma once

class Layer;

void showPointerPopup(Layer* layer);
