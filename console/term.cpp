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
static const int INPUT_ENDED = 1;

static termios ORIG, RAWMODE;
static volatile sig_atomic_t RAW = 0, RESUMED = 0, RESIZED = 0;
// The bracketed paste mode: wanted where the terminal is known to take it,
// and on from the first wait for a key (so never on the usage screen) to
// every way out; off while stopped.
static const char PASTEON[] = "\x1b[?2004h", PASTEOFF[] = "\x1b[?2004l";
static bool PASTEMODE = false;
static volatile sig_atomic_t PASTING = 0;
static sigset_t WAITMASK;  // the signal mask while waiting for a key
static bool TTYIN = false;  // keys from a terminal, not a script

// TCSADRAIN waits for the output to reach the terminal: on a way out from a
// signal, whose terminal may have stopped reading, the mode goes back at once.
static void RESTORE(int when = TCSADRAIN) {
  if (RAW) tcsetattr(STDIN_FILENO, when, &ORIG);
  RAW = 0;
}

// A terminal that has stopped reading (a stalled SSH session, a hung
// telnet client) must not hold a signal's handler, in which the signals
// that end the program wait: what a handler writes goes out once without
// blocking, and is dropped when it does not fit. O_NONBLOCK belongs to the
// file description that the shell shares, so the flags go back at once.
static void SAY(const char *s, std::size_t n) {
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
static char OUTRO[2][48];
static volatile sig_atomic_t OUTROLEN[2] = {0, 0}, OUTRONOW = 0;

static void KEEPOUTRO() {
  int k = !OUTRONOW;
  std::string o = "\x18";
  if (PASTING) o += PASTEOFF;
  if (!CONSOLE_NOCOLOR) o += "\x1b[0m";
  o += SCREEN_BELOW();
  OUTROLEN[k] = static_cast<sig_atomic_t>(o.copy(OUTRO[k], sizeof OUTRO[k]));
  OUTRONOW = k;
}

// Output still queued for a terminal that stopped reading is dropped
// first: cut anywhere, a sequence's head would take the shell's prompt as
// its tail. What sshd or tmux has already read is past reach; CAN ends it.
static void ONSIGNAL(int sig) {
  int k = OUTRONOW;
  tcflush(STDOUT_FILENO, TCOFLUSH);
  SAY(OUTRO[k], static_cast<std::size_t>(OUTROLEN[k]));
  RESTORE(TCSANOW);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Stopped with the terminal's own mode and colours, raw again on the way
// back; the screen is painted anew at the next wait for a key. RAW is set
// before the mode, as at start-up, so that no moment has a raw terminal that
// a restore would skip. Under NO_COLOR nothing was coloured.
static void ONSTOP(int) {
  int saved = errno;
  bool raw = RAW;
  if (PASTING) SAY(PASTEOFF, sizeof PASTEOFF - 1);
  PASTING = 0;  // on again with the repaint
  if (!CONSOLE_NOCOLOR) SAY("\x1b[0m", 4);
  RESTORE(TCSANOW);
  kill(getpid(), SIGSTOP);
  if (raw) {
    RAW = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &RAWMODE) != 0) RAW = 0;
  }
  RESUMED = 1;
  errno = saved;
}

// Stopped by a signal no handler sees (SIGSTOP): the shell may have put
// its own mode on the terminal, and the size may have changed.
static void ONCONT(int) { RESUMED = 1; }
// A new size: the screen is painted again to fit at the next wait for a key.
static void ONRESIZE(int) { RESIZED = 1; }

static std::chrono::steady_clock::time_point LASTFLUSH;

void FLUSH() {
  LASTFLUSH = std::chrono::steady_clock::now();
  std::size_t done = 0;
  while (done < OUTBUF.size()) {
    ssize_t w = write(STDOUT_FILENO, OUTBUF.data() + done, OUTBUF.size() - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else if (!(w < 0 && errno == EINTR)) {
      break;  // the terminal is gone; the next read will find out
    }
  }
  OUTBUF.clear();
  KEEPOUTPUT();
  KEEPOUTRO();
}

void BEEP() { OUTBUF += '\a'; }

void FLUSHSOON() {
  if (std::chrono::steady_clock::now() - LASTFLUSH >= std::chrono::milliseconds(50)) FLUSH();
}

void CONSOLE_INIT() {
  CONSOLE_TERM = TERMKIND_OF(std::getenv("TERM"));
  DEC.mouse = TERMMOUSE(std::getenv("TERM"));
  CONSOLE_CHARSET = CHARSET_FOR(std::getenv("TERM"), CHARSET_OF_LOCALE());
  const char *nocolor = std::getenv("NO_COLOR");
  CONSOLE_NOCOLOR = nocolor && *nocolor;
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a full file system is an error to handle, not death
  // An ending handler runs whole: a stop inside it would make the terminal
  // raw again just before the end.
  struct sigaction end{};
  end.sa_handler = ONSIGNAL;
  end.sa_flags = SA_RESTART;
  sigemptyset(&end.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP}) sigaddset(&end.sa_mask, sig);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) sigaction(sig, &end, nullptr);
  // The stop handler runs whole before a signal that ends the program.
  struct sigaction stop{};
  stop.sa_handler = ONSTOP;
  sigemptyset(&stop.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) sigaddset(&stop.sa_mask, sig);
  sigaction(SIGTSTP, &stop, nullptr);
  struct sigaction cont{};
  cont.sa_handler = ONCONT;
  sigemptyset(&cont.sa_mask);
  cont.sa_flags = SA_RESTART;  // a restore of the mode waiting for output goes on
  sigaction(SIGCONT, &cont, nullptr);
  struct sigaction winch{};
  winch.sa_handler = ONRESIZE;
  sigaction(SIGWINCH, &winch, nullptr);
  // A stop, a continue and a resize are taken only inside the wait for a
  // key, so that the repaint they ask for is never missed: one landing
  // between the test of the flag and the wait would sleep until a key came.
  sigset_t tstp;
  sigemptyset(&tstp);
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&tstp, sig);
  sigprocmask(SIG_BLOCK, &tstp, &WAITMASK);
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigdelset(&WAITMASK, sig);
  SCREEN_SIZE();
  KEEPOUTRO();
  TTYIN = isatty(STDIN_FILENO);
  PASTEMODE = TTYIN && isatty(STDOUT_FILENO) && TERMPASTE(std::getenv("TERM"));
  // Without a terminal there is no mode to set: keys are read as they come.
  if (!TTYIN || tcgetattr(STDIN_FILENO, &ORIG) != 0) return;
  termios &raw = RAWMODE;
  raw = ORIG;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSADRAIN, not TCSAFLUSH: keys typed ahead of the first screen count.
  RAW = 1;
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) RAW = 0;
}

