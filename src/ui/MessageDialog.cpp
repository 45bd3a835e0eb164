/*
 * Shows one plain-text message in a window-modal box with a single Ok button or, while recording
 * is on, only appends the caption to a process-wide list and returns.
 */
#include "ui/MessageDialog.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace {
bool g_recording = false;
std::function<void()> g_whileShown;
}

void MessageDialog::setWhileShown(std::function<void()> fn) { g_whileShown = std::move(fn); }

void MessageDialog::setRecording(bool on) { g_recording = on; }
bool MessageDialog::recording() { return g_recording; }
QStringList &MessageDialog::recorded() {
  static QStringList texts;
  return texts;
}

void MessageDialog::Execute() {
  if (g_recording) {
    recorded().append(Caption);
    if (g_whileShown) {
      // Cleared before it runs, so it fires for one recorded message only and may itself show
      // messages or install a new callback.
      const std::function<void()> fn = std::exchange(g_whileShown, nullptr);  // once
      fn();
    }
    return;
  }
  QMessageBox box(owner_);
  box.setWindowTitle(QStringLiteral("Kestrova"));
  box.setTextFormat(Qt::PlainText);  // messages quote titles and names: never markup
  box.setText(Caption);
  box.setIcon(QMessageBox::NoIcon);
  box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
  box.setWindowModality(Qt::WindowModal);
  box.exec();
}
