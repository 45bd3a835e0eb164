// The list views: switching between them, the list settings page, find,
// the line editor, delete, favourites, waiting, move and drag, clear and sort.
#include <QMouseEvent>

#include "lists/ListOps.h"
#include "window/MainWindow.h"
#include "ui/widgets/Theme.h"

namespace {

using List = core::StationLists::List;
using Find = core::StationLists::Find;

void closeEditPanel(TZUNO_VORTAK *w) {
  for (QWidget *c : std::initializer_list<QWidget *>{w->LMDLabel6, w->CurvyEdit3, w->LMDLabel7, w->CurvyEdit4,
                                                     w->AdvGlassButton4})
    c->hide();
  for (QWidget *c : std::initializer_list<QWidget *>{w->CurvyEdit1, w->AdvGlassButton1, w->AdvGlassButton2}) c->show();
}

void openEditPanel(TZUNO_VORTAK *w) {
  for (QWidget *c : std::initializer_list<QWidget *>{w->CurvyEdit1, w->AdvGlassButton1, w->AdvGlassButton2}) c->hide();
  for (QWidget *c : std::initializer_list<QWidget *>{w->LMDLabel6, w->CurvyEdit3, w->LMDLabel7, w->CurvyEdit4,
                                                     w->AdvGlassButton4}) {
    c->show();
    c->raise();
  }
}

// RADIO LIST and FAVORITES: the list becomes current and shows; the
// settings page, the waiting view and the edit panel close.
void makeStationListCurrent(TZUNO_VORTAK *w, bool radio) {
  w->panel6->hide();
  w->showStationListView(radio);
  w->AdvGlassButton18->hide();
  closeEditPanel(w);
  for (Led *l : {w->VrLed12, w->VrLed7, w->VrLed8}) l->setLit(false);
}

bool settingsShown(const TZUNO_VORTAK *w) { return !w->panel6->isHidden(); }
bool waitingShown(const TZUNO_VORTAK *w) { return !w->LMDListBox6->isHidden(); }

// Selects the row that the find gives for the find text in the list shown;
// no match keeps the selection.
void selectMatch(TZUNO_VORTAK *w, Find how) {
  if (Rows *list = w->shownList()) w->stationLists().find(*list, w->CurvyEdit2.text(), how);
}

// Drag reorder in move mode. Press: the row the press selected is held.
void dragPress(TZUNO_VORTAK *w, RowsView *view) {
  if (!w->CheckBox1->isChecked()) return;
  view->Tag = view->rows()->selected();
}

// Pointer move: the held row goes to the row under the pointer.
void dragMove(TZUNO_VORTAK *w, RowsView *view, QMouseEvent *e) {
  if (!w->CheckBox1->isChecked() || view->Tag < 0) return;
  Rows *rows = view->rows();
  if (!rows || rows->selected() < 0) return;
  const int target = lists::dragTargetRow(static_cast<int>(e->position().y()), RowsView::kRowHeight, view->topRow());
  view->Tag = w->stationLists().dragStep(*rows, view->Tag, target);
}

// Release: nothing is held any more and the list file is written.
void dragRelease(TZUNO_VORTAK *w, RowsView *view) {
  if (!w->CheckBox1->isChecked()) return;
  view->Tag = -1;
  w->stationLists().save(*view->rows());
}

// The waiting view's mouse handlers serve the advert list view too; each
// acts on the view that raised the event.
RowsView *waitingOrAdvertView(TZUNO_VORTAK *w, QObject *sender) {
  return sender == w->LMDListBox8 ? w->LMDListBox8 : w->LMDListBox6;
}

void clearList(TZUNO_VORTAK *w, List which) {
  w->stationLists().clear(which);
  w->refreshListCounters();
}

}  // namespace

void TZUNO_VORTAK::showStationListView(bool radio) {
  (radio ? LMDListBox2 : LMDListBox3)->show();
  (radio ? LMDListBox3 : LMDListBox2)->hide();
  LMDListBox6->hide();
  AdvSmoothButton8->setCaptionColor(radio ? theme::green() : theme::grey());
  AdvSmoothButton9->setCaptionColor(radio ? theme::grey() : theme::green());
  VrLed10->setLit(radio);
  VrLed9->setLit(!radio);
}

