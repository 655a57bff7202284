// umbrctl's export and import over any records. The input is the records
// of a data directory: a count byte (nodes 0 to 7), then setup.dat,
// maint.dat and each node file in turn, filled with zeros when the input
// ends first; a node's number comes from its record's reserved bytes. What
// follows them is an edit: two bytes place it in the export and the rest is
// spliced in there. With bit 3 of the count byte set, the rest is a set
// instead, its arguments one a line: the target, then FIELD=VALUE.
//   - The round trip: the export imported into an empty directory exports
//     as the same text, and imported into its own directory changes no byte;
//     after a set too.
//     Every stored byte comes back, the controls through their escapes: the
//     export holds no control character but its line ends.
//   - All or nothing: the edited export either imports, or leaves every
//     byte of every file as it was; so does a set.
//   - {node}: a text that a set gives holds each node's own number there.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ctl.h"

namespace {

char scratch[] = "/tmp/fuzz_ctl.XXXXXX";
int home = -1;

void clean_up() {
  std::string cmd = std::string("rm -rf ") + scratch;
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "fuzz_ctl: cannot remove %s\n", scratch);
}

void setup() {
  if (home >= 0) return;
  home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!mkdtemp(scratch)) std::abort();
  std::atexit(clean_up);
  quiet = true;
}

void put(const std::string &name, const std::string &bytes) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(fd);
}

// Every file of the current directory with its bytes.
std::map<std::string, std::string> files() {
  std::map<std::string, std::string> m;
  DIR *d = opendir(".");
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string b;
    int fd = open(n.c_str(), O_RDONLY);
    char buf[1024];
    for (ssize_t r; (r = read(fd, buf, sizeof buf)) > 0;) b.append(buf, static_cast<std::size_t>(r));
    close(fd);
    m[n] = b;
  }
  closedir(d);
  return m;
}

// An empty directory of the given name, made current. The commands make
// only plain files, so emptying it is a walk of one level.
void fresh(const char *name) {
  if (chdir(scratch) != 0) std::abort();
  mkdir(name, 0755);
  if (chdir(name) != 0) std::abort();
  DIR *d = opendir(".");
  while (dirent *e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") unlinkat(dirfd(d), e->d_name, 0);
  closedir(d);
}

[[noreturn]] void fail(const char *what, const std::string &a, const std::string &b) {
  std::fprintf(stderr, "fuzz_ctl: %s\n--- first\n%s\n--- second\n%s\n", what, a.c_str(), b.c_str());
  std::abort();
}

// The export imported into an empty directory exports as the same text.
void round_trip(const std::string &why) {
  std::string first, second, out;
  if (cmd_export(first, nullptr) != exit_ok) std::abort();
  fresh("b");
  if (cmd_import(out, first, "export", false) != exit_ok) fail(("export refused in an empty directory" + why).c_str(), first, "");
  if (cmd_export(second, nullptr) != exit_ok) std::abort();
  if (first != second) fail(("round trip" + why).c_str(), first, second);
}

// The set in directory a: all or nothing, each node's {node} its own, and
// the round trip after it.
void set(const std::string &text) {
  std::vector<std::string> args;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    args.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  std::string target = args[0], why;
  args.erase(args.begin());
  std::vector<int> nodes;
  bool node = target != "game" && target != "maint";
  if (chdir(scratch) != 0 || chdir("a") != 0) std::abort();
  if (node && parse_nodes(target, nodes, why) && nodes.size() > 8) return;  // a file each: kept small
  auto before = files();
  if (cmd_set(target, args) != exit_ok) {
    if (files() != before) fail("a refused set changed a file", text, "");
    return;
  }
  for (int n : nodes)
    for (const std::string &a : args) {
      const field_def *f = find_field(node_kind, a.substr(0, a.find('=')));
      std::string v = a.substr(a.find('=') + 1), want, got;
      if (!f || f->kind != field_kind::text) continue;
      bool plain = true;
      for (char c : v) plain = plain && c >= ' ' && c <= '~';
      if (!plain) continue;  // other characters may come back as another glyph of their byte
      for (std::size_t k = 0; k < v.size();)
        if (v.compare(k, 6, "{node}") == 0) want += std::to_string(n), k += 6;
        else want += v[k++];
      if (cmd_get(got, std::to_string(n), f->name) != exit_ok) std::abort();
      bool slash = !std::strcmp(f->name, "door-path") && got == want + "/\n";  // the closing "/" set adds
      if (got != want + "\n" && !slash) fail("a node's text is not the value given, {node} its number", text, got);
    }
  round_trip(" after a set");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  setup();
  std::string in(reinterpret_cast<const char *>(data), size);
  std::size_t at = 1;
  auto take = [&](std::size_t n) {
    std::string s = at < in.size() ? in.substr(at, n) : "";
    at += n;
    s.resize(n, '\0');
    return s;
  };
  int nodes = size ? data[0] & 7 : 0;

  fresh("a");
  put("setup.dat", take(356));
  put("maint.dat", take(514));
  for (int k = 0; k < nodes; k++) {
    std::string rec = take(194);
    auto n = static_cast<int16_t>(static_cast<uint8_t>(rec[192]) | static_cast<uint8_t>(rec[193]) << 8);
    put(node_name(n), rec);
  }
  std::string first, out;
  if (cmd_export(first, nullptr) != exit_ok) std::abort();
  for (std::size_t k = 0; k < first.size(); k++) {
    auto b = static_cast<unsigned char>(first[k]);
    bool c1 = b == 0xC2 && k + 1 < first.size() && static_cast<unsigned char>(first[k + 1]) <= 0x9F;
    if ((b < 0x20 && b != '\n') || b == 0x7F || c1) fail("a raw control character in the export", first, "");
  }
  auto exported = files();
  if (cmd_import(out, first, "export", false) != exit_ok) fail("own export refused", first, out);
  if (files() != exported) fail("own export changed a file", first, "");

  round_trip("");

  // The edit, on the export in the directory it came from.
  if (at + 2 <= in.size() && data[0] & 8) set(in.substr(at + 2));
  else if (at + 2 <= in.size()) {
    std::size_t pos = (static_cast<std::size_t>(data[at]) << 8 | data[at + 1]) % (first.size() + 1);
    std::string edited = first.substr(0, pos) + in.substr(at + 2) + first.substr(pos);
    if (chdir(scratch) != 0 || chdir("a") != 0) std::abort();
    out.clear();
    if (cmd_import(out, edited, "edited", false) != exit_ok && files() != exported)
      fail("a refused import changed a file", edited, "");
  }
  if (fchdir(home) != 0) std::abort();
  return 0;
}
