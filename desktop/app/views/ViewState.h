#ifndef PARLAN_DESKTOP_APP_VIEWS_VIEWSTATE_H
#define PARLAN_DESKTOP_APP_VIEWS_VIEWSTATE_H

// What the views see of the program's state: the settings, the html folder and the active
// language with its engine objects. The state owns them; a view keeps no copy of an engine
// object or of the language's identity, and shows the language anew whenever the state says
// it changed, so nothing a view shows can outlive the file it came from.

#include <QObject>
#include <QString>

#include <cstdint>

#include "desktop/core/settings/ActiveLanguage.h"
#include "desktop/core/settings/SettingsRecord.h"

namespace parlan::desktop {

/// The state the views read, and its one signal.
class TViewState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual TParlanSettings& Settings() = 0;
    virtual const TParlanSettings& Settings() const = 0;
    virtual const TParlanLanguage& Language() const = 0;
    virtual QString HtmlFolder() const = 0;
    /// The file in the html folder this program's error report is written to.
    virtual QString ErrorReportFile() const = 0;
    /// The conjugation view's part of speech, as the record keeps it for the other views.
    virtual void SetPartOfSpeechText(const QString& text) = 0;
    /// The number of words of a part of speech of the active language. The engine reloads the
    /// part of speech on every read of it, so the state reads it once per language; throws
    /// where the read fails.
    virtual std::int32_t WordCount(std::int32_t partOfSpeech) = 0;

Q_SIGNALS:
    /// Another language (or the same one of a file opened again) became the active one.
    void languageChanged();
};

}  // namespace parlan::desktop

#endif
