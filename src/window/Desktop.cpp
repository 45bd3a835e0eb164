// Ways into the window from the desktop: the keyboard (Enter plays a row,
// Space toggles stop/play, Ctrl+F finds), a tab order from top to bottom,
// names for screen readers on controls without a caption, and the station
// given on the command line. Each runs the same handler as the button it
// stands for.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QUrl>
#include <algorithm>

#include "storage/Placeholders.h"
#include "window/DesktopComforts.h"
#include "window/MainWindow.h"

namespace {

// Enter or Return on a row of a station list plays it, like a double-click.
class PlayOnEnter : public QObject {
 public:
  explicit PlayOnEnter(TZUNO_VORTAK *w) : QObject(w), w_(w) {}

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(e)->key();
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && static_cast<RowsView *>(watched)->rows() &&
          static_cast<RowsView *>(watched)->rows()->selected() >= 0) {
        w_->LMDSpeedButton1Click();
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  TZUNO_VORTAK *w_;
};

// The focusable controls below root, ordered by their place on the face:
// rows from top to bottom, left to right within a row.
void orderTabsTopToBottom(QWidget *root) {
  QList<QWidget *> focusable;
  for (QWidget *c : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (c->focusPolicy() & Qt::TabFocus) focusable.append(c);
  std::stable_sort(focusable.begin(), focusable.end(), [](const QWidget *a, const QWidget *b) {
    const int ay = a->geometry().top() / 8, by = b->geometry().top() / 8;  // same row within 8 px
    return ay != by ? ay < by : a->geometry().left() < b->geometry().left();
  });
  for (int i = 1; i < focusable.size(); ++i) QWidget::setTabOrder(focusable[i - 1], focusable[i]);
}

// The caption of a check box or radio button drawn without text is the label
// beside it: the nearest label to its right on the same line, else the
// label right below it (the bit-rate buttons stand above their captions).
QString captionBeside(const QWidget *box) {
  const QRect r = box->geometry();
  QString best;
  int bestGap = 400;
  for (const QLabel *l : box->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
    const QRect lr = l->geometry();
    const int gap = lr.left() - r.right();
    const bool sameLine = lr.top() < r.bottom() && lr.bottom() > r.top();
    if (sameLine && gap >= -2 && gap < bestGap && !l->text().trimmed().isEmpty()) {
      bestGap = gap;
      best = l->text().simplified();
    }
  }
  if (!best.isEmpty()) return best;
  for (const QLabel *l : box->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
    const QRect lr = l->geometry();
    const int below = lr.top() - r.bottom();
    const bool sameColumn = lr.left() < r.right() && lr.right() > r.left();
    if (sameColumn && below >= -2 && below < 12 && !l->text().trimmed().isEmpty()) return l->text().simplified();
  }
  return best;
}

}  // namespace

void TZUNO_VORTAK::buildDesktopAccess() {
  // Keyboard.
  auto *enter = new PlayOnEnter(this);
  LMDListBox2->installEventFilter(enter);
  LMDListBox3->installEventFilter(enter);

  auto *space = new QShortcut(QKeySequence(Qt::Key_Space), this);
  space->setContext(Qt::WindowShortcut);
  connect(space, &QShortcut::activated, this, [this] { spaceKey(); });

  auto *find = new QShortcut(QKeySequence::Find, this);
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, [this] { desktopComforts->find(); });

