/*
 * Registers App2 with the runtime as a non-archivable subclass of App.
 */
#include "app/app2.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(App2, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());
