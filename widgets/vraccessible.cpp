// SPDX-License-Identifier: GPL-3.0-or-later
#include "vraccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// The property both the factory and the value events read.
constexpr char kValueProperty[] = "AccessibleValue";

class TVrAccessible : public QAccessibleWidget {
public:
    explicit TVrAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Indicator)
    {
    }

    // The value text is read from the widget's property each time it is asked for, so it is never
    // stale.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return widget()->property(kValueProperty).toString();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // Asked for each class from the most derived one up; the instruments
    // answer for their own class.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    // Only classes that declare the value property get this interface.
    if (object->metaObject()->indexOfProperty(kValueProperty) < 0)
        return nullptr;
    // The class must also derive from TVrGraphicImageControl; other widgets keep Qt's default
    // handling.
    if (!object->inherits("TVrGraphicImageControl"))
        return nullptr;
    return new TVrAccessible(static_cast<QWidget*>(object));
}

} // namespace

void InstallVrAccessible()
{
    // A static local is initialized once, so the factory is installed once however many
    // instruments are built.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void VrAccessibleValueChanged(QWidget* w)
{
    // The event is built only while an assistive tool is active.
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(w, w->property(kValueProperty));
    QAccessible::updateAccessibility(&event);
}
