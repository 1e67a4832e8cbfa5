#ifndef PARLAN_CONSTRUCTOR_APP_BUSYPROGRESS_H
#define PARLAN_CONSTRUCTOR_APP_BUSYPROGRESS_H

// Long file work of the main window (opening and saving a large project) runs on a thread of its
// own, so the window goes on painting; past half a second a progress dialog shows whose Cancel
// asks the work to stop.

#include <QString>
#include <QWidget>

#include <functional>

#include "constructor/project/ProjectFile.h"

namespace parlan::constructor {

/// Runs work on a worker thread and answers when it is over, rethrowing what it threw. Until the
/// dialog shows, the user's input waits; then the dialog is modal: either way nothing the work
/// reads changes under it. The dialog's bar follows progress (done of total); Cancel sets its
/// cancel flag.
void RunWithProgress(QWidget* parent, const QString& label,
                     const std::function<void(FileProgress& progress)>& work);

/// How long work runs before the progress dialog shows, in milliseconds.
inline constexpr int kProgressDelayMs = 500;

}  // namespace parlan::constructor

#endif
