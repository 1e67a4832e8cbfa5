#ifndef PARLAN_GUI_ACCESSIBILITY_H
#define PARLAN_GUI_ACCESSIBILITY_H

#include <QWidget>

namespace parlan::gui {

/// Makes a top-level window of a plain widget class known to assistive technology as a window;
/// Qt shows such a widget as a client area, so a screen reader would not announce it.
void ExposeAsWindow(QWidget* window);

}  // namespace parlan::gui

#endif