void TZUNO_VORTAK::showWaitingView() {
  AdvGlassButton18->show();
  LMDListBox6->show();
  LMDListBox6->raise();
  VrLed12->setLit(true);
  VrLed10->setLit(false);
  VrLed9->setLit(false);
}

Rows *TZUNO_VORTAK::shownList() { return waitingShown(this) ? &stationLists_.waitlist : visibleStationList(); }

void TZUNO_VORTAK::refreshListCounters() {
  Label3->setText(QStringLiteral("RADIO LIST: %1 items.").arg(stationLists_.alllist.count()));
  Label4->setText(QStringLiteral("FAVORITES: %1 items.").arg(stationLists_.favlist.count()));
  Label5->setText(QStringLiteral("WAITING: %1 items.").arg(stationLists_.waitlist.count()));
}

void TZUNO_VORTAK::saveWaitingList() { stationLists_.save(List::Waiting); }

void TZUNO_VORTAK::LMDSpeedButton13Click() { makeStationListCurrent(this, true); }
void TZUNO_VORTAK::LMDSpeedButton14Click() { makeStationListCurrent(this, false); }

void TZUNO_VORTAK::AdvSmoothButton10Click() {
  panel6->hide();
  showWaitingView();
  closeEditPanel(this);
  for (Led *l : {VrLed7, VrLed8}) l->setLit(false);
}

void TZUNO_VORTAK::AdvGlassButton7Click() {
  refreshListCounters();
  panel6->setVisible(panel6->isHidden());
  if (!panel6->isHidden()) panel6->raise();
}

// A click on a radio row has no effect of its own.
void TZUNO_VORTAK::LMDListBox2Click() {}

void TZUNO_VORTAK::LMDListBox2MouseDown(QMouseEvent *) { dragPress(this, LMDListBox2); }
void TZUNO_VORTAK::LMDListBox2MouseMove(QMouseEvent *e) { dragMove(this, LMDListBox2, e); }
void TZUNO_VORTAK::LMDListBox2MouseUp(QMouseEvent *) { dragRelease(this, LMDListBox2); }
void TZUNO_VORTAK::LMDListBox3MouseDown(QMouseEvent *) { dragPress(this, LMDListBox3); }
void TZUNO_VORTAK::LMDListBox3MouseMove(QMouseEvent *e) { dragMove(this, LMDListBox3, e); }
void TZUNO_VORTAK::LMDListBox3MouseUp(QMouseEvent *) { dragRelease(this, LMDListBox3); }
void TZUNO_VORTAK::LMDListBox6MouseDown(QMouseEvent *) { dragPress(this, waitingOrAdvertView(this, sender())); }
void TZUNO_VORTAK::LMDListBox6MouseMove(QMouseEvent *e) { dragMove(this, waitingOrAdvertView(this, sender()), e); }
void TZUNO_VORTAK::LMDListBox6MouseUp(QMouseEvent *) { dragRelease(this, waitingOrAdvertView(this, sender())); }

void TZUNO_VORTAK::CurvyEdit1Change() {
  // The find edit takes letters in lower case only.
  const QString typed = CurvyEdit1->text();
  if (typed != typed.toLower()) {
    const int cursor = CurvyEdit1->cursorPosition();
    CurvyEdit1->setText(typed.toLower());  // runs this handler again
    CurvyEdit1->setCursorPosition(cursor);
    return;
  }
  CurvyEdit2.setText(typed);
  selectMatch(this, Find::First);
}

void TZUNO_VORTAK::AdvGlassButton1Click() {
  CurvyEdit2.setText(CurvyEdit1->text());
  selectMatch(this, Find::Next);
}

void TZUNO_VORTAK::AdvGlassButton2Click() {
  CurvyEdit2.setText(CurvyEdit1->text());
  selectMatch(this, Find::Previous);
}

