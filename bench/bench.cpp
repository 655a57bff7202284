// Measures umbrsetup through a real pseudo-terminal and prints each figure
// beside its peer from the same run:
//   1. write calls per response to a key (target: exactly one each)
//   2. bytes per paint against the least a terminal needs (target: <= 1.15x)
//   3. start-up to a painted menu against dialog --menu (target: <= 0.5x)
//   4. reset of 100,000 news files among 100,000 others against find -delete,
//      (target: <= 1.5x), and the removal of the folder that kept them
//      against rm -r
//   5. peak resident size while the main menu is shown (target: <= 4 MiB)
//   6. start-up of umbrsetup linked statically, with glibc dynamic and all
//      dynamic, against a static program that paints one word
//   7. a save (F, a toggle on the node screen, to its painted response)
//      with the journal, against the same where no journal can be kept
//      (target: within noise)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "term.h"

using term::Session;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The sizes of the writes to the terminal logged so far by strace.
std::vector<long> Writes(const std::string &log) {
  std::ifstream f(log);
  std::vector<long> w;
  for (std::string line; std::getline(f, line);) {
    if (line.rfind("write(1,", 0) != 0) continue;
    std::size_t eq = line.rfind("= ");
    if (eq != std::string::npos) w.push_back(std::atol(line.c_str() + eq + 2));
  }
  return w;
}

// The program under strace, which counts every write system call.
term::Options Measured(const std::string &dir, const std::string &log) {
  term::Options o;
  o.dir = dir;
  o.program = "/usr/bin/strace";
  o.args = {"-qq", "--seccomp-bpf", "-e", "trace=write", "-e", "signal=none", "-s", "0", "-o", log, UMBRSETUP_PATH};
  o.idle_child = true;
  return o;
}

// The least a terminal needs for the screen as shown: clear, the text of
// each row up to its last non-blank, line ends, and one shortest colour
// change wherever the colour changes (the first also sets the background).
long LeastBytes(const Session &s) {
  long n = 7;  // ESC[H ESC[2J
  int last = 25;
  auto blank = [&](int r) { return s.row(r).find_first_not_of(' ') == std::string::npos; };
  while (last > 1 && blank(last)) last--;
  int fg = -100;
  for (int r = 1; r <= last; r++) {
    if (r > 1) n += blank(r - 1) ? 1 : 2;
    int end = 80;
    while (end > 0 && s.text(end, r, 1) == " ") end--;
    for (int c = 1; c <= end; c++) {
      std::string t = s.text(c, r, 1);
      n += static_cast<long>(t.size());
      if (t != " " && s.fg(c, r) != fg) {
        n += fg == -100 ? 8 : 5;
        fg = s.fg(c, r);
      }
    }
  }
  return n;
}

struct Step {
  const char *keys;
  const char *what;
  int row;            // a row to watch, 0 for none
  const char *shows;  // text that row shows once the response is painted
};

