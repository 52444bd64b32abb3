#pragma once

// std
#include <string>
#include <vector>

namespace platform {

// UTF-8 text in upper case by full Unicode case mapping ("ß" becomes "SS", Cyrillic included).
std::string UpperCase(const std::string &text);
// The form two names are compared in: blanks around it removed, upper case, Ё as Е.
std::string NameKey(const std::string &name);
// NameKey, and in a word that mixes Latin and Cyrillic letters the letters of the script it has
// fewer of written as the look-alike letters of the other ("Oля" with a Latin O as "ОЛЯ"): the
// form in which names that look the same are one.
std::string LookAlikeKey(const std::string &name);
// The letters of the first word of the name that mixes Latin and Cyrillic letters, of the
// script the word has fewer of (each once, in order); latin tells which script they are of.
// Empty when no word mixes the two.
struct MixedLetters {
    std::string word;
    std::string letters; // "O" for "Oля"
    bool latin = true;
    bool empty() const { return letters.empty(); }
};
MixedLetters FindMixedLetters(const std::string &name);

// At most maxChars characters of UTF-8 text, with "…" after them when there were more; never
// cuts a character in two.
std::string Excerpt(const std::string &text, int maxChars);

// The pieces of text between separators; empty pieces are kept, so "" gives one empty piece.
std::vector<std::string> SplitPieces(const std::string &text, char separator = '|');

// The pieces joined with the separator; no pieces give the empty text.
std::string JoinPieces(const std::vector<std::string> &pieces, char separator = '|');

} // namespace platform
