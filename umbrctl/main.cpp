// umbrctl [-C DIR] COMMAND [ARGS]: umbrsetup's records from the command
// line, for scripts, checks and version control.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "ctl.h"

static const char exits[] =
    "Exit status: 0 success; 1 check found problems; 2 usage error or refused value\n"
    "(nothing written); 3 a file could not be read, written, created or removed,\n"
    "or standard output could not be written.";

// The whole of a file, or of standard input for "-": 0, or -1 with errno,
// EFBIG past max.
static int slurp(const std::string &name, std::string &text, std::size_t max) {
  int fd = name == "-" ? 0 : open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) err = errno;
    if (r <= 0) break;
    if (text.size() + static_cast<std::size_t>(r) > max) {
      err = EFBIG;
      break;
    }
    text.append(buf, static_cast<std::size_t>(r));
  }
  if (fd != 0) close(fd);
  if (!err) return 0;
  errno = err;
  return -1;
}

// Help at 80 columns: a long line goes on under its own description.
class wrapped : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App *app, std::string name, CLI::AppFormatMode mode) const override {
    std::string text = CLI::Formatter::make_help(app, name, mode), out;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      std::size_t lead = line.find_first_not_of(' '), gap = line.find("  ", lead);
      std::size_t indent = gap != std::string::npos && gap > lead ? line.find_first_not_of(' ', gap) : lead;
      if (indent == std::string::npos || indent > 40) indent = 0;
      while (line.size() > 80) {
        std::size_t cut = line.rfind(' ', 80);
        if (cut == std::string::npos || cut <= indent) break;
        out += line.substr(0, cut) + "\n";
        line = std::string(indent, ' ') + line.substr(line.find_first_not_of(' ', cut));
      }
      out += line + (end < text.size() ? "\n" : "");
      start = end + 1;
    }
    return out;
  }
};

// All of standard output goes out here, at the end: anything that could
// not be written there, help and version included, makes the status 3,
// told on standard error.
static int printed(const std::string &out, int status) {
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    report_error("standard output: " + errno_text(errno));
    return exit_file;
  }
  return status;
}