void WritesPerResponse() {
  std::string dir = term::fresh_dir(), log = dir + "/../" + dir.substr(dir.rfind('/') + 1) + ".log";
  term::write_file(dir + "/news1.nws", "x");
  Session s(Measured(dir, log));
  const Step steps[] = {
      {"", "start-up: main menu", 10, "Umbravel a19"},
      {"D", "D: delay field", 6, "] ms"},
      {"5", "a typed digit", 6, "[5"},
      {"\x7f", "Backspace", 6, "[·"},
      {"\r", "Enter: menu again", 6, "Nope!"},
      {"C", "an ignored key", 0, ""},
      {"A", "A: node screen", 17, "Editing node: 0"},
      {"]", "]: next node", 17, "Editing node: 1"},
      {"F", "F: toggle", 5, "Nope!"},
      {"D", "D: door chooser", 1, "Choose a door type"},
      {"4", "4: node screen", 3, "Internal login"},
      {"B", "B: name field", 2, "[·"},
      {"x", "a typed letter", 2, "[x"},
      {"\r", "Enter: node screen", 2, "BBS Name                 x"},
      {"Q", "Q: main menu", 10, "Umbravel a19"},
      {"G", "G: game screen", 10, "Quit"},
      {"C", "C: help and field", 25, "from 0 to 255"},
      {"3", "a typed digit", 3, "[3"},
      {"0", "a typed digit", 3, "[30"},
      {"0", "a typed digit", 3, "[300"},
      {"\r", "Enter: refused, field again", 3, "[···]"},
      {"9", "a typed digit", 3, "[9"},
      {"\r", "Enter: game screen", 3, "9 s"},
      {"Q", "Q: main menu", 10, "Umbravel a19"},
      {"B", "B: maintenance screen", 1, "Maintenance Stuff"},
      {"A", "A: toggle", 2, "False"},
      {"Q", "Q: main menu", 10, "Umbravel a19"},
      {"L", "L: lock file rebuild", 2, "Done! Press any key"},
      {" ", "a key: main menu", 10, "Umbravel a19"},
      {"R", "R: reset, then main menu", 10, "Umbravel a19"},
      {"Q", "Q: the end", 0, ""},
  };
  int responses = 0, single = 0;
  std::size_t seen = 0;
  long most = 0;
  for (auto &st : steps) {
    std::size_t mark = s.mark();
    s.send(st.keys);
    bool ok = true;
    if (st.row) {
      ok = s.wait([&] {
        return s.since(mark).size() > 0 && s.row(st.row).find(st.shows) != std::string::npos;
      });
    }
    if (*st.keys == 'Q' && !st.row) s.wait_exit();  // strace has written its log by then
    else s.wait_idle();
    auto w = Writes(log);
    long n = static_cast<long>(w.size() - seen);
    seen = w.size();
    bool ignored = !st.row && *st.keys != 'Q';
    std::printf("   %-32s %ld write%s%s\n", st.what, n, n == 1 ? "" : "s", ok ? "" : "  (screen not as expected)");
    if (!ignored) {
      responses++;
      single += n == 1;
      most = std::max(most, n);
    }
  }
  std::printf("1. write calls: %d of %d responses in exactly one write (most: %ld); target: all\n\n", single,
              responses, most);
  unlink(log.c_str());
  term::remove_tree(dir);
}

void BytesPerPaint() {
  std::string dir = term::fresh_dir(), log = dir + ".log";
  Session s(Measured(dir, log));
  struct Paint {
    const char *keys, *what;
    int row;
    const char *shows;
  } paints[] = {{"", "main menu", 10, "Umbravel a19"},
                {"A", "node screen", 18, "Umbravel a19"},
                {"Q", "main menu", 10, "Umbravel a19"},
                {"G", "game screen", 10, "Quit"}};
  std::printf("2. bytes per paint (the least a terminal needs for the same cells; target <= 1.15x)\n");
  for (auto &p : paints) {
    // strace's own notice comes first on the terminal, and the start-up
    // paint may be in before a mark.
    std::size_t mark = *p.keys ? s.mark() : 0;
    s.send(p.keys);
    s.wait_text(p.row, p.shows);
    s.wait_idle();
    long sent = Writes(log).back();
    // The bracketed paste mode goes out with the first paint, in its write:
    // counted apart, as no paint needs it.
    const std::string mode = "\x1b[?2004h";
    long modes = s.since(mark).find(mode) != std::string::npos ? static_cast<long>(mode.size()) : 0;
    sent -= modes;
    long least = LeastBytes(s);
    std::printf("   %-12s %5ld bytes, least %5ld: %.3fx%s\n", p.what, sent, least,
                static_cast<double>(sent) / static_cast<double>(least),
                modes ? " (and the paste mode's 8 bytes)" : "");
  }
  std::printf("\n");
  unlink(log.c_str());
  term::remove_tree(dir);
}

// One run: spawn, wait for the whole menu, time it, then quit untimed.
double Painted(const term::Options &o, const std::function<bool(const Session &)> &painted, const char *quit) {
  auto t0 = Clock::now();
  Session s(o);
  s.wait([&] { return painted(s); });
  double ms = Ms(t0, Clock::now());
  s.send(quit);
  s.wait_exit();
  return ms;
}

