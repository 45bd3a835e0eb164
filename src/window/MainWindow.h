#pragma once
// The one window of the program, TZUNO_VORTAK. Its controls keep the names
// the behaviour is written against. Only src/window and src/app include this
// header; the subsystems below it (audio, titles, recording, lists, storage)
// never do, and the handlers here call their widget-free code and show the
// result.
//
// Where each handler is defined (all in src/window/):
//   Build.cpp      the controls, their places and looks, wiring to handlers,
//                  instance(), closeEvent
//   Lifecycle.cpp  FormCreate, FormDestroy, ShowAudioError, loading the
//                  list and settings files, telling the user about files
//                  that cannot be read or saved (tellUser, saveFinished)
//   Settings.cpp   writeSettings, applySettings, showSettings (the pages show
//                  core::Settings), setWindowTopLeft, saveLists, the counter
//                  captions (showPlayCount ...)
//   Opening.cpp    OpenStation, DownloadEnded, the audio sync callbacks
//   Transport.cpp  Play, stop/play, previous/next, volume wheel and bar,
//                  level meters (Timer1), stream LED blink (Timer2), advert
//                  volume (Timer6, the player's)
//   Titles.cpp     PlayTitleChanged, RecTitleChanged, CODE, which station
//                  list is shown or playing
//   Recording.cpp  RECORD TRACK/GROUP/STREAM (the recorders themselves are
//                  core/TrackRecorder with Timer3, and core/StreamRecorder),
//                  NO RECORD, format boxes and encoder settings, the
//                  watch on running encoders, the recording steps of the exit
//   Lists.cpp      list switching, the list settings page, find, edit, move,
//                  delete, favourites, waiting, clear and sort
//   Import.cpp     IMPORT PLAYLIST
//   Adverts.cpp    REKLAMA and the advert list page
//   Watchdog.cpp   reconnect watchdog (Timer5), sleep timer (Timer4, Timer7),
//                  EXTREME RELOAD, proxy choice, the setting edits' intervals
//   WebSearch.cpp  SEARCH, OPEN RECORD FOLDER, OPEN SITE, OPEN TUTORIAL
//   Behaviour.cpp  dragging, compact bar and full window, close, scrolling title
//   Desktop.cpp    keyboard, tab order, accessible names, the command line's station
//   Directory.cpp  the DIRECTORY page: station directory search, play, add
//   DesktopComforts.cpp  the DESKTOP page: UTF-8 titles, notifications, tray icon
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "app/AppServices.h"
#include "audio/AudioApi.h"
#include "recording/OutputNames.h"
#include "recording/RecorderJobs.h"
#include "recording/RecordingTags.h"
#include "recording/RunningEncoders.h"
#include "recording/TrackRecordings.h"
#include "storage/ProgramSettings.h"
#include "storage/Rows.h"
#include "ui/ClickLabel.h"
#include "core/IntervalTimer.h"
#include "core/SleepTimer.h"
#include "core/Watchdog.h"
#include "core/Settings.h"
#include "core/StationLists.h"
#include "ui/MessageDialog.h"
#include "ui/widgets/CountdownClock.h"
#include "ui/widgets/DigitalClock.h"
#include "ui/widgets/FacePanel.h"
#include "ui/widgets/GlassButton.h"
#include "ui/widgets/Led.h"
#include "ui/widgets/NeedleMeter.h"
#include "ui/widgets/RowsView.h"
#include "ui/widgets/ScrollText.h"
#include "ui/widgets/SmoothButton.h"
#include "ui/widgets/TrackBar.h"
#include "ui/widgets/VolumeWheel.h"

class QMouseEvent;
class QUrl;
class DirectoryPage;  // window/DirectoryPage.h
class ScheduleRunner;
namespace core {
class PlaylistImport;
class StreamRecorder;
}
#include "core/Player.h"
#include "core/TrackRecorder.h"

// A hidden edit that reads its text back in lower case.
struct CaseFoldEdit {
  void setText(const QString &t) { text_ = t.toLower(); }
  QString text() const { return text_; }

 private:
  QString text_;
};

