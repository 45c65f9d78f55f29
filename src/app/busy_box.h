// A box on the screen while something takes its time; none without a screen (background mode).
// What is drawn behind it meanwhile (a loaded map) shows when it goes: the layers behind repaint
// the place.
#pragma once
#include <string>

class MsgBox;

MsgBox* show_busy_box(const std::string& text);
// Removes the box, if any, and nulls the pointer.
void remove_busy_box(MsgBox*& box);
