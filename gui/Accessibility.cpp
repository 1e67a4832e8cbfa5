// What the programs add to Qt's accessibility: window and dialog roles for top-level windows,
// menus of menu-only tool buttons opened on request and read while open, and the list of the
// application's windows.

#include "gui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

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

    // The open menu is a window of its own, which Qt lists nowhere in the tree: it hangs under
    // its button while it is open, so that a screen reader can read and choose its items.
    int childCount() const override { return openMenu() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        QMenu* menu = openMenu();
        return index == 0 && menu != nullptr ? QAccessible::queryAccessibleInterface(menu)
                                             : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        QMenu* menu = openMenu();
        return menu != nullptr && child != nullptr && child->object() == menu ? 0 : -1;
    }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
    QMenu* openMenu() const {
        QMenu* menu = button()->menu();
        return menu != nullptr && menu->isVisible() ? menu : nullptr;
    }
};

// The application's windows as assistive tools see them. The web view draws each page in a
// window of its own that is never shown; it is none of the program's windows, so it is left
// out of the list.
class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(windows().size()); }
    QAccessibleInterface* child(int index) const override {
        const QObjectList list = windows();
        if (index < 0 || index >= list.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        return static_cast<int>(windows().indexOf(child->object()));
    }

private:
    static QObjectList windows() {
        QObjectList list;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Popup || window->type() == Qt::Desktop) continue;
            QAccessibleInterface* root = window->accessibleRoot();
            if (root == nullptr || root->object() == nullptr) continue;
            if (!root->object()->isWidgetType() && !window->isVisible()) continue;
            list.append(root->object());
        }
        return list;
    }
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
    if (object != nullptr && object == QCoreApplication::instance())
        return new ApplicationAccessible;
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
    // Windows of no more special kind: without this, a plain top-level widget is a client area
    // ("filler") that assistive tools do not offer as a window. A dialog is a dialog (a message
    // box, described by Qt before it comes here, an alert).
    const Qt::WindowType type = widget->windowType();
    if (!widget->isWindow() || (type != Qt::Window && type != Qt::Dialog)) return nullptr;
    const bool dialog = type == Qt::Dialog || className == QLatin1String("QDialog");
    return new QAccessibleWidget(widget, dialog ? QAccessible::Dialog : QAccessible::Window);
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