// The playlist open dialog's settings; the dialog itself is made when used.
struct OpenDialogSettings {
  QString InitialDir;
  QString Filter = QStringLiteral("Play List (*.plc *.m3u *.aimppl *.pls *.zuno)");
};

class TZUNO_VORTAK : public QWidget {
  Q_OBJECT
 public:
  // appDir: the application folder with its trailing '/', or empty for the
  // executable's folder (tests inject a temporary one).
  explicit TZUNO_VORTAK(const QString &appDir = QString(), QWidget *parent = nullptr);
  ~TZUNO_VORTAK() override;

  // Start-up result: false when the audio library failed its check or its
  // initialisation; the program then ends.
  bool startedOk() const { return startedOk_; }
  static TZUNO_VORTAK *instance();  // the live window, for the audio callbacks

  // ---- Unit-level state ------------------------------------------------
  QString AppDir;
  // The folder holding "record track/" and "record stream/": AppDir, or the
  // user's music folder for an installed program (recordingsFolder()).
  QString RecordDir;
  qint32 FullClientHeight = 0, FullClientWidth = 0, FullTop = 0, FullLeft = 0;
  // The player session (core/Player.h): the streams (PlayStream,
  // RecStream), the opening, PlayState, what is heard, the URL opened last
  // (OpenedStationUrl) and why a station does not play (StationFailure);
  // PlayCount, TextMode, PlayingList/PlayingRow, the resume flags, the
  // station's names (OpenedStationName, OpeningStationName), AdvertPlaying,
  // the tag memory LMDListBox1 and the delayed volume Timer6.
  core::Player &player() { return *player_; }
  const core::Player &player() const { return *player_; }
  std::unique_ptr<core::Player> player_;
  static constexpr const char *UserAgent = "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US)";
  // The track recorder: Timer3, the title on the record stream (TrackTitle,
  // TrackState, RecTitleCount), the recording and its keep marks
  // (SavingTrack, group recording), RecTrackCount (core/TrackRecorder.h).
  core::TrackRecorder &trackRecorder() { return *trackRecorder_; }
  const core::TrackRecorder &trackRecorder() const { return *trackRecorder_; }
  core::TrackRecorder *trackRecorder_ = nullptr;
  void buildTrackRecorder();  // makes and wires it (Recording.cpp)
  // The station's name in recordings' tags: the list's name, else the shown one.
  QString stationNameForTags() const;
  // RECORD STREAM: the recording, its CUE sheet, Timer8 and its seconds,
  // RecStreamCount (core/StreamRecorder.h); made with the window.
  core::StreamRecorder &streamRecorder() { return *streamRecorder_; }
  core::StreamRecorder *streamRecorder_ = nullptr;
  void buildStreamRecorder();  // makes and wires it (Recording.cpp)

  // ---- Controls: compact bar ---------------------------------------------
  FacePanel *Panel1;
  ClickLabel *VrLabel3;
  GlassButton *AdvGlassButton12, *AdvGlassButton13, *AdvGlassButton14;
  QLabel *Label9;
  Led *VrLed13, *VrLed5, *VrLed2;
  GlassButton *AdvGlassButton15, *AdvGlassButton16, *AdvGlassButton17;
  TrackBar *AdvTrackBar8;
  DigitalClock *VrClock2;
  ClickLabel *Image3;
  CountdownClock *ElClock2;
  GlassButton *AdvGlassButton11, *AdvGlassButton9, *AdvGlassButton10;
  ScrollText *VrScrollText2;
  ClickLabel *Label59;

  // ---- Controls: full window, top area -----------------------------------
  FacePanel *Panel2;
  ClickLabel *VrLabel2;
  DigitalClock *VrClock1;
  ClickLabel *Image1;
  CountdownClock *ElClock1;
  GlassButton *AdvGlassButton8, *AdvGlassButton7, *AdvGlassButton6, *AdvGlassButton5;
  NeedleMeter *VrMeter1, *VrMeter2;
  VolumeWheel *VrWheel1;
  QLabel *Label1;
  SmoothButton *AdvSmoothButton2, *AdvSmoothButton1, *AdvSmoothButton28;
  QLabel *VrLabel1;
  ScrollText *VrScrollText1;
  ClickLabel *Label58;
  QLabel *Label12, *Label37;
  Led *VrLed4;
  SmoothButton *AdvSmoothButton3, *AdvSmoothButton4, *AdvSmoothButton5, *AdvSmoothButton6;
  Led *VrLed11;
  SmoothButton *AdvSmoothButton7;

