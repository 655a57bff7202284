// The terminal itself: raw mode from start to exit, the terminal's own mode
// restored on every way out, and the one write per paint.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "console.h"
#include "screen.h"

// A program that stops reading because its input has ended, not by choice.
static const int input_ended = 1;

static termios orig, raw_mode;
static volatile sig_atomic_t raw_tio = 0, resumed = 0, resized = 0;
// The bracketed paste mode: wanted where the terminal is known to take it,
// and on from the first wait for a key (so never on the usage screen) to
// every way out; off while stopped.
static const char paste_on[] = "\x1b[?2004h", paste_off[] = "\x1b[?2004l";
static bool paste_mode = false;
static volatile sig_atomic_t pasting = 0;
static sigset_t wait_mask;  // the signal mask while waiting for a key
static bool tty_in = false;  // keys from a terminal, not a script

// TCSADRAIN waits for the output to reach the terminal: on a way out from a
// signal, whose terminal may have stopped reading, the mode goes back at once.
static void restore(int when = TCSADRAIN) {
  if (raw_tio) tcsetattr(STDIN_FILENO, when, &orig);
  raw_tio = 0;
}

// A terminal that has stopped reading (a stalled SSH session, a hung
// telnet client) must not hold a signal's handler, in which the signals
// that end the program wait: what a handler writes goes out once without
// blocking, and is dropped when it does not fit. O_NONBLOCK belongs to the
// file description that the shell shares, so the flags go back at once.
static void say(const char *s, std::size_t n) {
  int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0 || fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) != 0) return;
  ssize_t w = write(STDOUT_FILENO, s, n);
  (void)w;
  fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// The last words on a way out from a signal: CAN, which ends any sequence
// that the terminal has half received, the paste mode off, SGR 0, then the
// cursor to column 1 below the painted screen, so that the shell's next
// line starts clean. Kept ready at every flush, in two buffers so that a
// signal never sees one half written.
static char outro[2][48];
static volatile sig_atomic_t outro_len[2] = {0, 0}, outro_now = 0;

static void keep_outro() {
  int k = !outro_now;
  std::string o = "\x18";
  if (pasting) o += paste_off;
  if (!console_no_color) o += "\x1b[0m";
  o += screen_below();
  outro_len[k] = static_cast<sig_atomic_t>(o.copy(outro[k], sizeof outro[k]));
  outro_now = k;
}

// Output still queued for a terminal that stopped reading is dropped
// first: cut anywhere, a sequence's head would take the shell's prompt as
// its tail. What sshd or tmux has already read is past reach; CAN ends it.
static void on_signal(int sig) {
  int k = outro_now;
  tcflush(STDOUT_FILENO, TCOFLUSH);
  say(outro[k], static_cast<std::size_t>(outro_len[k]));
  restore(TCSANOW);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Stopped with the terminal's own mode and colours, raw again on the way
// back; the screen is painted anew at the next wait for a key. raw_tio is set
// before the mode, as at start-up, so that no moment has a raw terminal that
// a restore would skip. Under NO_COLOR nothing was coloured.
static void on_stop(int) {
  int saved = errno;
  bool raw = raw_tio;
  if (pasting) say(paste_off, sizeof paste_off - 1);
  pasting = 0;  // on again with the repaint
  if (!console_no_color) say("\x1b[0m", 4);
  restore(TCSANOW);
  kill(getpid(), SIGSTOP);
  if (raw) {
    raw_tio = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode) != 0) raw_tio = 0;
  }
  resumed = 1;
  errno = saved;
}

// Stopped by a signal no handler sees (SIGSTOP): the shell may have put
// its own mode on the terminal, and the size may have changed.
static void on_cont(int) { resumed = 1; }
// A new size: the screen is painted again to fit at the next wait for a key.
static void on_resize(int) { resized = 1; }

static std::chrono::steady_clock::time_point last_flush;

void flush() {
  last_flush = std::chrono::steady_clock::now();
  std::size_t done = 0;
  while (done < out_buf.size()) {
    ssize_t w = write(STDOUT_FILENO, out_buf.data() + done, out_buf.size() - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else if (!(w < 0 && errno == EINTR)) {
      break;  // the terminal is gone; the next read will find out
    }
  }
  out_buf.clear();
  keep_output();
  keep_outro();
}

void beep() { out_buf += '\a'; }

void flush_soon() {
  if (std::chrono::steady_clock::now() - last_flush >= std::chrono::milliseconds(50)) flush();
}

void console_init() {
  console_term = term_kind_of(std::getenv("TERM"));
  dec.mouse = term_mouse(std::getenv("TERM"));
  console_charset = charset_for(std::getenv("TERM"), charset_of_locale());
  const char *nocolor = std::getenv("NO_COLOR");
  console_no_color = nocolor && *nocolor;
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a full file system is an error to handle, not death
  // An ending handler runs whole: a stop inside it would make the terminal
  // raw again just before the end.
  struct sigaction end{};
  end.sa_handler = on_signal;
  end.sa_flags = SA_RESTART;
  sigemptyset(&end.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP}) sigaddset(&end.sa_mask, sig);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) sigaction(sig, &end, nullptr);
  // The stop handler runs whole before a signal that ends the program.
  struct sigaction stop{};
  stop.sa_handler = on_stop;
  sigemptyset(&stop.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) sigaddset(&stop.sa_mask, sig);
  sigaction(SIGTSTP, &stop, nullptr);
  struct sigaction cont{};
  cont.sa_handler = on_cont;
  sigemptyset(&cont.sa_mask);
  cont.sa_flags = SA_RESTART;  // a restore of the mode waiting for output goes on
  sigaction(SIGCONT, &cont, nullptr);
  struct sigaction winch{};
  winch.sa_handler = on_resize;
  sigaction(SIGWINCH, &winch, nullptr);
  // A stop, a continue and a resize are taken only inside the wait for a
  // key, so that the repaint they ask for is never missed: one landing
  // between the test of the flag and the wait would sleep until a key came.
  sigset_t tstp;
  sigemptyset(&tstp);
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&tstp, sig);
  sigprocmask(SIG_BLOCK, &tstp, &wait_mask);
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigdelset(&wait_mask, sig);
  screen_size();
  keep_outro();
  tty_in = isatty(STDIN_FILENO);
  paste_mode = tty_in && isatty(STDOUT_FILENO) && term_paste(std::getenv("TERM"));
  // Without a terminal there is no mode to set: keys are read as they come.
  if (!tty_in || tcgetattr(STDIN_FILENO, &orig) != 0) return;
  termios &raw = raw_mode;
  raw = orig;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSADRAIN, not TCSAFLUSH: keys typed ahead of the first screen count.
  raw_tio = 1;
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) raw_tio = 0;
}

