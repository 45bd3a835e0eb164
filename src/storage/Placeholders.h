#pragma once
// The single row an emptied list holds; recognised exactly (letter case included).
#include <QString>

namespace placeholder {
inline const QString radio = QStringLiteral("No radio");
inline const QString favorites = QStringLiteral("No favorites");
inline const QString waiting = QStringLiteral("No waiting");
inline const QString reklama = QStringLiteral("No reklama");
}  // namespace placeholder
