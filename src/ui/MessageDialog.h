#pragma once
// Every message to the user goes through one dialog object: its caption is
// the message, shown modally with a single "Ok" button. Tests switch it to
// recording mode, where Execute() only remembers the text.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class MessageDialog {
 public:
  explicit MessageDialog(QWidget *owner) : owner_(owner) {}
  QString Caption;
  void Execute();
  void show(const QString &text) {
    Caption = text;
    Execute();
  }

  static void setRecording(bool on);
  static bool recording();
  static QStringList &recorded();  // texts shown while recording, in order
  // Tests: runs while a recorded message "is open", as the events that
  // arrive while the user has not yet pressed Ok would.
  static void setWhileShown(std::function<void()> fn);

 private:
  QWidget *owner_;
};
