// The cairo printer, read back with poppler's tools: the text a document holds, its pages, and
// the colours of a printed image; and the spooler's argument vector.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture_printf.h"
#include "core/errors.h"
#include "platform/gdi/gdi.h"
#include "platform/print/cairo_printer.h"
#include "platform/print/print_spool.h"

namespace print_test {

using namespace gdi;

namespace {

// Runs a shell command and returns its standard output. The exit status is dropped, and a command
// that cannot be started gives an empty string, so callers judge by the text. The command goes
// through the shell, which is why paths are put in quotes by the callers.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The shell prints the tool's path when it finds one and nothing on standard output when it does
// not.
bool have(const char* tool) { return run(std::string("command -v ") + tool + " 2>/dev/null").size() > 0; }

// Binary mode keeps PDF and image bytes as they are. A file that cannot be opened reads as an
// empty string, which the callers' checks then report.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The value of one "Name:   value" line of pdfinfo's report.
std::string info_field(const std::string& info, const std::string& name) {
  // Takes the first place where the name is followed by a colon, skips the padding spaces and
  // stops at the line's end: "Pages:    2" gives "2". A name that does not occur gives an empty
  // string.
  size_t at = info.find(name + ":");
  if (at == std::string::npos) return "";
  size_t b = info.find_first_not_of(' ', at + name.size() + 1), e = info.find('\n', at);
  return b == std::string::npos || b > e ? "" : info.substr(b, e - b);
}

class PrintTest : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array.
    // Each test gets a fresh directory for its files.
    char tmpl[] = "/tmp/print_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { run("rm -rf " + dir); }

  // Two pages: text in the default font with the code page's micro and euro signs, a bold
  // line turned upward, and a two-pixel image stretched into a box.
  int print_document(CairoPrinter* printer) {
    HDC dc = CreatePrinterDC(printer);
    DOCINFOA di{int(sizeof(DOCINFOA)), "Surface report", nullptr};
    // Returns -1 here when the document cannot be started, and otherwise whatever EndDoc reports,
    // so callers see both kinds of failure in one value.
    if (StartDocA(dc, &di) <= 0) {
      DeleteDC(dc);
      return -1;
    }
    StartPage(dc);
    // The length counts code page bytes, one per character, so the micro and euro signs count once
    // each: 27 in all.
    TextOutA(dc, 300, 600, "Height 5.2 \xB5m rms, cost 3 \x80", 27);
    // At 600 dots an inch an em of 100 pixels is 12 points. The angle of 900 is a quarter turn
    // counterclockwise.
    HFONT f = CreateFontA(-100, 0, 900, 900, FW_BOLD, 0, 1, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, f);
    TextOutA(dc, 600, 5000, "Turned", 6);
    SelectObject(dc, old);
    DeleteObject(f);
    // The bytes of a 32-bit DIB pixel run blue, green, red, unused, so red is 0, 0, 255, 0.
    const uint8_t px[8] = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
    BITMAPINFO256 bi{};
    bi.bmiHeader = BITMAPINFOHEADER{40, 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    StretchDIBits(dc, 1200, 1200, 1200, 600, 0, 0, 2, 1, px, as_info(&bi), DIB_RGB_COLORS, SRCCOPY);
    EndPage(dc);
    StartPage(dc);
    TextOutW(dc, 300, 600, u"Second page \u00B1 0.1", 17);
    EndPage(dc);
    int r = EndDoc(dc);
    DeleteDC(dc);
    return r;
  }
};

TEST_F(PrintTest, PdfHoldsTheTextPagesAndImageColours) {
  if (!have("pdftotext") || !have("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  PrintSettings s;
  s.output_path = dir + "/out.pdf";
  CairoPrinter printer(s);
  ASSERT_EQ(print_document(&printer), 1);
  EXPECT_EQ(printer.lastError(), 0);
  // The "-" sends the extracted text to standard output, where run collects it as UTF-8.
  std::string text = run("pdftotext '" + s.output_path + "' -");
  EXPECT_NE(text.find("Height 5.2 \xC2\xB5m rms, cost 3 \xE2\x82\xAC"), std::string::npos) << text;
  EXPECT_NE(text.find("Turned"), std::string::npos) << text;
  EXPECT_NE(text.find("Second page \xC2\xB1 0.1"), std::string::npos) << text;
  std::string info = run("pdfinfo '" + s.output_path + "'");
  EXPECT_EQ(info_field(info, "Pages"), "2") << info;
  EXPECT_EQ(info_field(info, "Title"), "Surface report") << info;
  // A4 is 210 by 297 mm, or 595.276 by 841.89 points. Only the first 16 characters are compared,
  // leaving out the unit and whatever follows.
  EXPECT_EQ(info_field(info, "Page size").substr(0, 16), "595.276 x 841.89") << info;

  // At 60 dots an inch the image box (1200, 1200) .. (2400, 1800) of 600 dpi pixels is
  // (120, 120) .. (240, 180): red on the left half, blue on the right.
  run("pdftoppm -r 60 -f 1 -l 1 '" + s.output_path + "' '" + dir + "/page'");
  std::string ppm = read_file(dir + "/page-1.ppm");
  ASSERT_GT(ppm.size(), 20u);
  int w = 0, h = 0, maxv = 0, off = 0;
  // %n stores how many characters were read and does not count in the result, so 3 means that both
  // sizes and the maximum were found.
  ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &off), 3);
  // Exactly one whitespace byte separates the header from the pixels, hence the extra 1.
  const uint8_t* pix = reinterpret_cast<const uint8_t*>(ppm.data()) + off + 1;
  auto rgb = [&](int x, int y) {
    const uint8_t* p = pix + (size_t(y) * size_t(w) + size_t(x)) * 3;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  };
  // The samples are the middles of the two halves, x 120 to 180 and 180 to 240, away from the
  // blend between the colours. The last two lie just left of the image and just below it.
  EXPECT_EQ(rgb(150, 150), 0xFF0000u);
  EXPECT_EQ(rgb(210, 150), 0x0000FFu);
  EXPECT_EQ(rgb(110, 150), 0xFFFFFFu);
  EXPECT_EQ(rgb(150, 190), 0xFFFFFFu);
}

TEST_F(PrintTest, PostScriptAndUnwritableFiles) {
  PrintSettings s;
  s.format = PrintFormat::PostScript;
  s.output_path = dir + "/out.ps";
  CairoPrinter printer(s);
  ASSERT_EQ(print_document(&printer), 1);
  std::string ps = read_file(s.output_path);
  EXPECT_EQ(ps.substr(0, 4), "%!PS");
  EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);

