// The desktop program's state: loading and saving the settings, the folders, and opening an
// extension's engine and selecting its language.

#include "desktop/app/ParlanState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "desktop/app/SysEnv.h"
#include "desktop/core/settings/Settings.h"
#include "desktop/core/settings/StyleSheet.h"
#include "desktop/pages/CustomTemplates.h"
#include "gui/ole_bridge.h"

namespace parlan::desktop {

namespace {

/// The files a first run puts into the html folder, in the order they are written.
struct FirstRunFile {
    const char* resource;
    const char* file;
};
constexpr FirstRunFile kFirstRunFiles[] = {
    {":/desktop/firstrun/parlan6_file01", "frontpage_template.html"},
    {":/desktop/firstrun/parlan6_file02", "index_template.html"},
    {":/desktop/firstrun/parlan6_file03", "logobar.gif"},
    {":/desktop/firstrun/parlan6_file04", "refresh.gif"},
    {kStyleTemplateResource, "style_template.css"},
};

ole::Object languageItem(const ole::Object& root, int index) {
    return ole::Object(root.getProperty(u"item", {index}).toDispatch());
}

}  // namespace

ParlanState::ParlanState() = default;

ParlanState::~ParlanState() {
    ReleaseEngine();
}

void ParlanState::LoadSettings() {
    desktop::LoadSettings(QString::fromLatin1(kSettingsKey), settings_);
}

void ParlanState::SaveSettings() const {
    desktop::SaveSettings(QString::fromLatin1(kSettingsKey), settings_, language_);
}

void ParlanState::PrepareFolders() {
    dataFolder_ = ProgramDataFolder();
    if (!QDir().mkpath(dataFolder_))
        throw std::runtime_error("Cannot create the folder \"" + dataFolder_.toStdString() + "\"");
    // The template folder itself is made when the first template is added.
    templates_ = std::make_unique<TCustomTemplates>(dataFolder_);
    htmlFolder_ = dataFolder_ + QStringLiteral("html/");
    // Only a missing html folder counts as a first run: a user who deleted a single file
    // gets it back by deleting the folder. The style sheet is the exception: a first run that
    // stopped before writing it would leave every later page unstyled.
    if (QFileInfo::exists(htmlFolder_)) {
        if (QFileInfo::exists(htmlFolder_ + QStringLiteral("style.css"))) return;
        try {
            const QString styleTemplate = htmlFolder_ + QStringLiteral("style_template.css");
            if (!QFileInfo::exists(styleTemplate))
                SaveResourceToFile(QString::fromLatin1(kStyleTemplateResource), styleTemplate);
            WriteStyleSheet(htmlFolder_, settings_);
        } catch (const std::exception&) {
            // The pages still show, unstyled, and the next start tries again; stopping the
            // start here would leave the pages without their files.
        }
        return;
    }
    if (!QDir().mkpath(htmlFolder_))
        throw std::runtime_error("Cannot create the folder \"" + htmlFolder_.toStdString() + "\"");
    for (const FirstRunFile& f : kFirstRunFiles)
        SaveResourceToFile(QString::fromLatin1(f.resource), htmlFolder_ + QLatin1String(f.file));
    WriteStyleSheet(htmlFolder_, settings_);
}

QString ParlanState::EngineProgId(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toUpper();
    if (extension == QLatin1String(".XML")) return QStringLiteral("lexmon5xml.languages");
    if (extension == QLatin1String(".QPM")) return QStringLiteral("lexmon5qpm.languages");
    return {};
}

ParlanState::OpenResult ParlanState::OpenFile(const QString& progId, const QString& path) {
    // The new engine is made and loaded beside the old one: a file that cannot be shown must
    // not cost the user the language already on screen.
    ole::Object root;
    try {
        root = gui::createObject(progId);
    } catch (const ole::AutomationError& e) {
        engineError_ = QString::fromStdString(e.detail());
        return OpenResult::NoEngine;
    } catch (const std::exception& e) {
        engineError_ = QString::fromUtf8(e.what());
        return OpenResult::NoEngine;
    }
    gui::StringRef htmlDir(htmlFolder_);
    root.put(u"htmldir", htmlDir.arg());
    gui::StringRef file(path);
    root.put(u"stringdata", file.arg());
    if (gui::getInt(root, u"count") <= 0) return OpenResult::NoLanguages;
    AdoptEngine(std::move(root));
    SetOpenedFile(progId, path);
    return OpenResult::Opened;
}

void ParlanState::AdoptEngine(ole::Object root) {
    ReleaseEngine();
    language_.languages = std::move(root);
}

int ParlanState::LanguageCount() const {
    return gui::getInt(language_.languages, u"count");
}

QString ParlanState::LanguageName(int index) const {
    return gui::getString(languageItem(language_.languages, index), u"name");
}

void ParlanState::SetOpenedFile(const QString& progId, const QString& path) {
    language_.progId = progId;
    language_.filePath = path;
}

void ParlanState::SelectLanguage(int index) {
    language_.selectedIndex = index;
    language_.language.reset();
    wordCounts_.clear();
    // The selector's index goes to the engine by reference, once for each read.
    const auto item = [&] {
        std::int32_t byReference = index;
        return ole::Object(
            language_.languages.getProperty(u"item", {ole::Arg::byRef(byReference)}).toDispatch());
    };
    language_.silcode = gui::getString(item(), u"silcode");
    const ole::Object language = item();
    language_.name = gui::getString(language, u"name");
    language_.contentLevel = ContentLevel(language);
    // The views' language object, fetched with the index by reference, as every engine accepts it.
    try {
        language_.language = item();
    } catch (const std::exception&) {
        // The conjugation view says so when it finds no language to show.
    }
    emit languageChanged();
}

std::int32_t ParlanState::WordCount(std::int32_t partOfSpeech) {
    if (const auto known = wordCounts_.find(partOfSpeech); known != wordCounts_.end())
        return known->second;
    // The engine receives the part-of-speech index by reference.
    std::int32_t byReference = partOfSpeech;
    const std::int32_t count = gui::getInt(language_.language.getObject(u"partsofspeech")
                                               .getObject(u"item", {ole::Arg::byRef(byReference)})
                                               .getObject(u"words"),
                                           u"count");
    wordCounts_[partOfSpeech] = count;
    return count;
}

int ParlanState::ContentLevel(const ole::Object& language) {
    // Each probe is guarded on its own: a language that fails to answer one question may
    // still answer the next.
    int words = 0;
    try {
        const ole::Object parts = language.getObject(u"partsofspeech");
        // A language without parts of speech has no first one to ask; what an engine answers
        // for it then may be another language's.
        if (gui::getInt(parts, u"Count") > 0) {
            const ole::Object first(parts.getProperty(u"item", {0}).toDispatch());
            words = gui::getInt(first.getObject(u"words"), u"count");
            wordCounts_[0] = words;
        }
    } catch (const std::exception&) {
        words = 0;
    }
    if (words > 0) return 2;
    const auto answers = [](auto&& probe) {
        try {
            return probe();
        } catch (const std::exception&) {
            return false;
        }
    };
    if (answers([&] { return !gui::getString(language, u"HTML").isEmpty(); }) ||
        answers([&] { return gui::getInt(language.getObject(u"references"), u"count") > 0; }) ||
        answers([&] { return gui::getInt(language.getObject(u"wherespoken"), u"count") > 0; }))
        return 1;
    return 0;
}

void ParlanState::ReleaseEngine() {
    wordCounts_.clear();
    language_.language.reset();
    language_.languages.reset();
}

QString ParlanState::Caption() const {
    return QCoreApplication::translate("Tmainform", "FreeParlan %1 - %2 - %3")
        .arg(QLatin1String(kCaptionVersion), QFileInfo(language_.filePath).fileName(),
             language_.name);
}

QString ParlanState::StartCaption(const QString& noFile) {
    return QCoreApplication::translate("Tmainform", "FreeParlan %1 - %2 - %3")
        .arg(QLatin1String(kCaptionVersion), noFile, QString());
}

}  // namespace parlan::desktop
