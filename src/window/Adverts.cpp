// The advert list: REKLAMA puts the current title on it; its page clears it
// or deletes a row. The match itself runs in the play-stream title handler.
#include "window/MainWindow.h"

// The advert list is built on these handlers.
void TZUNO_VORTAK::AdvSmoothButton28Click() {}
void TZUNO_VORTAK::AdvSmoothButton30Click() {}
void TZUNO_VORTAK::AdvSmoothButton31Click() {}