void TZUNO_VORTAK::LMDSpeedButton15Click() {
  // 1. Not over the settings pages or the waiting view.
  if (settingsShown(this) || waitingShown(this)) return;
  // 2. Pressed again while editing: the panel closes.
  if (VrLed7->isLit()) {
    closeEditPanel(this);
    VrLed7->setLit(false);
    return;
  }
  // 3.-4. The panel opens on the selected row.
  openEditPanel(this);
  VrLed7->setLit(true);
  VrLed8->setLit(false);
  if (Rows *list = visibleStationList(); list && list->selected() >= 0) {
    CurvyEdit3->setText(list->field(list->selected(), 0));
    CurvyEdit4->setText(list->field(list->selected(), 1));
  }
}

void TZUNO_VORTAK::LMDSpeedButton16Click() {
  // 1. Not over the settings pages or the waiting view.
  if (settingsShown(this) || waitingShown(this)) return;
  // 2. Pressed again while adding: the panel closes.
  if (VrLed8->isLit()) {
    closeEditPanel(this);
    VrLed8->setLit(false);
    return;
  }
  // 3. The panel opens empty.
  VrLed8->setLit(true);
  VrLed7->setLit(false);
  openEditPanel(this);
  CurvyEdit3->clear();
  CurvyEdit4->clear();
}

void TZUNO_VORTAK::AdvGlassButton4Click() {
  // 1.-4. A new row goes to the end; an edited row is replaced whole (its
  // text mode goes), appended with no row selected. Both station lists are
  // written.
  if (VrLed8->isLit() || VrLed7->isLit())
    stationLists_.storeStation(shownStationList(), CurvyEdit3->text(), CurvyEdit4->text(), VrLed8->isLit());
  else
    stationLists_.saveStationLists();
  // 5. The panel closes.
  closeEditPanel(this);
  VrLed7->setLit(false);
  VrLed8->setLit(false);
  refreshListCounters();
}

void TZUNO_VORTAK::LMDSpeedButton17Click() {
  // 1.-2. The shown list, not over the settings pages, with a selected row.
  if (settingsShown(this)) return;
  Rows *list = shownList();
  if (!list || list->selected() < 0) return;
  // 3.-6. Delete; an emptied list gets its placeholder; its file (a station
  // list: both) is written.
  stationLists_.deleteSelected(stationLists_.which(*list));
  // 7. Counters.
  refreshListCounters();
}

void TZUNO_VORTAK::LMDSpeedButton6Click() {
  // 1. Only the radio list's selected row, the settings pages hidden.
  if (settingsShown(this) || shownStationList() != 1 || stationLists_.alllist.selected() < 0) return;
  // 2.-4. Copied whole unless already there; "No favorites" goes; the file
  // is written.
  stationLists_.addToFavorites(stationLists_.alllist.selected());
  // 5. Counters; the edit panel closes.
  refreshListCounters();
  closeEditPanel(this);
  VrLed7->setLit(false);
  VrLed8->setLit(false);
}

void TZUNO_VORTAK::AdvSmoothButton32Click() {
  // 1. A title is needed.
  const QString title = lists::storableTitle(player().titleLine());
  if (title.isEmpty() || title == QLatin1String("-")) {
    AdvSmoothMessageDialog1.show(QStringLiteral("Отсутствует название трека"));
    return;
  }
  // 2. Queued once; "No waiting" makes room for it.
  stationLists_.QueueTitle(title);
  // 3. File and counters, also when it was queued already.
  saveWaitingList();
  refreshListCounters();
}

void TZUNO_VORTAK::LMDSpeedButton20Click() {
  CheckBox1->setChecked(!CheckBox1->isChecked());
  VrLed4->setLit(CheckBox1->isChecked());
}

// The hidden move-mode flag has no click behaviour of its own.
void TZUNO_VORTAK::CheckBox1Click() {}

void TZUNO_VORTAK::AdvSmoothButton20Click() { clearList(this, List::Radio); }
void TZUNO_VORTAK::AdvSmoothButton22Click() { stationLists_.sort(List::Radio); }
void TZUNO_VORTAK::AdvSmoothButton24Click() { clearList(this, List::Favorites); }
void TZUNO_VORTAK::AdvSmoothButton25Click() { stationLists_.sort(List::Favorites); }
void TZUNO_VORTAK::AdvSmoothButton26Click() { clearList(this, List::Waiting); }
void TZUNO_VORTAK::AdvSmoothButton27Click() { stationLists_.sort(List::Waiting); }
