// Runs the main window's long file work on a thread and shows the progress dialog with Cancel
// once it takes longer than half a second.
#include "constructor/app/BusyProgress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace parlan::constructor {

void RunWithProgress(QWidget* parent, const QString& label,
                     const std::function<void(FileProgress& progress)>& work) {
    FileProgress progress;
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();

    // Short work ends here, without any dialog; what the user types meanwhile waits for it.
    QTimer::singleShot(kProgressDelayMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!thread->isFinished()) {
        QProgressDialog dialog(label, QObject::tr("Cancel"), 0, 1000, parent);
        // Screen readers announce the window by its title.
        dialog.setWindowTitle(label);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setMinimumDuration(0);
        QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
            progress.cancel = true;
            dialog.setLabelText(QObject::tr("Cancelling..."));
            dialog.setCancelButton(nullptr);
        });
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
            const std::uint64_t total = progress.total;
            const std::uint64_t done = progress.done;
            if (total > 0)
                dialog.setValue(
                    static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
        });
        tick.start(50);
        dialog.show();
        // The thread may have ended while the dialog was made.
        if (!thread->isFinished()) loop.exec();
    }
    thread->wait();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace parlan::constructor
