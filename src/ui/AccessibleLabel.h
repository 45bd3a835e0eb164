#pragma once
// Screen-reader view of labels that carry a name of their own.
//
// A QLabel given an accessible name ("Track title", "Tracks recorded") would
// otherwise hide what it shows: Qt reports the name and nothing of the text.
// Labels inside a window handed to installAccessibleLabels() report their
// name as the name and their current text (plain, as shown) as the
// description, so a screen reader says "Track title, Artist - Song"; such a
// label without a name of its own is named by its text, as Qt does. Labels
// elsewhere (dialogs) keep Qt's own view.
#include <QWidget>

// Call before the window's labels are made: a label's view is chosen the
// first time anything asks about it.
void installAccessibleLabels(QWidget *window);
