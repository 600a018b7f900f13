/*
 * Tests JobContainer::Parse on the two container forms built by the test helpers: a single job
 * marked "cpj" and 2, and a group marked "cpjg" and 2. A single job yields one record: the 4-byte
 * N, then the first B bytes after the header. A group yields one record per end offset, each
 * sliced from the data that follows its offset table. Records are views into the parsed body, and
 * a refused body must come back unchanged.
 */
#include "exchange/job_container.h"

#include <gtest/gtest.h>

#include "support/job_records.h"

namespace zovk {
namespace {

using testing::JobGroup;
using testing::LeInt32;
using testing::SingleJob;

// Copies every record view into a string, so a whole container can be compared with one EXPECT_EQ.
std::vector<std::string> Records(const JobContainer& container) {
  std::vector<std::string> records;
  for (std::size_t k = 0; k < container.RecordCount(); ++k) records.emplace_back(container.Record(k));
  return records;
}

// B is 7, so the record is N's four bytes plus the seven bytes "hello", 0x01 and "P"; the tail
// after them is dropped.
TEST(JobContainer, SingleJobIsLengthThenRest) {
  std::string body = SingleJob(5, 7,
                               "hello"
                               "\x01"
                               "P") +
                     "ignored tail";
  const auto container = JobContainer::Parse(body);
  ASSERT_TRUE(container);
  EXPECT_EQ(Records(*container), std::vector<std::string>{LeInt32(5) + "hello\x01P"});
}

TEST(JobContainer, SingleJobWithEmptyRest) {
  std::string body = SingleJob(0, 0, "");
  const auto container = JobContainer::Parse(body);
  ASSERT_TRUE(container);
  EXPECT_EQ(Records(*container), std::vector<std::string>{LeInt32(0)});
}

TEST(JobContainer, GroupRecordsInOrderAsViewsOfOneBody) {
  std::string data;
  for (char c : {'a', 'b', 'c'}) data += std::string(c == 'a' ? 10 : 15, c);
  // The header takes 21 bytes: 5 marker bytes, 4 for the count and 12 for three ends. Adding 40
  // bytes of data and 4 of tail gives 65.
  std::string body = JobGroup({10, 25, 40}, data + "tail");
  ASSERT_EQ(body.size(), 65u);
  const auto container = JobContainer::Parse(body);
  ASSERT_TRUE(container);
  ASSERT_EQ(container->RecordCount(), 3u);
  EXPECT_EQ(container->Record(0), std::string(10, 'a'));
  EXPECT_EQ(container->Record(1), std::string(15, 'b'));
  EXPECT_EQ(container->Record(2), std::string(15, 'c'));
  // Offsets 21, 31 and 46 of one body: records follow each other without copies.
  EXPECT_EQ(container->Record(1).data(), container->Record(0).data() + 10);
  EXPECT_EQ(container->Record(2).data(), container->Record(1).data() + 15);
}

TEST(JobContainer, GroupWithEmptyRecordsAndNoJobs) {
  // Equal ends give empty records: ends 0, 3 and 3 slice "", "xyz" and "".
  std::string body = JobGroup({0, 3, 3}, "xyz");
  auto container = JobContainer::Parse(body);
  ASSERT_TRUE(container);
  EXPECT_EQ(Records(*container), (std::vector<std::string>{"", "xyz", ""}));

  // A zero or negative count means no records. The three NUL bytes bring each body to 15 bytes,
  // past the 12 bytes the marker check needs.
  for (const std::int32_t count : {0, -1, INT32_MIN}) {
    std::string none = JobGroup({}, "abc", count) + std::string(3, '\0');
    container = JobContainer::Parse(none);
    ASSERT_TRUE(container) << count;
    EXPECT_EQ(container->RecordCount(), 0u) << count;
  }
}

// Each case fails for one reason: the length, the marker, a B outside 0 to the rest's size, an
// offset table longer than the body, or ends that decrease, start below zero or pass the end of
// the data.
TEST(JobContainer, RefusedBodiesAreLeftAsTheyWere) {
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"empty", ""},
      {"only c", "c"},
      {"c and eleven more bytes", "c" + std::string(11, 'x')},
      {"marker without the 2", "cpj" + std::string(9, '\0')},
      {"single marker, 11 bytes", std::string("cpj\x02", 4) + std::string(7, '\0')},
      {"group marker, 11 bytes", std::string("cpjg\x02", 5) + LeInt32(0) + "xy"},
      {"upper-case marker", std::string("CPJ\x02", 4) + LeInt32(0) + LeInt32(0)},
      {"single: B negative", SingleJob(1, -1, "abc")},
      {"single: B past the end", SingleJob(3, 4, "abc")},
      {"single: B huge", SingleJob(3, INT32_MAX, "abc")},
      {"group: table past the end", JobGroup({1, 2}, "", 3)},
      {"group: count huge", JobGroup({1}, "a", INT32_MAX)},
      {"group: decreasing ends", JobGroup({5, 3}, "abcde")},
      {"group: negative first end", JobGroup({-1, 2}, "ab")},
      {"group: end past the end", JobGroup({2, 4}, "abc")},
      {"group: last end huge", JobGroup({1, INT32_MAX}, "abc")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parse works on a mutable body, so the test parses a copy and checks that a refused parse
    // left it unchanged.
    std::string body = c.body;
    EXPECT_FALSE(JobContainer::Parse(body));
    EXPECT_EQ(body, c.body);
  }
}

// The marker check needs the marker and at least 12 bytes. The empty group is 9 bytes and fails
// until three more bytes are added.
TEST(JobContainer, MarkerCheck) {
  EXPECT_TRUE(HasJobContainerMarker(SingleJob(0, 0, "")));
  EXPECT_TRUE(HasJobContainerMarker(JobGroup({}, "", 0) + "xyz"));
  EXPECT_FALSE(HasJobContainerMarker(JobGroup({}, "", 0)));
  EXPECT_FALSE(HasJobContainerMarker("cpjx" + std::string(8, '\0')));
}

}  // namespace
}  // namespace zovk