  CapturePrintf cap;
  s.output_path = dir + "/no/such/dir/out.pdf";
  s.format = PrintFormat::Pdf;
  // The same printer object is used again, so this also covers new settings after a finished
  // document.
  printer.setSettings(s);
  EXPECT_EQ(print_document(&printer), -1);
  EXPECT_EQ(printer.lastError(), ERR_CANT_WRITE_FILE);
  EXPECT_NE(cap.text().find("CairoPrinter::startDoc: cannot write"), std::string::npos) << cap.text();
}

// A stand-in spooler that records its arguments and a copy of the document.
std::string fake_lp(const std::string& dir, int exit_status) {
  // The script writes each argument on a line of its own to "args" and copies the last one, the
  // document, to "spooled" before it exits with the given status. Calling this again in the same
  // directory replaces the earlier script.
  std::string path = dir + "/fake-lp";
  std::ofstream f(path);
  f << "#!/bin/sh\n"
    << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir << "/args'\n"
    << "for a in \"$@\"; do last=\"$a\"; done\n"
    << "cp \"$last\" '" << dir << "/spooled'\n"
    << "exit " << exit_status << "\n";
  // Closing writes out the buffered script before anything tries to run it.
  f.close();
  chmod(path.c_str(), 0755);
  return path;
}

TEST_F(PrintTest, SpooledDocumentsGoToLpAsOneArgumentEachAndAreRemoved) {
  PrintSettings s;
  // No output_path is set here, so the document goes to lp_program instead of to a named file.
  s.lp_program = fake_lp(dir, 0);
  s.queue = "lab printer";
  CairoPrinter printer(s);
  HDC dc = CreatePrinterDC(&printer);
  // Spaces, quotes and shell characters in the title must reach the spooler unchanged and as a
  // single argument, as must the space in the queue's name.
  const char* title = "View; rm -rf $HOME `x` 'q'";
  DOCINFOA di{int(sizeof(DOCINFOA)), title, nullptr};
  ASSERT_GT(StartDocA(dc, &di), 0);
  StartPage(dc);
  TextOutA(dc, 100, 100, "spooled", 7);
  EndPage(dc);
  ASSERT_EQ(EndDoc(dc), 1);
  DeleteDC(dc);
  std::string args = read_file(dir + "/args");
  std::vector<std::string> lines;
  std::stringstream in(args);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 5u) << args;
  EXPECT_EQ(lines[0], "-d");
  EXPECT_EQ(lines[1], "lab printer");
  EXPECT_EQ(lines[2], "-t");
  EXPECT_EQ(lines[3], title);
  EXPECT_EQ(lines[4].substr(lines[4].size() - 4), ".pdf");
  EXPECT_NE(access(lines[4].c_str(), F_OK), 0);  // the temporary file is gone
  // The script's copy outlives the temporary file and shows that the document was complete enough
  // to start with a PDF header when the spooler ran.
  EXPECT_EQ(read_file(dir + "/spooled").substr(0, 5), "%PDF-");

  // A spooler that fails, and one that cannot be started, fail the document.
  CapturePrintf cap;
  s.lp_program = fake_lp(dir, 3);
  printer.setSettings(s);
  // The document itself is drawn without trouble; the spooler's exit status alone makes EndDoc
  // fail.
  EXPECT_EQ(print_document(&printer), -1);
  EXPECT_EQ(printer.lastError(), ERR_CANT_WRITE_FILE);
  EXPECT_NE(cap.text().find("failed with exit status 3"), std::string::npos) << cap.text();
  // print_spool is called directly, once with null and once with empty queue and title, and once
  // with a path and once with a bare program name. Each must return the error rather than report
  // success.
  EXPECT_EQ(print_spool("/no/such/lp", nullptr, nullptr, "/tmp/x.pdf"), ERR_CANT_WRITE_FILE);
  EXPECT_EQ(print_spool("no-such-spooler-program", "", "", "/tmp/x.pdf"), ERR_CANT_WRITE_FILE);
  EXPECT_NE(cap.text().find("print_spool: cannot run /no/such/lp"), std::string::npos) << cap.text();
}

TEST_F(PrintTest, PagesNeedADocument) {
  CairoPrinter printer(PrintSettings{});
  HDC dc = CreatePrinterDC(&printer);
  // No StartDoc has been called, so page, text and end of document must all be refused.
  EXPECT_LT(StartPage(dc), 0);
  EXPECT_FALSE(TextOutA(dc, 0, 0, "lost", 4));
  EXPECT_LT(EndDoc(dc), 0);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  // Capabilities are available without a document. A4 at 600 dots an inch is 4960.6 by 7015.7
  // pixels, and the fractions are cut off.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4960);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7015);
  DeleteDC(dc);
}

}  // namespace

}  // namespace print_test
