/*
 * Copies the X server's current cursor image over a connection opened and closed within the call.
 */
#include "main/pointer_picture.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstddef>

std::vector<unsigned long> pointer_picture(const std::string& display) {
  std::vector<unsigned long> picture;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return picture;
  if (XFixesCursorImage* c = XFixesGetCursorImage(d)) {
    picture = {c->width, c->height};
    // After width and height, a 24 by 24 cursor adds 576 pixels, 578 entries in all.
    picture.insert(picture.end(), c->pixels, c->pixels + size_t(c->width) * c->height);
    XFree(c);
  }
  XCloseDisplay(d);
  return picture;
}
