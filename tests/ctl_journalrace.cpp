// Four writers on one directory at once: two umbrsetup sessions toggling
// a field on their node screens, and two loops of umbrctl set over every
// node. Each change is in the journal once, under a number of its own, and
// undoing the changes newest first gives back the starting bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ctlrun.h"
#include "fixtures.h"

using ctl::Ctl;

namespace {

const int rounds = 20;

// The journal's whole lines. A line still being appended can show in part
// (a write that crosses a page is seen a page at a time), so a last line
// without its newline is not read yet.
std::vector<nlohmann::json> Journal(const term::Dir &d) {
  std::vector<nlohmann::json> out;
  std::string text = term::read_file(d.at(".umbrsetup/journal"));
  text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    auto j = nlohmann::json::parse(l, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << l;
    out.push_back(j);
  }
  return out;
}

// umbrsetup's lines on a file, after change from.
int Toggles(const term::Dir &d, long from, const std::string &file) {
  int n = 0;
  for (const auto &l : Journal(d)) n += l["change"].get<long>() > from && l["program"] == "umbrsetup" && l["file"] == file;
  return n;
}

// A shell loop of umbrctl set in dir, its standard error into err.
pid_t Loop(const std::string &dir, const std::string &assignment, const std::string &err) {
  std::string script = "for i in $(seq 1 " + std::to_string(rounds) + "); do \"$0\" set 0-3 " + assignment +
                       " || exit 1; done 2>\"$1\"";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(125);
    execl("/bin/sh", "sh", "-c", script.c_str(), UMBRCTL_PATH, err.c_str(), static_cast<char *>(nullptr));
    _exit(126);
  }
  return pid;
}

// Waits for pred while both sessions' output is read, so that neither
// program stalls on a full terminal.
bool Pumped(term::Session &a, term::Session &b, const std::function<bool()> &pred) {
  return a.wait([&] {
    b.wait([] { return true; }, 0);
    return pred();
  });
}

std::map<std::string, std::string> Files(const term::Dir &d) { return ctl::Snapshot(d.path); }

}  // namespace

TEST(JournalRace, EachChangeOnceAndAllUndone) {
  term::Dir d, logs;
  for (const char *f : {"umbr0.dat", "umbr1.dat", "umbr2.dat", "umbr3.dat"}) term::write_file(d.at(f), term::DefaultRec());
  term::Options one = term::In(d), two = term::In(d);
  two.args = {"1"};
  term::Session a(one), b(two);
  for (term::Session *s : {&a, &b}) {
    ASSERT_TRUE(term::MenuUp(*s)) << s->screen();
    s->send("A");
    ASSERT_TRUE(s->wait_text(term::NodeTitleRow(), term::title)) << s->screen();
    ASSERT_TRUE(s->wait_idle());
  }
  auto start = Files(d);
  long from = 0;
  for (const auto &l : Journal(d)) from = std::max(from, l["change"].get<long>());

  pid_t loops[2] = {Loop(d.path, "delay=$((100 + i))", logs.at("delay")),
                    Loop(d.path, "bbs-name=Board$i", logs.at("name"))};
  for (int k = 1; k <= rounds; k++) {
    a.send("J");
    b.send("J");
    ASSERT_TRUE(Pumped(a, b, [&] { return Toggles(d, from, "umbr0.dat") == k && Toggles(d, from, "umbr1.dat") == k; }))
        << k << "\n" << a.screen() << b.screen();
  }
  int status[2] = {-1, -1};
  ASSERT_TRUE(Pumped(a, b, [&] {
    for (int i = 0; i < 2; i++)
      if (status[i] < 0 && waitpid(loops[i], &status[i], WNOHANG) <= 0) status[i] = -1;
    return status[0] >= 0 && status[1] >= 0;
  }));
  EXPECT_EQ(status[0], 0) << term::read_file(logs.at("delay"));
  EXPECT_EQ(status[1], 0) << term::read_file(logs.at("name"));

  // Every line whole, now that the writers are done, and every line parses;
  // one number per change, its lines alike in all but
  // the file, each file once; each writer's changes all there.
  EXPECT_EQ(term::read_file(d.at(".umbrsetup/journal")).back(), '\n');
  std::map<long, std::vector<nlohmann::json>> changes;
  for (const auto &l : Journal(d))
    if (l["change"].get<long>() > from) changes[l["change"].get<long>()].push_back(l);
  std::map<std::string, int> made;  // program and field: changes
  for (const auto &[n, lines] : changes) {
    std::set<std::string> files;
    for (const auto &l : lines) {
      for (const char *key : {"time", "program", "command", "user", "kind", "field"})
        EXPECT_EQ(l[key], lines[0][key]) << n << " " << key;
      files.insert(l["file"].get<std::string>());
    }
    EXPECT_EQ(files.size(), lines.size()) << n;
    std::string program = lines[0]["program"];
    EXPECT_EQ(lines.size(), program == "umbrsetup" ? 1u : 4u) << n;
    made[program + " " + lines[0]["field"].get<std::string>() + " " + std::to_string(lines.size())]++;
  }
  EXPECT_EQ(made, (std::map<std::string, int>{{"umbrctl bbs-name 4", rounds},
                                              {"umbrctl delay 4", rounds},
                                              {"umbrsetup daemon 1", 2 * rounds}}));

  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    ctl::Result r = Ctl(d.path, {"undo", std::to_string(it->first)});
    ASSERT_EQ(r.status, 0) << it->first << ": " << r.err;
  }
  EXPECT_EQ(Files(d), start);
}
