#ifndef PARLAN_GUI_ACCESSIBILITY_H
#define PARLAN_GUI_ACCESSIBILITY_H

// What screen readers and UI automation are told about the programs' widgets beyond Qt's own
// description: top-level windows are windows and dialogs dialogs, a tool button that only opens
// a menu can have that menu opened through the accessibility interface, and the application
// lists only windows that are its own.

class QToolButton;

namespace parlan::gui {

/// Installs the programs' accessibility descriptions; the application object does it once.
void InstallAccessibility();

/// Makes a tool button that opens its menu a menu button for the keyboard and assistive tools:
/// Tab reaches it, Space, Enter, Alt+Down or F4 open the menu, and so does its accessible
/// action. Call it once the button has its menu and popup mode.
void MakeMenuButtonAccessible(QToolButton* button);

}  // namespace parlan::gui

#endif
