/*
 * Turns four lists of type codes into four enums. A list is a macro that takes the name of another
 * macro and applies it to each of its rows, so the user of a list decides what a row becomes; here
 * a row becomes one enumerator. The numbers are written out, so moving a row changes no code, but
 * renumbering one changes the meaning of calibration files already stored. The helper macros are
 * undefined at the end, while the lists stay defined for other users.
 */
#pragma once
// The instrument's type codes: system types (the instrument model), instrument boards, frame
// grabbers and cameras, as the calibration file stores them. Each family is one list giving the
// code's name in code and its name in files and messages, so that the two cannot drift apart;
// sys_info.cpp builds the name tables from the same lists.
#include <cstdint>

// X(code name, number, name in the calibration file and messages)
#define TS_SYSTEM_TYPES(X)                                                                              \
  X(Unknown, 0, "Unknown") X(Orvane, 1, "Orvane") X(VexorA, 2, "VexorA") X(VexorB, 3, "VexorB")          \
  X(Rqi, 4, "RQI") X(Vexor5, 5, "Vexor5") X(Vexor6, 6, "Vexor6") X(Vexor7, 7, "Vexor7")                 \
  X(Orvane8, 8, "Orvane8") X(Other9, 9, "Other9") X(Vexor10, 10, "Vexor10")                             \
  X(VexorCan11, 11, "VexorCan11") X(Vexor12, 12, "Vexor12") X(VexorCan13, 13, "VexorCan13")             \
  X(Tarn, 14, "Tarn") X(Hlf, 15, "HLF") X(Ftp, 16, "FTP") X(Peralux, 17, "Peralux")                     \
  X(Other18, 18, "Other18") X(Kvl, 19, "KVL") X(Vexor20, 20, "Vexor20") X(Rwx, 21, "RWX")               \
  X(Lumivex22, 22, "Lumivex22") X(RqiCan, 23, "RqiCan") X(Orvane24, 24, "Orvane24")                     \
  X(OrvaneCan, 25, "OrvaneCan") X(OtherCan26, 26, "OtherCan26") X(RqiMs, 27, "RqiMs")                   \
  X(Lumivex28, 28, "Lumivex28") X(Lumivex29, 29, "Lumivex29") X(KvlCan, 30, "KvlCan")                   \
  X(Lumivex31, 31, "Lumivex31") X(RqiMsCan, 32, "RqiMsCan") X(HlfCan, 33, "HlfCan")                     \
  X(Lumivex34, 34, "Lumivex34") X(Lumivex35, 35, "Lumivex35")

// The same name may stand in two families with different numbers: Rqi is 3 here and 4 among the
// system types. A code therefore means something only together with its family. None (0) and
// NotNeeded (9) are separate codes.
#define TS_BOARD_TYPES(X)                                                                               \
  X(None, 0, "None") X(Vktr, 1, "VKTR") X(Board2, 2, "Board2") X(Rqi, 3, "RQI") X(Board4, 4, "Board4")   \
  X(Tarn, 5, "Tarn") X(Hlf, 6, "HLF") X(Ftp, 7, "FTP") X(Can, 8, "CAN") X(NotNeeded, 9, "NOTNEEDED")

// A new row needs a number not yet used in its list: the compiler accepts two enumerators of equal
// value without complaint. The numbers here run from 0 to 12 without a gap.
#define TS_FRAME_GRABBER_TYPES(X)                                                                       \
  X(None, 0, "None") X(Rpc, 1, "RPC") X(Matrox, 2, "Matrox") X(Vodida, 3, "Vodida")                      \
  X(Genesis, 4, "Genesis") X(Corona, 5, "Corona") X(Bandit, 6, "Bandit") X(FireWire, 7, "FireWire")      \
  X(CameraLink, 8, "CameraLink") X(FlashBus, 9, "FlashBus") X(GigE, 10, "GigE")                          \
  X(X64Lvds, 11, "X64LVDS") X(Pc2Vision, 12, "PC2Vision")

// Each line of a list but the last must end in a backslash with nothing after it, or the macro
// stops there. The name in code can differ from the text in more than the prefix: Basler stands
// for "BASLER".
#define TS_CAMERA_TYPES(X)                                                                              \
  X(Unknown, 0, "Unknown") X(Xc77ce, 1, "XC77CE") X(P62505, 2, "P62505") X(Cid2220, 3, "CID2220")        \
  X(Vidicon, 4, "VIDICON") X(Eev1715a, 5, "EEV1715A") X(Tm6705, 6, "TM6705") X(Xc7500, 7, "XC7500")      \
  X(Xc7500s, 8, "XC7500S") X(Smd4m15, 9, "SMD4M15") X(InfraCamA, 10, "INFRACAMA")                        \
  X(Cid2250, 11, "CID2250") X(Custom, 12, "CUSTOM") X(Tm6710, 13, "TM6710") X(Sim200, 14, "SIM200")      \
  X(Basler, 15, "BASLER") X(Su320, 16, "SU320") X(DgFly640, 17, "DGFLY640")                             \
  X(DgFly1024, 18, "DGFLY1024") X(ImperxVga, 19, "IMPERXVGA") X(Adimec1000, 20, "ADIMEC1000")            \
  X(A311f, 21, "A311F") X(A312f, 22, "A312F") X(Tm6740, 23, "TM6740") X(DgFly6200, 24, "DGFLY6200")     \
  X(Sca640, 25, "SCA640") X(Adimec4050, 26, "ADIMEC4050") X(Adimec4150, 27, "ADIMEC4150")                \
  X(Pia640, 28, "PIA640") X(E2v7899, 29, "E2V7899") X(Pia1000, 30, "PIA1000")                            \
  X(Sca640g, 31, "SCA640G") X(A504k, 32, "A504K")

// Pastes the family's prefix to the row's name and drops the text. The comma belongs to the
// expansion because the rows have none between them; an enum allows the one left after the last
// row.
#define TS_TYPE_CODE_(prefix, name, number, text) prefix##name = number,
// A list hands over three arguments, so each family has a wrapper that adds its prefix: X(Orvane,
// 1, "Orvane") becomes kSystemOrvane = 1. The enums are unscoped, and without the prefix names
// such as Unknown and None would clash.
#define TS_SYSTEM_CODE_(name, number, text) TS_TYPE_CODE_(kSystem, name, number, text)
#define TS_BOARD_CODE_(name, number, text) TS_TYPE_CODE_(kBoard, name, number, text)
#define TS_GRABBER_CODE_(name, number, text) TS_TYPE_CODE_(kGrabber, name, number, text)
#define TS_CAMERA_CODE_(name, number, text) TS_TYPE_CODE_(kCamera, name, number, text)

// sysInfo::system_type
enum SystemType : int32_t { TS_SYSTEM_TYPES(TS_SYSTEM_CODE_) };
// sysInfo::board_type
enum BoardType : int32_t { TS_BOARD_TYPES(TS_BOARD_CODE_) };
// sysInfo::frameGrabberType
enum FrameGrabberType : int32_t { TS_FRAME_GRABBER_TYPES(TS_GRABBER_CODE_) };
// sysInfo::cameraType
enum CameraType : int32_t { TS_CAMERA_TYPES(TS_CAMERA_CODE_) };

#undef TS_SYSTEM_CODE_
#undef TS_BOARD_CODE_
#undef TS_GRABBER_CODE_
#undef TS_CAMERA_CODE_
#undef TS_TYPE_CODE_
