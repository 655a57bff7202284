// Letters given as a letter and a combining mark, or as a second code point
// of the same letter (the Angstrom sign for Å), and their code page 437
// byte: both programs compose by this one table, so that they store a typed
// or pasted text alike.
#pragma once
#include <cstdint>

// The code page 437 byte of the letter that first and then mark make, or
// with mark 0 that first alone stands for (its canonical equivalent); -1
// when there is none. Bytes 1 to 255, as texts take them.
int cp437_compose(uint32_t first, uint32_t mark = 0);
// Whether cp composes with some letter before it.
bool cp437_mark(uint32_t cp);