// The paste mode off, with what is flushed next.
static void PASTEDONE() {
  if (PASTING) OUTBUF += PASTEOFF;
  PASTING = 0;
}

void CONSOLE_DONE() {
  PASTEDONE();
  SCREEN_FINISH();
  FLUSH();
  RESTORE();
}

void CONSOLE_EXIT(int status) {
  CONSOLE_DONE();
  std::exit(status);
}

KEYDEC DEC;

// Input bytes, read in chunks; the output is flushed before any wait.
static unsigned char INBUF[64];
static int INPOS = 0, INLEN = 0;
static int WATCHFD = -1, WATCHMS = -1;  // READKEY_OR's, between keys only

static int NEXTBYTE(void *, int wait_ms) {
  while (INPOS == INLEN) {
    // A new size, or the terminal back from a stop (the shell may have put
    // its own mode on it): the screen is painted anew at the size of the
    // moment, which REDRAW reads.
    if (RESIZED || RESUMED) {
      if (RESUMED && RAW) tcsetattr(STDIN_FILENO, TCSADRAIN, &RAWMODE);
      if (RESUMED) PASTING = 0;  // the shell may have turned the mode off
      RESIZED = 0;
      RESUMED = 0;
      REPAINT();
    }
    // The mode goes out with the paint, in its write.
    if (PASTEMODE && !PASTING) {
      OUTBUF.insert(0, PASTEON);
      PASTING = 1;
    }
    FLUSH();
    // A stop is taken only here, inside the wait, so that the repaint after
    // it cannot be missed.
    bool watch = wait_ms < 0 && (WATCHFD >= 0 || WATCHMS >= 0);
    if (watch) wait_ms = WATCHMS;
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {WATCHFD, POLLIN, 0}};
    timespec ts{wait_ms / 1000, (wait_ms % 1000) * 1000000L};
    int r = ppoll(p, watch && WATCHFD >= 0 ? 2 : 1, wait_ms >= 0 ? &ts : nullptr, &WAITMASK);
    if (r == 0) return watch ? static_cast<int>(KEY_WATCH) : static_cast<int>(KEY_NONE);
    if (r < 0 && errno == EINTR) continue;
    if (r > 0 && watch && !p[0].revents) return KEY_WATCH;  // keys first
    ssize_t n = read(STDIN_FILENO, INBUF, sizeof INBUF);
    if (n > 0) {
      INPOS = 0;
      INLEN = static_cast<int>(n);
      LASTFLUSH = std::chrono::steady_clock::now();  // the wait does not count as work
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      return KEY_END;  // end of file, or a terminal that hung up
    }
  }
  return INBUF[INPOS++];
}

int READKEY_OR(int fd, int every_ms) {
  WATCHFD = fd;
  WATCHMS = every_ms;
  int k = READKEY();
  WATCHFD = WATCHMS = -1;
  return k;
}

int READINPUT(bool field) {
  DEC.cs = CONSOLE_CHARSET;
  DEC.term = TTYIN;
  DEC.field = field;
  for (;;) {
    int k = DECODEKEY(DEC, NEXTBYTE, nullptr);
    if (k == KEY_END) {  // every change is already saved
      PASTEDONE();
      SCREEN_FINISH();
      OUTBUF += SCREEN_BELOW();  // the shell's next line starts clean
      FLUSH();
      RESTORE();
      std::exit(INPUT_ENDED);
    }
    if (k != KEY_NONE) return k;
  }
}

// A screen that waits for a key drops a paste whole, and a lone mark.
int READKEY() {
  for (;;) {
    int k = READINPUT(false);
    if (k != KEY_PASTE && k != KEY_MARK) return k;
  }
}
