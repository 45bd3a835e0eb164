/*
 * Turns recorder command lines into argument lists. splitCommandLine makes one pass over the line,
 * tracking quote state and converting backslashes, then maps the program name through
 * encoderProgram. utf16ToUtf8 joins surrogate pairs and emits bytes through appendUtf8.
 */
#include "audio/engine/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

}  // namespace

// The Windows encoder names the recorders use, and their Debian programs.
std::string encoderProgram(const std::string& program) {
  // With no '/', find_last_of gives npos, and npos+1 wraps to 0, so the whole name is compared.
  // For example, "C:/x/LAME.EXE" becomes "lame.exe".
  const std::string base = lower(program.substr(program.find_last_of('/') + 1));
  if (base == "lame.exe") return "lame";
  if (base == "flac.exe") return "flac";
  if (base == "oggenc2.exe") return "oggenc";
  return program;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::vector<std::string> splitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;  // also true for an argument made only of quotes ("")
  bool quoted = false;
  for (char c : line) {
    // Marking the argument here is what makes "" produce an empty argument.
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (isSpace(c) && !quoted) {
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      // The program name is converted too, so encoderProgram below sees '/' paths.
      current += c == '\\' ? '/' : c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  if (!args.empty()) args[0] = encoderProgram(args[0]);
  return args;
}

std::string utf16ToUtf8(const char16_t* s) {
  std::string out;
  if (!s) return out;
  for (size_t i = 0; s[i]; ++i) {
    char32_t c = s[i];
    // At a lone high surrogate just before the terminator, s[i+1] is 0 and fails the range test,
    // so it becomes U+FFFD. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (c >= 0xD800 && c < 0xDC00 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

}  // namespace engine
