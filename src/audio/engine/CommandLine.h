#pragma once
// Encoder command lines as the recorders write them (Windows style: program
// names with ".exe", backslashes in paths, double quotes around paths with
// spaces), turned into an argument list for a process started without a shell;
// and the recorders' encoder names mapped to the system's programs.
#include <string>
#include <vector>

namespace engine {

// Splits a command line into program and arguments: whitespace (space, tab,
// CR, LF) separates, double quotes group and are removed (a"b c"d gives
// "ab cd", "" gives an empty argument, an unclosed quote runs to the end), no
// shell, no globbing, no variable expansion. Maps the program names
// lame.exe -> lame, flac.exe -> flac, oggenc2.exe -> oggenc (case-insensitive,
// also with a path in front), and turns '\' into '/' in every argument.
// An empty or blank line gives an empty list.
std::vector<std::string> splitCommandLine(const std::string& utf8CommandLine);

// The system's program for an encoder name of the recorders: lame.exe ->
// lame, flac.exe -> flac, oggenc2.exe -> oggenc (case-insensitive, also with
// a '/' path in front); any other name as it is.
std::string encoderProgram(const std::string& program);

// Zero-terminated UTF-16 text (as BASS_UNICODE callers pass it) to UTF-8.
// An unpaired surrogate becomes U+FFFD. Null gives "".
std::string utf16ToUtf8(const char16_t* text);

// Appends the UTF-8 bytes of one code point.
void appendUtf8(std::string& out, char32_t c);

}  // namespace engine
