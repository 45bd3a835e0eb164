/*
 * Tests how recordings get their encoder command lines and file names. trackEncoderJob and
 * streamEncoderJob build an EncoderJob whose last argument is the output path, the same text that
 * trackRelativePath or streamRelativePath return. spelled() gives the line as text with only that
 * path quoted, and utf8() with argvOf gives the same arguments as a null-terminated array.
 * safeNamePart replaces quotes, slashes, backslashes, control and reordering marks, and "", "."
 * and "..". It also cuts a name so it fits one 255-byte path component with a 5-byte extension;
 * each path component goes through it.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "recording/OutputNames.h"

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

QDateTime at(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// The job's argument list as one list of texts: the program first.
QStringList argv(const EncoderJob &job) { return QStringList{job.program} + job.arguments; }

// The name must fit one path component with the longest extension, and be
// the longest prefix of whole characters of the expected text that does.
void expectFitsAsPrefix(const QString &out, const QString &expectedUncut) {
  // 255 bytes is the limit for one path component, and 5 bytes leave room for ".flac", the longest
  // extension. For example, 125 Cyrillic letters take 250 bytes, plus 5 makes exactly 255.
  EXPECT_LE(out.toUtf8().size() + 5, 255);
  ASSERT_TRUE(expectedUncut.startsWith(out));
  ASSERT_LT(out.size(), expectedUncut.size());
  EXPECT_FALSE(out.back().isHighSurrogate());
  // Checks that the cut is as long as it can be: one more whole character would overflow. That
  // character is two UTF-16 units if it is an emoji. With emoji, 62 of them take 248 bytes (253
  // with the extension), and a 63rd would make 257.
  const int next = expectedUncut.at(out.size()).isHighSurrogate() ? 2 : 1;
  EXPECT_GT(expectedUncut.left(out.size() + next).toUtf8().size() + 5, 255) << "cut shorter than needed";
}

}  // namespace

// The button with the highest number wins, whatever order the case lists it in. {6, 2} gives
// button 6's "-b 320", and no button checked gives "-b 256".
TEST(OutputNames, Mp3OptionLastCheckedButtonWins) {
  struct Case {
    std::initializer_list<int> checked;  // button numbers 1..11
    const char *option;
  };
  const Case cases[] = {
      {{}, "-b 256"},     {{1}, "-V 5"},      {{2}, "-b 128"},   {{3}, "-b 160"},   {{4}, "-V 4"},
      {{5}, "-b 192"},    {{6}, "-b 320"},    {{7}, "-b 256"},   {{8}, "-b 224"},   {{9}, "-V 3"},
      {{10}, "-V 2"},     {{11}, "-V 0"},     {{1, 11}, "-V 0"}, {{6, 2}, "-b 320"}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "-V 0"},
  };
  for (const Case &c : cases) {
    std::array<bool, 11> checked{};
    // Buttons are numbered from 1 but the array starts at 0.
    for (int b : c.checked) checked[b - 1] = true;
    // The first listed button, or 0 for the empty case, shows which row failed.
    EXPECT_EQ(Mp3Option(checked), QString(c.option)) << "first checked " << (c.checked.size() ? *c.checked.begin() : 0);
  }
}

TEST(OutputNames, OggCaptionsAndExtensions) {
  const char *captions[] = {"~64 kbit/s",  "~80 kbit/s",  "~96 kbit/s",  "~112 kbit/s", "~128 kbit/s", "~160 kbit/s",
                            "~192 kbit/s", "~224 kbit/s", "~256 kbit/s", "~320 kbit/s", "~500 kbit/s"};
  // Index 0..10 maps to a caption, and out-of-range values are clamped: -3 gives the first caption
  // and 99 the last.
  for (int p = 0; p <= 10; ++p) EXPECT_EQ(oggBitrateCaption(p), QString(captions[p])) << p;
  EXPECT_EQ(oggBitrateCaption(-3), QString("~64 kbit/s"));
  EXPECT_EQ(oggBitrateCaption(99), QString("~500 kbit/s"));

  EXPECT_EQ(extensionOf(RecordFormat::Mp3), ".mp3");
  EXPECT_EQ(extensionOf(RecordFormat::Flac), ".flac");
  EXPECT_EQ(extensionOf(RecordFormat::Ogg), ".ogg");
}

TEST(OutputNames, DateTimeName) {
  // The format is yyyyMMdd-HHmmss with zero padding, so 9:07:03 becomes "090703".
  EXPECT_EQ(MakeDateTimeName(at(2015, 3, 5, 9, 7, 3)), "20150305-090703");
  EXPECT_EQ(MakeDateTimeName(at(2015, 12, 31, 23, 59, 58)), "20151231-235958");
  EXPECT_EQ(MakeDateTimeName(at(2024, 1, 1, 7, 5, 9)), "20240101-070509");
  EXPECT_EQ(MakeDateTimeName(at(2024, 1, 1, 0, 0, 0)), "20240101-000000");
}

// Each format with its options, and names with blanks, quotes, backslashes,
// Cyrillic and leading dashes: the output path is made safe once and is one
// argument, whatever it holds; spelled, each job is the recorders' command line.
TEST(OutputNames, TrackEncoderJobs) {
  // Option sets: the lowest values, the highest values (flac 8, ogg 10) and the defaults, which
  // the cases expect to give "-b 256", "-5" and "-q 5".
  RecordOptions o320;
  o320.mp3Option = "-b 320";
  RecordOptions low;
  low.mp3Option = "-V 0";
  low.flacLevel = 0;
  low.oggQuality = 0;
  RecordOptions high;
  high.flacLevel = 8;
  high.oggQuality = 10;
  const RecordOptions defaults;
  struct Case {
    RecordFormat format;
    RecordOptions options;
    const char *station;
    const char *title;
    QStringList argv;  // program first
    const char *spelled;
  };
  // The mp3 option text becomes two arguments ("-b", "320"). The output path stays one element
  // whatever blanks it holds. Quotes and backslashes in names become "_". Leading dashes stay,
  // because the path always starts with "record track/".
  const Case cases[] = {
      {RecordFormat::Mp3, o320, "Radio 1", "Artist - Title",
       {"lame.exe", "--silent", "-b", "320", "-p", "--noreplaygain", "-", "record track/Radio 1/Artist - Title.mp3"},
       R"(lame.exe --silent -b 320 -p --noreplaygain - "record track/Radio 1/Artist - Title.mp3")"},
      {RecordFormat::Flac, low, "Radio 1", "Artist - Title",
       {"flac.exe", "-s", "--ignore-chunk-sizes", "-0", "-", "-o", "record track/Radio 1/Artist - Title.flac"},
       R"(flac.exe -s --ignore-chunk-sizes -0 - -o "record track/Radio 1/Artist - Title.flac")"},
      {RecordFormat::Ogg, high, "Radio 1", "Artist - Title",
       {"oggenc2.exe", "-q", "10", "-", "-o", "record track/Radio 1/Artist - Title.ogg"},
       R"(oggenc2.exe -q 10 - -o "record track/Radio 1/Artist - Title.ogg")"},
      {RecordFormat::Mp3, low, "S", "T", {"lame.exe", "--silent", "-V", "0", "-p", "--noreplaygain", "-", "record track/S/T.mp3"},
       R"(lame.exe --silent -V 0 -p --noreplaygain - "record track/S/T.mp3")"},
      {RecordFormat::Mp3, defaults, "Радио", "Песня",
       {"lame.exe", "--silent", "-b", "256", "-p", "--noreplaygain", "-", "record track/Радио/Песня.mp3"},
       R"(lame.exe --silent -b 256 -p --noreplaygain - "record track/Радио/Песня.mp3")"},
      {RecordFormat::Flac, defaults, "S", "T", {"flac.exe", "-s", "--ignore-chunk-sizes", "-5", "-", "-o", "record track/S/T.flac"},
       R"(flac.exe -s --ignore-chunk-sizes -5 - -o "record track/S/T.flac")"},
      {RecordFormat::Ogg, defaults, "S", "T", {"oggenc2.exe", "-q", "5", "-", "-o", "record track/S/T.ogg"},
       R"(oggenc2.exe -q 5 - -o "record track/S/T.ogg")"},
      {RecordFormat::Ogg, defaults, "-rf", "--help", {"oggenc2.exe", "-q", "5", "-", "-o", "record track/-rf/--help.ogg"},
       R"(oggenc2.exe -q 5 - -o "record track/-rf/--help.ogg")"},
      {RecordFormat::Mp3, defaults, R"(R "1")", R"(He said "hi" \o/ -o x)",
       {"lame.exe", "--silent", "-b", "256", "-p", "--noreplaygain", "-", "record track/R _1_/He said _hi_ _o_ -o x.mp3"},
       R"(lame.exe --silent -b 256 -p --noreplaygain - "record track/R _1_/He said _hi_ _o_ -o x.mp3")"},
      {RecordFormat::Flac, defaults, "Станция  два", "  Тире - «Ёлка»'s $HOME; `id` *",
       {"flac.exe", "-s", "--ignore-chunk-sizes", "-5", "-", "-o", "record track/Станция  два/  Тире - «Ёлка»'s $HOME; `id` *.flac"},
       R"(flac.exe -s --ignore-chunk-sizes -5 - -o "record track/Станция  два/  Тире - «Ёлка»'s $HOME; `id` *.flac")"},
  };
  for (const Case &c : cases) {
    const EncoderJob job = trackEncoderJob(c.format, u(c.station), u(c.title), c.options);
    // Attaches the expected command line to any failure in this iteration.
    SCOPED_TRACE(c.spelled);
    EXPECT_EQ(argv(job), c.argv);
    EXPECT_EQ(job.outputFile, trackRelativePath(u(c.station), u(c.title), c.format));
    EXPECT_EQ(job.outputFile, c.argv.last());
    EXPECT_EQ(job.spelled(), u(c.spelled));
    // What the audio layer gets: the same texts in UTF-8, program first.
    const std::vector<std::string> utf8 = job.utf8();
    ASSERT_EQ(utf8.size(), size_t(c.argv.size()));
    for (size_t i = 0; i < utf8.size(); ++i) EXPECT_EQ(QString::fromStdString(utf8[i]), c.argv[qsizetype(i)]);
    // argvOf adds one trailing nullptr after the strings, the shape an exec-style argument array
    // needs.
    const std::vector<const char *> raw = argvOf(utf8);
    ASSERT_EQ(raw.size(), utf8.size() + 1);
    EXPECT_EQ(raw.back(), nullptr);
    EXPECT_STREQ(raw.front(), qPrintable(job.program));
  }
}

// Out-of-range values are clamped: flac -1 gives 0, 9 gives 8, and ogg 42 gives 10. An mp3 option
// that is not a known one gives the default "-b 256", so the quoted text never becomes an
// argument.
TEST(OutputNames, OutOfRangeOptionsAreBroughtIntoRange) {
  RecordOptions o;
  o.flacLevel = -1;
  o.oggQuality = 42;
  o.mp3Option = R"(-b 256 " --evil)";
  EXPECT_EQ(trackEncoderJob(RecordFormat::Flac, "S", "T", o).spelled(), R"(flac.exe -s --ignore-chunk-sizes -0 - -o "record track/S/T.flac")");
  EXPECT_EQ(trackEncoderJob(RecordFormat::Ogg, "S", "T", o).spelled(), R"(oggenc2.exe -q 10 - -o "record track/S/T.ogg")");
  EXPECT_EQ(trackEncoderJob(RecordFormat::Mp3, "S", "T", o).spelled(), R"(lame.exe --silent -b 256 -p --noreplaygain - "record track/S/T.mp3")");
  // Checks the argument list itself, not only the spelled line: positions 1 and 2 are the default
  // pair.
  EXPECT_EQ(trackEncoderJob(RecordFormat::Mp3, "S", "T", o).arguments.mid(1, 2), QStringList({"-b", "256"}));
  o.flacLevel = 9;
  EXPECT_EQ(trackEncoderJob(RecordFormat::Flac, "S", "T", o).spelled(), R"(flac.exe -s --ignore-chunk-sizes -8 - -o "record track/S/T.flac")");
}

// A stream name is "<safe station>/<date>-<safe station>". streamRelativePath prefixes "record
// stream/" and adds the format's extension.
TEST(OutputNames, StreamNamesAndEncoderJobs) {
  const QString name = streamRecordName("Radio 1", at(2015, 12, 31, 23, 59, 58));
  EXPECT_EQ(name, "Radio 1/20151231-235958-Radio 1");
  EXPECT_EQ(streamRelativePath(name, RecordFormat::Flac), "record stream/Radio 1/20151231-235958-Radio 1.flac");

  RecordOptions o;
  const EncoderJob mp3 = streamEncoderJob(RecordFormat::Mp3, name, o);
  EXPECT_EQ(argv(mp3), QStringList({"lame.exe", "--silent", "-b", "256", "-p", "--noreplaygain", "-",
                                    "record stream/Radio 1/20151231-235958-Radio 1.mp3"}));
  EXPECT_EQ(mp3.outputFile, "record stream/Radio 1/20151231-235958-Radio 1.mp3");
  EXPECT_EQ(mp3.spelled(), R"(lame.exe --silent -b 256 -p --noreplaygain - "record stream/Radio 1/20151231-235958-Radio 1.mp3")");
  o.flacLevel = 8;
  const EncoderJob flac = streamEncoderJob(RecordFormat::Flac, name, o);
  EXPECT_EQ(argv(flac), QStringList({"flac.exe", "-s", "--ignore-chunk-sizes", "-8", "-", "-o",
                                     "record stream/Radio 1/20151231-235958-Radio 1.flac"}));
  EXPECT_EQ(flac.spelled(), R"(flac.exe -s --ignore-chunk-sizes -8 - -o "record stream/Radio 1/20151231-235958-Radio 1.flac")");
  o.oggQuality = 0;
  const EncoderJob ogg = streamEncoderJob(RecordFormat::Ogg, name, o);
  EXPECT_EQ(argv(ogg), QStringList({"oggenc2.exe", "-q", "0", "-", "-o", "record stream/Radio 1/20151231-235958-Radio 1.ogg"}));
  EXPECT_EQ(ogg.spelled(), R"(oggenc2.exe -q 0 - -o "record stream/Radio 1/20151231-235958-Radio 1.ogg")");
  // A hostile name handed in from elsewhere stays one argument inside the folder.
  EXPECT_EQ(streamEncoderJob(RecordFormat::Mp3, R"(..\..\x" -o "y)", o).arguments.last(), "record stream/_/_/x_ -o _y.mp3");

  EXPECT_EQ(streamRecordName("Morning", at(2020, 6, 1, 7, 5, 9)), "Morning/20200601-070509-Morning");
  // Names that would leave the folder are made safe in both parts.
  EXPECT_EQ(streamRecordName("..", at(2020, 6, 1, 7, 5, 9)), "_/20200601-070509-_");
  EXPECT_EQ(streamRecordName(R"(a/b"c)", at(2020, 6, 1, 7, 5, 9)), "a_b_c/20200601-070509-a_b_c");
  // A name handed in from elsewhere is made safe component by component.
  EXPECT_EQ(streamRelativePath("../../x", RecordFormat::Mp3), "record stream/_/_/x.mp3");
  EXPECT_EQ(streamRelativePath(R"(..\x"y)", RecordFormat::Ogg), "record stream/_/x_y.ogg");
}

// Only what breaks quoting or paths, or hides or reorders text, is replaced. Each such character
// becomes one "_", while characters like <>|*?: and "..." are kept.
TEST(OutputNames, SafeNamePartTable) {
  struct Case {
    const char *in;
    const char *out;
  };
  const Case cases[] = {
      {"Artist - Title", "Artist - Title"},
      {R"(He said "hi")", "He said _hi_"},
      {"a/b\\c", "a_b_c"},
      {"", "_"},
      {".", "_"},
      {"..", "_"},
      {"/", "_"},
      {"...", "..."},  // an ordinary file name
      {"a..b", "a..b"},
      {" ", " "},
      {"<a>|b*?:", "<a>|b*?:"},  // only what breaks quoting or paths is changed
      {"Привет 🎵", "Привет 🎵"},
      // Control characters and the invisible marks that reorder a line, which
      // the title clean-up leaves, never reach a file name.
      {"a\x1b[31mred", "a_[31mred"},          // ESC
      {"a\x7f" "b", "a_b"},                     // DEL
      {"a\x14\x1f" "b", "a__b"},               // codes 20 to 31
      {"a\u0085b\u009fc", "a_b_c"},            // C1 controls
      {"evil\u202Egpj.mp3", "evil_gpj.mp3"},   // right-to-left override
      {"a\u202Ab\u202Bc\u202Cd\u202De", "a_b_c_d_e"},
      {"a\u2066b\u2067c\u2068d\u2069e", "a_b_c_d_e"},  // isolates
      {"a\u200Eb\u200Fc\u061Cd", "a_b_c_d"},  // LRM, RLM, Arabic letter mark
      {"a\u2028b\u2029c", "a_b_c"},            // line and paragraph separators
      {"a\u200Db\u00A0c", "a\u200Db\u00A0c"}, // a joiner and a no-break space are text
  };
  for (const Case &c : cases) EXPECT_EQ(safeNamePart(u(c.in)), u(c.out)) << c.in;
  // The NUL goes in as QChar(0), because a C string literal would end at it.
  EXPECT_EQ(safeNamePart(u("a") + QChar(0) + u("b")), "a_b");
  // The encoder's output argument and the path get the same name.
  const QString title = u("x\u202E\x1b");
  EXPECT_EQ(trackRelativePath("Radio", title, RecordFormat::Mp3), "record track/Radio/x__.mp3");
  EXPECT_EQ(trackEncoderJob(RecordFormat::Mp3, "Radio", title, {}).arguments.last(), "record track/Radio/x__.mp3");
}

TEST(OutputNames, LongNamesAreCutAtCharacterBoundaries) {
  // The inputs cover UTF-8 widths of 2, 4, 3 and 1 bytes. The "a", "ab" and "abc" prefixes shift
  // where the cut falls among the 4-byte emoji.
  const QString cyrillic = QString(4000, QChar(0x0430));  // 2 bytes each
  QString emoji;
  for (int i = 0; i < 300; ++i) emoji += u("🎵");  // 4 bytes, a surrogate pair
  QString cjk = QString(300, QChar(0x4E2D));       // 3 bytes each
  const QString inputs[] = {cyrillic, emoji, u("a") + emoji, u("ab") + emoji, u("abc") + emoji, cjk, u("x") + cjk,
                            QString(400, QLatin1Char('a')), QString(300, QLatin1Char('"'))};
  for (const QString &in : inputs) {
    const QString out = safeNamePart(in);
    SCOPED_TRACE(in.left(8).toStdString());
    // The expected text has quotes replaced the way safeNamePart replaces them, so the prefix
    // check compares like with like. For 300 quotes, 250 one-byte underscores fit.
    expectFitsAsPrefix(out, QString(in).replace(QLatin1Char('"'), QLatin1Char('_')));
    EXPECT_EQ(safeNamePart(in), out);  // the same text twice gives the same name
    EXPECT_EQ(safeNamePart(out), out); // and a made-safe name stays as it is
  }
  // 125 two-byte letters make 250 bytes, and 255 with the extension.
  EXPECT_EQ(safeNamePart(cyrillic).size(), 125);
  // 62 emoji are 124 UTF-16 units and 248 bytes; a 63rd would exceed the limit.
  EXPECT_EQ(safeNamePart(emoji).size(), 2 * 62);
  // 250 ASCII bytes plus 5 makes exactly 255, so nothing is cut.
  EXPECT_EQ(safeNamePart(QString(250, QLatin1Char('a'))), QString(250, QLatin1Char('a')));  // exactly fits: kept
  // A lone surrogate at the cut is counted conservatively and never leaves the limit.
  const QString lone = QString(249, QLatin1Char('a')) + QChar(0xD83C) + u("b");
  EXPECT_LE(safeNamePart(lone).toUtf8().size() + 5, 255);
}

TEST(OutputNames, LongStationKeepsStreamBaseNameInLimit) {
  // The folder part is safeNamePart(station). The file part is "20151231-235958-" (16 bytes)
  // followed by the cut station, e.g. 16 + 2*117 = 250 bytes, 255 with the extension.
  const QString station = QString(200, QChar(0x0431));  // 400 bytes
  const QString name = streamRecordName(station, at(2015, 12, 31, 23, 59, 58));
  const QStringList parts = name.split('/');
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0], safeNamePart(station));
  EXPECT_TRUE(parts[1].startsWith("20151231-235958-"));
  EXPECT_LE(parts[1].toUtf8().size() + 5, 255);
  // With 2-byte letters the cut may leave one byte unused, hence 254.
  EXPECT_GE(parts[1].toUtf8().size() + 5, 254);  // cut no more than one character short
  EXPECT_EQ(streamRelativePath(name, RecordFormat::Flac), "record stream/" + name + ".flac");
}

// This runs every format, station and hostile title together. Each path must have exactly three
// parts, with "record track" first and no part that is "..", ".", empty, quoted, backslashed or
// over 255 bytes.
TEST(OutputNames, HostileNamesStayInsideAndKeepTheArguments) {
  const RecordOptions o;
  const QStringList normal = argv(trackEncoderJob(RecordFormat::Mp3, "Radio 1", "Artist - Title", o));
  const QString hostile[] = {R"(He said "hi")", "\"", R"(" -o "/etc/x)", "..", ".", "", "../../../etc/passwd",
                             R"(..\..\evil)", "a/../../b", QString(4000, QChar(0x0430)), R"(x" & del "y)"};
  for (RecordFormat f : {RecordFormat::Mp3, RecordFormat::Flac, RecordFormat::Ogg}) {
    const QStringList expected = argv(trackEncoderJob(f, "Radio 1", "Artist - Title", o));
    for (const QString &station : {QString("Radio 1"), QString(R"(R"1)"), QString("..")}) {
      for (const QString &title : hostile) {
        SCOPED_TRACE((station + " | " + title.left(20)).toStdString());
        const QString path = trackRelativePath(station, title, f);
        const QStringList parts = path.split('/');
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[0], "record track");
        for (const QString &p : parts) {
          EXPECT_NE(p, "..");
          EXPECT_NE(p, ".");
          EXPECT_FALSE(p.isEmpty());
          EXPECT_FALSE(p.contains('"'));
          EXPECT_FALSE(p.contains('\\'));
          EXPECT_LE(p.toUtf8().size(), 255);
        }
        const EncoderJob job = trackEncoderJob(f, station, title, o);
        const QStringList args = argv(job);
        EXPECT_EQ(args.size(), expected.size());
        // Every argument except the output must match those of the ordinary job, so a title can
        // only change the output path.
        EXPECT_EQ(args.mid(0, args.size() - 1), expected.mid(0, expected.size() - 1)) << "only the output differs";
        EXPECT_EQ(args.last(), path);
        EXPECT_EQ(job.outputFile, path);
      }
    }
  }
  // Program plus seven arguments for the default mp3 job.
  EXPECT_EQ(normal.size(), 8);
  EXPECT_EQ(normal.last(), "record track/Radio 1/Artist - Title.mp3");
}
