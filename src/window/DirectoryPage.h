#pragma once
// The DIRECTORY page of the settings pages: the search fields, the results
// of the last search, the status line and the buttons that play or keep the
// selected station. The window builds it (Directory.cpp), owns it as a child
// object and runs its handlers on the UI thread; the page keeps the results
// of the last search in memory until the next search answers.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <vector>

#include "directory/DirectoryClient.h"
#include "ui/widgets/ColumnsView.h"
#include "ui/widgets/SmoothButton.h"

class DirectoryPage : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  QWidget *page = nullptr;  // the tab
  QLineEdit *nameEdit = nullptr, *tagEdit = nullptr, *countryEdit = nullptr, *languageEdit = nullptr,
            *codecEdit = nullptr, *bitrateEdit = nullptr;
  QComboBox *orderBox = nullptr;  // VOTES, CLICKS, NAME, BITRATE
  QCheckBox *reverseBox = nullptr;  // highest first
  SmoothButton *searchButton = nullptr, *moreButton = nullptr, *playButton = nullptr, *addRadioButton = nullptr,
               *addFavoritesButton = nullptr;
  ColumnsView *results = nullptr;   // name, country, codec, kbit/s, tags
  QLabel *status = nullptr;         // searching, n stations, offline, server error
  QCheckBox *clicksBox = nullptr;   // tell the directory what is played
  QLabel *clicksLabel = nullptr;

  DirectoryClient *client = nullptr;
  int timeoutMs = 15000;            // of each request (tests shorten it)
  std::vector<DirectoryStation> stations;  // the rows of `results`, in order
  DirectoryQuery shownQuery;        // the search the results belong to
  int nextOffset = 0;               // where MORE continues
  quint64 awaitedOpening = 0;       // the opening PLAY started (its number), 0 when none
  QString awaitedName;              // the station it opens, as the status line names it
  bool more = false;                // the last page was full: MORE may find more

  // The station of the selected result, or null.
  const DirectoryStation *selected() const {
    const int row = results ? results->currentRow() : -1;
    return row >= 0 && row < static_cast<int>(stations.size()) ? &stations[static_cast<size_t>(row)] : nullptr;
  }
};
