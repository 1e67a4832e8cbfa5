#ifndef PARLAN_DESKTOP_APP_PARLANSTATE_H
#define PARLAN_DESKTOP_APP_PARLANSTATE_H

// The one owner of the desktop program's state: the settings, the folders and the active
// language with the engine that serves the opened file. Widgets show it and call it; nothing
// here opens a dialog.

#include <QString>

#include <memory>

#include "desktop/settings/common_types.h"
#include "platform/automation/client.h"

namespace parlan::desktop {

class TCustomTemplates;

/// The version the captions carry; it names the program's generation, not its build.
inline constexpr const char* kCaptionVersion = "7.0";

/// Settings, folders, the engine of the opened file and its selected language.
class ParlanState {
public:
    ParlanState();
    ~ParlanState();
    ParlanState(const ParlanState&) = delete;
    ParlanState& operator=(const ParlanState&) = delete;

    /// Loads the settings from the registry (and counts this start).
    void LoadSettings();
    /// Writes the settings and the active language's file to the registry.
    void SaveSettings() const;
    TParlanSettings& Settings() { return settings_; }
    const TParlanSettings& Settings() const { return settings_; }
    const TParlanLanguage& Language() const { return language_; }

    /// Establishes the data folder with the user's template list over it and, on first run,
    /// the html folder with the first-run files and "style.css". Throws "Error in
    /// GetSpecialFolderLocation" when no data folder exists.
    void PrepareFolders();
    QString DataFolder() const { return dataFolder_; }
    QString HtmlFolder() const { return htmlFolder_; }
    /// The user's templates in the data folder; none before PrepareFolders has found it.
    TCustomTemplates* Templates() const { return templates_.get(); }

    /// The ProgID of the engine that serves a file, from its extension; empty for any other.
    static QString EngineProgId(const QString& path);

    /// Replaces the engine by a new one of progId. Either step failing leaves no engine and
    /// answers false without a message, as a file no engine can open is no error.
    bool CreateEngine(const QString& progId);
    /// Makes root the engine of the file about to be opened (CreateEngine's second step).
    void AdoptEngine(ole::Object root) { language_.languages = std::move(root); }
    /// Hands the engine the html folder and loads the file; engine failures propagate.
    void LoadFile(const QString& path);
    /// The number of languages the engine's file holds.
    int LanguageCount() const;
    /// Name of language index, as the selector lists it.
    QString LanguageName(int index) const;
    /// Records the file the engine has open once it has languages.
    void SetOpenedFile(const QString& progId, const QString& path);
    /// Makes language index the active language: its code, name and content level.
    void SelectLanguage(int index);
    /// The conjugation view's part of speech, as the record keeps it for the other views.
    void SetPartOfSpeechText(const QString& text) { language_.partOfSpeech = text; }
    /// Releases the engine; the record holds none afterwards.
    void ReleaseEngine();

    /// The main window's caption for the opened file and language.
    QString Caption() const;
    /// The caption before any file is opened; noFile is the text that stands for the file.
    static QString StartCaption(const QString& noFile);

private:
    int ContentLevel(const ole::Object& language) const;

    TParlanSettings settings_;
    TParlanLanguage language_;
    QString dataFolder_;
    QString htmlFolder_;
    std::unique_ptr<TCustomTemplates> templates_;
};

}  // namespace parlan::desktop

#endif
