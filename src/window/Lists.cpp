// The list views: switching between them, the list settings page, and editing.
#include "storage/Placeholders.h"
#include "window/MainWindow.h"
#include "ui/widgets/Theme.h"

namespace {

void closeEditPanel(TZUNO_VORTAK *w) {
  for (QWidget *c : std::initializer_list<QWidget *>{w->LMDLabel6, w->CurvyEdit3, w->LMDLabel7, w->CurvyEdit4,
                                                     w->AdvGlassButton4})
    c->hide();
  for (QWidget *c : std::initializer_list<QWidget *>{w->CurvyEdit1, w->AdvGlassButton1, w->AdvGlassButton2}) c->show();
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

void TZUNO_VORTAK::LMDSpeedButton13Click() { makeStationListCurrent(this, true); }
void TZUNO_VORTAK::LMDSpeedButton14Click() { makeStationListCurrent(this, false); }

void TZUNO_VORTAK::AdvSmoothButton10Click() {
  panel6->hide();
  showWaitingView();
  closeEditPanel(this);
  for (Led *l : {VrLed7, VrLed8}) l->setLit(false);
}

void TZUNO_VORTAK::AdvGlassButton7Click() {
  Label3->setText(QStringLiteral("RADIO LIST: %1 items.").arg(alllist.count()));
  Label4->setText(QStringLiteral("FAVORITES: %1 items.").arg(favlist.count()));
  Label5->setText(QStringLiteral("WAITING: %1 items.").arg(waitlist.count()));
  panel6->setVisible(panel6->isHidden());
  if (!panel6->isHidden()) panel6->raise();
}

// Editing, finding, dragging, sorting and clearing are built on these handlers.
void TZUNO_VORTAK::LMDListBox2Click() {}
void TZUNO_VORTAK::LMDListBox2MouseDown(QMouseEvent *) {}
void TZUNO_VORTAK::LMDListBox2MouseMove(QMouseEvent *) {}
void TZUNO_VORTAK::LMDListBox2MouseUp(QMouseEvent *) {}
void TZUNO_VORTAK::LMDListBox3MouseDown(QMouseEvent *) {}
void TZUNO_VORTAK::LMDListBox3MouseMove(QMouseEvent *) {}
void TZUNO_VORTAK::LMDListBox3MouseUp(QMouseEvent *) {}
void TZUNO_VORTAK::LMDListBox6MouseDown(QMouseEvent *) {}
void TZUNO_VORTAK::LMDListBox6MouseMove(QMouseEvent *) {}
void TZUNO_VORTAK::LMDListBox6MouseUp(QMouseEvent *) {}
void TZUNO_VORTAK::CurvyEdit1Change() {}
void TZUNO_VORTAK::AdvGlassButton1Click() {}
void TZUNO_VORTAK::AdvGlassButton2Click() {}
void TZUNO_VORTAK::AdvGlassButton4Click() {}
void TZUNO_VORTAK::LMDSpeedButton15Click() {}
void TZUNO_VORTAK::LMDSpeedButton16Click() {}
void TZUNO_VORTAK::LMDSpeedButton17Click() {}
void TZUNO_VORTAK::AdvSmoothButton32Click() {}
void TZUNO_VORTAK::LMDSpeedButton6Click() {}
void TZUNO_VORTAK::LMDSpeedButton20Click() {}
void TZUNO_VORTAK::CheckBox1Click() {}
void TZUNO_VORTAK::AdvSmoothButton20Click() {}
void TZUNO_VORTAK::AdvSmoothButton22Click() {}
void TZUNO_VORTAK::AdvSmoothButton24Click() {}
void TZUNO_VORTAK::AdvSmoothButton25Click() {}
void TZUNO_VORTAK::AdvSmoothButton26Click() {}
void TZUNO_VORTAK::AdvSmoothButton27Click() {}