  // ---- Controls: list area and bottom row --------------------------------
  // The radio, favourites, waiting and advert lists with their files and
  // rules (core/StationLists.h); the list views show its rows.
  core::StationLists &stationLists() { return stationLists_; }
  core::StationLists stationLists_;
  RowsView *LMDListBox2, *LMDListBox3, *LMDListBox6;
  QTabWidget *panel6;
  QLineEdit *CurvyEdit1;
  GlassButton *AdvGlassButton1, *AdvGlassButton2;
  QLabel *LMDLabel6, *LMDLabel7;
  QLineEdit *CurvyEdit3, *CurvyEdit4;
  SmoothButton *AdvGlassButton4, *AdvGlassButton18;
  Led *VrLed10, *VrLed9, *VrLed12;
  SmoothButton *AdvSmoothButton8, *AdvSmoothButton9, *AdvSmoothButton10;

  // ---- Controls: right column --------------------------------------------
  Led *VrLed6, *VrLed3, *VrLed1, *VrLed7, *VrLed8;
  SmoothButton *AdvSmoothButton11, *AdvSmoothButton12, *AdvSmoothButton13, *AdvSmoothButton18,
      *AdvSmoothButton14, *AdvSmoothButton15, *AdvSmoothButton16, *AdvSmoothButton32, *AdvSmoothButton17;

  // ---- Settings pages ----------------------------------------------------
  QWidget *AdvSmoothTabPager11, *AdvSmoothTabPager13, *AdvSmoothTabPager12, *AdvSmoothTabPage2, *AdvSmoothTabPage1;
  // LIST SETTING
  QLabel *Label3, *Label4, *Label5, *Label34, *Label35, *Label36, *Label57;
  QCheckBox *CheckBox10;
  SmoothButton *AdvSmoothButton20, *AdvSmoothButton22, *AdvSmoothButton19, *AdvSmoothButton21,
      *AdvSmoothButton24, *AdvSmoothButton25, *AdvSmoothButton26, *AdvSmoothButton27;
  QLabel *Label13, *Label14, *Label15, *Label16;
  QWidget *Panel3;
  QLabel *Label6, *Label7;
  QProgressBar *AdvSmoothProgressBar1;
  // NET SETTING
  QLabel *Label11, *Label17, *Label38, *Label39, *Label18, *Label2;
  QCheckBox *LMDRadioButton1, *LMDRadioButton2, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8, *CheckBox9;
  QLabel *Label26, *Label27, *Label28, *Label29, *Label33, *Label32, *Label31, *Label30;
  QLineEdit *CurvyEdit7;
  QCheckBox *CheckBox3, *cbDirectConnection;
  QLineEdit *ed_ProxyServer;
  // OTHER SETTING
  QLabel *Label41, *Label19, *Label66, *Label60, *Label61, *Label64, *Label65, *Label42, *Label44, *Label43,
      *Label45, *Label62, *Label63, *Label8, *Label10;
  QCheckBox *CheckBox11, *CheckBox14, *CheckBox12, *CheckBox13;
  TrackBar *AdvTrackBar3, *AdvTrackBar2;
  std::array<QRadioButton *, 12> ElRadioButton{};  // [1]..[11]
  QRadioButton *ElRadioButton1, *ElRadioButton2, *ElRadioButton3, *ElRadioButton4, *ElRadioButton5, *ElRadioButton6,
      *ElRadioButton7, *ElRadioButton8, *ElRadioButton9, *ElRadioButton10, *ElRadioButton11;
  QLabel *Label46, *Label47, *Label48, *Label49, *Label50, *Label51, *Label52, *Label53, *Label54, *Label55, *Label56;
  QLineEdit *CurvyEdit5, *CurvyEdit6;
  GlassButton *AdvGlassButton3;
  // REKLAMA
  QLabel *Label40;
  TrackBar *AdvTrackBar1;
  RowsView *LMDListBox8;
  SmoothButton *AdvSmoothButton30, *AdvSmoothButton31;
  // ABOUT
  QLabel *Image4, *Image5, *Label20, *Label21, *Label22, *Label23, *Label24, *Label25;
  SmoothButton *AdvSmoothButton23, *AdvSmoothButton29;

