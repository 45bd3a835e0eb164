#pragma once
// A round, glassy push button with a drawn symbol. When the button is much
// wider than tall it becomes a glass pill and shows its text instead.

#include <QAbstractButton>

class GlassButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Symbol { None, Play, Pause, Backward, Forward, Record, Close, Settings, Compact, Expand, Timer,
                      ArrowUp, ArrowDown, Stop };

  explicit GlassButton(Symbol s = Symbol::None, QWidget* parent = nullptr);

  void setSymbol(Symbol);
  Symbol symbol() const;

  // Colour of the drawn symbol or text; Record always draws red.
  void setSymbolColor(const QColor&);
  QColor symbolColor() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Symbol m_symbol;
  QColor m_symbolColor;
  bool m_hover = false;
};
