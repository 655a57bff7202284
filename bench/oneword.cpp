// The floor of the linking figure: a static program that paints one word
// and waits for a line, the least a full-screen program does at start-up.
#include <unistd.h>

int main() {
  static const char paint[] = "\x1b[H\x1b[2JUmbravel";
  if (write(STDOUT_FILENO, paint, sizeof paint - 1) < 0) return 1;
  char c;
  return read(STDIN_FILENO, &c, 1) == 1 ? 0 : 1;
}