  // ---- Hidden working controls -------------------------------------------
  Rows LMDListBox4{QChar(';')};   // settings rows while zuno.ini is read or written
  // The settings (zuno.ini's and kestrova.ini's, core/Settings.h): the pages
  // edit this value and show it (showSettings), every other part reads it.
  core::Settings &settings() const { return *settings_; }
  core::Settings *settings_;  // a child of the window, made first
  void showSettings();
  // The DESKTOP settings page, title notifications, the tray icon (window/DesktopComforts.h).
  class DesktopComforts *desktopComforts = nullptr;
  Rows LMDListBox7{QChar(';')};   // rows of a playlist being imported
  CaseFoldEdit Edit1, Edit2, CurvyEdit2;
  QCheckBox *CheckBox1, *CheckBox2;
  OpenDialogSettings OpenDialog1;
  MessageDialog AdvSmoothMessageDialog1{this};

  // ---- Timers ------------------------------------------------------------
  IntervalTimer *Timer1, *Timer2, *Timer7;  // Timer3 to Timer6 and Timer8: the core's

  // ---- Lifecycle ---------------------------------------------------------
  void FormCreate();
  void FormDestroy();
  void ShowAudioError(const QString &message);
  // Loads a list or settings file into rows when it exists. A file that
  // exists but cannot be read leaves the rows as they are, is never replaced
  // (storage/TextFile.h), and the user is told with `whatThen`. True when read.
  bool loadTextFile(Rows &rows, const QString &relativePath, const QString &whatThen);
  // A file problem: a line on standard error at once, and the message dialog
  // once the window is up (queued, so the running handler finishes first);
  // during shut-down standard error only.
  void tellUser(const QString &text);
  // Every text file the program writes reports here (installed by FormCreate).
  // A failed save is told once until a save of that file succeeds again.
  void saveFinished(const QString &path, bool ok, const QString &reason);
  // A file whose last save failed: the exit status reports it.
  bool savesFailed() const { return !failedSaves_.isEmpty(); }

  // ---- Stream opening and transport --------------------------------------
  // Starts opening a station: the player connects, buffers and starts the
  // streams while the window goes on; the opening's steps that the window
  // takes run as the player reports them (below). The opening is under way
  // while player().openingBusy().
  void OpenStation(const QByteArray &url);
  void stationOpeningFailed(const QString &why);
  void stationBuffering(int percent);
  void stationOpened();
  // After an opening ended (played or failed): a station from outside joins
  // the radio list, the directory page says how it went.
  void openingEnded();
  void DownloadEnded();
  // Why the last opening failed or the station dropped, in plain words
  // ("Connection refused", "HTTP 404 Not Found", "Connection lost"), is the
  // player's StationFailure; the title line shows it, MPRIS names it.
  void showStationFailure(const QString &reason);
  void LMDSpeedButton1Click();   // Play
  void LMDSpeedButton2Click();   // stop/play toggle
  void LMDSpeedButton10Click();  // previous station
  void LMDSpeedButton11Click();  // next station
  void VrWheel1Change();
  // The audible stream's volume the wheel asks for (wheel 10..110 -> 0..1).
  float wheelVolume() const;
  void AdvTrackBar8Change();
  void Timer1Timer();
  void Timer2Timer();
  void Timer6Timer();
  void stopLevelMeters();

