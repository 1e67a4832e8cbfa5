#ifndef PARLAN_ENGINE_COMMON_OBJECTMODEL_LANGUAGES_H
#define PARLAN_ENGINE_COMMON_OBJECTMODEL_LANGUAGES_H

// The root of the object model (TLanguages) and what a backend defines for it.

#include <memory>

#include <string_view>

#include "engine/common/objectmodel/BaseConjugator.h"
#include "engine/common/objectmodel/LexmonTypeLib.h"
#include "engine/common/objectmodel/ObjectModel.h"
#include "platform/automation/object.h"

namespace parlan::lexmon {

/// The process-wide list colour of this build, in the layout 0x00BBGGRR; the backend defines it.
extern const int32_t ListColor;
/// The file-dialog filter of this build's files ("description|*.ext"); the backend defines it.
extern const std::u16string_view kFileFilter;

/// The root of the object model: the languages of one loaded extension. It owns the engine state
/// that every object handed out from it shares.
class TLanguages final : public ole::CollectionObject<ILanguages, ILanguage> {
public:
    TLanguages();
    ~TLanguages() override;

    HRESULT get_GetIndex(BSTR silcode, int32_t* Value) override;
    HRESULT put_stringdata(BSTR Value) override;
    HRESULT get_ListColor(int32_t* Value) override;
    HRESULT put_htmldir(BSTR Value) override;
    HRESULT get_filter(BSTR* Value) override;
    HRESULT get_Copyright(BSTR* Value) override;

protected:
    int32_t itemCount() override;
    ILanguage* createItem(int32_t index) override;
    // The root reports its failures without naming an interface.
    const GUID& errorGuid() const override { return GUID_NULL; }

private:
    std::shared_ptr<TBaseConjugator> conjugator_;
    // How the objects handed out reach the conjugator; let go of before it, so that they can
    // tell the root is gone.
    EngineBinding binding_;
};

/// The engine data folder: the folder named like the server beside the library file, with a
/// trailing separator.
std::u16string EngineDataFolder();

/// A new Language object for language index of conjugator, with one reference for the caller.
ILanguage* NewLanguage(EngineRef conjugator, int32_t index);

}  // namespace parlan::lexmon

#endif
