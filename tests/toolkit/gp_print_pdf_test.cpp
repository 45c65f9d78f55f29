// A text file printed through the whole path (print host, printer context, pages and footers,
// the cairo printer) to a PDF file, read back with pdftotext.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "gp_fakes.h"
#include "toolkit/platform/gp_print.h"
#include "toolkit/platform/gp_print_host.h"

namespace gp_print_pdf_test {
namespace {
using namespace gptest;

std::string pdf_text(const std::string& path) {
  std::string out;
  FILE* p = popen(("pdftotext -layout '" + path + "' - 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST_F(GpTest, PrintedTextFileBecomesAPdfHoldingItsLinesAndFooters) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  char dir[] = "/tmp/gp_pdfXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string txt = std::string(dir) + "/report.txt", pdf = std::string(dir) + "/report.pdf";
  {
    // 8-bit text as the program writes it: code page 1252, so 0xB5 is the micro sign.
    std::ofstream f(txt, std::ios::binary);
    f << "Surface report\n";
    f << "PV 0.412 \xB5m, RMS 0.061 \xB5m\n";
    for (int i = 0; i < 90; ++i) f << "row " << i << "\n";
  }
  PrintSettings s;
  s.output_path = pdf;
  GpCairoPrintHost print_host(s);
  gp_setPrintHost(&print_host);
  ASSERT_EQ(gp_printText(txt.c_str(), 0), 0);
  EXPECT_EQ(print_host.printer().lastError(), 0);
  std::string text = pdf_text(pdf);
  EXPECT_NE(text.find("Surface report"), std::string::npos) << text;
  EXPECT_NE(text.find("PV 0.412 \xC2\xB5m, RMS 0.061 \xC2\xB5m"), std::string::npos) << text;
  EXPECT_NE(text.find("row 0\n"), std::string::npos);
  EXPECT_NE(text.find("row 89\n"), std::string::npos);
  // Ninety-two lines of Courier New at 10 points do not fit on one A4 page.
  EXPECT_NE(text.find("Page: 1"), std::string::npos);
  EXPECT_NE(text.find("Page: 2"), std::string::npos);
  EXPECT_EQ(text.find("Page: 3"), std::string::npos);
  EXPECT_LT(text.find("Page: 1"), text.find("Page: 2"));
  gp_setPrintHost(nullptr);
  std::remove(txt.c_str());
  std::remove(pdf.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace gp_print_pdf_test
