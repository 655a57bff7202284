// The journal read from its end: lines handed back newest first, a block
// of the file at a time, each parsed only when its change is wanted.
#include "history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "ctl.h"
#include "journal.h"

namespace {

constexpr std::size_t block = 64 << 10;

// One file's lines from its last to its first.
class back_lines {
 public:
  explicit back_lines(int fd) : fd_(fd) {}
  // 0 with the size known, or -1 with errno.
  int start() {
    struct stat st;
    if (fstat(fd_, &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
      errno = EINVAL;
      return -1;
    }
    pos_ = st.st_size;
    done_ = pos_ == 0;
    return 0;
  }
  // The next line back (without its newline): 1, 0 at the start, or -1 with
  // errno. torn: the line had no newline after it (the file's last).
  int next(std::string &line, bool &torn) {
    torn = false;
    if (done_) return 0;
    if (last_) {
      // The file's last byte tells whether its last line is whole.
      if (pending_.empty() && fill() != 0) return -1;
      last_ = false;
      torn_ = !pending_.empty() && pending_.back() != '\n';
      if (!torn_) pending_.pop_back();
    }
    std::size_t nl;
    while ((nl = pending_.rfind('\n')) == std::string::npos && pos_ > 0)
      if (fill() != 0) return -1;
    std::size_t from = nl == std::string::npos ? 0 : nl + 1;
    line.assign(pending_, from, std::string::npos);
    pending_.resize(nl == std::string::npos ? 0 : nl);
    done_ = nl == std::string::npos;
    torn = torn_;
    torn_ = false;
    return 1;
  }

 private:
  // The block before what is pending, put in front of it.
  int fill() {
    std::size_t n = static_cast<std::size_t>(std::min<off_t>(pos_, block));
    std::string buf(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = pread(fd_, buf.data() + got, n - got, pos_ - static_cast<off_t>(n - got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (r == 0) {  // cut meanwhile: what could not be read counts as nothing
        errno = EIO;
        return -1;
      }
      got += static_cast<std::size_t>(r);
    }
    pos_ -= static_cast<off_t>(n);
    pending_.insert(0, buf);
    return 0;
  }

  int fd_;
  off_t pos_ = 0;         // pending_ holds the bytes from pos_ on not yet handed back
  std::string pending_;
  bool last_ = true;      // the next line is the file's last
  bool torn_ = false, done_ = false;
};

// One line into h when its change is wanted; false for a line that does
// not parse.
bool take_line(history &h, const std::string &line, const std::function<bool(long)> &want, long &seen) {
  long c = line_change(line);
  seen = c;
  if (c >= 0 && !want(c)) return true;
  jline j = jline::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("change") || !j["change"].is_number_integer()) return false;
  c = j["change"].get<long>();
  seen = c;
  if (!want(c)) return true;
  jchange &ch = h.changes[c];
  ch.number = c;
  ch.lines.insert(ch.lines.begin(), std::move(j));  // read backwards: each goes in front
  return true;
}

// One file read back into h: 1 when enough stopped it, 0 at its start,
// -1 with errno.
int read_file(history &h, const char *name, const std::function<bool(long)> &want,
              const std::function<bool(const history &, long)> &enough, long &first) {
  int fd = open(name, O_RDONLY | journal_flags);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  back_lines b(fd);
  int got = b.start();
  std::string line;
  bool torn;
  while (got == 0) {
    int r = b.next(line, torn);
    if (r <= 0) {
      got = r;
      break;
    }
    long seen = -1;
    if (line.empty() && !torn) continue;  // a newline put after a torn line
    if (torn || !take_line(h, line, want, seen)) {
      if (!h.torn)
        report_error(exit_ok, std::string(name) + ": skipped a torn line (a program stopped in the middle of writing it)");
      h.torn = true;
      continue;
    }
    first = seen;
    if (enough(h, seen)) got = 1;
  }
  int err = errno;
  close(fd);
  errno = err;
  return got;
}

}  // namespace

int read_history(history &h, const std::function<bool(long)> &want, const std::function<bool(const history &, long)> &enough,
                 std::string &where) {
  long first = 0;
  for (const char *name : {journal_file, journal_older}) {
    struct stat st;
    bool older = name == journal_older;
    if (older && lstat(name, &st) != 0) break;
    int r = read_file(h, name, want, enough, first);
    if (r < 0) {
      where = name;
      return -1;
    }
    if (r == 1) return 0;
    h.rotated = older;
  }
  h.first = first;
  h.at_start = true;
  return 0;
}

long line_change(std::string_view line) {
  static constexpr std::string_view head = "{\"change\":";
  if (line.substr(0, head.size()) != head) return -1;
  long n = 0;
  std::size_t i = head.size();
  if (i == line.size() || line[i] < '0' || line[i] > '9') return -1;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; i++) {
    if (n > (1L << 50)) return -1;
    n = n * 10 + (line[i] - '0');
  }
  return i < line.size() && (line[i] == ',' || line[i] == '}') ? n : -1;
}

bool name_bytes(const std::string &utf8, std::string &out) {
  out.clear();
  for (std::size_t i = 0; i < utf8.size(); i++) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // Two bytes, C2 or C3 and a continuation, hold every value up to 255.
    if ((c != 0xC2 && c != 0xC3) || i + 1 == utf8.size()) return false;
    auto d = static_cast<unsigned char>(utf8[++i]);
    if ((d & 0xC0) != 0x80) return false;
    out += static_cast<char>((c & 0x03) << 6 | (d & 0x3F));
  }
  return true;
}

