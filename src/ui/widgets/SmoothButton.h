#pragma once
// A rounded rectangular glossy button with a caption (line breaks in the
// caption start new lines) or a symbol instead of the caption.

#include <QAbstractButton>

#include "ui/widgets/GlassButton.h"

class SmoothButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SmoothButton(const QString& caption = {}, QWidget* parent = nullptr);

  void setCaptionColor(const QColor&);
  QColor captionColor() const;  // light grey until set

  void setSymbol(GlassButton::Symbol);
  GlassButton::Symbol symbol() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QStringList captionLines() const;

  QColor m_captionColor;
  GlassButton::Symbol m_symbol = GlassButton::Symbol::None;
  bool m_hover = false;
};
