// Q-DAS transfer files: records written as header and value lines, checked by a reader written
// from the published field catalogue (tools/qdas_read.py), and files read back, a hand-edited one
// in the compact form included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "files/qdas/qdas_file.h"
#include "files/text_io.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace qdas_file_test {

namespace {

struct QField {
  int k;
  std::string index, text;
  bool operator==(const QField& o) const { return k == o.k && index == o.index && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const QField& f) { return os << "K" << f.k << "/" << f.index << " " << f.text; }

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Parsed {
  bool crlf = false;
  std::string errors;
  std::vector<QField> fields;
  // The fields of that number, in order.
  std::vector<QField> of(int k) const {
    std::vector<QField> out;
    for (const QField& f : fields)
      if (f.k == k) out.push_back(f);
    return out;
  }
  const QField* find(int k, const std::string& index) const {
    for (const QField& f : fields)
      if (f.k == k && f.index == index) return &f;
    return nullptr;
  }
};

Parsed python_read(const std::string& path) {
  const std::string out = run_shell(std::string("/usr/bin/python3 ") + TS_TOOLS_DIR + "/qdas_read.py " + path);
  Parsed p;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("crlf ", 0) == 0) p.crlf = line == "crlf 1";
    else if (line.rfind("errors", 0) == 0) p.errors = line.substr(6);
    else if (line.size() > 5 && line[0] == 'K') {
      const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
      p.fields.push_back({std::atoi(line.c_str() + 1), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)});
    }
  }
  return p;
}

// The record through a CR LF stream into a file, as the report window writes it.
int write_through(const std::string& path, qdasFile* file, bool header, bool values) {
  FILE* f = std::fopen(path.c_str(), "wb");
  int err = 0;
  {
    CrLfStream out(f);
    if (header) err = qd_write_header(out.file(), file);
    if (!err && values) err = qd_write_values(out.file(), file);
    out.finish();
  }
  std::fclose(f);
  return err;
}

qdasChar* add_char(qdasFile* file, uint16_t number, const char* label, const char* path) {
  qdasChar* c = nullptr;
  EXPECT_EQ(qd_new_char(&c), 0);
  c->number = number;
  c->used = true;
  if (number) {
    qd_char_set_text(c, 2001, std::to_string(number).c_str());
    qd_char_set_text(c, 2002, label);
    qd_char_set_text(c, 2892, path);
  }
  qd_attach_char(file->front(), c);
  return c;
}

double number_of(const QField* f) { return f ? std::strtod(f->text.c_str(), nullptr) : -1e300; }

class QdasFile : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(qd_new_file(&file), 0);
    qd_part_set_text(file->front(), 1001, "PN-7");
    qd_part_set_text(file->front(), 1002, "Housing");
  }
  void TearDown() override { qd_free_file(&file); }
  qdasFile* file = nullptr;
  TempDir dir;
};

}  // namespace

