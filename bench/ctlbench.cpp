// umbrctl over 10,000 node files, each figure beside cat reading the same
// files in the same run (runs alternate, the median of each is taken):
//   1. show --json                 (target: <= 1.5x the cat)
//   2. set 0-9999 bbs-name=X       (target: <= 3x the cat); the value
//      alternates, so that every run rewrites all 10,000 files
//   3. set 0-9999 bbs-name=X with the journal against the same command
//      with --no-journal (target: <= 1.3x), runs alternating as above
//   4. log -n 20 on a journal of 8 MiB and a journal.1 of 8 MiB, the last
//      20 changes 200 lines (target: <= 3x tail -n 200 of the journal)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
const int nodes = 10000, runs = 21;

// Milliseconds for one run of argv in dir, its output to /dev/null.
double Time(const std::string &dir, std::vector<std::string> args) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string here = get_current_dir_name();
  if (chdir(dir.c_str()) != 0) return -1;
  auto t0 = Clock::now();
  pid_t pid;
  int st = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) waitpid(pid, &st, 0);
  auto t1 = Clock::now();
  if (chdir(here.c_str()) != 0) return -1;
  posix_spawn_file_actions_destroy(&fa);
  if (st != 0) std::fprintf(stderr, "%s: status %d\n", args[0].c_str(), st);
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// A journal file of at least size bytes: changes of 10 field lines each,
// numbered from first on; the next number back.
long WriteJournal(const std::string &name, long first, std::size_t size) {
  std::string text, hex(82, '0');
  long c = first;
  while (text.size() < size) {
    for (int k = 0; k < 10; k++)
      text += "{\"change\":" + std::to_string(c) +
              ",\"time\":\"2026-12-18T08:30:00.123Z\",\"program\":\"umbrctl\",\"command\":\"set\",\"user\":\"alice\","
              "\"kind\":\"field\",\"file\":\"umbr" + std::to_string(k) + ".dat\",\"field\":\"door-path\",\"at\":100,\"old\":\"" +
              hex + "\",\"new\":\"" + hex + "\"}\n";
    c++;
  }
  FILE *f = std::fopen(name.c_str(), "w");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) return -1;
  return c;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/umbrctl-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  const std::string ctl = UMBRCTL_PATH;
  const std::vector<std::string> cat = {"/bin/sh", "-c", "cat umbr*.dat >/dev/null"};
  // The files as umbrsetup would leave them, lock table and all.
  if (Time(dir, {ctl, "set", "0-" + std::to_string(nodes - 1), "sysop-name=Ada"}) < 0 ||
      Time(dir, {ctl, "set", "game", "stat-bar=no"}) < 0 || Time(dir, {ctl, "set", "maint", "heal-everything=yes"}) < 0 ||
      Time(dir, {ctl, "lock"}) < 0)
    return 1;

  std::printf("umbrctl benchmark: %d node files, median of %d runs each\n\n", nodes, runs);
  std::vector<double> c1, show, c2, set;
  for (int k = 0; k < runs; k++) {
    c1.push_back(Time(dir, cat));
    show.push_back(Time(dir, {ctl, "show", "--json"}));
  }
  for (int k = 0; k < runs; k++) {
    c2.push_back(Time(dir, cat));
    set.push_back(Time(dir, {ctl, "set", "0-" + std::to_string(nodes - 1), k % 2 ? "bbs-name=X" : "bbs-name=Y"}));
  }
  // Each command sets the value the other one replaced (figure 2 left Y),
  // so that every run rewrites all 10,000 files with or without the journal.
  std::vector<double> bare, kept;
  const std::string all = "0-" + std::to_string(nodes - 1);
  for (int k = 0; k < runs; k++) {
    bare.push_back(Time(dir, {ctl, "--no-journal", "set", all, "bbs-name=X"}));
    kept.push_back(Time(dir, {ctl, "set", all, "bbs-name=Y"}));
  }
  std::string journal = dir + "/.umbrsetup";
  if (std::system(("rm -rf " + journal + " && mkdir -p " + journal).c_str()) != 0) return 1;
  long next = WriteJournal(journal + "/journal.1", 1, 8 << 20);
  if (next < 0 || WriteJournal(journal + "/journal", next, 8 << 20) < 0) return 1;
  std::vector<double> tail, log;
  for (int k = 0; k < runs; k++) {
    tail.push_back(Time(dir, {"/usr/bin/tail", "-n", "200", ".umbrsetup/journal"}));
    log.push_back(Time(dir, {ctl, "log", "-n", "20"}));
  }
  double a = Median(c1), b = Median(show), c = Median(c2), d = Median(set);
  std::printf("1. show --json               %7.1f ms; cat umbr*.dat %6.1f ms: %.2fx (target <= 1.5x)\n", b, a, b / a);
  std::printf("2. set 0-9999 bbs-name=X     %7.1f ms; cat umbr*.dat %6.1f ms: %.2fx (target <= 3x)\n", d, c, d / c);
  double h = Median(bare), i = Median(kept);
  std::printf("3. set 0-9999, journaled     %7.1f ms; --no-journal  %6.1f ms: %.2fx (target <= 1.3x)\n", i, h, i / h);
  double e = Median(tail), g = Median(log);
  std::printf("4. log -n 20 (8 MiB + 8 MiB) %7.1f ms; tail -n 200   %6.1f ms: %.2fx (target <= 3x)\n", g, e, g / e);
  std::string rm = "rm -rf " + dir;
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
