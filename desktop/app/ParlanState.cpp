// The desktop program's state: loading and saving the settings, the folders, and opening an
// extension's engine and selecting its language.

#include "desktop/app/ParlanState.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "desktop/app/SysEnv.h"
#include "desktop/core/settings/Settings.h"
#include "desktop/core/settings/StyleSheet.h"
#include "desktop/pages/CustomTemplates.h"
#include "gui/ole_bridge.h"
#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"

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

// Why a folder cannot hold the program's files, or nothing when it can: it is made when missing
// and must be a folder this user can write in.
QString UnusableFolder(const QString& folder) {
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::filesystem::create_directories(path, error);
    if (error) return QString::fromStdString(error.message());
    if (!std::filesystem::is_directory(path, error)) return QStringLiteral("Not a directory");
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

ole::Object languageItem(const ole::Object& root, int index) {
    return ole::Object(root.getProperty(u"item", {index}).toDispatch());
}

}  // namespace

ParlanState::ParlanState() = default;

ParlanState::~ParlanState() {
    ReleaseEngine();
    const QString report = pagesName_.isEmpty() ? QString() : ErrorReportFile();
    ReleasePages();
    if (!temporaryFolder_.isEmpty()) RemoveTemporaryFolder(report);
}

// The session's temporary folder goes at exit, but for an error report in it: the browser may
// not have read it yet. The system's own cleaning of temporary files takes it in the end.
void ParlanState::RemoveTemporaryFolder(const QString& keep) {
    if (keep.isEmpty() || !QFileInfo(keep).isFile() || !keep.startsWith(htmlFolder_)) {
        QDir(temporaryFolder_).removeRecursively();
        return;
    }
    const auto removeAllBut = [](const QString& folder, const QString& kept) {
        QDir dir(folder);
        const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName() == kept) continue;
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                dir.remove(entry.fileName());
        }
    };
    // The html folder is the temporary folder's "html".
    removeAllBut(temporaryFolder_, QStringLiteral("html"));
    removeAllBut(htmlFolder_, QFileInfo(keep).fileName());
}

void ParlanState::LoadSettings() {
    desktop::LoadSettings(QString::fromLatin1(kSettingsKey), settings_, &startProblems_);
}

void ParlanState::SaveSettings() const {
    desktop::SaveSettings(QString::fromLatin1(kSettingsKey), settings_, language_);
}

QStringList ParlanState::RepairFonts() {
    const auto before = settings_.fonts;
    QStringList problems = RepairFontStrings(settings_);
    for (int i = 0; i < 8; ++i) {
        if (settings_.fonts[i] != before[i])
            StoreFontSetting(QString::fromLatin1(kSettingsKey), i, settings_.fonts[i]);
    }
    return problems;
}

void ParlanState::PrepareFolders() {
    dataFolder_ = ProgramDataFolder();
    if (const QString why = UnusableFolder(dataFolder_); !why.isEmpty())
        UseTemporaryDataFolder(dataFolder_, why);
    // The template folder itself is made when the first template is added.
    templates_ = std::make_unique<TCustomTemplates>(dataFolder_);
    htmlFolder_ = dataFolder_ + QStringLiteral("html/");
    const auto writeStyleSheet = [this] {
        QString problem;
        WriteStyleSheet(htmlFolder_, settings_, &problem);
        if (!problem.isEmpty()) startProblems_ << problem;
    };
    // Only a missing html folder counts as a first run: a user who deleted a single file
    // gets it back by deleting the folder. The style sheet is the exception: a first run that
    // stopped before writing it would leave every later page unstyled.
    if (QFileInfo::exists(htmlFolder_)) {
        if (const QString why = UnusableFolder(htmlFolder_); !why.isEmpty()) {
            UseTemporaryDataFolder(htmlFolder_, why);
            return PrepareFirstRun(writeStyleSheet);
        }
        ClaimPages();
        if (QFileInfo::exists(htmlFolder_ + QStringLiteral("style.css"))) return;
        try {
            const QString styleTemplate = htmlFolder_ + QStringLiteral("style_template.css");
            if (!QFileInfo::exists(styleTemplate))
                SaveResourceToFile(QString::fromLatin1(kStyleTemplateResource), styleTemplate);
            writeStyleSheet();
        } catch (const std::exception&) {
            // The pages still show, unstyled, and the next start tries again; stopping the
            // start here would leave the pages without their files.
        }
        return;
    }
    if (const QString why = UnusableFolder(htmlFolder_); !why.isEmpty())
        UseTemporaryDataFolder(htmlFolder_, why);
    PrepareFirstRun(writeStyleSheet);
}

void ParlanState::PrepareFirstRun(const std::function<void()>& writeStyleSheet) {
    ClaimPages();
    for (const FirstRunFile& f : kFirstRunFiles)
        SaveResourceToFile(QString::fromLatin1(f.resource), htmlFolder_ + QLatin1String(f.file));
    writeStyleSheet();
}

