#ifndef PARLAN_DESKTOP_CORE_SETTINGS_ACTIVELANGUAGE_H
#define PARLAN_DESKTOP_CORE_SETTINGS_ACTIVELANGUAGE_H

// The active language: the selected language of the opened extension with the engine objects
// that serve it, shared by the whole desktop program. It starts empty; the engine selection
// fills it.

#include <QString>

#include <cstdint>

#include "platform/automation/client.h"

namespace parlan::desktop {

/// The selected language of the opened extension and the engine that serves it.
struct TParlanLanguage {
    QString silcode;
    QString name;
    QString classification;
    QString partOfSpeech;
    /// The engine's root object; empty while no engine exists.
    parlan::ole::Object languages;
    /// The selected language's object of that root; empty while none is selected.
    parlan::ole::Object language;
    std::int32_t selectedIndex = 0;
    std::int32_t contentLevel = 0;
    QString progId;
    QString filePath;
};

}  // namespace parlan::desktop

#endif
