/*
 * Runs a program on a pseudo-terminal and keeps a libvterm screen of what it prints. The Session
 * constructor prepares the directory, environment and terminal, forks the program, then sets up
 * the emulator. From then on output moves only when pump runs, which copies it from the master
 * side into both the raw log and the emulator. The waiting methods pump for themselves, so call
 * one of them before reading rows, colours or the cursor. Replay paints given bytes on an emulator
 * without a process, and the free functions manage the files and directories the runs use.
 */
#include "term.h"

#include <fcntl.h>
#include <grp.h>
#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "cp437.h"

namespace term {

namespace {

using Clock = std::chrono::steady_clock;

// ANSI colour order back to the PC text-mode order of the program.
int PcColour(const VTermColor &c, bool is_fg) {
  // Two values lie outside the palette: -1 for the terminal's default, -2 for a colour that is not
  // one of the 16 indexed ones.
  if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return -2;
  // The table swaps the red and blue bits, and bit 3 carries the brightness over unchanged: index
  // 1 gives 4, index 9 gives 4 + 8 = 12.
  static const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return pc[c.indexed.idx & 7] + (c.indexed.idx & 8);
}

// The ranges follow the UTF-8 lengths of one to four bytes. U+00E9 takes the second branch: 0xE9
// >> 6 is 3, giving C3, and the low six bits 0x29 give A9.
void AppendUtf8(std::string &s, uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void Chown(const std::string &path) {
  // FTW_PHYS and lchown both act on a symbolic link itself, so nothing a link points to outside
  // the tree changes owner. The callback returns 0 to keep the walk going even when one entry
  // cannot be changed.
  nftw(
      path.c_str(),
      [](const char *p, const struct stat *, int, FTW *) {
        passwd *pw = getpwnam("nobody");
        if (pw) lchown(p, pw->pw_uid, pw->pw_gid);
        return 0;
      },
      16, FTW_PHYS);
}

// The screen as an SVG picture in the PC palette: one rectangle per run of
// background, one text per run of colour, the cursor as an underline.
std::string Svg(VTerm *vt, VTermScreen *screen) {
  static const char *const vga[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                      "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                      "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
  // Both negative results of PcColour fall back to dflt, which is black for backgrounds and light
  // grey for text.
  auto colour = [](int pc, int dflt) { return vga[pc >= 0 && pc < 16 ? pc : dflt]; };
  const int cw = 9, ch = 18;
  auto cell = [&](int c, int r) {
    VTermScreenCell x;
    vterm_screen_get_cell(screen, VTermPos{r - 1, c - 1}, &x);
    return x;
  };
  auto bg = [&](int c, int r) { return PcColour(cell(c, r).bg, false); };
  auto fg = [&](int c, int r) { return PcColour(cell(c, r).fg, true); };
  auto text = [&](int c, int r) {
    std::string t;
    uint32_t g = cell(c, r).chars[0];
    AppendUtf8(t, g ? g : ' ');
    return t;
  };
  int rows, cols;
  vterm_get_size(vt, &rows, &cols);
  std::ostringstream o;
  o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << cols * cw << "\" height=\"" << rows * ch
    << "\" font-family=\"DejaVu Sans Mono,monospace\" font-size=\"15\">\n"
    << "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  for (int r = 1; r <= rows; r++) {
    for (int c = 1; c <= cols;) {  // runs of one background
      // The first cell always matches its own colour, so e moves past c and the loop advances.
      int b = bg(c, r), e = c;
      while (e <= cols && bg(e, r) == b) e++;
      // Black and the negative colours need no rectangle, as the whole picture was filled with
      // black first.
      if (b > 0) o << "<rect x=\"" << (c - 1) * cw << "\" y=\"" << (r - 1) * ch << "\" width=\"" << (e - c) * cw
                   << "\" height=\"" << ch << "\" fill=\"" << colour(b, 0) << "\"/>\n";
      c = e;
    }
    for (int c = 1; c <= cols;) {  // runs of one colour, blanks trimmed
      // A blank joins the run whatever its text colour, since it shows none; words of one colour
      // thus stay in one text element.
      int f = fg(c, r), e = c;
      std::string run;
      while (e <= cols && (fg(e, r) == f || text(e, r) == " ")) run += text(e++, r);
      // Leading blanks are one byte each, so this byte count is also a count of columns. A run
      // from column 1 with two leading blanks starts at x = (1 - 1 + 2) * 9 = 18.
      std::size_t lead = run.find_first_not_of(' ');
      if (lead != std::string::npos) {
        run.erase(run.find_last_not_of(' ') + 1);
        std::string esc;
        for (char x : run.substr(lead)) esc += x == '<' ? "&lt;" : x == '>' ? "&gt;" : x == '&' ? "&amp;" : std::string(1, x);
        o << "<text x=\"" << (c - 1 + static_cast<int>(lead)) * cw << "\" y=\"" << r * ch - 5
          << "\" fill=\"" << colour(f, 7) << "\" xml:space=\"preserve\">" << esc << "</text>\n";
      }
      c = e;
    }
  }
  VTermPos cur;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cur);
  // The cursor position counts from 0 here, unlike r above. On the top row the line starts at y =
  // 18 - 3 = 15 and stays inside the cell.
  o << "<rect x=\"" << cur.col * cw << "\" y=\"" << (cur.row + 1) * ch - 3 << "\" width=\"" << cw
    << "\" height=\"2\" fill=\"#aaaaaa\"/>\n</svg>\n";
  return o.str();
}

// The program as the unprivileged user can run it: the build tree may lie
// below a directory only root may enter (a checkout in /root), so a copy
// goes into a temporary directory of its own, once per test process.
const std::string &ReachableProgram() {
  struct Copy {
    pid_t owner = getpid();
    // The order of these two members matters: path is built from dir, and members are initialised
    // in the order they are declared.
    std::string dir = fresh_dir(), path = dir + "/umbrsetup";
    Copy() {
      std::filesystem::copy_file(UMBRSETUP_PATH, path);
      ::chmod(path.c_str(), 0755);
    }
    ~Copy() {
      if (getpid() == owner) remove_tree(dir);  // not from a forked child
    }
  };
  // Being a local static, the copy is made on the first call and removed when the process exits
  // normally.
  static const Copy copy;
  return copy.path;
}

// The system calls of a program blocked for a key, as /proc/PID/syscall
// shows them.
bool WaitingForKey(const std::string &nr, const std::string &fd, const std::string &timeout) {
  // The kernel prints the call number in decimal and the arguments in hexadecimal, so both are
  // compared as text. A process that is not blocked shows the word "running", which matches no
  // number.
  auto is = [&](long n) { return nr == std::to_string(n); };
  // read on standard input
  if (is(SYS_read)) return fd == "0x0";
  // ppoll without a time limit (a short one is the wait after Escape)
#ifdef SYS_ppoll
  if (is(SYS_ppoll)) return timeout == "0x0";
#endif
#ifdef SYS_ppoll_time64
  if (is(SYS_ppoll_time64)) return timeout == "0x0";
#endif
  return false;
}

}  // namespace

std::string read_file(const std::string &path) {
  // A file that cannot be opened reads as an empty string; use exists() where the difference
  // matters.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string &path, std::string_view bytes, unsigned mode) {
  ::unlink(path.c_str());
  // The old name was unlinked first, so this makes a new file instead of writing through a link or
  // failing on a read-only one. The umask may cut the mode given here, for example 0664 to 0644
  // under 022, which is why fchmod sets it again below.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot write " + path);
  ::fchmod(fd, mode);
  ::close(fd);
}

bool exists(const std::string &path) {
  // With lstat a symbolic link counts as existing even when its target is gone.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string fresh_dir() {
  // mkdtemp writes the name into this array, so it cannot be a string literal. The directory
  // starts as 0700; the chmod opens it so that nobody can enter it too.
  char tmpl[] = "/tmp/umbr-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  ::chmod(tmpl, 0755);
  return tmpl;
}

void remove_tree(const std::string &path) {
  // Give every directory its permissions back first, so that nothing a test
  // locked stays behind.
  nftw(
      path.c_str(),
      [](const char *p, const struct stat *st, int type, FTW *) {
        // FTW_DNR marks a directory the walk could not read, which is the case that needs this.
        // The owner's bits are added to the old ones: 0555 becomes 0755.
        if (type == FTW_D || type == FTW_DNR) ::chmod(p, (st->st_mode & 07777) | 0700);
        return 0;
      },
      16, FTW_PHYS);
  nftw(
      path.c_str(),
      [](const char *p, const struct stat *, int type, FTW *) {
        // FTW_DEPTH reports a directory after its contents, so it is empty by the time rmdir sees
        // it. Links are unlinked themselves and never followed.
        if (type == FTW_DP) ::rmdir(p);
        else ::unlink(p);
        return 0;
      },
      16, FTW_PHYS | FTW_DEPTH);
}

bool running_as_root() { return ::geteuid() == 0; }

void give_to_nobody(const std::string &path) { Chown(path); }

Session::Session(Options o) {
  dir_ = o.dir;
  if (dir_.empty()) {
    dir_ = fresh_dir();
    // Only a directory made here is removed by the destructor; one passed in by the caller stays.
    own_dir_ = true;
  }
  // Only root has privileges to drop; for any other user the option changes nothing.
  bool drop = o.unprivileged && running_as_root();
  idle_child_ = o.idle_child;
  if (drop) Chown(dir_);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(o.cols);
  ws.ws_row = static_cast<unsigned short>(o.rows);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  // The program must not inherit the master, or hangup() would not close its last descriptor. The
  // slave reaches the program as its standard streams, whose duplicates do not carry the
  // close-on-exec flag.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Taken before the fork, so that it holds the mode before the program can touch it;
  // mode_restored() compares against it.
  tcgetattr(slave_, &initial_);

  std::vector<std::string> env;
  for (char **e = environ; *e; e++) {
    std::string_view v(*e);
    // The caller's locale and terminal type must not change what the program prints, so fixed
    // values replace them below.
    if (v.starts_with("LC_") || v.starts_with("LANG") || v.starts_with("TERM=")) continue;
    env.emplace_back(v);
  }
  env.emplace_back("TERM=xterm");
  env.emplace_back("LC_ALL=C.UTF-8");
  for (auto &e : o.env) {  // later entries win
    // The name keeps its "=", so that TERM=vt100 replaces TERM=xterm but leaves TERMINFO=...
    // alone.
    std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(env, [&](const std::string &x) { return x.starts_with(name); });
    env.push_back(e);
  }
  // ReachableProgram() runs here, before the fork, so the copy is made with root's rights and
  // belongs to the test process.
  std::vector<std::string> args{!o.program.empty() ? o.program : drop ? ReachableProgram() : UMBRSETUP_PATH};
  args.insert(args.end(), o.args.begin(), o.args.end());

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Starts a new session with the slave as controlling terminal and as standard input, output
    // and error. The hangup and window size signals reach the program through this.
    login_tty(slave_);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    if (drop) {
      passwd *pw = getpwnam("nobody");
      // The groups go before the user, because after setuid the process may no longer change them.
      // A failure on the way to the program shows as exit code 125 here, 126 for the directory and
      // 127 for the exec.
      if (!pw || setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0)
        _exit(125);
    }
    if (o.in_child) o.in_child();
    std::vector<char *> argv, envp;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and static destructors
    // inherited from the test process.
    _exit(127);
  }
  // pump() reads until nothing is left, so a blocking master would hang it there.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  vt_ = vterm_new(o.rows, o.cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // A row leaving the top for the scrollback is a scroll.
  static const VTermScreenCallbacks counter = [] {
    // libvterm keeps the pointer to this table rather than a copy, so the table is static. The
    // user pointer it hands back is the address of scrolls_, which stays valid because a Session
    // cannot be copied.
    VTermScreenCallbacks c{};
    c.sb_pushline = [](int, const VTermScreenCell *, void *user) {
      ++*static_cast<int *>(user);
      return 0;
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &counter, &scrolls_);
  vterm_screen_reset(screen_, 1);
  vterm_state_set_bold_highbright(vterm_obtain_state(vt_), o.bold_bright);
  cp437_ = o.cp437;
}

Session::~Session() {
  // A negative status_ means the child has not been reaped, so its pid cannot have passed to
  // another process. It is killed and collected before its directory is removed, so that it cannot
  // add files during the removal.
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vt_) vterm_free(vt_);
  if (own_dir_) remove_tree(dir_);
}

