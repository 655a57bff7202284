// End-to-end harness: runs the built umbrsetup in an 80x25 pseudo-terminal
// inside a fresh temporary directory, sends keys, and reads the screen back
// through libvterm: each cell's text and colours, the cursor, the exit
// status and the terminal's mode after the exit.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace term {

struct Options {
  std::vector<std::string> args;   // the program's arguments
  std::string program;             // another program to run; empty: umbrsetup
  std::string dir;                 // working directory; empty: a fresh one
  int cols = 80, rows = 25;
  std::vector<std::string> env;    // extra NAME=value entries
  bool unprivileged = false;       // run the program as nobody (root ignores permissions)
  bool idle_child = false;         // wait_idle watches the program's child (under a tracer)
  std::function<void()> in_child;  // runs in the child just before exec
  // A PC-family terminal: bold reads as bright, and with cp437 the bytes
  // above 127 are code page 437 glyphs, as on an ANSI-BBS terminal.
  bool bold_bright = false;
  bool cp437 = false;
};

// A generous limit: the machines are shared and noisy.
constexpr double wait_limit = 30;

class Session {
 public:
  explicit Session(Options o = {});
  explicit Session(std::vector<std::string> args) : Session(WithArgs(std::move(args))) {}
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  void send(std::string_view keys);
  // Bytes that another program on the terminal writes, as the shell after
  // the program: they reach the screen behind everything written before.
  void others_write(std::string_view bytes);
  // Waits for a condition on the screen (or anything), pumping the output.
  bool wait(const std::function<bool()> &pred, double seconds = wait_limit);
  bool wait_text(int row, std::string_view text, double seconds = wait_limit);  // row holds text
  // Waits until the program is blocked waiting for a key and every byte
  // it wrote has reached the screen.
  bool wait_idle(double seconds = wait_limit);
  // Exit code, 128 + signal when killed, -1 when it did not end in time.
  int wait_exit(double seconds = wait_limit);
  bool running();

  // Screen, 1-based (column, row). Colours are PC colour numbers 0 to 15,
  // -1 for the terminal's default.
  std::string row(int r) const;                   // the whole row, blanks included
  std::string text(int col, int r, int len) const;
  int fg(int col, int r) const;
  int bg(int col, int r) const;
  std::pair<int, int> cursor() const;
  int pen_fg() const;  // colours in force for what would be written next
  int pen_bg() const;
  std::string screen() const;  // all rows, for failure messages
  std::string svg() const;     // the screen as a picture, in its colours
  int scrolls() const { return scrolls_; }  // rows the terminal scrolled off its top

  const std::string &output() const { return out_; }  // every byte written so far
  std::size_t mark() const { return out_.size(); }
  std::string since(std::size_t mark) const { return out_.substr(mark); }

  termios mode() const;  // the terminal's mode now
  const termios &initial_mode() const { return initial_; }
  bool mode_restored() const;
  void hangup();  // closes the terminal's master side
  int file_flags() const;  // of the terminal's file description, which the program shares
  void resize(int cols, int rows);
  pid_t pid() const { return pid_; }
  const std::string &dir() const { return dir_; }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }

 private:
  static Options WithArgs(std::vector<std::string> args) {
    Options o;
    o.args = std::move(args);
    return o;
  }
  void pump(int timeout_ms);
  void reap();
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;  // wait status once the child has ended
  bool own_dir_ = false, idle_child_ = false, cp437_ = false;
  int scrolls_ = 0;
  std::string dir_, out_;
  termios initial_{};
  VTerm *vt_ = nullptr;
  VTermScreen *screen_ = nullptr;
};

// The screen that a run of output bytes paints on a fresh terminal: for a
// screen the program paints over at once (take the bytes up to the next
// clear from Session::output()).
class Replay {
 public:
  explicit Replay(std::string_view bytes, int cols = 80, int rows = 25);
  ~Replay();
  Replay(const Replay &) = delete;
  Replay &operator=(const Replay &) = delete;
  std::string row(int r) const;
  int fg(int col, int r) const;
  int bg(int col, int r) const;
  std::string svg() const;

 private:
  VTerm *vt_ = nullptr;
  VTermScreen *screen_ = nullptr;
};

// Files in a test directory.
std::string read_file(const std::string &path);
void write_file(const std::string &path, std::string_view bytes, unsigned mode = 0664);
bool exists(const std::string &path);
std::string fresh_dir();       // an empty temporary directory
void remove_tree(const std::string &path);
bool running_as_root();
void give_to_nobody(const std::string &path);  // chown to the unprivileged user

}  // namespace term
