#include "gui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace parlan::gui {

namespace {

constexpr const char* kWindowProperty = "parlanAccessibleWindow";

QAccessibleInterface* WindowInterface(const QString& /*className*/, QObject* object) {
    if (object == nullptr || !object->isWidgetType() || !object->property(kWindowProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

void ExposeAsWindow(QWidget* window) {
    static const bool installed = [] {
        QAccessible::installFactory(WindowInterface);
        return true;
    }();
    (void)installed;
    window->setProperty(kWindowProperty, true);
}

}  // namespace parlan::gui
