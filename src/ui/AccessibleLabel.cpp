/*
 * Installs one accessibility factory that gives QLabels inside registered windows a view reporting
 * name and text separately. The factory is installed once per process; the window list holds
 * guarded pointers, so closed windows turn null and are pruned on the next registration.
 */
#include "ui/AccessibleLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QList>
#include <QPointer>

namespace {

QList<QPointer<QWidget>> &windows() {
  static QList<QPointer<QWidget>> list;
  return list;
}

class NamedLabelAccessible : public QAccessibleWidget {
 public:
  explicit NamedLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    const auto *label = static_cast<const QLabel *>(object());
    const bool named = !label->accessibleName().isEmpty();
    if (t == QAccessible::Name) return named ? label->accessibleName() : label->text();
    if (t == QAccessible::Description && named) return label->text();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface *labelFactory(const QString &className, QObject *object) {
  if (className != QLatin1String("QLabel")) return nullptr;
  auto *label = qobject_cast<QLabel *>(object);
  if (!label) return nullptr;
  for (const QPointer<QWidget> &w : windows())
    if (w && (w == label || w->isAncestorOf(label))) return new NamedLabelAccessible(label);
  return nullptr;
}

}  // namespace

void installAccessibleLabels(QWidget *window) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    QAccessible::installFactory(labelFactory);
  }
  windows().removeAll(nullptr);
  windows().append(window);
}