// Runs of the two alternate, so that both meet the same machine.
void StartUp(int runs) {
  std::string dir = term::fresh_dir();
  term::Options ours;
  ours.dir = dir;
  term::Options dialog = ours;
  dialog.program = "/usr/bin/dialog";
  dialog.args = {"--menu", "Umbravel a19 Setup program", "17", "50", "7", "A", "Node configuration", "B",
                 "Maintenance configuration", "G", "Game configuration", "L", "Redo lockfile", "R", "Reset Game",
                 "D", "Delay instead of pause?", "Q", "Quit"};
  auto menu = [](const Session &s) { return s.row(10).find("Umbravel a19 Setup program") == 0; };
  auto dialog_menu = [](const Session &s) {
    std::string all = s.screen();
    return all.find("Quit") != std::string::npos && all.find("<Cancel>") != std::string::npos;
  };
  bool have_dialog = access("/usr/bin/dialog", X_OK) == 0;
  std::vector<double> a, b;
  Painted(ours, menu, "Q");  // the first run creates the files
  for (int k = 0; k < runs; k++) {
    a.push_back(Painted(ours, menu, "Q"));
    if (have_dialog) b.push_back(Painted(dialog, dialog_menu, "\r"));
  }
  double m = Median(a);
  if (have_dialog) {
    double d = Median(b);
    std::printf("3. start-up to a painted menu, median of %d: %.2f ms; dialog --menu: %.2f ms: %.2fx (target <= 0.5x)\n\n",
                runs, m, d, m / d);
  } else {
    std::printf("3. start-up to a painted menu, median of %d: %.2f ms; dialog is not installed\n\n", runs, m);
  }
  term::remove_tree(dir);
}

// Runs of the four alternate, as for figure 3.
//   umbrbench linking   measures this figure alone
void Linking(int runs) {
  std::string dir = term::fresh_dir();
  struct Way {
    const char *what, *path;
    std::vector<double> ms;
  } ways[] = {{"one word, static", ONEWORD_PATH, {}},
              {"umbrsetup static", STATIC_PATH, {}},
              {"umbrsetup, glibc dynamic", GLIBC_PATH, {}},
              {"umbrsetup, all dynamic", DYNAMIC_PATH, {}}};
  auto word = [](const Session &s) { return s.row(1).find("Umbravel") == 0; };
  auto menu = [](const Session &s) { return s.row(10).find("Umbravel a19 Setup program") == 0; };
  auto options = [&](const Way &w) {
    term::Options o;
    o.dir = dir;
    o.program = w.path;
    return o;
  };
  Painted(options(ways[1]), menu, "Q");  // the first run creates the files
  for (int k = 0; k < runs; k++) {
    for (int n = 0; n < 4; n++) {  // each takes each place in turn
      int w = (k + n) % 4;
      ways[w].ms.push_back(w == 0 ? Painted(options(ways[w]), word, "\r") : Painted(options(ways[w]), menu, "Q"));
    }
  }
  double floor = Median(ways[0].ms);
  std::printf("6. start-up by linking, median of %d, against a static program that paints one word\n", runs);
  for (auto &w : ways) {
    double m = Median(w.ms);
    std::printf("   %-26s %6.2f ms  %.2fx\n", w.what, m, m / floor);
  }
  std::printf("\n");
  term::remove_tree(dir);
}

void Fixture(const std::string &dir, int n) {
  char name[32];
  for (int k = 0; k < n; k++) {
    std::snprintf(name, sizeof name, "/n%06d.nws", k);
    close(open((dir + name).c_str(), O_WRONLY | O_CREAT, 0644));
    std::snprintf(name, sizeof name, "/o%06d.dat", k);
    close(open((dir + name).c_str(), O_WRONLY | O_CREAT, 0644));
  }
}

// Milliseconds for a program run in dir to its end.
double Run(const std::string &dir, std::vector<std::string> args) {
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
  return Ms(t0, Clock::now());
}