void Session::reap() {
  if (status_ >= 0 || pid_ <= 0) return;
  int st;
  // WNOHANG keeps this from blocking. A wait status is never negative, so -1 in status_ can stand
  // for a child not yet collected.
  if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
}

void Session::pump(int timeout_ms) {
  if (master_ < 0) return;
  pollfd p{master_, POLLIN, 0};
  // The time limit covers only the wait for the first bytes; whatever has arrived is then read
  // without waiting.
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    // The log keeps the program's own bytes, before any conversion for the emulator.
    out_.append(buf, static_cast<std::size_t>(n));
    if (!cp437_) {
      vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
      continue;
    }
    std::string glyphs;
    // Each byte is converted by itself, so a cut between two reads does no harm: 0x82 becomes the
    // two bytes of é. Bytes below 0x80 pass unchanged, which keeps escape sequences working.
    for (ssize_t k = 0; k < n; k++) {
      auto b = static_cast<unsigned char>(buf[k]);
      if (b < 0x80) glyphs += static_cast<char>(b);
      else glyphs += cp437_utf8(b);
    }
    vterm_input_write(vt_, glyphs.data(), glyphs.size());
  }
}

void Session::send(std::string_view keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    // A full input queue makes this write fail. Pumping then also frees a program that is itself
    // stuck writing output, which otherwise would never get round to reading its keys.
    ssize_t n = write(master_, keys.data() + done, keys.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else pump(10);  // let the program drain its input
  }
}

