/*
 * Defines the camera's destructor, which hands its frame buffer to dm_free_fbmat.
 */
#include "app/app_camera.h"

#include "core/frame_queue.h"
#include "runtime/char_string.h"

AppCamera::~AppCamera() { dm_free_fbmat(&frameStream); }
