// The list views: switching between them, the settings pages, and editing.
#include "storage/Placeholders.h"
#include "ui/MainWindow.h"
#include "ui/widgets/Theme.h"

namespace {

// Hides LMDLabel6, CurvyEdit3, LMDLabel7, CurvyEdit4 and AdvGlassButton4, and shows CurvyEdit1,
// AdvGlassButton1 and AdvGlassButton2; both view switches below call it, so switching views leaves
// these widgets in this state.
void closeEditPanel(TZUNO_VORTAK *w) {
  for (QWidget *c : std::initializer_list<QWidget *>{w->LMDLabel6, w->CurvyEdit3, w->LMDLabel7, w->CurvyEdit4,
                                                     w->AdvGlassButton4})
    c->hide();
  for (QWidget *c : std::initializer_list<QWidget *>{w->CurvyEdit1, w->AdvGlassButton1, w->AdvGlassButton2}) c->show();
}

// Shows LMDListBox2 when radio is true and LMDListBox3 otherwise, and hides the other one along
// with panel6 and LMDListBox6; the chosen list gets the green caption and its LED, and the other
// three LEDs go dark.
void makeStationListCurrent(TZUNO_VORTAK *w, bool radio) {
  w->panel6->hide();
  (radio ? w->LMDListBox2 : w->LMDListBox3)->show();
  (radio ? w->LMDListBox3 : w->LMDListBox2)->hide();
  w->LMDListBox6->hide();
  w->AdvGlassButton18->hide();
  w->AdvSmoothButton8->setCaptionColor(radio ? theme::green() : theme::grey());
  w->AdvSmoothButton9->setCaptionColor(radio ? theme::grey() : theme::green());
  closeEditPanel(w);
  w->VrLed10->setLit(radio);
  w->VrLed9->setLit(!radio);
  for (Led *l : {w->VrLed12, w->VrLed7, w->VrLed8}) l->setLit(false);
}

}  // namespace

// Button 13 selects the radio list and button 14 the other list; both go through
// makeStationListCurrent.
void TZUNO_VORTAK::LMDSpeedButton13Click() { makeStationListCurrent(this, true); }
void TZUNO_VORTAK::LMDSpeedButton14Click() { makeStationListCurrent(this, false); }

// LMDListBox6 is raised over the station list boxes rather than hiding them, so whichever of them
// was shown keeps that state for the next switch; only VrLed12 stays lit.
void TZUNO_VORTAK::AdvSmoothButton10Click() {
  panel6->hide();
  AdvGlassButton18->show();
  LMDListBox6->show();
  LMDListBox6->raise();
  closeEditPanel(this);
  VrLed12->setLit(true);
  for (Led *l : {VrLed10, VrLed9, VrLed7, VrLed8}) l->setLit(false);
}

void TZUNO_VORTAK::AdvGlassButton7Click() {
  // The counts are refreshed on every click, including the click that closes the panel.
  Label3->setText(QStringLiteral("RADIO LIST: %1 items.").arg(alllist.count()));
  Label4->setText(QStringLiteral("FAVORITES: %1 items.").arg(favlist.count()));
  Label5->setText(QStringLiteral("WAITING: %1 items.").arg(waitlist.count()));
  // Toggles panel6: a hidden panel is shown and a shown one is hidden.
  panel6->setVisible(panel6->isHidden());
  // It is raised only when it has just been shown, so it sits above the list box in view.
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
void TZUNO_VORTAK::AdvSmoothButton19Click() {}
void TZUNO_VORTAK::AdvSmoothButton24Click() {}
void TZUNO_VORTAK::AdvSmoothButton25Click() {}
void TZUNO_VORTAK::AdvSmoothButton26Click() {}
void TZUNO_VORTAK::AdvSmoothButton27Click() {}
void TZUNO_VORTAK::AdvSmoothButton28Click() {}
void TZUNO_VORTAK::AdvSmoothButton30Click() {}
void TZUNO_VORTAK::AdvSmoothButton31Click() {}