void ParlanState::UseTemporaryDataFolder(const QString& wanted, const QString& why) {
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/freeparlan-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(
            QStringLiteral("The folder \"%1\" cannot be used (%2), and no temporary folder "
                           "could be made in its place either.")
                .arg(wanted, why)
                .toStdString());
    }
    temporaryFolder_ = QFile::decodeName(pattern) + u'/';
    startProblems_ << QCoreApplication::translate(
                          "ParlanState",
                          "The folder \"%1\" cannot be used: %2.\n\nThis session keeps its pages "
                          "in the temporary folder \"%3\", which goes when the program ends; "
                          "templates added now go with it.")
                          .arg(wanted, why, temporaryFolder_);
    dataFolder_ = temporaryFolder_;
    templates_ = std::make_unique<TCustomTemplates>(dataFolder_);
    htmlFolder_ = dataFolder_ + QStringLiteral("html/");
    if (!QDir().mkpath(htmlFolder_))
        throw std::runtime_error("Cannot create the folder \"" + htmlFolder_.toStdString() + "\"");
}

QString ParlanState::PageFile(const QString& kind) const {
    return htmlFolder_ + kind + u'-' + pagesName_ + QStringLiteral(".html");
}

QString ParlanState::ErrorReportFile() const {
    return PageFile(QStringLiteral("errorreport"));
}

// Each running program holds the lock of its own ".pages-<name>.lock" in the html folder; pages
// whose lock nobody holds belong to a program that ended without removing them. An error report
// is left at exit on purpose, for the browser, and goes once it is old.
void ParlanState::ClaimPages() {
    QDir html(htmlFolder_);
    static const QRegularExpression kPage(
        QStringLiteral("^(?:verb|info|(errorreport))-(\\d+-\\d+)\\.html$"));
    static const QRegularExpression kLock(QStringLiteral("^\\.pages-(\\d+-\\d+)\\.lock$"));
    const auto held = [&](const QString& pid) {
        const QByteArray lock =
            QFile::encodeName(html.filePath(QStringLiteral(".pages-%1.lock").arg(pid)));
        const int fd = ::open(lock.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return busy;
    };
    const QDateTime reportsBefore = QDateTime::currentDateTimeUtc().addSecs(
        -std::chrono::duration_cast<std::chrono::seconds>(kErrorReportKept).count());
    for (const QString& name : html.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QString owner;
        if (const QRegularExpressionMatch page = kPage.match(name); page.hasMatch()) {
            const bool report = page.capturedLength(1) > 0;
            if (report && QFileInfo(html.filePath(name)).lastModified() >= reportsBefore) continue;
            owner = page.captured(2);
        } else if (const QRegularExpressionMatch lock = kLock.match(name); lock.hasMatch()) {
            owner = lock.captured(1);
        } else {
            continue;
        }
        if (!held(owner)) html.remove(name);
    }
    // The process and a count of the states it made: a test, or a host of two windows, may
    // hold two in one process.
    static std::atomic<int> made{0};
    // A program starting at the same moment may remove a lock file between its creation and
    // its lock: then the lock is on a file without a name, and another name is taken.
    for (int attempt = 0; attempt < 16 && pagesLock_ < 0; ++attempt) {
        pagesName_ = QStringLiteral("%1-%2").arg(::getpid()).arg(made++);
        const QByteArray own =
            QFile::encodeName(html.filePath(QStringLiteral(".pages-%1.lock").arg(pagesName_)));
        pagesLock_ = ::open(own.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat info {};
        if (pagesLock_ >= 0 && (::flock(pagesLock_, LOCK_EX | LOCK_NB) != 0 ||
                                ::fstat(pagesLock_, &info) != 0 || info.st_nlink == 0)) {
            ::close(pagesLock_);
            pagesLock_ = -1;
        }
    }
}

void ParlanState::ReleasePages() {
    if (pagesName_.isEmpty()) return;
    for (const char* kind : {"verb", "info"}) QFile::remove(PageFile(QLatin1String(kind)));
    QFile::remove(htmlFolder_ + QStringLiteral(".pages-%1.lock").arg(pagesName_));
    if (pagesLock_ >= 0) ::close(pagesLock_);
    pagesLock_ = -1;
    pagesName_.clear();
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
    // A pipe would hold the engine for good and a device feed it without end; neither is a
    // language file, and the user is told so rather than that it holds no language.
    try {
        files::requireRegularFile(QFile::encodeName(path).toStdString());
    } catch (const files::NotRegularFileError&) {
        return OpenResult::NotRegular;
    } catch (const files::FileError&) {
        // A file that cannot be opened is the engine's to report, as any other.
    }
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