bool line_bytes(const jline &l, const char *key, std::vector<uint8_t> &out) {
  auto it = l.find(key);
  if (it == l.end() || !it->is_string()) return false;
  return from_hex(it->get<std::string>(), out);
}

std::string line_text(const jline &l, const char *key) {
  auto it = l.find(key);
  return it != l.end() && it->is_string() ? it->get<std::string>() : std::string();
}

long line_number(const jline &l, const char *key, long none) {
  auto it = l.find(key);
  return it != l.end() && it->is_number_integer() ? it->get<long>() : none;
}

bool line_flag(const jline &l, const char *key) {
  auto it = l.find(key);
  return it != l.end() && it->is_boolean() && it->get<bool>();
}

namespace {

// Digits of a fixed count at s[i], moved past; false when any is missing.
bool digits(std::string_view s, std::size_t &i, int count, int &v) {
  v = 0;
  for (int k = 0; k < count; k++, i++) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  return true;
}

// The time part after a date: HH:MM[:SS[.fff]], then Z or +HH:MM / -HH:MM
// or nothing (UTC); its milliseconds and the offset's seconds.
bool time_part(std::string_view s, std::size_t i, tm &t, long long &ms, long &offset) {
  if (!digits(s, i, 2, t.tm_hour) || i >= s.size() || s[i++] != ':' || !digits(s, i, 2, t.tm_min)) return false;
  if (i < s.size() && s[i] == ':') {
    if (!digits(s, ++i, 2, t.tm_sec)) return false;
    if (i < s.size() && s[i] == '.') {
      std::size_t from = ++i;
      long long scale = 100;
      for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++, scale /= 10) ms += (s[i] - '0') * scale;
      if (i == from) return false;
    }
  }
  if (i == s.size()) return t.tm_hour < 24 && t.tm_min < 60 && t.tm_sec < 61;
  if (s[i] == 'Z' || s[i] == 'z') i++;
  else if (s[i] == '+' || s[i] == '-') {
    int sign = s[i++] == '-' ? -1 : 1, oh, om;
    if (!digits(s, i, 2, oh) || i >= s.size() || s[i++] != ':' || !digits(s, i, 2, om) || oh > 23 || om > 59) return false;
    offset = sign * (oh * 3600L + om * 60L);
  }
  return i == s.size() && t.tm_hour < 24 && t.tm_min < 60 && t.tm_sec < 61;
}

}  // namespace

bool rfc3339_ms(std::string_view s, long long &ms) {
  tm t{};
  std::size_t i = 0;
  int y, mo, d;
  if (!digits(s, i, 4, y) || i >= s.size() || s[i++] != '-' || !digits(s, i, 2, mo) || i >= s.size() || s[i++] != '-' ||
      !digits(s, i, 2, d) || mo < 1 || mo > 12 || d < 1 || d > 31)
    return false;
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  long long frac = 0;
  long offset = 0;
  if (i < s.size()) {
    if (s[i] != 'T' && s[i] != 't' && s[i] != ' ') return false;
    if (!time_part(s, i + 1, t, frac, offset)) return false;
  }
  tm check = t;
  time_t secs = timegm(&t);
  // A day past its month's end (February 30) is no date.
  if (t.tm_mday != check.tm_mday || t.tm_mon != check.tm_mon) return false;
  ms = (static_cast<long long>(secs) - offset) * 1000 + frac;
  return true;
}

std::map<long, long> undone_by(const history &h) {
  std::map<long, long> by;
  // Newest first: an undo's own state is known before the changes it names.
  for (const auto &[number, ch] : h.changes) {
    if (by.count(number) && by[number]) continue;  // undone itself: its undo counts for nothing
    for (const jline &l : ch.lines) {
      long k = line_number(l, "undoes");
      if (k > 0 && k < number && !by[k]) by[k] = number;
    }
  }
  return by;
}

// The files a line names: its file, or a reset's files by name.
static bool line_names(const jline &l, const std::string &file) {
  std::string name;
  if (l.contains("file")) return name_bytes(line_text(l, "file"), name) && name == file;
  auto files = l.find("files");
  if (files == l.end() || !files->is_array()) return false;
  for (const auto &f : *files)
    if (f.is_object() && name_bytes(line_text(f, "name"), name) && name == file) return true;
  return false;
}

long touched_since(const history &h, long after, const std::string &file, const std::string &field,
                   const std::vector<long> &skip) {
  for (const auto &[number, ch] : h.changes) {
    if (number <= after) break;
    if (std::find(skip.begin(), skip.end(), number) != skip.end()) continue;
    for (const jline &l : ch.lines)
      if (line_names(l, file) && (field.empty() || !l.contains("field") || line_text(l, "field") == field)) return number;
  }
  return 0;
}

const rec_kind *file_kind(const std::string &file, int &node) {
  node = 0;
  if (file == game_kind.file) return &game_kind;
  if (file == maint_kind.file) return &maint_kind;
  if (file.size() < 9 || file.compare(0, 4, "umbr") != 0 || file.compare(file.size() - 4, 4, ".dat") != 0) return nullptr;
  return parse_node(std::string_view(file).substr(4, file.size() - 8), node) && node_name(node) == file ? &node_kind : nullptr;
}
