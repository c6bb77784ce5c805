/*
 * Maps a character to its dot pattern, held as constant tables in the program. glyph folds the
 * case, picks a table in a switch and returns a reference to it, and g supplies the storage behind
 * that reference. Nothing is allocated and no state changes, so a caller may keep the reference
 * for as long as the program runs.
 */
#include "app/map/glyphs.h"

#include <cctype>

namespace sk::app {

namespace {
// Each different list of rows makes its own instance of this function with its own array, which is
// what lets a case return a reference without naming a table. Too many rows fail to compile, but
// too few are filled up with zeros at the bottom without an error, so count seven when adding a
// character.
template <std::uint8_t... Rows>
const std::array<std::uint8_t, kGlyphHeight>& g() {
    // Static, because the returned reference must outlive the call; constexpr, so the array is
    // built at compile time.
    static constexpr std::array<std::uint8_t, kGlyphHeight> rows{Rows...};
    return rows;
}
}  // namespace

// Gives an array for any input, so Canvas::text can read seven rows without checking the character
// first.
const std::array<std::uint8_t, kGlyphHeight>& glyph(char c) {
    // The cast matters because toupper is undefined for negative values other than EOF, and a
    // plain char may be negative. Text is read byte by byte, so a character that UTF-8 spells in
    // two bytes takes two blank cells.
    switch (std::toupper(static_cast<unsigned char>(c))) {
    case '(': return g<0b00010, 0b00100, 0b01000, 0b01000, 0b01000, 0b00100, 0b00010>();
    case ')': return g<0b01000, 0b00100, 0b00010, 0b00010, 0b00010, 0b00100, 0b01000>();
    case ',': return g<0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b00100, 0b01000>();
    case '-': return g<0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000>();
    case '.': return g<0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100>();
    case '/': return g<0b00001, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b10000>();
    // The diagonal through the middle rows tells this from the letter O, which has the same
    // outline.
    case '0': return g<0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110>();
    case '1': return g<0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110>();
    case '2': return g<0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111>();
    case '3': return g<0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110>();
    case '4': return g<0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010>();
    case '5': return g<0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110>();
    case '6': return g<0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110>();
    case '7': return g<0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000>();
    case '8': return g<0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110>();
    case '9': return g<0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100>();
    case ':': return g<0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000>();
    case 'A': return g<0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001>();
    case 'B': return g<0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110>();
    case 'C': return g<0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110>();
    case 'D': return g<0b11110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11110>();
    case 'E': return g<0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111>();
    case 'F': return g<0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000>();
    case 'G': return g<0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111>();
    case 'H': return g<0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001>();
    // The bar on top tells this from the digit 1, which has a short flag in the second row
    // instead.
    case 'I': return g<0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110>();
    case 'J': return g<0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100>();
    case 'K': return g<0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001>();
    case 'L': return g<0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111>();
    case 'M': return g<0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001>();
    case 'N': return g<0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001>();
    case 'O': return g<0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110>();
    case 'P': return g<0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000>();
    case 'Q': return g<0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101>();
    case 'R': return g<0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001>();
    case 'S': return g<0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110>();
    case 'T': return g<0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100>();
    case 'U': return g<0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110>();
    case 'V': return g<0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100>();
    case 'W': return g<0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010>();
    case 'X': return g<0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001>();
    case 'Y': return g<0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100>();
    case 'Z': return g<0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111>();
    // The space also ends up here. A blank lights no dots, yet the caller still moves on by a full
    // cell, so the spacing of the text holds.
    default: return g<0, 0, 0, 0, 0, 0, 0>();
    }
}

} // namespace sk::app