TEST_F(QdasFile, HeaderLimitsAndTheCommonCharacteristic) {
  qdasChar* common = add_char(file, 0, "", "");
  qd_char_set_int(common, 2004, 0);
  qd_char_set_text(common, 2406, "Quor Corporation");
  qdasChar* lower = add_char(file, 1, "Lower", "D/A");
  qdasChar* upper = add_char(file, 2, "Upper", "D/B");
  qdasChar* same = add_char(file, 3, "Same", "D/C");
  for (qdasChar* c : {lower, upper, same}) {
    qd_char_set_int(c, 2022, 3);
    qd_char_set_text(c, 2406, "Quor Corporation");
  }
  qd_char_set_real(lower, 2101, 10);
  qd_char_set_real(lower, 2110, 9.9);
  qd_char_set_real(lower, 2112, -0.2);
  qd_char_set_real(upper, 2101, 10);
  qd_char_set_real(upper, 2111, 10.1);
  qd_char_set_real(upper, 2113, 0.2);
  qd_char_set_text(same, 2142, "um");
  qdasChar* none = nullptr;
  ASSERT_EQ(qd_new_char(&none), 0);  // numbered nothing: never written
  none->used = true;
  qd_attach_char(file->front(), none);
  const std::string path = dir / "h.dfd";
  ASSERT_EQ(write_through(path, file, true, false), 0);
  const Parsed p = python_read(path);
  EXPECT_TRUE(p.crlf);
  EXPECT_EQ(p.errors, "");
  ASSERT_FALSE(p.fields.empty());
  EXPECT_EQ(p.fields[0], (QField{100, "-", "3"}));
  EXPECT_EQ(p.of(1001), (std::vector<QField>{{1001, "-", "PN-7"}}));
  EXPECT_EQ(p.of(1003), std::vector<QField>{}) << "an empty part text is not written";
  // The common characteristic first, with what is set; its fields are not repeated.
  EXPECT_EQ(p.fields[3], (QField{2004, "0", "0"}));
  EXPECT_EQ(p.fields[4], (QField{2406, "0", "Quor Corporation"}));
  EXPECT_EQ(p.of(2406).size(), 1u);
  EXPECT_EQ(p.of(2004).size(), 1u);
  EXPECT_NEAR(number_of(p.find(2110, "1")), 9.8, 1e-12);
  EXPECT_NEAR(number_of(p.find(2112, "1")), -0.2, 1e-12);
  EXPECT_EQ(p.find(2111, "1"), nullptr);
  EXPECT_NEAR(number_of(p.find(2111, "2")), 10.1, 1e-12);
  EXPECT_NEAR(number_of(p.find(2113, "2")), 0.1, 1e-12);
  EXPECT_EQ(p.find(2101, "3"), nullptr);
  EXPECT_EQ(p.find(2142, "3")->text, "um");
  EXPECT_EQ(p.find(2891, "1")->text, "A");
  EXPECT_EQ(p.find(2890, "2")->text, "Result Path");
  EXPECT_EQ(p.find(2022, "1")->text, "3");
}

TEST_F(QdasFile, RequiredTextsStopTheHeader) {
  const std::string path = dir / "e.dfd";
  // No counted characteristic: the part lines and K0999.
  ASSERT_EQ(write_through(path, file, true, false), 0);
  EXPECT_EQ(read_file(path), "K0100 0\r\nK1001 PN-7\r\nK1002 Housing\r\nK0999\r\n");
  qd_part_set_text(file->front(), 1001, "  ");
  EXPECT_EQ(write_through(path, file, true, false), ERR_QDAS_MISSING_PART_NUMBER);
  EXPECT_EQ(read_file(path), "K0100 0\r\n");
  qd_part_set_text(file->front(), 1001, "PN");
  qd_part_set_text(file->front(), 1002, "");
  EXPECT_EQ(write_through(path, file, true, false), ERR_QDAS_MISSING_PART_DESC);
  qd_part_set_text(file->front(), 1002, "D");
  add_char(file, 1, "", "D/A");
  EXPECT_EQ(write_through(path, file, true, false), ERR_QDAS_MISSING_RESULT_DESC);
  qd_char_set_text(qd_find_char(file, 1), 2001, "");
  EXPECT_EQ(write_through(path, file, true, false), ERR_QDAS_MISSING_RESULT_NUMBER);
  EXPECT_EQ(qd_write_header(nullptr, file), ERR_FILE_IO);
}

TEST_F(QdasFile, ValuesTheirIndexTextsDatesAndAttributes) {
  setenv("TZ", "UTC", 1);
  tzset();
  qdasChar* c = add_char(file, 3, "Height", "D/H");
  qd_char_set_int(c, 2022, 3);
  qdasValueAttrs attrs;
  attrs.text[0] = "5 12";
  attrs.text[4] = "line\nbreak\x0f here";
  const time_t t = 86400 + 3600 * 13 + 60 * 4 + 5;  // 2 January 1970, 13:04:05 UTC
  ASSERT_EQ(qd_add_value(0, c, 1.23456, t, 0, 0, 0, &attrs), 0);
  ASSERT_EQ(qd_add_value(0, c, kQdasNoValue, t, 0, 0, 0, nullptr), 0);
  ASSERT_EQ(qd_add_value(kQdasGageType1, c, 2.0, t, 0, 0, 5, nullptr), 0);
  ASSERT_EQ(qd_add_value(kQdasGageType3, c, 2.0, t, 2, 1, 0, nullptr), 0);
  // Nothing for the common characteristic or none.
  EXPECT_EQ(qd_add_value(0, nullptr, 1.0, t, 0, 0, 0, nullptr), 0);
  const std::string path = dir / "v.dfx";
  ASSERT_EQ(write_through(path, file, false, true), 0);
  const Parsed p = python_read(path);
  EXPECT_TRUE(p.crlf);
  const std::vector<QField> expect = {
      {1, "3", "1.235"},           {4, "3", "02.01.1970/13:04:05"}, {5, "3", "5 12"}, {9, "3", "line break  here"},
      {2, "3", "255"},             {4, "3", "02.01.1970/13:04:05"}, {1, "3/0/0/1/1/5", "2.000"},
      {4, "3/0/0/1/1/5", "02.01.1970/13:04:05"}, {1, "3/0/2/1", "2.000"}, {4, "3/0/2/1", "02.01.1970/13:04:05"}};
  EXPECT_EQ(p.fields, expect);
  unsetenv("TZ");
  tzset();
}

