#ifndef PARLAN_DESKTOP_CORE_REPORT_COMFINDER_H
#define PARLAN_DESKTOP_CORE_REPORT_COMFINDER_H

// Which automation servers are registered under HKEY_CLASSES_ROOT, where their libraries are
// and whether they load: the installed engines as the technical report lists them.

#include <QString>
#include <QStringList>

namespace parlan::desktop {

/// The registered ProgIDs whose whole name matches a pattern, ignoring case.
class TCOMFinder {
public:
    /// Scans the registry for ProgIDs matching `pattern` (anchored at both ends unless given).
    explicit TCOMFinder(QString pattern);

    /// Fills the list anew from the registry, in the registry's enumeration order.
    void Scan();

    /// Number of ProgIDs found.
    int Count() const { return static_cast<int>(progIds_.size()); }
    /// The i-th ProgID; empty past the end.
    QString ProgIDAt(int i) const;
    /// The i-th ProgID's server path; empty past the end.
    QString ServerPathAt(int i) const;
    /// Whether an object of the i-th ProgID can be created; false past the end.
    bool CanCreateAt(int i) const;

    /// Whether an object of the ProgID can be created (and released at once).
    static bool CanCreate(const QString& progId);
    /// The class identifier registered for the ProgID; empty when there is none.
    static QString GetClsid(const QString& progId);
    /// The server library of the ProgID, with its code base on further lines when it has one.
    static QString GetServerPath(const QString& progId);

    /// One entry per ProgID: its name and "OK." or "Failure.", its server path below.
    QString Report() const;

    /// The pattern as matched: with "^" in front and "$" at the end where it lacks them.
    static QString AnchoredPattern(const QString& pattern);

private:
    QString pattern_;
    QStringList progIds_;
};

}  // namespace parlan::desktop

#endif
