/*
 * Registers the recording test classes with the runtime, so that tests can create them by class
 * and reach the listed operations by selector, and defines the error-box recorder and the PDF page
 * counter that the tests check results with.
 */
#include "desktop/desk_fixture.h"

#include <cstdio>

#include "runtime/class_def.h"

namespace desktest {

TS_CLASS(CfgView, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_FACTORY("createViewOf:masterView:", createViewOf),
         TS_OP("attachToMasterView", attachToMasterView), TS_OP("viewComplete", viewComplete));
TS_CLASS(CfgViewCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(ViewlessCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(FullFrame, StdLayer2, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(MenuClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("first", first),
         TS_OP("menuClosed:", menuClosed));
TS_CLASS(NoticeView, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("viewComplete", viewComplete), TS_OP("setLock:", setLock));
TS_CLASS(RemoteApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("userRemoteAccess", userRemoteAccess));
TS_CLASS(QuittingDesk, AppDesktop, TS_BORDER_LAYER_DESC "i@@", rt::Archivable::no, TS_FIELDS());
TS_CLASS(DeviceApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// Outlives a single test, so Desk::SetUp and the windowless test each clear it themselves.
std::vector<std::string> g_boxes;
void record_box(const char* text) { g_boxes.push_back(text); }

int pdf_pages(const std::string& path) {
  // With stderr merged in, a failed command leaves only text without a page line, which ends in -1
  // below.
  FILE* info = popen(("pdfinfo " + path + " 2>&1").c_str(), "r");
  if (!info) return -1;
  std::string text;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, info)) > 0;) text.append(buf, n);
  pclose(info);
  int pages = -1;
  const size_t p = text.find("Pages:");
  // The blank in the format matches any run of spaces, so "Pages:      1" yields 1; a label with
  // no number after it gives -1.
  if (p == std::string::npos || std::sscanf(text.c_str() + p, "Pages: %d", &pages) != 1) return -1;
  return pages;
}

}  // namespace desktest
