// export: the whole configuration as TOML, each table in the order of show
// and the field lists (fields.h), so that two exports of the same files are
// the same text.
#include "ctl.h"

namespace {

// Flags and door types within the rules as true/false and names; a byte
// outside them as its number, which import takes back as that byte.
std::string toml_val(const field_def &f, const uint8_t *rec) {
  std::string v = val_text(f, rec);
  uint8_t b = rec[f.off];
  switch (f.kind) {
    case field_kind::flag: return b == 0 ? "false" : b == 1 ? "true" : v;
    case field_kind::byte:
    case field_kind::word: return v;
    case field_kind::door: return door_type_of(b) ? quote(v, true) : v;
    case field_kind::text: return quote(val_text(f, rec, false), true);  // a control byte as its escape
    default: return quote(v, true);
  }
}

// False when the file is unreadable: the rest is exported all the same.
bool table(std::string &out, const std::string &head, const char *file, const rec_kind &k) {
  std::vector<uint8_t> r(k.size);
  loaded l = read_rec(file, r.data(), r.size());
  if (l.state != file_state::ok) {
    out += "\n# " + head + ": " + file + " " + state_text(l, k.size) + ", not exported\n";
    if (l.state == file_state::bad)
      report_error(exit_file, std::string(file) + ": " + state_text(l, k.size) + "; left out of the export");
    return l.state != file_state::bad;
  }
  out += "\n[" + head + "]\n";
  for (int i = 0; i < k.nfields; i++) out += std::string(k.fields[i].name) + " = " + toml_val(k.fields[i], r.data()) + "\n";
  return true;
}

}  // namespace

int cmd_export(std::string &out, const std::vector<int> *only) {
  out += "# Umbravel configuration, written by umbrctl export; umbrctl import applies it.\n";
  bool ok = table(out, "game", game_kind.file, game_kind);
  ok &= table(out, "maint", maint_kind.file, maint_kind);
  std::vector<int> nodes;
  if (only) nodes = *only;
  else if (!all_nodes(nodes)) ok = false;
  for (int n : nodes) ok &= table(out, "node." + std::to_string(n), node_name(n).c_str(), node_kind);
  return ok ? exit_ok : exit_file;
}
