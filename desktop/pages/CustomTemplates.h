#ifndef PARLAN_DESKTOP_PAGES_CUSTOMTEMPLATES_H
#define PARLAN_DESKTOP_PAGES_CUSTOMTEMPLATES_H

// The user's page templates: HTML files of the user's own in the data folder's "templates/"
// folder. A template belongs to one context (engine ProgID, language extension file name,
// language code and part of speech), which its file name spells before the description:
// "lexmon5xml.languages[spanish.xml]SPN[0]My layout.html". Renaming the extension file, or
// opening it with another engine, therefore hides its templates.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace parlan::desktop {

/// The largest template file that is read. A template is one page of HTML, a few KiB; past this
/// limit a file is no template, and reading it would cost the program its memory and time.
inline constexpr qint64 kMaxTemplateBytes = qint64{4} << 20;

/// The bytes of a template file (or of a file about to become one). Only a regular file of at
/// most kMaxTemplateBytes is read; anything else (a device, a pipe, a folder, a larger file,
/// one that cannot be read) throws std::runtime_error with a message for the user that names
/// the file. A symbolic link counts as the file it leads to.
QByteArray ReadTemplateFile(const QString& path);

/// The templates of one context, as the conjugation view lists them in template mode.
class TCustomTemplates {
public:
    /// A list over `dataFolder`'s "templates/" folder, with the empty context (part of speech -1).
    explicit TCustomTemplates(const QString& dataFolder);

    /// Takes a new context and reads the names of its templates from the folder anew.
    /// `filePath` is the extension's path; only its file name counts.
    void SelectContext(const QString& progId, const QString& filePath, const QString& code,
                       int partOfSpeech);

    /// Number of templates found by the last SelectContext.
    int TemplateCount() const { return static_cast<int>(names_.size()); }
    /// Full path of template index; empty outside the list.
    QString TemplatePath(int index) const;
    /// The description of template index (its file name between the context and ".html");
    /// empty outside the list.
    QString TemplateDescription(int index) const;

    /// The file name (without folder) of the context's template with this description.
    QString TemplateFileName(const QString& description) const;
    /// The file name pattern of the context's templates, "*" standing for the description.
    QString TemplateMask() const;

    /// Copies sourceFile in as the context's template with this description, replacing one of
    /// the same description, and creates the folder first when needed. Answers whether the
    /// template was written; a missing source or a failed copy writes nothing and is no error.
    /// The source is read as ReadTemplateFile reads it.
    /// The list itself is not read again until the next SelectContext. When nothing was written
    /// and why is given, it receives the reason in words for the user.
    bool AddTemplate(const QString& sourceFile, const QString& description, QString* why = nullptr);
    /// Deletes the file of template index, if it is there. The list is not read again until the
    /// next SelectContext.
    void DeleteTemplate(int index);

    /// The folder the templates live in, ending with "/".
    const QString& Folder() const { return folder_; }
    /// The template file names of the context, in the user's locale order without regard to case.
    const QStringList& Names() const { return names_; }

private:
    QString contextPrefix() const;

    QString progId_;
    QString extensionName_;
    QString code_;
    int partOfSpeech_ = -1;
    QString folder_;
    QStringList names_;
};

}  // namespace parlan::desktop

#endif