// The terminal's width when standard output is one, else 0: a pipe takes
// every line whole.
static std::size_t columns() {
  if (!isatty(1)) return 0;
  winsize ws{};
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

// The words the bash completion offers, one a line, from the field table
// itself (as git's completion asks git --list-cmds): the fields of node,
// game or maint, or door-types' names. Not in the help: only the
// completion asks.
static int list_names(std::string_view kind) {
  std::string out;
  const rec_kind *k = kind == "node" ? &node_kind : kind == "game" ? &game_kind : kind == "maint" ? &maint_kind : nullptr;
  if (k)
    for (int i = 0; i < k->nfields; i++) out += std::string(k->fields[i].name) + "\n";
  else if (kind == "door-types")
    for (const door_type_info &t : door_types) out += std::string(t.key) + "\n";
  else {
    report_error(quote(kind) + ": no such list; they are: node, game, maint, door-types");
    return exit_usage;
  }
  return printed(out, exit_ok);
}

int main(int argc, char **argv) try {
  // A file size limit is a failed write like a full disk, not the end of
  // the program half-way through a group of files.
  signal(SIGXFSZ, SIG_IGN);
  static const std::string_view name_lists = "--list-names=";
  if (argc == 2 && std::string_view(argv[1]).substr(0, name_lists.size()) == name_lists)
    return list_names(std::string_view(argv[1]).substr(name_lists.size()));
  CLI::App app{"umbrctl: the Umbravel door's configuration files from the command line", "umbrctl"};
  app.formatter(std::make_shared<wrapped>());
  app.set_version_flag("--version", "umbrctl " UMBR_VERSION);
  app.footer(exits);
  app.require_subcommand(1);
  std::string dir;
  app.add_flag("-v", verbose, "after a write, the summary line even when standard error is not a terminal");
  auto *in_dir = app.add_option("-C", dir, "work in DIR: its files, and every relative name (import's FILE, --backup DIR)")
                     ->option_text("DIR");

  std::string nodes, target, field, from, file, backup;
  std::vector<std::string> assigns;
  bool json = false, dry = false, yes = false;

  auto *show = app.add_subcommand("show", "every setting: a table, or one JSON document with --json");
  show->add_option("NODES", nodes, "a node, a range 1-8, a list 1,3,5-7, or all (the default)");
  show->add_flag("--json", json, "one JSON document");
  auto *get = app.add_subcommand("get", "one value, as show prints it");
  get->add_option("TARGET", target, "NODES, game or maint; for several nodes a line each: node, tab, value")->required();
  get->add_option("FIELD", field, "the field's name")->required();
  auto *set = app.add_subcommand("set", "set fields; every value is checked before anything is written");
  set->add_option("TARGET", target, "NODES, game or maint")->required();
  set->add_option("FIELD=VALUE", assigns, "one or more; in a node's text {node} stands for each node's number")->required();
  auto *copy = app.add_subcommand("copy", "a node's whole record onto NODES, then FIELD=VALUE on top");
  copy->add_option("FROM", from, "the node copied")->required();
  copy->add_option("NODES", nodes, "the nodes written")->required();
  copy->add_option("FIELD=VALUE", assigns, "set on top of the copy, {node} as in set");
  auto *check = app.add_subcommand("check", "one line per problem, FILE: FIELD: problem; status 1 when any");
  check->add_flag("--json", json, "the problems as a JSON array");
  auto *exp = app.add_subcommand("export", "the whole configuration as TOML on standard output");
  exp->add_option("NODES", nodes, "the nodes exported (all by default)");
  auto *imp = app.add_subcommand("import", "apply an export; all of it is checked before anything is written");
  imp->add_option("FILE", file, "the export, - for standard input")->required();
  imp->add_flag("--dry-run", dry, "print what would change, write nothing");
  auto *lock = app.add_subcommand("lock", "rebuild the lock table from the node files 0 to 255");
  auto *reset = app.add_subcommand("reset", "the game reset: users, e-mail, news, no-play and city files");
  reset->add_flag("--dry-run", dry, "list the files");
  reset->add_flag("--yes", yes, "really delete (or move) them");
  auto *backup_dir = reset->add_option("--backup", backup, "move them into DIR, created when missing")->option_text("DIR");
  for (auto *c : {show, get, set, copy, check, exp, imp, lock, reset}) c->footer(exits);
  std::string fields = "NODES: a node, a range 1-8, a list 1,3,5-7, or all; nodes are -32768 to 32767.\n"
                       "Node fields: " + field_names(node_kind) + ".\nGame fields: " + field_names(game_kind) +
                       ".\nMaint fields: " + field_names(maint_kind) + ".\n" + exits;
  set->footer(fields);
  get->footer(fields);
  copy->footer(fields);

  // A mistyped command is named, with the nearest one, before the parser
  // would only say that a command is missing.
  std::vector<std::string> commands;
  for (auto *c : app.get_subcommands({})) commands.push_back(c->get_name());
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-C") i++;
    if (a.empty() || a[0] == '-') continue;
    if (std::find(commands.begin(), commands.end(), a) != commands.end()) break;
    std::string near = closest(a, commands);
    report_error(quote(a) + ": no such command; " + (near.empty() ? "they" : "did you mean " + near + "? They") + " are: " + [&] {
      std::string l;
      for (auto &c : commands) l += (l.empty() ? "" : ", ") + c;
      return l;
    }());
    return exit_usage;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    std::ostringstream text;
    int st = app.exit(e, text);
    return printed(text.str(), st);
  } catch (const CLI::CallForAllHelp &e) {
    std::ostringstream text;
    int st = app.exit(e, text);
    return printed(text.str(), st);
  } catch (const CLI::CallForVersion &e) {
    std::ostringstream text;
    int st = app.exit(e, text);
    return printed(text.str(), st);
  } catch (const CLI::ParseError &e) {
    report_error(e.what());
    std::fprintf(stderr, "Run umbrctl --help for more information.\n");
    return exit_usage;
  }

  // A directory given empty is refused before any look at the file system:
  // "" is no directory. As -C it would leave umbrctl in the current
  // directory, wherever a script ran; as --backup it would put the files'
  // names at the root.
  for (auto [option, value] : {std::pair{in_dir, &dir}, std::pair{backup_dir, &backup}})
    if (option->count() && value->empty()) {
      report_error(option->get_name() + ": an empty name is no directory");
      std::fprintf(stderr, "Run umbrctl --help for more information.\n");
      return exit_usage;
    }

  if (!dir.empty() && chdir(dir.c_str()) != 0) {
    report_error(named(dir) + ": " + errno_text(errno));
    return exit_file;
  }

  std::string out, why;
  std::vector<int> list;
  // An empty NODES is refused, as set refuses it: never taken as all.
  bool haslist = (show->parsed() && show->count("NODES")) || (exp->parsed() && exp->count("NODES"));
  if (haslist)
    if (int st = node_list(nodes, list, why)) {
      if (!why.empty()) report_error(why);
      return st;
    }
  int status = exit_ok;
  if (show->parsed()) status = cmd_show(out, haslist ? &list : nullptr, json, json ? 0 : columns());
  else if (get->parsed()) status = cmd_get(out, target, field);
  else if (set->parsed()) status = cmd_set(target, assigns);
  else if (copy->parsed()) status = cmd_copy(from, nodes, assigns);
  else if (check->parsed()) status = cmd_check(out, json);
  else if (exp->parsed()) status = cmd_export(out, haslist ? &list : nullptr);
  else if (imp->parsed()) {
    std::string text;
    if (slurp(file, text, import_max) != 0) {
      int err = errno;
      if (err == EFBIG) {
        report_error(named(file == "-" ? "standard input" : file) + ": more than " + std::to_string(import_max >> 20) +
            " MiB, far past any export; nothing written");
        return exit_usage;
      }
      report_error(named(file == "-" ? "standard input" : file) + ": " + errno_text(err));
      return exit_file;
    }
    status = cmd_import(out, text, file == "-" ? "standard input" : file, dry);
    if (!dry && status == exit_ok) summary("written");
  } else if (lock->parsed()) status = cmd_lock();
  else if (reset->parsed()) status = cmd_reset(out, dry, yes, reset->count("--backup") ? &backup : nullptr);
  if ((set->parsed() || copy->parsed()) && status == exit_ok) summary("written");

  return printed(out, status);
} catch (const std::bad_alloc &) {
  // Every write is whole or undone, so the files are as the last one left them.
  report_error("out of memory; stopped");
  return exit_file;
}