void Session::others_write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // This descriptor shares its file description with the program's streams, so a non-blocking
    // flag the program sets applies here too and can make the write fall short.
    ssize_t n = write(slave_, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else pump(10);
  }
}

bool Session::wait(const std::function<bool()> &pred, double seconds) {
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // Pumping first shows pred the newest screen, and pred runs before the clock is checked, so it
    // is tested at least once even with a limit of 0. The later pump(20) returns early on output
    // and otherwise sets the pace for conditions that print nothing.
    pump(0);
    if (pred()) return true;
    if (Clock::now() > end) return false;
    pump(20);
  }
}

bool Session::wait_text(int r, std::string_view t, double seconds) {
  return wait([&] { return row(r).find(t) != std::string::npos; }, seconds);
}

bool Session::wait_idle(double seconds) {
  int calm = 0;
  return wait(
      [&] {
        reap();
        // A program that has ended counts as idle, so the caller does not wait out the limit.
        if (status_ >= 0) return true;
        std::string pid = std::to_string(pid_);
        // When no child is listed the extraction leaves pid as it was, and the program itself is
        // watched.
        if (idle_child_) std::ifstream("/proc/" + pid + "/task/" + pid + "/children") >> pid;
        std::ifstream f("/proc/" + pid + "/syscall");
        std::string nr, a1, a2, a3;
        // The fields are the call number and its first three arguments: a1 is the descriptor of a
        // read, a3 the time limit of a ppoll.
        f >> nr >> a1 >> a2 >> a3;
        pollfd p{master_, POLLIN, 0};
        // Zero means that no byte is waiting on the master, so everything written has been pumped.
        bool quiet = poll(&p, 1, 0) == 0;
        bool waiting = WaitingForKey(nr, a1, a3);
        calm = (waiting && quiet) ? calm + 1 : 0;
        // One look can catch the program still in its read just after a key was sent. Three in a
        // row, about 20 ms apart, are needed, and any busy look or unread output starts the count
        // again.
        return calm >= 3;
      },
      seconds);
}

