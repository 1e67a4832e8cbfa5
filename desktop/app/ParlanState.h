#ifndef PARLAN_DESKTOP_APP_PARLANSTATE_H
#define PARLAN_DESKTOP_APP_PARLANSTATE_H

// The one owner of the desktop program's state: the settings, the folders and the active
// language with the engine that serves the opened file. Widgets show it and call it; nothing
// here opens a dialog.

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "desktop/app/views/ViewState.h"
#include "desktop/core/settings/ActiveLanguage.h"
#include "desktop/core/settings/SettingsRecord.h"
#include "platform/automation/client.h"

namespace parlan::desktop {

class TCustomTemplates;

/// The version the captions carry; it names the program's generation, not its build.
inline constexpr const char* kCaptionVersion = "7.0";

/// How long an error report outlives the program that wrote it: the user's browser opens it
/// in its own time, maybe after the program has ended, and may read it again.
inline constexpr std::chrono::hours kErrorReportKept{24};

/// Settings, folders, the engine of the opened file and its selected language.
class ParlanState : public TViewState {
    Q_OBJECT
public:
    ParlanState();
    ~ParlanState() override;
    ParlanState(const ParlanState&) = delete;
    ParlanState& operator=(const ParlanState&) = delete;

    /// Loads the settings from the registry (and counts this start).
    void LoadSettings();
    /// Writes the settings and the active language's file to the registry.
    void SaveSettings() const;
    /// Replaces each font string that does not convert by its default, in the settings and in
    /// the registry (so it is reported once), and answers one message per font replaced.
    QStringList RepairFonts();
    TParlanSettings& Settings() override { return settings_; }
    const TParlanSettings& Settings() const override { return settings_; }
    const TParlanLanguage& Language() const override { return language_; }

    /// Establishes the data folder with the user's template list over it and, on first run,
    /// the html folder with the first-run files and "style.css". Throws "Error in
    /// GetSpecialFolderLocation" when no data folder exists. A data folder that cannot be made
    /// or written gives way, for this session, to a private temporary folder (removed at exit,
    /// but for an error report written there), and StartProblems says which folder and why.
    /// This process's pages get names of their own in the html folder (PageFile), and pages
    /// that processes no longer running left there are removed (their error reports once they
    /// are older than kErrorReportKept).
    void PrepareFolders();
    QString DataFolder() const { return dataFolder_; }
    QString HtmlFolder() const override { return htmlFolder_; }
    /// The file this process writes the page of that kind ("verb", "info") to: another instance
    /// of the program on the same data folder writes pages of its own, so neither shows the
    /// other's word. The pages share the folder's style sheet and pictures.
    QString PageFile(const QString& kind) const;
    /// This process's error report: a page of its own like the others, which is left in place
    /// at exit for the browser that shows it.
    QString ErrorReportFile() const override;
    /// What the user is to be told once the window is up: the data folder that could not be
    /// used, a style-sheet template passed over.
    const QStringList& StartProblems() const { return startProblems_; }
    /// The user's templates in the data folder; none before PrepareFolders has found it.
    TCustomTemplates* Templates() const { return templates_.get(); }

    /// The ProgID of the engine that serves a file, from its extension; empty for any other.
    static QString EngineProgId(const QString& path);

    /// What OpenFile made of a file.
    enum class OpenResult {
        Opened,       ///< a fresh engine holds the file; no language is selected yet
        NoEngine,     ///< the engine of the file's kind cannot be created
        NoLanguages,  ///< the file holds no language
        NotRegular,   ///< the name leads to a folder, a pipe, a device or a view of the system
    };
    /// Creates a fresh engine of progId, hands it the html folder and the file and, when the
    /// file holds a language, makes it the engine of the record in place of the old one. Any
    /// other outcome leaves the engine, the file and the language as they were; failures of the
    /// engine while it loads the file propagate, with the same guarantee. After NoEngine,
    /// EngineError says why.
    OpenResult OpenFile(const QString& progId, const QString& path);
    /// The creation failure of the last OpenFile that answered NoEngine.
    QString EngineError() const { return engineError_; }
    /// Makes root the engine of the record, in place of any other.
    void AdoptEngine(ole::Object root);
    /// The number of languages the engine's file holds.
    int LanguageCount() const;
    /// Name of language index, as the selector lists it.
    QString LanguageName(int index) const;
    /// Records the file the engine has open once it has languages.
    void SetOpenedFile(const QString& progId, const QString& path);
    /// Makes language index the active language (its object, code, name and content level)
    /// and tells the views.
    void SelectLanguage(int index);
    void SetPartOfSpeechText(const QString& text) override { language_.partOfSpeech = text; }
    std::int32_t WordCount(std::int32_t partOfSpeech) override;
    /// Releases the engine; the record holds none afterwards.
    void ReleaseEngine();

    /// The main window's caption for the opened file and language.
    QString Caption() const;
    /// The caption before any file is opened; noFile is the text that stands for the file.
    static QString StartCaption(const QString& noFile);

private:
    int ContentLevel(const ole::Object& language);

    TParlanSettings settings_;
    TParlanLanguage language_;
    void UseTemporaryDataFolder(const QString& wanted, const QString& why);
    void PrepareFirstRun(const std::function<void()>& writeStyleSheet);
    void ClaimPages();
    void ReleasePages();
    void RemoveTemporaryFolder(const QString& keep);

    QString dataFolder_;
    QString htmlFolder_;
    QString temporaryFolder_;  // the session's own data folder, removed at exit; empty if none
    int pagesLock_ = -1;       // held while this state's pages are in the html folder
    QString pagesName_;        // what this state's page names hold: "<pid>-<count>"
    QStringList startProblems_;
    std::unique_ptr<TCustomTemplates> templates_;
    QString engineError_;
    /// The word counts read for the active language, by part of speech.
    std::map<std::int32_t, std::int32_t> wordCounts_;
};

}  // namespace parlan::desktop

#endif