// R, which keeps the files in a new reset folder (fewer than three are
// kept, so none is removed), against find -delete on a fresh copy of the
// same fixture; then the removal of such a folder on its own, by umbrctl
// forget (the code that removes the oldest folder), against rm -r.
void Reset(int n) {
  std::string dir = term::fresh_dir();
  Fixture(dir, n);
  term::Options o;
  o.dir = dir;
  Session s(o);
  s.wait_text(10, "Umbravel a19 Setup program");
  s.wait_idle();
  std::size_t mark = s.mark();
  auto t0 = Clock::now();
  s.send("R");
  s.wait([&] { return s.since(mark).find("Umbravel a19 Setup program") != std::string::npos; }, 600);
  double ours = Ms(t0, Clock::now());
  s.send("Q");
  s.wait_exit();
  double forget = Run(dir, {UMBRCTL_PATH, "forget"});
  term::remove_tree(dir);

  dir = term::fresh_dir();
  Fixture(dir, n);
  double find = Run(dir, {"find", ".", "-maxdepth", "1", "(", "-name", "*.nws", "-o", "-name", "*.npl", "-o", "-name",
                          "cities?.dat", ")", "-delete"});
  term::remove_tree(dir);
  dir = term::fresh_dir();
  std::string kept = dir + "/old";
  mkdir(kept.c_str(), 0770);
  Fixture(kept, n / 2);
  double rm = Run(dir, {"rm", "-r", "old"});
  term::remove_tree(dir);
  std::printf("4. reset of %d news files among %d others: %.0f ms; find -delete: %.0f ms: %.2fx (target <= 1.5x)\n", n,
              n, ours, find, ours / find);
  std::printf("   removal of its kept folder (%d files) by umbrctl forget: %.0f ms; rm -r: %.0f ms: %.2fx\n\n", n,
              forget, rm, forget / rm);
}

// The time from F to the node screen painted with the field toggled.
double Toggled(Session &s) {
  std::string before = s.row(5);
  std::size_t mark = s.mark();
  auto t0 = Clock::now();
  s.send("F");
  s.wait([&] { return s.since(mark).size() > 0 && s.row(5) != before; });
  double ms = Ms(t0, Clock::now());
  s.wait_idle();
  return ms;
}

// Two sessions on the node screen, each in a directory of its own: one
// journals its saves, the other cannot (a file named .umbrsetup stands where
// the journal's folder would be made, so each save goes on without it).
// Their toggles take turns.
void Save(int runs) {
  std::string kept = term::fresh_dir(), bare = term::fresh_dir();
  term::write_file(bare + "/.umbrsetup", "");
  term::Options a, b;
  a.dir = kept;
  b.dir = bare;
  Session j(a), n(b);
  for (Session *s : {&j, &n}) {
    s->wait_text(10, "Umbravel a19 Setup program");
    s->send("A");
    s->wait_text(17, "Editing node: 0");
    s->wait_idle();
  }
  std::vector<double> with, without;
  for (int k = 0; k < runs; k++) {
    with.push_back(Toggled(j));
    without.push_back(Toggled(n));
  }
  for (Session *s : {&j, &n}) {
    s->send("QQ");
    s->wait_exit();
  }
  struct stat st;
  bool journaled = stat((kept + "/.umbrsetup/journal").c_str(), &st) == 0 && st.st_size > 0;
  double m = Median(with), p = Median(without);
  std::printf("7. a save (F on the node screen), median of %d: %.2f ms; without a journal: %.2f ms: %.2fx%s\n\n", runs,
              m, p, m / p, journaled ? "" : " (nothing was journaled!)");
  term::remove_tree(kept);
  term::remove_tree(bare);
}

void Memory() {
  Session s(std::vector<std::string>{});
  s.wait_text(10, "Umbravel a19 Setup program");
  s.wait_idle();
  std::ifstream f("/proc/" + std::to_string(s.pid()) + "/status");
  std::string line, hwm = "?";
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) hwm = line.substr(6);
  s.send("Q");
  s.wait_exit();
  std::printf("5. peak resident size with the main menu shown (VmHWM):%s (target <= 4096 kB)\n", hwm.c_str());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::string(argv[1]) == "linking") {
    Linking(101);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "save") {
    Save(201);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "reset") {
    Reset(argc > 2 ? std::atoi(argv[2]) : 100000);
    return 0;
  }
  int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::printf("umbrsetup benchmark\n\n");
  WritesPerResponse();
  BytesPerPaint();
  StartUp(41);
  Reset(files);
  Memory();
  std::printf("\n");
  Linking(101);
  Save(201);
}
