// The constructor's WYSIWYG page editor as the author meets it: how long a page of a given size
// takes from SetDocumentHTML until the editor reports the document ready, how long a keystroke
// takes from the key event until the page has taken it in and the view has drawn it, and how
// long a read of the markup (FlushDocument, which the main window does before it saves or
// switches pages) takes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "constructor/editor/HTMLEdit.h"
#include "gui/Application.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 120000;

/// A scratch home, so nothing touches the user's folders.
struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/parlan-bench-editor-XXXXXX";
        root = mkdtemp(pattern);
        for (const char* sub : {"data", "home", "cache", "config"})
            fs::create_directories(root / sub);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("HOME", (root / "home").c_str(), 1);
    }
    ~Scratch() { fs::remove_all(root); }
    fs::path root;
};

/// A conjugation page of about bytes bytes: a table of forms, as the constructor's pages hold.
QString Page(int bytes) {
    QString html = QStringLiteral(
        "<html><head><link rel=\"stylesheet\" href=\"style.css\"><title></title></head><body>"
        "<h2>parler</h2><table border=1>");
    for (int row = 0; html.size() < bytes; ++row)
        html += QStringLiteral("<tr><td>form %1</td><td>parl\u00e9 %1</td><td>note %1</td></tr>")
                    .arg(row);
    return html + QStringLiteral("</table></body></html>");
}

/// Runs the event loop until signal fires once.
template <typename Signal>
bool WaitFor(parlan::constructor::THTMLEdit* editor, Signal signal) {
    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, [&loop] { loop.exit(1); });
    const auto connection = QObject::connect(editor, signal, &loop, [&loop] { loop.exit(0); });
    const int result = loop.exec();
    QObject::disconnect(connection);
    return result == 0;
}

