// The journal's size limit as umbrctl meets it: past 8 MiB the journal
// becomes journal.1 when the next change takes its number, that change
// whole in the new journal; log reads both; an undo whose lines went with
// a second rotation is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ctlrun.h"
#include "fixtures.h"
#include "mudvar.h"

using ctl::Ctl;

namespace {

const long journal_max = 8L << 20;

// Lines in the journal's own format, changes first on, each a daemon
// toggle of a node that is not there, until the text is just past the
// limit. last is the number of the last one.
std::string Filler(long first, long &last) {
  std::string text;
  for (last = first; static_cast<long>(text.size()) <= journal_max; last++) {
    nlohmann::ordered_json l = {{"change", last},    {"time", "2026-01-01T00:00:00.000Z"},
                                {"program", "umbrctl"}, {"command", "set"},
                                {"user", "filler"},     {"kind", "field"},
                                {"file", "umbr99.dat"}, {"field", "daemon"},
                                {"at", offsetof(TCONFIGREC, DAEMON)}, {"old", "00"},
                                {"new", "01"}};
    text += l.dump() + "\n";
  }
  last--;
  return text;
}

std::vector<nlohmann::json> Lines(const std::string &text) {
  std::vector<nlohmann::json> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(nlohmann::json::parse(l));
  return out;
}

// The change that a set makes, read from the journal, which holds it alone.
long OnlyChange(const term::Dir &d, std::size_t lines) {
  auto got = Lines(term::read_file(d.at(".umbrsetup/journal")));
  EXPECT_EQ(got.size(), lines);
  std::set<long> numbers;
  for (const auto &l : got) numbers.insert(l["change"].get<long>());
  EXPECT_EQ(numbers.size(), 1u);
  return got.empty() ? 0 : got[0]["change"].get<long>();
}

}  // namespace

TEST(JournalSize, RotatedWhenAChangeTakesItsNumber) {
  term::Dir d;
  for (const char *f : {"umbr1.dat", "umbr2.dat", "umbr3.dat"}) term::write_file(d.at(f), term::DefaultRec());
  ASSERT_EQ(mkdir(d.at(".umbrsetup").c_str(), 0775), 0);
  long last = 0;
  std::string filler = Filler(1, last);
  term::write_file(d.at(".umbrsetup/journal"), filler);  // no counter: rebuilt from it

  ctl::Result r = Ctl(d.path, {"set", "1-3", "daemon=yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(term::read_file(d.at(".umbrsetup/journal.1")), filler);
  long first = OnlyChange(d, 3);
  EXPECT_EQ(first, last + 1);

  r = Ctl(d.path, {"log", "-n", "2", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<long> listed;
  for (const auto &e : nlohmann::json::parse(r.out)) listed.push_back(e["change"].get<long>());
  EXPECT_EQ(listed, (std::vector<long>{first, first, first, last}));

  // Twice more past the limit: the first change's lines go with journal.1.
  long change = first;
  for (const char *delay : {"delay=5", "delay=6"}) {
    std::string more = Filler(change + 1, last);
    term::write_file(d.at(".umbrsetup/journal"), term::read_file(d.at(".umbrsetup/journal")) + more);
    term::write_file(d.at(".umbrsetup/counter"), std::to_string(last) + "\n");
    r = Ctl(d.path, {"set", "1", delay});
    ASSERT_EQ(r.status, 0) << r.err;
    long now = OnlyChange(d, 1);
    EXPECT_EQ(now, last + 1);
    std::string older = term::read_file(d.at(".umbrsetup/journal.1"));
    EXPECT_EQ(older.substr(older.size() - more.size()), more);
    change = now;
  }
  auto files = ctl::Snapshot(d.path);
  r = Ctl(d.path, {"undo", std::to_string(first)});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("change " + std::to_string(first) + ": its lines may have gone with an older journal"),
            std::string::npos) << r.err;
  EXPECT_EQ(ctl::Snapshot(d.path), files);
  ASSERT_EQ(Ctl(d.path, {"undo", std::to_string(change)}).status, 0);  // the newest is still whole
}