  // ---- Titles -------------------------------------------------------------
  void PlayTitleChanged();
  void RecTitleChanged();
  void LMDSpeedButton27Click();  // CODE
  QString playingStationMode();
  // 1 while the radio list view shows, else 2 while the favourites show,
  // else 0. A station plays from the list shown.
  int shownStationList() const;
  // The radio list for 1, the favourites for 2, else null.
  Rows *stationList(int number);
  // The station list shown (radio list first), or null when neither is.
  Rows *visibleStationList();
  // The list the playing station was started from, or null.
  Rows *playingStationList();
  bool trackRecordingExists(const QString &title) const;

  // ---- Recording ----------------------------------------------------------
  void LMDSpeedButton1Click9();  // RECORD TRACK
  void LMDSpeedButton19Click();  // RECORD GROUP
  void LMDSpeedButton4Click();   // RECORD STREAM
  void Timer3Timer();
  void CheckBox11Click();
  void CheckBox12Click();
  void CheckBox13Click();
  void CheckBox14Click();
  void AdvTrackBar2Change();
  void AdvTrackBar3Change();
  void CheckBox2Click();
  void DiscardInterruptedTrack();
  QString trackFilePath(const QString &title, int format) const;  // 0 MP3, 1 FLAC, 2 OGG
  // data/waiting.ini, written in the background like the other list files.
  void saveWaitingList();
  // Encoder starts and stops and CUE writes run here, off the UI thread.
  RecorderJobs &recorderJobs();
  ScheduleRunner &scheduleRunner();  // scheduled recordings (window/Schedule.cpp)
  // Writes the tags into kept recordings, on a thread of its own.
  RecordingTagger &recordingTagger();
  // Gives the ended track recording its verdict: deletes its files, or
  // keeps them and has them tagged once their encoders are done.
  void judgeTrackRecording();
  // A file could not be tagged: told once in a run of the program.
  void recordingTagsFailed(const QString &path, const QString &reason);
  bool recordingTagsFailureTold = false;
  // Stops a running stream recording as the RECORD STREAM stop does.
  void stopStreamRecording();
  // At exit: judges a track recording that has ended (or that the exit cuts
  // off while the current track is an old one) before the settings are written.
  void judgeTrackRecordingAtExit();
  // Results of the recorder jobs, posted back to the UI thread.
  void trackEncoderFailed(RecordFormat f, const QString &file, const QString &message);
  void streamEncoderFailed(quint64 run, const QString &message);
  void recorderFileLeftOver(const QString &file);
  // Shows a recorder failure once per distinct text in a run of the program.
  void tellRecorderFailureOnce(const QString &message);
  QStringList recorderMessagesShown;
  // Encoders that run, checked every second for one that ended by itself.
  RunningEncoders runningEncoders;
  // "Cut tracks at the silence between songs": the record stream's encoders
  // run through a delay line, and each run of the track recorder cuts at the
  // quiet moment near its nominal point (the title change plus the delay).
  bool cutAtSilence() const;
  void applyTrackCutLag();  // sets the record stream's delay line to the option
  void hurryTrackCut();     // a cut waiting for the decoder is made now (exit, station change)
  // Where the last quiet cut landed, from the nominal point; the CUE entry
  // of the title change behind it follows.
  void quietTrackCutPlaced(qint64 offsetMs);
  class QTimer *encoderWatch = nullptr;
  void encoderStarted(const RunningEncoder &e);
  void checkRunningEncoders();
  // The running track recording is wanted: marked, from the waiting list, or
  // group recording is on.
  bool trackRecordingWanted() const;
  // A title changed and the recorder's delay runs: the recording still being
  // written holds a whole track. It ends and is judged now (exit, reload, a
  // lost connection) instead of being taken for a cut-off one; the pending
  // start is dropped. True when it did.
  bool endCompleteTrackInDelay();
  // A wanted recording that is being cut off (exit, reload, lost connection,
  // dead encoder): its title goes back on the waiting list, saved.
  void queueCutOffTrack(bool exactCase = false);
  // data/recording.journal follows the running track recording: written when
  // it starts or becomes wanted, removed when it is judged or cut off.
  void updateRecordingJournal();
  // At start: partial files of a recording a crash interrupted are removed
  // and a wanted title is queued again; hidden tagging copies go.
  void recoverInterruptedRecording();
  // A track recording lost a file (its encoder never ran or died): when no
  // file is left it is a cut-off recording: not counted, a wanted title queued.
  void trackRecordingFileLost(const QString &file);

