// IMPORT PLAYLIST: adds the stations of a playlist file to the radio list.
#include "window/MainWindow.h"

// Importing is built on this handler.
void TZUNO_VORTAK::AdvSmoothButton19Click() {}
