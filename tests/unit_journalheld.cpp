// The journal's appends of a change kept open between its files: each goes
// where a fresh open would put it, after another program's rotation, after
// another program's torn line, and not at all into a folder no longer fit
// to trust.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "harness/env.h"
#include "journal.h"

namespace {

std::string Read(const char *name) {
  std::ifstream f(name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}


}  // namespace

TEST(JournalHeld, AppendsWhereAFreshOpenWould) {
  term::InTempDir here;
  journal j = {.program = "umbrctl", .command = "set", .hold = true};
  ASSERT_EQ(journal_take(j), 0);
  ASSERT_EQ(journal_append(j, "a\n", "umbr1.dat"), 0);
  // Another program's change rotates the journal between two of ours.
  ASSERT_EQ(rename(journal_file, journal_older), 0);
  ASSERT_EQ(journal_append(j, "b\n", "umbr2.dat"), 0);
  EXPECT_EQ(Read(journal_older), "a\n");
  EXPECT_EQ(Read(journal_file), "b\n");
  // A program killed in the middle of its line.
  std::ofstream(journal_file, std::ios::app) << "torn";
  ASSERT_EQ(journal_append(j, "c\n", "umbr3.dat"), 0);
  EXPECT_EQ(Read(journal_file), "b\ntorn\nc\n");
  // A folder that others may now write is refused, as on a fresh open.
  ASSERT_EQ(chmod(journal_dir, 0777), 0);
  EXPECT_NE(journal_append(j, "d\n", "umbr4.dat"), 0);
  EXPECT_EQ(Read(journal_file), "b\ntorn\nc\n");
  ASSERT_EQ(j.unrecorded.size(), 1u);
  EXPECT_EQ(j.unrecorded[0], "umbr4.dat");
  EXPECT_EQ(journal_release(j), 0);
}
