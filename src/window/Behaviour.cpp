// The captionless window: dragging, the compact bar, closing, and the
// scrolling or static title.
#include <QWindow>

#include "window/MainWindow.h"

namespace {
// windowHandle() is null until the native window exists, so a press before then starts no move;
// otherwise the window system moves the window itself, which needs no caption bar.
void startDrag(QWidget *w) {
  if (QWindow *h = w->windowHandle()) h->startSystemMove();
}
}  // namespace

// Presses on VrLabel3 in the compact bar are wired to this same handler.
void TZUNO_VORTAK::VrLabel2MouseDown(QMouseEvent *) { startDrag(this); }
void TZUNO_VORTAK::VrScrollText6MouseDown(QMouseEvent *) { startDrag(this); }
void TZUNO_VORTAK::Label59MouseDown(QMouseEvent *) { startDrag(this); }

void TZUNO_VORTAK::LMDSpeedButton7Click() {
  Panel1->show();
  Panel1->raise();
  Panel2->hide();
  setFixedSize(Panel1->width(), Panel1->height());
  // Read before the flag change, since that change hides the window; a window that was hidden
  // stays hidden.
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, true);  // re-creates the native window, which hides it
  if (shown) show();
}

// Returns to the full face at the saved FullLeft/FullTop position and FullClientWidth/Height size,
// and drops the stay-on-top flag.
void TZUNO_VORTAK::LMDSpeedButton8Click() {
  Panel2->show();
  Panel2->raise();
  Panel1->hide();
  setFixedSize(FullClientWidth, FullClientHeight);
  move(FullLeft, FullTop);
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  if (shown) show();
}

void TZUNO_VORTAK::LMDSpeedButton9Click() { close(); }

void TZUNO_VORTAK::CheckBox10Click() {
  // The controls follow the value the settings kept, not the check box. Each scroll text shares
  // its rectangle with a static label, so exactly one of each pair is shown.
  settings().setScroll(CheckBox10->isChecked());
  const bool scroll = settings().value().scroll;
  VrScrollText1->setActive(scroll);
  VrScrollText2->setActive(scroll);
  VrScrollText1->setVisible(scroll);
  VrScrollText2->setVisible(scroll);
  Label58->setVisible(!scroll);
  Label59->setVisible(!scroll);
}
