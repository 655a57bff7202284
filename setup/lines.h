// The screens' lines (screen_rows.h): painted, shown, looked up by key, and the
// input field opened on one.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "fields.h"
#include "screen_rows.h"

using screens::screen_line;
using screen_lines = std::span<const screen_line>;

// The value that line l shows of the process-wide record of kind k.
std::string value_text(const rec_kind &k, const screen_line &l);
// The lines of t from the cursor down, each on its row (t's first on the
// first); the last shown line ends where its text does.
void paint_lines(const rec_kind &k, screen_lines t);
// The keys t takes, for screen_key.
std::string keys_of(screen_lines t);
// The line of key, or null.
const screen_line *line_of(screen_lines t, int key);
// The row of line l of t.
int row_in(screen_lines t, const screen_line &l);
// The frame of l's input field; the cursor ends on its first place.
void open_field(screen_lines t, const screen_line &l);
// What shows on every shown line of t, for telling whether a reload
// changed anything on the screen.
std::string view_of(const rec_kind &k, screen_lines t);
