#pragma once
// The window's background faces. Full: dark brushed charcoal with a bevelled
// edge. Compact: dark blue bar. Each is painted once per size into a pixmap;
// repaints only copy the exposed part.

#include <QPixmap>
#include <QVector>
#include <QWidget>

class FacePanel : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { Full, Compact };

  explicit FacePanel(Kind, QWidget* parent = nullptr);

  Kind kind() const;

  // Adds a recessed, bevelled area (in this panel's coordinates) behind a
  // group of controls; `radius` rounds its corners.
  void addBezel(const QRect& area, int radius = 6);
  void clearBezels();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();

  struct Bezel {
    QRect area;
    int radius;
  };
  Kind m_kind;
  QVector<Bezel> m_bezels;
  QPixmap m_cache;
};