// The paste mode off, with what is flushed next.
static void paste_done() {
  if (pasting) out_buf += paste_off;
  pasting = 0;
}

void console_done() {
  paste_done();
  screen_finish();
  flush();
  restore();
}

void console_exit(int status) {
  console_done();
  std::exit(status);
}

key_dec dec;

// Input bytes, read in chunks; the output is flushed before any wait.
static unsigned char in_buf[64];
static int in_pos = 0, in_len = 0;
// read_key_or's, between keys only.
static int watch_fd = -1, watch_ms = -1;
static void (*watch_paint)(const void *ctx) = nullptr;
static const void *watch_ctx = nullptr;
const live_screen *live_now = nullptr;

live_wait::live_wait(const live_screen *s) : before(live_now) { live_now = s; }
live_wait::~live_wait() { live_now = before; }

static int next_byte(void *, int wait_ms) {
  while (in_pos == in_len) {
    // A new size, or the terminal back from a stop (the shell may have put
    // its own mode on it): the screen is painted anew at the size of the
    // moment, which redraw reads.
    if (resized || resumed) {
      if (resumed && raw_tio) tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_mode);
      if (resumed) pasting = 0;  // the shell may have turned the mode off
      resized = 0;
      resumed = 0;
      if (watch_paint) redraw_through(watch_paint, watch_ctx);
      else repaint();
    }
    // The mode goes out with the paint, in its write.
    if (paste_mode && !pasting) {
      out_buf.insert(0, paste_on);
      pasting = 1;
    }
    flush();
    // A stop is taken only here, inside the wait, so that the repaint after
    // it cannot be missed.
    // A live screen's watch holds while no key screen has its own.
    int fd = watch_fd, every = watch_ms;
    if (fd < 0 && every < 0 && live_now) {
      fd = live_now->fd;
      every = live_now->every_ms;
    }
    bool watch = wait_ms < 0 && (fd >= 0 || every >= 0);
    if (watch) wait_ms = every;
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
    timespec ts{wait_ms / 1000, (wait_ms % 1000) * 1000000l};
    int r = ppoll(p, watch && fd >= 0 ? 2 : 1, wait_ms >= 0 ? &ts : nullptr, &wait_mask);
    if (r == 0) return watch ? static_cast<int>(key_watch) : static_cast<int>(key_none);
    if (r < 0 && errno == EINTR) continue;
    if (r > 0 && watch && !p[0].revents) return key_watch;  // keys first
    ssize_t n = read(STDIN_FILENO, in_buf, sizeof in_buf);
    if (n > 0) {
      in_pos = 0;
      in_len = static_cast<int>(n);
      last_flush = std::chrono::steady_clock::now();  // the wait does not count as work
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      return key_end;  // end of file, or a terminal that hung up
    }
  }
  return in_buf[in_pos++];
}

int read_key_or(int fd, int every_ms, void (*paint)(const void *ctx), const void *ctx) {
  watch_fd = fd;
  watch_ms = every_ms;
  watch_paint = paint;
  watch_ctx = ctx;
  dec.acts = true;
  int k = READKEY();
  dec.acts = false;
  watch_fd = watch_ms = -1;
  watch_paint = nullptr;
  watch_ctx = nullptr;
  return k;
}

int read_input(bool field) {
  dec.cs = console_charset;
  dec.term = tty_in;
  dec.field = field;
  for (;;) {
    int k = decode_key(dec, next_byte, nullptr);
    if (k == key_end) {  // every change is already saved
      paste_done();
      screen_finish();
      out_buf += screen_below();  // the shell's next line starts clean
      flush();
      restore();
      std::exit(input_ended);
    }
    // A live screen follows its files by itself, between keys.
    if (k == key_watch && live_now) {
      follow_live();
      continue;
    }
    if (k != key_none) return k;
  }
}

// A screen that waits for a key drops a paste whole, and a lone mark.
int READKEY() {
  for (;;) {
    int k = read_input(false);
    if (k != key_paste && k != key_mark) return k;
  }
}
