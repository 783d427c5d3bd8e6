/*
 * Builds byte images of a registration section, scans them into RegistrationTables and checks
 * which records are found and in what order. The routines append their digit to a shared log, so
 * running a list shows its order as a string. Initialisers run from the lowest priority number up
 * and terminators from the highest down, while records of equal priority keep their section order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/registration_table.h"

namespace {

using qx::rt::InitRoutine;

std::string g_calls;
void r1() { g_calls += "1"; }
void r2() { g_calls += "2"; }
void r3() { g_calls += "3"; }
void r4() { g_calls += "4"; }

// A section image: records at odd offsets among unrelated bytes, as a
// linker may leave them.
class SectionImage {
 public:
  void junk(const std::string& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  void record(char kind, InitRoutine routine, uint32_t priority) {
    qx::rt::InitRecord rec = {{'Q', 'X', kind, '\0'}, routine, priority, {0, 0}};
    append(&rec, sizeof rec);
  }
  void tunable(const char* name, void* value) {
    qx::rt::ConfigRecord rec = {{'Q', 'X', 'C', '\0'}, name, value, 0, 0, 9, 1, 1, 0};
    append(&rec, sizeof rec);
  }
  // Take begin and end only after the last append, because a growing vector may move its bytes.
  const uint8_t* begin() const { return bytes_.data(); }
  const uint8_t* end() const { return bytes_.data() + bytes_.size(); }

 private:
  // Records are copied in byte by byte, so they can start at an offset that would not suit a
  // struct.
  void append(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  std::vector<uint8_t> bytes_;
};

std::string run_all(const std::vector<qx::rt::OrderedRoutine>& list) {
  // The log is shared by all cases, so it is cleared before each run.
  g_calls.clear();
  for (const auto& e : list) e.routine();
  return g_calls;
}

TEST(RegistrationTable, OrdersByPriorityAndKeepsSectionOrderAmongEquals) {
  SectionImage img;
  img.junk("QX");  // a partial tag is not a record
  img.record('I', r1, 300);
  // The explicit length keeps the embedded null. The bytes end in "QXI" without the closing null
  // of a tag, right before a real record, so the scan must reject the near match and still find
  // the tag after it.
  img.junk(std::string("xyz\0QXI", 7));
  img.record('I', r2, 100);
  img.record('I', r3, 300);
  img.record('E', r1, 5);
  img.junk(std::string("\0\0\0", 3));
  img.record('E', r2, 100010);
  img.record('E', r3, 5);
  img.record('I', r4, 100);
  img.record('E', r4, 100010);

  qx::rt::RegistrationTables t;
  qx::rt::scan_registration_section(img.begin(), img.end(), &t);
  // Routines 2 and 4 share 100, and 1 and 3 share 300, which gives 2413.
  EXPECT_EQ(run_all(t.initialisers), "2413");
  // Routines 2 and 4 at 100010 come before 1 and 3 at 5, so the digits are the same although the
  // sort runs the other way.
  EXPECT_EQ(run_all(t.terminators), "2413");
}

TEST(RegistrationTable, ConfigurationRecordsStayInSectionOrder) {
  uint32_t a = 0, b = 0;
  SectionImage img;
  img.tunable("first", &a);
  img.junk("padding!");  // records in a real section are 4-byte aligned
  img.record('I', r1, 1);
  img.tunable("second", &b);
  qx::rt::RegistrationTables t;
  qx::rt::scan_registration_section(img.begin(), img.end(), &t);
  ASSERT_EQ(t.tunables.size(), 2u);
  EXPECT_STREQ(t.tunables[0]->name, "first");
  EXPECT_EQ(t.tunables[1]->value, &b);
  EXPECT_EQ(t.initialisers.size(), 1u);
}

TEST(RegistrationTable, RecordCutOffByTheSectionEndIsIgnored) {
  SectionImage img;
  img.record('I', r1, 1);
  qx::rt::RegistrationTables t;
  // One byte is missing from the only record, whose tag is still complete.
  qx::rt::scan_registration_section(img.begin(), img.end() - 1, &t);
  EXPECT_TRUE(t.initialisers.empty());
  qx::rt::scan_registration_section(nullptr, nullptr, &t);
  EXPECT_TRUE(t.initialisers.empty());
}

TEST(RegistrationTable, SecondSectionMergesAfterTheFirstAmongEquals) {
  SectionImage own, exe;
  own.record('I', r1, 50);
  own.record('E', r1, 50);
  exe.record('I', r2, 50);
  exe.record('I', r3, 10);
  exe.record('E', r2, 50);
  qx::rt::RegistrationTables t;
  qx::rt::scan_registration_section(own.begin(), own.end(), &t);
  // Scanning into the same tables adds to them. Routine 3 at 10 goes to the front, and routine 2
  // at 50 goes behind routine 1, which was there first.
  qx::rt::scan_registration_section(exe.begin(), exe.end(), &t);
  EXPECT_EQ(run_all(t.initialisers), "312");
  EXPECT_EQ(run_all(t.terminators), "12");
}

}  // namespace