int Session::wait_exit(double seconds) {
  wait(
      [&] {
        reap();
        return status_ >= 0;
      },
      seconds);
  if (status_ < 0) return -1;
  // Collects what the program wrote between the last pump and its end.
  pump(0);
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // A program killed by SIGKILL, signal 9, gives 137, as in a shell.
  return 128 + WTERMSIG(status_);
}

bool Session::running() {
  reap();
  return status_ < 0;
}

std::string Session::text(int col, int r, int len) const {
  std::string s;
  for (int c = col; c < col + len; c++) {
    VTermScreenCell cell;
    // Columns and rows drop by one for libvterm, which counts from 0. Past the edge of the screen
    // the text ends early, so the result may hold fewer than len cells.
    if (!vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell)) break;
    // An empty cell has code 0 and reads as a blank, which keeps the columns in step.
    AppendUtf8(s, cell.chars[0] ? cell.chars[0] : ' ');
  }
  return s;
}

std::string Session::row(int r) const {
  int rows, cols;
  vterm_get_size(vt_, &rows, &cols);
  return text(1, r, cols);
}

int Session::fg(int col, int r) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r - 1, col - 1}, &cell);
  return PcColour(cell.fg, true);
}

int Session::bg(int col, int r) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r - 1, col - 1}, &cell);
  return PcColour(cell.bg, false);
}