void BM_SetDocumentToReady(benchmark::State& state) {
    parlan::constructor::THTMLEdit editor;
    editor.resize(900, 700);
    editor.show();
    if (!WaitFor(&editor, &parlan::constructor::THTMLEdit::DocumentComplete))
        state.SkipWithError("the first document never completed");
    const QString pages[2] = {Page(static_cast<int>(state.range(0))),
                              Page(static_cast<int>(state.range(0)) + 1)};
    int turn = 0;
    for (auto _ : state) {
        editor.SetDocumentHTML(pages[turn++ % 2]);
        if (!WaitFor(&editor, &parlan::constructor::THTMLEdit::DocumentComplete)) {
            state.SkipWithError("a document never completed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetDocumentToReady)
    ->Arg(50 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(3 * 1024 * 1024)
    ->Arg(10 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same pages in a plain web view loaded from a file, scripts and editing off: the time the
// browser itself needs for a page, which the editor's load is measured against.
void PlainViewLoads(benchmark::State& state, bool laidOut) {
    const fs::path folder = fs::path(getenv("HOME")) / "plain-view";
    fs::create_directories(folder);
    const QString pages[2] = {Page(static_cast<int>(state.range(0))),
                              Page(static_cast<int>(state.range(0)) + 1)};
    const QString files[2] = {QString::fromStdString((folder / "a.html").string()),
                              QString::fromStdString((folder / "b.html").string())};
    for (int i = 0; i < 2; ++i) {
        QFile file(files[i]);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("the page file could not be written");
            return;
        }
        file.write(pages[i].toUtf8());
    }
    QWebEngineView view;
    view.resize(900, 700);
    view.show();
    int turn = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(kWaitMs, &loop, [&loop] { loop.exit(1); });
        QObject::connect(&view, &QWebEngineView::loadFinished, &loop,
                         [&loop](bool ok) { loop.exit(ok ? 0 : 1); });
        view.load(QUrl::fromLocalFile(files[turn++ % 2]));
        if (loop.exec() != 0) {
            state.SkipWithError("a page never loaded");
            break;
        }
        if (laidOut) {
            QEventLoop layout;
            view.page()->runJavaScript(QStringLiteral("document.documentElement.offsetHeight"),
                                       QWebEngineScript::ApplicationWorld,
                                       [&layout](const QVariant&) { layout.quit(); });
            layout.exec();
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
void BM_PlainViewLoadsPage(benchmark::State& state) {
    PlainViewLoads(state, false);
}
BENCHMARK(BM_PlainViewLoadsPage)
    ->Arg(50 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(10 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same, up to the page's first layout: the load event does not wait for it, while an editor
// is ready only once it can place the caret, which needs the layout.
void BM_PlainViewLaysOutPage(benchmark::State& state) {
    PlainViewLoads(state, true);
}
BENCHMARK(BM_PlainViewLaysOutPage)
    ->Arg(50 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(3 * 1024 * 1024)
    ->Arg(10 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Where the author types: the heading above the table, or a cell of the table's second row.
enum class Where { Heading, Cell };

struct Place {
    const char* script;  // puts the caret there
    const char* typed;   // what the markup holds once an "x" is typed there
};

Place PlaceOf(Where where) {
    if (where == Where::Heading)
        return {
            "(() => { const r = document.createRange();"
            " r.setStart(document.querySelector('h2').firstChild, 6);"
            " getSelection().removeAllRanges(); getSelection().addRange(r); })()",
            "parlerx"};
    return {
        "(() => { const r = document.createRange();"
        " r.setStart(document.querySelectorAll('td')[4].firstChild, 0);"
        " getSelection().removeAllRanges(); getSelection().addRange(r); })()",
        "xparl\u00e9 1<"};
}

// A ready editor showing a page of bytes bytes, the caret where the author types.
bool ShowPage(parlan::constructor::THTMLEdit& editor, int bytes, Where where = Where::Heading) {
    editor.resize(900, 700);
    editor.show();
    editor.activateWindow();
    editor.SetDocumentHTML(Page(bytes));
    if (!editor.DocumentReady() &&
        !WaitFor(&editor, &parlan::constructor::THTMLEdit::DocumentComplete))
        return false;
    editor.DHTML->setFocus(Qt::OtherFocusReason);
    QEventLoop placed;
    editor.DHTML->page()->runJavaScript(QString::fromUtf8(PlaceOf(where).script),
                                        parlan::constructor::THTMLEdit::kScriptWorld,
                                        [&placed](const QVariant&) { placed.quit(); });
    placed.exec();
    return true;
}

// The widget that takes the keystrokes of an editor showing the benchmark's page, or null when
// the page never completed (the benchmark is then skipped).
QWidget* TypingTarget(parlan::constructor::THTMLEdit& editor, benchmark::State& state,
                      Where where = Where::Heading) {
    if (!ShowPage(editor, static_cast<int>(state.range(0)), where)) {
        state.SkipWithError("the document never completed");
        return nullptr;
    }
    return editor.DHTML->focusProxy();
}

bool Flush(parlan::constructor::THTMLEdit& editor) {
    QEventLoop loop;
    bool answered = false;
    QTimer::singleShot(kWaitMs, &loop, [&loop] { loop.exit(1); });
    editor.FlushDocument([&] {
        answered = true;
        loop.exit(0);
    });
    return answered || loop.exec() == 0;
}

// Runs the event loop until the view has drawn its next frame. The view draws what the page
// has sent it, so a frame drawn after the page reported a change shows the page after it.
bool WaitForFrame(QWidget* target) {
    auto* view = qobject_cast<QQuickWidget*>(target);
    if (view == nullptr || view->quickWindow() == nullptr) return false;
    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, [&loop] { loop.exit(1); });
    const auto connection = QObject::connect(view->quickWindow(), &QQuickWindow::afterRendering,
                                             &loop, [&loop] { loop.exit(0); });
    const int result = loop.exec();
    QObject::disconnect(connection);
    return result == 0;
}

// Types one key per iteration until the page has taken it and the view shows it, as the author
// sees it, then checks the markup holds it. The page reports the change before it lays out and
// paints the page again, so the report alone would leave out what the author waits for.
void TypeUntilTaken(benchmark::State& state, parlan::constructor::THTMLEdit& editor,
                    QWidget* target, Where where = Where::Heading) {
    // The part of each figure between the page's report and the frame that shows the key.
    double drawing = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        QTest::keyClick(target, Qt::Key_X);
        if (!WaitFor(&editor, &parlan::constructor::THTMLEdit::Edited)) {
            state.SkipWithError("the keystroke never reached the page");
            break;
        }
        clock.start();
        if (!WaitForFrame(target)) {
            state.SkipWithError("the view never showed the keystroke");
            break;
        }
        drawing += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["drawn_ms"] = benchmark::Counter(drawing, benchmark::Counter::kAvgIterations);
    if (!Flush(editor) || !editor.DocumentHTML().contains(QString::fromUtf8(PlaceOf(where).typed)))
        state.SkipWithError("the typed text is not in the markup");
}

void BM_KeystrokeToPage(benchmark::State& state) {
    parlan::constructor::THTMLEdit editor;
    QWidget* target = TypingTarget(editor, state);
    if (target == nullptr) return;
    TypeUntilTaken(state, editor, target);
}
BENCHMARK(BM_KeystrokeToPage)
    ->Arg(50 * 1024)
    ->Arg(200 * 1024)
    ->Arg(400 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same keystroke in a cell of the page's table, where authors type most: the browser lays
// the table out again after it.
void BM_KeystrokeInTableCell(benchmark::State& state) {
    parlan::constructor::THTMLEdit editor;
    QWidget* target = TypingTarget(editor, state, Where::Cell);
    if (target == nullptr) return;
    TypeUntilTaken(state, editor, target, Where::Cell);
}
BENCHMARK(BM_KeystrokeInTableCell)
    ->Arg(50 * 1024)
    ->Arg(200 * 1024)
    ->Arg(400 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same keystroke with the heading as the only editable element instead of the whole
// document. The page, its layout and the editor's script are the same; only the editing root is
// small. The engine's own work after a keystroke walks the whole editing root (the text it keeps
// of it for input methods is made anew after each change), so with the document as the root a
// keystroke costs time in proportion to the page; this shows what the page alone costs.
void BM_KeystrokeSmallEditingRoot(benchmark::State& state) {
    parlan::constructor::THTMLEdit editor;
    if (!ShowPage(editor, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the document never completed");
        return;
    }
    QEventLoop narrowed;
    editor.DHTML->page()->runJavaScript(
        QStringLiteral("(() => { const h = document.querySelector('h2');"
                       " document.designMode = 'off'; h.contentEditable = 'true'; h.focus();"
                       " const r = document.createRange(); r.setStart(h.firstChild, 6);"
                       " getSelection().removeAllRanges(); getSelection().addRange(r); })()"),
        parlan::constructor::THTMLEdit::kScriptWorld,
        [&narrowed](const QVariant&) { narrowed.quit(); });
    narrowed.exec();
    TypeUntilTaken(state, editor, editor.DHTML->focusProxy());
}
BENCHMARK(BM_KeystrokeSmallEditingRoot)
    ->Arg(50 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A keystroke and the read that follows it, as when the author saves right after typing.
void BM_KeystrokeThenFlush(benchmark::State& state) {
    parlan::constructor::THTMLEdit editor;
    QWidget* target = TypingTarget(editor, state);
    if (target == nullptr) return;
    for (auto _ : state) {
        QTest::keyClick(target, Qt::Key_X);
        if (!Flush(editor)) {
            state.SkipWithError("the page never answered");
            break;
        }
    }
    if (!editor.DocumentHTML().contains(QStringLiteral("parlerx")))
        state.SkipWithError("the typed text is not in the markup");
}
BENCHMARK(BM_KeystrokeThenFlush)
    ->Arg(50 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const Scratch scratch;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Chromium refuses to run as root with its sandbox; a measurement is no reason to refuse.
    if (geteuid() == 0) setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    parlan::gui::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
