#pragma once
// The words of a walkthrough line and the values written in them.
#include <string>
#include <vector>

namespace cp {

// Splits a line into words; "double quotes" keep spaces, # starts a comment.
std::vector<std::string> SplitWords(const std::string& line);

// A number as the script writes it ("+1" too); false for anything else.
bool ParseNumber(const std::string& s, double& out);
// true / 1 / yes, false / 0 / no.
bool ParseBool(const std::string& s, bool& out);
// A whole number as a reader sees it written: digits ("347"), words of the game's language up to
// 999 ("trois cent quarante-sept") or English words up to the thousands ("three hundred and
// forty-seven"). False for anything else.
bool ReadWrittenNumber(const std::string& text, long long& out);

} // namespace cp
