// The registered automation servers and whether their libraries load, for the technical report.

#include "desktop/core/report/COMFinder.h"

#include <QRegularExpression>

#include <exception>
#include <string>

#include "platform/automation/client.h"
#include "platform/automation/ole.h"
#include "platform/automation/registry_keys.h"
#include "platform/registry/registry.h"

namespace parlan::desktop {

namespace {

using registry::Root;

// Guards every index accessor below, so a negative index or one at or past the end gives an empty
// result and never touches the list.
bool inRange(int i, const QStringList& list) {
    return i >= 0 && i < list.size();
}

}  // namespace

// The list is filled at once, so Count and the accessors are usable right after construction; Scan
// may be called again to refresh it.
TCOMFinder::TCOMFinder(QString pattern) : pattern_(std::move(pattern)) {
    Scan();
}

QString TCOMFinder::AnchoredPattern(const QString& pattern) {
    QString anchored = pattern;
    if (!anchored.startsWith(u'^')) anchored.prepend(u'^');
    // A "$" counts as the end anchor only when it is the sole one and stands last.
    const qsizetype dollar = anchored.indexOf(u'$');
    // For "lexmon.*.languages" both anchors are added, giving "^lexmon.*.languages$"; for "a$b$"
    // the first "$" is at 1, not last, so another is appended: "^a$b$$".
    if (dollar < 0 || dollar != anchored.size() - 1) anchored.append(u'$');
    return anchored;
}

void TCOMFinder::Scan() {
    progIds_.clear();
    const QRegularExpression expression(AnchoredPattern(pattern_),
                                        QRegularExpression::CaseInsensitiveOption);
    // An invalid pattern leaves the list empty rather than throwing, so Count is then 0 and Report
    // gives an empty string.
    if (!expression.isValid()) return;
    try {
        // The empty subkey path enumerates the top-level keys of the classes root, where each
        // ProgID is a key of its own.
        for (const std::string& name : registry::subkeyNames(Root::ClassesRoot, "")) {
            const QString key = QString::fromStdString(name);
            if (expression.match(key).hasMatch()) progIds_.append(key);
        }
    } catch (const std::exception&) {
        // A registry failure midway discards what was already matched, so the list is either a
        // full scan or empty, never a partial one.
        progIds_.clear();
    }
}

QString TCOMFinder::ProgIDAt(int i) const {
    return inRange(i, progIds_) ? progIds_[i] : QString();
}

QString TCOMFinder::ServerPathAt(int i) const {
    // The path is read from the registry on every call and not cached, so it reflects the registry
    // at call time.
    return inRange(i, progIds_) ? GetServerPath(progIds_[i]) : QString();
}

bool TCOMFinder::CanCreateAt(int i) const {
    return inRange(i, progIds_) && CanCreate(progIds_[i]);
}

bool TCOMFinder::CanCreate(const QString& progId) {
    try {
        // Actually instantiates the server, so each call may load its library; any exception, not
        // only std::exception, counts as failure.
        ole::Object object = ole::createObject(progId.toStdU16String());
        // Releases the object at once; only whether creation succeeded is kept.
        object.reset();
        return true;
    } catch (...) {
        return false;
    }
}

QString TCOMFinder::GetClsid(const QString& progId) {
    try {
        // Reads the default (unnamed) value of the ProgID's class-identifier key; a missing value
        // gives an empty string, as does a registry error.
        const auto value =
            registry::readString(Root::ClassesRoot, ole::progIdClsidKey(progId.toStdString()), "");
        return value ? QString::fromStdString(*value) : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

QString TCOMFinder::GetServerPath(const QString& progId) {
    const QString clsid = GetClsid(progId);
    if (clsid.isEmpty()) return QString();
    try {
        const auto id = ole::parseGuid(clsid.toStdString());
        // A class identifier text that does not parse as a GUID yields an empty path rather than
        // an error.
        if (!id) return QString();
        const std::string key = ole::inprocServerKey(*id);
        const auto path = registry::readString(Root::ClassesRoot, key, "");
        QString result = path ? QString::fromStdString(*path) : QString();
        const auto codeBase = registry::readString(Root::ClassesRoot, key, "CodeBase");
        if (codeBase && !codeBase->empty())
            result += QLatin1String("\r\n\t\t") + QString::fromStdString(*codeBase);
        return result;
    } catch (const std::exception&) {
        return QString();
    }
}

QString TCOMFinder::Report() const {
    QString report;
    for (int i = 0; i < Count(); ++i) {
        // Each entry is "\tProgID; OK." or "Failure.", then the path indented by two tabs, each
        // line ending in CR LF; CanCreateAt tries to create the object here, once per entry.
        report += QStringLiteral("\t%1; %2\r\n\t\t%3\r\n")
                      .arg(ProgIDAt(i),
                           CanCreateAt(i) ? QStringLiteral("OK.") : QStringLiteral("Failure."),
                           ServerPathAt(i));
    }
    return report;
}

}  // namespace parlan::desktop
