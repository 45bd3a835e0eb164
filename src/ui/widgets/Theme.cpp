/*
 * Holds the window face's shared look: fixed colours, the face font and one style sheet for
 * standard Qt controls. Each colour function returns a new QColor built from constants, so callers
 * can change it freely. The sheet's hex values match the colour functions in places: #ced2d6 is
 * faceText's 206,210,214, and greens near lime mark checked, selected and filled states.
 */
#include "ui/widgets/Theme.h"

#include <QFontDatabase>

namespace theme {

// Pure full-brightness green.
QColor lime() { return QColor(0, 255, 0); }
QColor faceText() { return QColor(206, 210, 214); }
// green and grey are dark enough that SmoothButton brightens them before drawing.
QColor green() { return QColor(0, 128, 0); }
QColor grey() { return QColor(90, 90, 90); }
QColor ledRed() { return QColor(255, 40, 30); }
QColor ledGreen() { return QColor(40, 235, 60); }
QColor faceBase() { return QColor(12, 13, 15); }

// Families are tried in the listed order, and the SansSerif style hint picks a fallback when none
// is installed. The size is set in pixels, not points, so pixelSize() is valid. SmoothButton's
// caption-shrinking loop depends on this.
QFont faceFont() {
  QFont f;
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Verdana"),
                 QStringLiteral("Sans Serif")});
  f.setPixelSize(11);
  f.setStyleHint(QFont::SansSerif);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

QString styleSheet() {
  // A raw string literal, so quotes and line breaks need no escaping. Zero-sized add-line and
  // sub-line hide the scroll-bar arrow buttons. The tab pane's top of -1px tucks the pane border
  // under the tabs. State selectors such as :checked, :disabled and :hover restyle each control.
  return QStringLiteral(R"(
QLabel { background: transparent; color: #ced2d6; }
QToolTip { color: #e8ecef; background: #1b1e22; border: 1px solid #3a4048; padding: 3px; }

QCheckBox, QRadioButton { background: transparent; color: #ced2d6; spacing: 6px; }
QCheckBox:disabled, QRadioButton:disabled { color: #5c6168; }
QCheckBox::indicator, QRadioButton::indicator { width: 12px; height: 12px; }
QCheckBox::indicator { border: 1px solid #4a515a; border-radius: 2px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #121416, stop:1 #24282d); }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: #6f7a86; }
QCheckBox::indicator:checked { border-color: #1f8f2a;
  background: qradialgradient(cx:0.5, cy:0.5, radius:0.6, fx:0.4, fy:0.35, stop:0 #7dff6a, stop:0.55 #19c02b, stop:1 #0b5a14); }
QRadioButton::indicator { border: 1px solid #4a515a; border-radius: 7px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #121416, stop:1 #24282d); }
QRadioButton::indicator:checked { border-color: #1f8f2a;
  background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.4, fy:0.35, stop:0 #9dff8a, stop:0.45 #19c02b, stop:0.6 #0b5a14, stop:0.75 #16191c, stop:1 #24282d); }

QLineEdit { color: #e6e9ec; background: #0c0d0f; border: 1px solid #363c44; border-radius: 8px;
  padding: 1px 6px; selection-background-color: #1f6f2a; selection-color: #ffffff; }
QLineEdit:focus { border-color: #4f8f5a; }
QLineEdit:disabled { color: #5c6168; background: #16181b; }

QTabWidget::pane { border: 1px solid #30353c; border-radius: 4px; top: -1px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1c1f23, stop:1 #121417); }
QTabWidget > QWidget { background: transparent; }
QTabBar { background: transparent; }
QTabBar::tab { color: #9aa1a9; padding: 4px 6px; margin-right: 1px; border: 1px solid #30353c;
  border-bottom: none; border-top-left-radius: 5px; border-top-right-radius: 5px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2a2e34, stop:1 #1a1d21); }
QTabBar::tab:hover { color: #d6dade; }
QTabBar QToolButton { color: #ced2d6; background: #24282d; border: 1px solid #3a4048; border-radius: 3px; }
QTabBar QToolButton:hover { background: #30353c; }
QTabBar::scroller { width: 18px; }
QTabBar::tab:selected { color: #7dff6a;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #363b42, stop:1 #1c1f23); }

QListView, QListWidget, QTableView, QTreeView { color: #d8dcdf; background: #0c0d0f; border: 1px solid #2c3138;
  alternate-background-color: #111316; selection-background-color: #1d5f28; selection-color: #ffffff; outline: 0; }
QListView::item:hover { background: #1a2a1d; }
QListView::item:selected { background: #1d5f28; color: #ffffff; }

QProgressBar { color: #e6e9ec; background: #0c0d0f; border: 1px solid #363c44; border-radius: 4px; text-align: center; }
QProgressBar::chunk { border-radius: 3px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5fe35a, stop:0.5 #1fa82c, stop:1 #0f6a19); }

QScrollBar:vertical { background: #101215; width: 12px; margin: 0; border: none; }
QScrollBar:horizontal { background: #101215; height: 12px; margin: 0; border: none; }
QScrollBar::handle:vertical { min-height: 24px; margin: 2px; border-radius: 4px;
  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #4a5059, stop:1 #343940); }
QScrollBar::handle:horizontal { min-width: 24px; margin: 2px; border-radius: 4px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a5059, stop:1 #343940); }
QScrollBar::handle:hover { background: #5a626c; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QMessageBox { background: #17191c; }
QMessageBox QLabel { color: #e0e4e7; }
QMessageBox QPushButton, QDialogButtonBox QPushButton { color: #e0e4e7; min-width: 70px; padding: 4px 12px;
  border: 1px solid #48505a; border-radius: 6px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3c424a, stop:0.5 #2a2f35, stop:1 #1f2328); }
QMessageBox QPushButton:hover, QDialogButtonBox QPushButton:hover { border-color: #6f7a86; }
QMessageBox QPushButton:pressed, QDialogButtonBox QPushButton:pressed { background: #1a1d21; }
)");
}

}  // namespace theme
