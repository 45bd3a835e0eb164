#pragma once
// The program's command line:
//   kestrova [--appdir DIR] [STATION]
//   kestrova --help | --version
// STATION is a stream URL (http, https or mms) or a playlist file whose first
// station plays at start. Without it nothing plays at start.
#include <QString>
#include <QStringList>

struct ProgramOptions {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  QString appDir;   // --appdir DIR (or --appdir=DIR); empty: the usual folder
  QString station;  // the station argument as given; empty: none
  QString error;    // what is wrong with the command line (Action::Error)
};

// args: the arguments after the program name. --help and --version win over
// everything after them; an unknown option, a missing DIR or a second
// station is an error. Qt's own platform options (-platform, -display ...)
// are taken out by QApplication before this runs in the program.
ProgramOptions parseProgramOptions(const QStringList &args);

// The text --help prints (usage, options, environment variables).
QString programHelpText();
// "Kestrova 0.1.0.1", the text --version prints.
QString programVersionText();
