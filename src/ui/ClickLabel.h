#pragma once
// A label that reports clicks and mouse presses (pictures, drag labels,
// title lines). Its text is always plain text: titles and station names come
// from outside and are shown exactly as they are, never as markup.
#include <QLabel>

class QMouseEvent;

class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickLabel(const QString &text = QString(), QWidget *parent = nullptr);

  // Fitting, for one-line title labels. A horizontally centred text is shown
  // whole: in a smaller font where the label's own does not hold it, down to
  // kMinFitPixels. A text that does not fit even so, and a left-aligned one,
  // is shown from its start and cut only at its end ("…").
  static constexpr int kMinFitPixels = 8;
  void setFitText(bool on);
  bool fitText() const { return fit_; }

  // What a fitting label draws: the text (cut or whole), the font's pixel
  // size, and whether the text is shown whole.
  struct Shown {
    QString text;
    int pixelSize = 0;
    bool whole = true;
    bool centred = false;
  };
  Shown shown() const;

 signals:
  void clicked();                  // a press and release inside the label
  void mouseDown(QMouseEvent *);   // every press, before the label handles it

 protected:
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void paintEvent(QPaintEvent *e) override;

 private:
  bool fit_ = false;
};
