// What the programs add to Qt's accessibility: window roles for top-level windows and dialogs,
// and menus of menu-only tool buttons opened on request.

#include "gui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QToolButton>

namespace parlan::gui {

namespace {

// A tool button whose press opens its menu at once. Qt describes it as a button whose menu
// action does nothing, so assistive tools cannot open the menu at all.
class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(QToolButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !text.isEmpty()) return text;
        // A button without a name of its own is known by its caption, else by its hint.
        text = button()->text().isEmpty() ? button()->toolTip() : button()->text();
        return text.remove(u'&');
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override {
        if (!button()->isEnabled()) return {};
        return {showMenuAction(), pressAction()};
    }

    void doAction(const QString& name) override {
        if (!button()->isEnabled()) return;
        if (name != showMenuAction() && name != pressAction()) return;
        // The menu runs its own event loop; the assistive tool's call must return first.
        QPointer<QToolButton> target = button();
        QMetaObject::invokeMethod(
            target,
            [target] {
                if (target) target->showMenu();
            },
            Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
};

// Opens its button's menu for the keys that open a menu button.
class MenuKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* button = static_cast<QToolButton*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool opens =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_F4 ||
            (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier) != 0);
        if (!opens || button->menu() == nullptr || !button->isEnabled())
            return QObject::eventFilter(watched, event);
        button->showMenu();
        return true;
    }
};

// Qt asks the factory about objects of every library, some built without type information
// (the web engine's), which the sanitizer's check of the object's dynamic type cannot follow.
#if defined(__clang__)
#define PARLAN_ANY_QOBJECT __attribute__((no_sanitize("vptr")))
#else
#define PARLAN_ANY_QOBJECT
#endif

PARLAN_ANY_QOBJECT QAccessibleInterface* describe(const QString& className, QObject* object) {
    // Only the kinds of widget described here are looked at; everything else is left to Qt.
    const bool menuButton = className == QLatin1String("QToolButton");
    const bool window =
        className == QLatin1String("QDialog") || className == QLatin1String("QWidget");
    if ((!menuButton && !window) || object == nullptr || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (menuButton) {
        auto* button = static_cast<QToolButton*>(widget);
        if (button->popupMode() == QToolButton::InstantPopup && button->menu() != nullptr)
            return new MenuButtonAccessible(button);
        return nullptr;
    }
    // Windows of no more special kind: without this, a dialog or a plain top-level widget is
    // a client area ("filler") that assistive tools do not offer as a window.
    const Qt::WindowType type = widget->windowType();
    if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

}  // namespace

void MakeMenuButtonAccessible(QToolButton* button) {
    // Space opens it already, as it presses any button; the other keys are the menu keys.
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(new MenuKeys(button));
    // A description made before the button had its menu (while an assistive tool was already
    // listening) is a plain button's; the next one asked for is a menu button's.
    QAccessibleInterface* known = QAccessible::queryAccessibleInterface(button);
    if (known != nullptr && dynamic_cast<MenuButtonAccessible*>(known) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&describe);
        return true;
    }();
    (void)installed;
}

}  // namespace parlan::gui