TEST_F(QdasFile, AHandEditedFileReadsBackAndWritesTheSameLines) {
  FILE* f = std::fopen((std::string(TS_TEST_DATA) + "/qdas/edited.dfq").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(qd_read_file(f, &file, 0), 0);
  std::fclose(f);
  ASSERT_NE(qd_find_char(file, 2), nullptr);
  EXPECT_EQ(qd_find_char(file, 1)->textOf(2002), "Flatness") << "the /0 description is the default";
  EXPECT_EQ(qd_find_char(file, 1)->values.size(), 2u);
  for (auto& p : file->parts)
    for (auto& c : p->chars) c->used = true;
  const std::string path = dir / "again.dfq";
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_EQ(qd_write_header(out, file), 0);
  ASSERT_EQ(qd_write_values(out, file), 0);
  std::fclose(out);
  EXPECT_EQ(read_file(path), read_file(std::string(TS_TEST_DATA) + "/qdas/edited_rewritten.dfq"));
  // Read again, the written file gives the same lines, gage index texts included.
  qdasChar* c = qd_find_char(file, 2);
  ASSERT_EQ(qd_add_value(kQdasGageType3, c, 4.5, 0, 2, 1, 0, nullptr), 0);
  const std::string first = dir / "first.dfq", second = dir / "second.dfq";
  ASSERT_EQ(write_through(first, file, true, true), 0);
  qdasFile* back = nullptr;
  f = std::fopen(first.c_str(), "rb");
  ASSERT_EQ(qd_read_file(f, &back, 0), 0);
  std::fclose(f);
  for (auto& p : back->parts)
    for (auto& ch : p->chars) ch->used = true;
  ASSERT_EQ(write_through(second, back, true, true), 0);
  EXPECT_EQ(read_file(second), read_file(first));
  qd_free_file(&back);
}

TEST_F(QdasFile, EachReadStartsAfreshAndLongTextsAreCut) {
  // A file that ends right after a 0x0F, then a file of its own: the second starts at a line.
  const std::string a = dir / "a.dfq", b = dir / "b.dfq";
  std::ofstream(a, std::ios::binary) << "K2001/1 1\nK2002/1 One\nK0001/1 1.0\x0f";
  std::ofstream(b, std::ios::binary) << "K1001 PN\nK1002 " << std::string(2000, 'd') << "\nK2001/4 4\nK2002/4 Four" << std::string(300, 'f') << "\n"
                                     << "K2022/4 0\nK2404/4 0.5\nK0001/4 " << std::string(300, '7') << "\n";
  FILE* f = std::fopen(a.c_str(), "rb");
  ASSERT_EQ(qd_read_file(f, &file, 0), 0);
  std::fclose(f);
  f = std::fopen(b.c_str(), "rb");
  ASSERT_EQ(qd_read_file(f, &file, 0), 0);
  std::fclose(f);
  EXPECT_EQ(file->front()->text[0], "PN");
  EXPECT_EQ(file->front()->text[1], std::string(80, 'd')) << "cut to the part description's capacity";
  qdasChar* four = qd_find_char(file, 4);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->textOf(2002), "Four" + std::string(76, 'f')) << "cut to the characteristic description's capacity";
  EXPECT_EQ(four->numberOf(2404), 1) << "a resolution below 1 without decimals is 1";
  ASSERT_EQ(four->values.size(), 1u);
  EXPECT_EQ(four->values[0]->value, std::string(kQdasValueTextMax, '7'));
  EXPECT_EQ(qd_find_char(file, 1), nullptr) << "nothing of the first file is left";
  EXPECT_EQ(qd_read_values(nullptr, &file), ERR_FILE_IO);
  qdasFile* none = nullptr;
  EXPECT_EQ(qd_read_values(nullptr, &none), ERR_QDAS_HEADER_DOES_NOT_EXIST);
}

