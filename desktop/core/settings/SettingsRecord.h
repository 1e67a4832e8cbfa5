#ifndef PARLAN_DESKTOP_CORE_SETTINGS_SETTINGSRECORD_H
#define PARLAN_DESKTOP_CORE_SETTINGS_SETTINGSRECORD_H

// The settings record the whole desktop program shares. It starts zeroed; the registry load
// fills it.

#include <QString>

#include <array>
#include <cstdint>

namespace parlan::desktop {

/// Translation-memory connection, kept in the registry for a feature that reads nothing of it.
struct TParlanTM {
    QString name;
    QString connectionString;
};

/// Every setting of the desktop program, as the registry holds it.
struct TParlanSettings {
    TParlanTM tm;
    std::int32_t sameCount = 0;
    std::int32_t outlookFolder = 0;
    std::int32_t outlookItem = 0;
    bool onlineOptions = false;
    QString comObject;
    QString comString;
    QString silCode;
    std::int32_t windowTop = 0;
    std::int32_t windowLeft = 0;
    std::int32_t windowHeight = 0;
    std::int32_t windowWidth = 0;
    std::int32_t richLayout = 0;
    std::int32_t languageListFilter = 0;
    bool verbTableCustomization = false;
    bool languageListToolbar = false;
    bool languageListInfoPane = false;
    bool conjugatorMorphoPane = false;
    bool generalOutlookBar = false;
    bool generalLanguageHeader = false;
    bool checkSystemDirectory = false;
    bool showArchaic = false;
    bool warnNonExistent = false;
    bool showAboutBox = false;
    bool fontsExpertMode = false;
    QString fontsCSS;
    /// Font strings of the roles 1 to 8 (index 0 is font 1).
    std::array<QString, 8> fonts;
    QString installation;
    std::int32_t usageCount = 0;
    std::int32_t daysSinceFirstUse = 0;
};

}  // namespace parlan::desktop

#endif
