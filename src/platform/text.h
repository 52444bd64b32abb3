#pragma once

// std
#include <string>
#include <vector>

namespace platform {

// UTF-8 text in upper case by full Unicode case mapping ("ß" becomes "SS", Cyrillic included).
std::string UpperCase(const std::string &text);
// The form two names are compared in: blanks around it removed, upper case, Ё as Е.
std::string NameKey(const std::string &name);

// The pieces of text between separators; empty pieces are kept, so "" gives one empty piece.
std::vector<std::string> SplitPieces(const std::string &text, char separator = '|');

// The pieces joined with the separator; no pieces give the empty text.
std::string JoinPieces(const std::vector<std::string> &pieces, char separator = '|');

} // namespace platform