// Every text is cut to its field's capacity, and a new characteristic starts with the catalogue's
// initial values.
TEST_F(QdasFile, CapacitiesAndInitialValues) {
  const std::pair<int, size_t> chars[] = {{2001, 20}, {2002, 80}, {2142, 40}, {2211, 20}, {2212, 40}, {2303, 40},
                                          {2401, 40}, {2402, 80}, {2406, 40}, {2410, 40}, {2411, 10}, {2892, 255}};
  qdasChar* c = nullptr;
  ASSERT_EQ(qd_new_char(&c), 0);
  EXPECT_EQ(c->number, 65535);
  const std::pair<int, double> numbers[] = {{2004, 0}, {2010, 10}, {2022, 15}, {2101, kQdasNoValue}, {2110, kQdasNoValue},
                                            {2111, kQdasNoValue}, {2112, kQdasNoValue}, {2113, kQdasNoValue}, {2120, 0},
                                            {2121, 0}, {2202, 0}, {2205, 0}, {2213, kQdasNoValue}, {2220, 0},
                                            {2221, 0}, {2222, 0}, {2404, kQdasNoValue}};
  for (const auto& [k, v] : numbers) EXPECT_EQ(c->numberOf(k), v) << "K" << k;
  for (const auto& [k, cap] : chars) {
    EXPECT_EQ(c->textOf(k), "") << "K" << k;
    qd_char_set_text(c, k, std::string(cap + 1, 'x').c_str());
    EXPECT_EQ(c->textOf(k).size(), cap) << "K" << k;
  }
  EXPECT_EQ(c->textOf(2890), "Result Path");
  EXPECT_EQ(c->textOf(2891), "A");
  qd_char_set_text(c, 2892, "");
  EXPECT_EQ(c->textOf(2890), "");
  EXPECT_EQ(c->textOf(2891), "");
  qd_attach_char(file->front(), c);
  const std::pair<int, size_t> parts[] = {{1001, 30}, {1002, 80}, {1003, 20}, {1004, 20}, {1005, 40}, {1100, 40}, {1101, 40}, {1344, 40}};
  for (size_t i = 0; i < std::size(parts); ++i) {
    qd_part_set_text(file->front(), parts[i].first, std::string(parts[i].second + 1, 'p').c_str());
    EXPECT_EQ(file->front()->text[i].size(), parts[i].second) << "K" << parts[i].first;
  }
}

TEST_F(QdasFile, AHeaderReadKeepsTheValuesOfTheSameResultPaths) {
  qdasChar* c = add_char(file, 1, "Old", "D/KEEP");
  qdasChar* gone = add_char(file, 2, "Gone", "D/GONE");
  ASSERT_EQ(qd_add_value(0, c, 1.5, 0, 0, 0, 0, nullptr), 0);
  ASSERT_EQ(qd_add_value(0, gone, 2.5, 0, 0, 0, 0, nullptr), 0);
  const std::string h = dir / "h.dfd";
  std::ofstream(h, std::ios::binary) << "K1001 PN\r\nK1002 D\r\nK2001/7 7\r\nK2002/7 New\r\nK2892/7 D/KEEP\r\n";
  FILE* f = std::fopen(h.c_str(), "rb");
  ASSERT_EQ(qd_read_header(f, &file), 0);
  std::fclose(f);
  qdasChar* kept = qd_find_char(file, 7);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->values.size(), 1u);
  EXPECT_EQ(kept->values[0]->value, "1.500000000000000");
  EXPECT_EQ(qd_find_char(file, 2), nullptr);
  // Pruning takes the characteristics no longer used, with their values.
  qd_clear_used_flags(file);
  qd_prune_chars(file);
  EXPECT_EQ(qd_find_char(file, 7), nullptr);
  EXPECT_TRUE(file->front()->values.empty());
}

}  // namespace qdas_file_test