  // ---- Lists ----------------------------------------------------------------
  // The radio list (radio) or the favourites becomes the list shown, with its
  // caption colours and LEDs; the waiting view closes.
  void showStationListView(bool radio);
  // The waiting view opens over the current station list.
  void showWaitingView();
  void LMDListBox2Click();
  void LMDListBox2MouseDown(QMouseEvent *);
  void LMDListBox2MouseMove(QMouseEvent *);
  void LMDListBox2MouseUp(QMouseEvent *);
  void LMDListBox3MouseDown(QMouseEvent *);
  void LMDListBox3MouseMove(QMouseEvent *);
  void LMDListBox3MouseUp(QMouseEvent *);
  void LMDListBox6MouseDown(QMouseEvent *);
  void LMDListBox6MouseMove(QMouseEvent *);
  void LMDListBox6MouseUp(QMouseEvent *);
  void CurvyEdit1Change();
  void AdvGlassButton1Click();
  void AdvGlassButton2Click();
  void AdvGlassButton4Click();
  void LMDSpeedButton13Click();
  void LMDSpeedButton14Click();
  void AdvSmoothButton10Click();
  void LMDSpeedButton15Click();
  void LMDSpeedButton16Click();
  void LMDSpeedButton17Click();
  void AdvSmoothButton32Click();
  void LMDSpeedButton6Click();
  void LMDSpeedButton20Click();
  void CheckBox1Click();
  void AdvGlassButton7Click();
  void AdvSmoothButton20Click();
  void AdvSmoothButton22Click();
  void AdvSmoothButton19Click();
  void AdvSmoothButton24Click();
  void AdvSmoothButton25Click();
  void AdvSmoothButton26Click();
  void AdvSmoothButton27Click();
  void AdvSmoothButton28Click();
  void AdvSmoothButton30Click();
  void AdvSmoothButton31Click();
  // The list the find and DELETE LINE act on: the waiting list
  // while its view is shown, else the current station list.
  Rows *shownList();
  // The three list counters on the LIST SETTING page, rebuilt at once.
  void refreshListCounters();
  // IMPORT PLAYLIST picks its file through this when set (tests set it);
  // otherwise the open dialog asks. An empty path means cancelled.
  std::function<QString()> choosePlaylistFile;
  // Longest stretch of import work between two repaints of its progress, in
  // ms; 0 repaints after every row.
  int ImportYieldMs = 25;
  // IMPORT PLAYLIST's work (core/PlaylistImport.h); the window shows its
  // signals. An import is at work while it runs; a second is ignored.
  core::PlaylistImport &playlistImport();
  bool importRunning() const;

  // ---- Watchdog, sleep timer, proxy ----------------------------------------
  // The reconnect watchdog (Timer5, the station to reopen) and the sleep
  // timer (Timer4, whether it is armed) are the core's (core/Watchdog.h,
  // core/SleepTimer.h); the window acts on what they announce: Timer5Timer
  // reopens the lost station, Timer4Timer is the sleep timer's action,
  // showSleepTimer shows the armed state (indicators, count-down clocks).
  core::Watchdog &watchdog() { return *watchdog_; }
  core::SleepTimer &sleepTimer() { return *sleepTimer_; }
  core::Watchdog *watchdog_ = nullptr;
  core::SleepTimer *sleepTimer_ = nullptr;
  void Timer4Timer();
  void Timer5Timer(const QByteArray &url, const QString &name);
  void showSleepTimer(bool armed, int seconds);
  void Timer7Timer();
  void AdvGlassButton8Click();
  void Image1Click();
  void Image3Click();
  void AdvSmoothButton18Click();
  void cbDirectConnectionClick();
  // Hands the proxy (ed_ProxyServer, or none with cbDirectConnection) to the
  // engine as a value, for the openings that follow.
  void applyProxy();
  void CurvyEdit5Change();
  void CurvyEdit6Change();
  void CurvyEdit7Change();
  // The URL of the station that Play would open now (the selected row of
  // the station list shown), or "" when Play would open nothing.
  QString selectedStationUrl();
  // Opens a station by URL and name, as Play does for the selected row.
  void playStationUrl(const QByteArray &url, const QString &name);
  // The station of an address from outside (command line, desktop): it
  // joins the radio list only once it has opened and plays.
  QString pendingRadioRow;
  void addPendingRadioRow();

