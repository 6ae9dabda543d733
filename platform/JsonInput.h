#pragma once
// JSON from files the player (or anyone) can edit: any text becomes a value or a one-line
// problem, never an exception, a deep recursion or a message as long as the file.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/InputFile.h" // ReadInputFile

namespace cp {

// Deeper nesting than any of our files needs; it keeps every recursive walk over a value short.
inline constexpr int kMaxJsonDepth = 64;
// How much of a value or name a message quotes.
inline constexpr std::size_t kQuotedChars = 40;

// Parses `text` into `out`. On invalid JSON, a number too large for a double or nesting deeper
// than `maxDepth`, returns false and says what and where in `problem` (one short line).
bool ParseJsonInput(std::string_view text, nlohmann::json& out, std::string& problem, int maxDepth = kMaxJsonDepth);

// `text` as one line of at most `maxChars` characters (line breaks and other control
// characters shown as spaces, "..." where it was cut), for quoting names in messages.
std::string OneLine(std::string_view text, std::size_t maxChars = kQuotedChars);

// A short picture of a value for messages: numbers, booleans and strings as written (cut),
// arrays and objects by their size, so that nothing large is ever dumped whole.
std::string JsonPreview(const nlohmann::json& value, std::size_t maxChars = kQuotedChars);

// Line and column (from 1) of byte `offset` of `text`, as "line L, column C".
std::string LineAndColumn(std::string_view text, std::size_t offset);

} // namespace cp
