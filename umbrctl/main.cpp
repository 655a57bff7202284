// umbrctl [-C DIR] COMMAND [ARGS]: umbrsetup's records from the command
// line, for scripts, checks and version control.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ctl.h"

static const char EXITS[] =
    "Exit status: 0 success; 1 check found problems; 2 usage error or refused value\n"
    "(nothing written); 3 a file could not be read, written, created or removed.";

// The whole of a file, or of standard input for "-".
static int SLURP(const std::string &name, std::string &text) {
  int fd = name == "-" ? 0 : open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) err = errno;
    if (r <= 0) break;
    text.append(buf, static_cast<std::size_t>(r));
  }
  if (fd != 0) close(fd);
  return err;
}

int main(int argc, char **argv) {
  // A file size limit is a failed write like a full disk, not the end of
  // the program half-way through a group of files.
  signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"umbrctl: the Umbravel door's configuration files from the command line", "umbrctl"};
  app.set_version_flag("--version", "umbrctl " UMBR_VERSION);
  app.footer(EXITS);
  app.require_subcommand(1);
  std::string dir;
  app.add_option("-C", dir, "work in DIR: its files, and every relative name (import's FILE, --backup DIR)")->option_text("DIR");

  std::string nodes, target, field, from, file, backup;
  std::vector<std::string> assigns;
  bool json = false, dry = false, yes = false;

  auto *show = app.add_subcommand("show", "every setting: a table, or one JSON document with --json");
  show->add_option("NODES", nodes, "a node, a range 1-8, a list 1,3,5-7, or all (the default)");
  show->add_flag("--json", json, "one JSON document");
  auto *get = app.add_subcommand("get", "one value, as show prints it");
  get->add_option("TARGET", target, "a node, game or maint")->required();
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
  reset->add_option("--backup", backup, "move them into DIR, created when missing")->option_text("DIR");
  for (auto *c : {show, get, set, copy, check, exp, imp, lock, reset}) c->footer(EXITS);
  std::string fields = "NODES: a node, a range 1-8, a list 1,3,5-7, or all; nodes are -32768 to 32767.\n"
                       "Node fields: " + FIELDNAMES(NODEKIND) + ".\nGame fields: " + FIELDNAMES(GAMEKIND) +
                       ".\nMaint fields: " + FIELDNAMES(MAINTKIND) + ".\n" + EXITS;
  set->footer(fields);
  get->footer(fields);
  copy->footer(fields);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    ERR(e.what());
    std::fprintf(stderr, "Run umbrctl --help for more information.\n");
    return EXIT_USAGE;
  }

  if (!dir.empty() && chdir(dir.c_str()) != 0) {
    ERR(dir + ": " + ERRNOTEXT(errno));
    return EXIT_FILE;
  }

  std::string out, why;
  std::vector<int> list;
  bool haslist = !nodes.empty() && !copy->parsed();
  if (haslist && !PARSENODES(nodes, list, why)) {
    ERR(why);
    return EXIT_USAGE;
  }
  int status = EXIT_OK;
  if (show->parsed()) status = CMD_SHOW(out, haslist ? &list : nullptr, json);
  else if (get->parsed()) status = CMD_GET(out, target, field);
  else if (set->parsed()) status = CMD_SET(target, assigns);
  else if (copy->parsed()) status = CMD_COPY(from, nodes, assigns);
  else if (check->parsed()) status = CMD_CHECK(out, json);
  else if (exp->parsed()) status = CMD_EXPORT(out, haslist ? &list : nullptr);
  else if (imp->parsed()) {
    std::string text;
    if (int err = SLURP(file, text)) {
      ERR((file == "-" ? "standard input" : file) + ": " + ERRNOTEXT(err));
      return EXIT_FILE;
    }
    status = CMD_IMPORT(out, text, file == "-" ? "standard input" : file, dry);
  } else if (lock->parsed()) status = CMD_LOCK();
  else if (reset->parsed()) status = CMD_RESET(out, dry, yes, reset->count("--backup") ? &backup : nullptr);

  if (!out.empty() && (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)) {
    ERR("standard output: " + ERRNOTEXT(errno));
    return EXIT_FILE;
  }
  return status;
}
