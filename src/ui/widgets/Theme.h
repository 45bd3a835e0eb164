#pragma once
// Colours, font and style sheet of the dark window face.

#include <QColor>
#include <QFont>
#include <QString>

namespace theme {

// Dark style for the standard controls that sit on the face: labels, check
// boxes, radio buttons, edit boxes, tab pages, list views, progress bars,
// scroll bars and message boxes.
QString styleSheet();

QColor lime();       // scrolling title, station name, lit "already recorded" LED
QColor faceText();   // ordinary text on the face
QColor green();      // RGB(0,128,0): caption of the active list button
QColor grey();       // RGB(90,90,90): caption of the inactive list button
QColor ledRed();     // default lit colour of an LED
QColor ledGreen();   // the other lit colour of an LED
QColor faceBase();   // darkest face tone (behind text areas)

// Tahoma-like sans serif at 11 pixels (DejaVu Sans where Tahoma is absent).
QFont faceFont();

}  // namespace theme
