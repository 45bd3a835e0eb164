/*
 * Parses the command-line arguments into one action, an optional folder and an optional station,
 * and supplies the texts printed for --help and --version. Parsing stops at the first help,
 * version or error, so whichever comes first wins over everything after it. Example: "--bogus
 * --help" is an error, while "--help --bogus" prints help.
 */
#include "app/ProgramOptions.h"

ProgramOptions parseProgramOptions(const QStringList &args) {
  ProgramOptions o;
  // Returns a copy of o, so each error path exits with both the action and the message set.
  auto fail = [&o](const QString &why) {
    o.action = ProgramOptions::Action::Error;
    o.error = why;
    return o;
  };
  bool optionsEnded = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    // After "--", every argument, even one starting with '-', is taken as the station.
    if (!optionsEnded && a == QLatin1String("--")) {
      optionsEnded = true;
    } else if (!optionsEnded && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
      o.action = ProgramOptions::Action::Help;
      return o;
    } else if (!optionsEnded && (a == QLatin1String("--version") || a == QLatin1String("-v"))) {
      o.action = ProgramOptions::Action::Version;
      return o;
    } else if (!optionsEnded && a == QLatin1String("--appdir")) {
      // The next argument is taken as the folder whatever it is, so "--appdir --help" sets the
      // folder to "--help".
      if (i + 1 >= args.size() || args[i + 1].isEmpty()) return fail(QStringLiteral("--appdir needs a folder"));
      o.appDir = args[++i];
    } else if (!optionsEnded && a.startsWith(QLatin1String("--appdir="))) {
      // 9 is the length of "--appdir="; for example, "--appdir=/tmp/k" gives "/tmp/k".
      o.appDir = a.mid(9);
      if (o.appDir.isEmpty()) return fail(QStringLiteral("--appdir needs a folder"));
    } else if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
      return fail(QStringLiteral("unknown option %1").arg(a));
    } else {
      // The second-station check comes first, so a second argument that is empty reports the
      // duplicate.
      if (!o.station.isEmpty()) return fail(QStringLiteral("only one station can be given"));
      if (a.isEmpty()) return fail(QStringLiteral("the station argument is empty"));
      o.station = a;
    }
  }
  return o;
}

QString programHelpText() {
  return QStringLiteral(
      "Usage: kestrova [--appdir DIR] [STATION]\n"
      "       kestrova --help | --version\n"
      "\n"
      "Kestrova plays and records internet radio stations.\n"
      "\n"
      "  STATION        a stream URL (http, https, mms) or a playlist file\n"
      "                 (.m3u, .pls, ...) whose first station plays at start;\n"
      "                 a station not in the radio list is added to it\n"
      "  --appdir DIR   keep settings, lists and recordings in DIR\n"
      "  --help         print this text and exit\n"
      "  --version      print the version and exit\n"
      "\n"
      "Environment:\n"
      "  KESTROVA_AUDIO=null     play into a silent real-time output\n"
      "  KESTROVA_CODEPAGE=NAME  8-bit code page of files without a byte-order mark\n"
      "  XDG_DATA_HOME           where an installed Kestrova keeps its folder\n"
      "                          (default ~/.local/share/kestrova)\n");
}

// The macro is pasted into the literal at compile time.
QString programVersionText() { return QStringLiteral("Kestrova " KESTROVA_VERSION); }
