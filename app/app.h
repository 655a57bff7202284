// The pieces shared by every in-place edit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Marks a field of width places at the cursor; leaves the colour grey.
void STRINPUT(uint8_t width);

// Typed text to a number: blanks and tabs first, an optional sign, "$" for
// hexadecimal or "%" for binary, then digits to the end. Anything else
// gives 0; so does a number that does not fit in 32 bits. In the unsigned
// form a "-" gives 0.
int32_t num_signed(std::string_view text);
uint32_t num_unsigned(std::string_view text);

// Key k if the set holds it, a letter taken in either case and given in
// upper case; 0 for a key outside the set. The set holds letters in upper
// case and no NUL.
int key_of_set(int k, std::string_view set);
// Waits for a key of the set (letters in upper case) and returns it in
// upper case.
int keyin(std::string_view set);

// Asks a question answered by one key: Enter gives the default, Escape and N
// give false, Y gives true.
bool IYESNO(std::string_view question, bool deflt);
// The question as IYESNO puts it at the cursor, its default shown.
void yes_no_question(std::string_view question, bool deflt);