  // ---- Web search and links -----------------------------------------------
  void AdvSmoothButton2Click();
  void AdvGlassButton18Click();
  void AdvSmoothButton21Click();
  void AdvSmoothButton23Click();
  void AdvSmoothButton29Click();
  // Opens every checked search site for a title, in page order; stops at
  // the first address the desktop cannot open, after showing why.
  void openSearchSites(const QString &firstLine, const QString &whole);
  // Hands an address to the desktop; on failure shows the system's text and
  // returns false.
  bool openShown(const QUrl &url);
  bool openFolderShown(const QString &path);
  void openUserGuide(const QString &section);
  // The check box of a search site (1..8).
  QCheckBox *searchSiteBox(int number) const;

  // ---- Desktop access: keyboard, screen-reader names, command line -----------
  // Enter plays a station row, Space toggles stop/play, Ctrl+F finds; tab
  // order top to bottom; accessible names. Called once while building.
  void buildDesktopAccess();
  void spaceKey();
  // Plays the station with this URL: from the radio list or the favourites
  // when a row holds it, else as a new row "name;url" at the end of the radio
  // list. False for an empty URL.
  bool playStartupStation(const QString &name, const QString &url);

  // ---- Station directory: the DIRECTORY page (Directory.cpp) ----------------
  // Its controls, the directory client and the last search's results (kept
  // in memory); a child of the window. Nothing is asked of the directory
  // before the user searches.
  DirectoryPage *directoryPage = nullptr;
  void buildDirectoryPage();        // the page, as a tab of the settings pages
  void directoryLoadSettings();     // the page's settings from kestrova.ini
  void directorySearch();           // SEARCH, or Enter in a search field
  void directoryMore();             // MORE: the next page of the same search
  void directoryPlay();             // PLAY, or a double click on a result
  void directoryAddToRadioList();   // ADD TO RADIO LIST
  void directoryAddToFavorites();   // ADD TO FAVORITES on the page
  void directoryClicksToggled();    // the click counter check box
  void directoryOpeningEnded();     // the status line says whether the chosen station plays

  // ---- Window behaviour -----------------------------------------------------
  void VrLabel2MouseDown(QMouseEvent *);
  void VrScrollText6MouseDown(QMouseEvent *);
  void Label59MouseDown(QMouseEvent *);
  void LMDSpeedButton7Click();  // compact bar
  void LMDSpeedButton8Click();  // full window
  void LMDSpeedButton9Click();  // close
  void CheckBox10Click();

  // ---- Settings file ---------------------------------------------------------
  void writeSettings();
  void applySettings();
  void saveLists();
  // The counters as their labels show them: "PLAY TRACK: 12" ...
  void showPlayCount();
  // "RECORD TRACK: n"; while a recording runs it is not counted as finished.
  void showRecTrackCount(int shown);
  void showRecStreamCount();

  // Sets the window's client position (top, left) as stored in the settings.
  void setWindowTopLeft(int top, int left);


 protected:
  void closeEvent(QCloseEvent *e) override;

 private:
  void buildCompactBar();
  void buildFullFace();
  void buildSettingsPages();
  void wireHandlers();
  bool startedOk_ = false;
  bool destroyed_ = false;
  QSet<QString> failedSaves_;     // files whose last save failed
  QStringList pendingNotices_;    // messages waiting for the dialog
  // Declared before the recorder jobs: a job still queued there at the end
  // may hand a file to the tagger.
  std::unique_ptr<RecordingTagger> recordingTagger_;
  std::unique_ptr<RecorderJobs> recorderJobs_;
  core::PlaylistImport *playlistImport_ = nullptr;  // made on first use, a child of the window
  std::unique_ptr<ScheduleRunner> scheduleRunner_;
};

