#pragma once
// One encoder to start, as the recorders make it: the program, its arguments
// and the file it writes. It goes to the audio layer as an argument list
// (BASS_Encode_StartArgs), so each argument reaches the program exactly as
// made: nothing splits it, quotes it or passes it through a shell.
// A plain value, made by trackEncoderJob / streamEncoderJob (OutputNames.h)
// on the UI thread and handed to the recorder's job thread; usable anywhere.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

struct EncoderJob {
  QString program;        // the recorders' encoder name: lame.exe, flac.exe, oggenc2.exe
  QStringList arguments;  // everything after the program, in order
  QString outputFile;     // what the encoder writes, relative to the application folder ('/' separated)

  // The job as one command line, for people only (display, logs, tests):
  // program and arguments separated by one space, each in double quotes when
  // it is empty or holds a blank (spellArguments). The output paths always
  // hold one ("record track/...", "record stream/..."), so the recorders'
  // lines read as they always did. Never parsed back.
  QString spelled() const;

  // program then arguments in UTF-8: the texts behind argv().
  std::vector<std::string> utf8() const;

  bool operator==(const EncoderJob &) const = default;
};

// A null-terminated argv over texts that must outlive it (e.g. job.utf8()).
std::vector<const char *> argvOf(const std::vector<std::string> &texts);