std::pair<int, int> Session::cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.col + 1, pos.row + 1};
}

int Session::pen_fg() const {
  VTermValue v;
  vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_FOREGROUND, &v);
  return PcColour(v.color, true);
}

int Session::pen_bg() const {
  VTermValue v;
  vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BACKGROUND, &v);
  return PcColour(v.color, false);
}

std::string Session::screen() const {
  int rows, cols;
  vterm_get_size(vt_, &rows, &cols);
  std::string s;
  for (int r = 1; r <= rows; r++) {
    std::string line = row(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    s += std::to_string(r) + "|" + line + "\n";
  }
  return s;
}

std::string Session::svg() const { return Svg(vt_, screen_); }

termios Session::mode() const {
  // Read through the slave that the parent keeps open, so it still works after the program has
  // exited.
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

bool Session::mode_restored() const {
  termios now = mode();
  const termios &was = initial_;
  // The fields are compared one by one; the line discipline and the speeds take no part.
  return now.c_iflag == was.c_iflag && now.c_oflag == was.c_oflag && now.c_cflag == was.c_cflag &&
         now.c_lflag == was.c_lflag && std::memcmp(now.c_cc, was.c_cc, sizeof was.c_cc) == 0;
}

// The program's standard streams are duplicates of this descriptor, so a flag such as O_NONBLOCK
// that it leaves behind shows here.
int Session::file_flags() const { return fcntl(slave_, F_GETFL); }

void Session::hangup() {
  close(master_);
  // With -1, pump() returns at once and the destructor does not close the descriptor a second
  // time.
  master_ = -1;
}

void Session::resize(int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  // The kernel signals a changed size to the program with SIGWINCH. What it redraws is read only
  // by a later pump, when the emulator already has the new size.
  ioctl(master_, TIOCSWINSZ, &ws);
  vterm_set_size(vt_, rows, cols);
}

Replay::Replay(std::string_view bytes, int cols, int rows) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
  // All the bytes are painted here, as UTF-8 and without the code page conversion that Session
  // offers.
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

Replay::~Replay() { vterm_free(vt_); }

std::string Replay::row(int r) const {
  int rows, cols;
  vterm_get_size(vt_, &rows, &cols);
  std::string s;
  for (int c = 0; c < cols; c++) {
    VTermScreenCell cell;
    if (!vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell)) break;
    AppendUtf8(s, cell.chars[0] ? cell.chars[0] : ' ');
  }
  return s;
}

std::string Replay::svg() const { return Svg(vt_, screen_); }

int Replay::fg(int col, int r) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r - 1, col - 1}, &cell);
  return PcColour(cell.fg, true);
}

int Replay::bg(int col, int r) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r - 1, col - 1}, &cell);
  return PcColour(cell.bg, false);
}

}  // namespace term