  // Names for controls that show a symbol, a picture or changing text.
  // Buttons drawn with a symbol already carry a tool tip; it names them.
  // Check boxes and radio buttons without text are named by the label beside them.
  for (QAbstractButton *b : findChildren<QAbstractButton *>()) {
    if (!b->text().isEmpty()) continue;
    if (!b->toolTip().isEmpty()) b->setAccessibleName(b->toolTip());
    else b->setAccessibleName(captionBeside(b));
  }
  const std::pair<QWidget *, const char *> names[] = {
      {VrWheel1, "Volume"},
      {AdvTrackBar8, "Volume"},
      {VrMeter1, "Left level meter"},
      {VrMeter2, "Right level meter"},
      {VrLabel1, "Playing station"},
      {VrScrollText1, "Track title"},
      {Label58, "Track title"},
      {VrScrollText2, "Station and track title"},
      {Label59, "Station and track title"},
      {Label1, "Title text mode"},
      {VrClock1, "Clock"},
      {VrClock2, "Clock"},
      {ElClock1, "Sleep timer count-down"},
      {ElClock2, "Sleep timer count-down"},
      {Image1, "Sleep timer armed"},
      {Image3, "Sleep timer armed"},
      {LMDListBox2, "Radio list"},
      {LMDListBox3, "Favorites"},
      {LMDListBox6, "Waiting list"},
      {LMDListBox8, "Advert list"},
      {CurvyEdit1, "Find station"},
      {CurvyEdit3, "Station name"},
      {CurvyEdit4, "Station URL"},
      {VrLed11, "Playing"},
      {VrLed6, "Track recording"},
      {VrLed3, "Group recording"},
      {VrLed1, "Stream recording"},
      {VrLed13, "Track recording"},
      {VrLed5, "Group recording"},
      {VrLed2, "Stream recording"},
      {VrLed7, "Editing a line"},
      {VrLed8, "Adding a line"},
      {VrLed10, "Radio list shown"},
      {VrLed9, "Favorites shown"},
      {VrLed12, "Waiting list shown"},
      {Label34, "Tracks played"},
      {Label35, "Tracks recorded"},
      {Label36, "Streams recorded"},
      {Label37, "Track state"},
  };
  for (const auto &[widget, name] : names) widget->setAccessibleName(QString::fromLatin1(name));

  orderTabsTopToBottom(Panel1);
  orderTabsTopToBottom(Panel2);
}

void TZUNO_VORTAK::spaceKey() {
  // A focused button takes Space as a press; a text field takes it as text
  // (it never reaches here); otherwise Space is stop/play, except while a
  // line of a list is being edited.
  QWidget *focus = QApplication::focusWidget();
  if (auto *button = qobject_cast<QAbstractButton *>(focus); button && button->isVisible()) {
    button->click();
    return;
  }
  if (qobject_cast<QLineEdit *>(focus)) return;
  if (VrLed7->isLit() || VrLed8->isLit()) return;
  LMDSpeedButton2Click();
}

bool TZUNO_VORTAK::playStartupStation(const QString &name, const QString &url) {
  const QString wanted = url.trimmed();
  if (wanted.isEmpty()) return false;
  // A station already in a list plays from there, with its own name and
  // title text mode.
  for (int number : {1, 2}) {
    Rows *list = stationList(number);
    for (int row = 0; row < list->count(); ++row) {
      const QString stored = list->field(row, 1).trimmed();
      if (stored != wanted && stored != QString(wanted).replace(QLatin1Char(';'), QLatin1String("%3B"))) continue;
      if (number == 1) LMDSpeedButton13Click(); else LMDSpeedButton14Click();
      list->setSelected(row);
      LMDSpeedButton1Click();
      return true;
    }
  }
  // Otherwise it plays, and joins the radio list as a new line would once
  // it has opened and plays: an address that never plays is not kept. A ";"
  // in the address is stored percent-encoded, so it makes no new field.
  if (CheckBox1->isChecked()) return false;
  if (trackRecorder().SavingTrack) {
    LMDSpeedButton1Click();  // refuses with its message
    return false;
  }
  QString cleanName = name;
  cleanName.replace(QLatin1Char(';'), QLatin1Char(',')).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  QString stored = wanted;
  stored.replace(QLatin1Char(';'), QLatin1String("%3B")).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  stopLevelMeters();
  player().setPlayState(QStringLiteral("play"));
  player().TextMode = QStringLiteral("original");
  player().setAudible(false);
  pendingRadioRow = cleanName.trimmed() + QLatin1Char(';') + stored;
  playStationUrl(QUrl(wanted, QUrl::TolerantMode).toEncoded(), cleanName.trimmed());
  return true;
}

void TZUNO_VORTAK::addPendingRadioRow() {
  if (pendingRadioRow.isEmpty() || player().PlayStream == 0) return;
  const QString row = pendingRadioRow;
  pendingRadioRow.clear();
  const QString url = Rows::fieldOf(row, QLatin1Char(';'), 1);
  for (int i = 0; i < stationLists_.alllist.count(); ++i)
    if (stationLists_.alllist.field(i, 1).trimmed() == url) return;
  if (stationLists_.alllist.count() == 1 && stationLists_.alllist.text(0) == placeholder::radio) stationLists_.alllist.clear();
  stationLists_.alllist.add(row);
  const int added = stationLists_.alllist.count() - 1;
  if (shownStationList() == 1) stationLists_.alllist.setSelected(added);
  player().setPlayingRow(1, added);
  saveLists();
  refreshListCounters();
}
