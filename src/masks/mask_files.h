// Masks (".mas"), fiducials (".fid") and calibration-marker (".clm") files: text object archives
// of a group. Reading is strict, as the files come from anywhere: only the classes a group is made
// of may appear, every list holds its own kind of member, every list, point and crosshair has one
// holder (shapes and figures may be shared), vertex counts are bounded and every coordinate,
// angle, axis and label distance is finite. A refused file answers its reason and no object, so
// the caller's groups stay as they were.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/object.h"

enum class MaskFileKind : uint8_t {
  masks,      // a MasksGroup
  fiducials,  // a FidsGroupCltn; a lone FidsGroup becomes group 0 of five
  markers     // a FidsGroup
};

// Most vertices one shape of a file may have: far beyond any outline the editor draws.
constexpr uint32_t kMaxFileShapeVertices = 1u << 16;

struct MaskFileRead {
  rt::Object* root = nullptr;  // the caller's; nil when refused
  std::string error;
};

MaskFileRead read_mask_file_bytes(std::string_view bytes, MaskFileKind kind, const char* name = nullptr);
MaskFileRead read_mask_file(const char* path, MaskFileKind kind);
// The archive text of a group, as the files hold it.
std::string mask_file_text(rt::Object* group);
bool store_mask_file(rt::Object* group, const char* path);
