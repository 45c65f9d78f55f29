// Every operation the program sends by name is one that some class of the program answers, or it
// stands in one of the tables below with the feature that brings it: the sources' sends (selector
// literals, interned texts, the tables and helpers that send operation names) looked up in what the
// program's own libraries register, nothing of a test's, and the operation of every application
// keyword of the script language looked up in the script interface. An unanswered send the tables
// do not name fails, and so does a row whose operation is answered now: the tables only shrink.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/class.h"
#include "send_census.h"
#include "test_data.h"

namespace send_census_test {

namespace {

struct Row {
  const char* name;
  const char* feature;  // the feature that brings it
};

// Selectors the sources send that no class answers yet.
const std::vector<Row> kUnansweredSends = {};

// Operations of the script interface that application keywords bind and that it does not carry out
// yet (the keywords answer " Feature is not implemented. ").
const std::vector<Row> kUnansweredKeywords = {};

void compare(const std::vector<sendscan::Send>& found, const std::vector<Row>& table, const char* what) {
  std::map<std::string, std::string> unanswered;
  for (const sendscan::Send& s : found) unanswered.emplace(s.selector, s.where);
  std::set<std::string> tabled;
  for (const Row& r : table) {
    EXPECT_TRUE(tabled.insert(r.name).second) << r.name << " stands twice in the table of " << what;
    EXPECT_EQ(unanswered.count(r.name), 1u) << r.name << " (" << r.feature << ") is answered now: remove its row";
  }
  for (const auto& [name, where] : unanswered)
    EXPECT_EQ(tabled.count(name), 1u) << what << " " << name << " (" << where << ") has no answer in the program";
}

TEST(SendCensus, EverySendIsAnsweredOrTabledAndTheTableOnlyShrinks) {
  const std::string src = std::string(TS_SOURCE_DIR) + "/src";
  const std::vector<sendscan::Send> all = sendscan::scan_tree(src);
  std::set<std::string> distinct;
  for (const sendscan::Send& s : all) distinct.insert(s.selector);
  // The scan reads the whole tree: the program sends well over a thousand operations by name.
  EXPECT_GT(distinct.size(), 1500u);
  compare(sendscan::unanswered_sends(src), kUnansweredSends, "the send");
  std::printf("%zu selectors sent by name, %zu unanswered in the table\n", distinct.size(), kUnansweredSends.size());
  RecordProperty("unanswered_sends", int(kUnansweredSends.size()));
}

TEST(SendCensus, EveryKeywordsOperationIsCarriedOutOrTabled) {
  compare(sendscan::unanswered_keywords(), kUnansweredKeywords, "the keyword operation");
  std::printf("%zu keyword operations unanswered in the table\n", kUnansweredKeywords.size());
  RecordProperty("unanswered_keywords", int(kUnansweredKeywords.size()));
}

// What the scan takes for a send, and what it leaves: one case per rule.
TEST(SendCensus, TheScanFindsSendsAndLeavesRegistrationsNamesAndFragments) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> sends;  // "kind selector"
  } cases[] = {
      {"a selector literal", "if (a->respondsTo(rt::sel<\"foo:bar:\">)) a->perform(rt::sel<\"foo:bar:\">, 1);",
       {"literal foo:bar:", "literal foo:bar:"}},
      {"adjacent literals are one name", "o->perform(rt::sel<\"masterModel:\"\n  \"lateralUnits:\">, m, l);",
       {"literal masterModel:lateralUnits:"}},
      {"an interned literal", "rt::Sel s = rt::intern(\"changeMode\");", {"intern changeMode"}},
      {"a fragment of a composed name", "x = rt::intern(\"selectTest\" + d + \"Data\");", {}},
      {"comments and raw strings", "// rt::sel<\"inComment\">\n/* rt::sel<\"inBlock\"> */ R\"(rt::sel<\"inRaw\">)\";", {}},
      {"registrations", "TS_CLASS(A, B, \"#SS\", rt::Archivable::no, TS_FIELDS(), TS_OP(\"doIt\", doIt),\n"
                        "TS_FACTORY(\"newWith:\", make), ::rt::op<\"fooArray\", &A::f>());", {}},
      {"a method named in an error report", "error(rt::sel<\"drawIt:\">, \"%s\", t); changed(rt::sel<\"value\">);", {}},
      {"table rows and helpers of a file that interns names",
       "const Row k[] = {{\"P_X\", {\"setScanType\", \"saveScanType\"}}};\n"
       "send(\"setUserCameraParams\"); other(\"notSentHere\"); f(a, \"diuxXo\", b);\n"
       "p->perform(rt::intern(row.op));",
       {"table setScanType", "table saveScanType", "table setUserCameraParams"}},
      {"the same rows in a file that interns no names", "const Row k[] = {{\"P_X\", {\"setScanType\"}}};", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const sendscan::Send& s : sendscan::scan_text(c.source, "f.cpp")) got.push_back(s.kind + " " + s.selector);
    EXPECT_EQ(got, c.sends) << c.name;
  }
  const std::vector<sendscan::Send> at = sendscan::scan_text("\n\n  x->perform(rt::sel<\"third\">);", "d/f.cpp");
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].where, "d/f.cpp:3");
}

}  // namespace

}  // namespace send_census_test
