// TLanguages, the root of the object model: it makes the backend's conjugator over the engine's
// data folder, loads extensions and hands out their languages.

#include "engine/common/objectmodel/Languages.h"

#include <filesystem>
#include <stdexcept>

#include "platform/automation/module.h"
#include "platform/text/utf.h"

namespace parlan::lexmon {

std::u16string EngineDataFolder() {
    const std::string library = ole::modulePathOf(reinterpret_cast<const void*>(&EngineDataFolder));
    const std::string folder = std::filesystem::path(library).parent_path().string();
    return text::toUtf16(folder + "/" + serverIdentity().libraryName + "/");
}

TLanguages::TLanguages()
    : conjugator_(CreateConjugator(EngineDataFolder())), binding_(conjugator_) {}

TLanguages::~TLanguages() = default;

int32_t TLanguages::itemCount() {
    return conjugator_->GetLanguageCount();
}

ILanguage* TLanguages::createItem(int32_t index) {
    if (index < 0 || index >= itemCount()) ListIndexError(index);
    return NewLanguage(binding_.ref(), index);
}

HRESULT TLanguages::get_GetIndex(BSTR silcode, int32_t* Value) {
    return guard(
        [&] { *Value = conjugator_->IndexOfCode(std::u16string(ole::bstrView(silcode))); });
}

HRESULT TLanguages::put_stringdata(BSTR Value) {
    return guard([&] {
        const std::u16string path(ole::bstrView(Value));
        // The file system stops a path at its first NUL: loading that shorter path would load a
        // file the caller did not name.
        if (path.find(u'\0') != std::u16string::npos)
            throw std::invalid_argument("The language file path contains a NUL character");
        conjugator_->LoadLanguageFile(path);
    });
}

HRESULT TLanguages::get_ListColor(int32_t* Value) {
    return guard([&] { *Value = ListColor; });
}

HRESULT TLanguages::put_htmldir(BSTR Value) {
    return guard([&] {
        std::u16string folder(ole::bstrView(Value));
        // The engines write and name their files as the folder followed by the file name.
        if (!folder.empty() && folder.back() != u'/') folder += u'/';
        conjugator_->SetHtmlDir(std::move(folder));
    });
}

HRESULT TLanguages::get_filter(BSTR* Value) {
    return guard([&] { *Value = ole::allocBstr(kFileFilter); });
}

HRESULT TLanguages::get_Copyright(BSTR* Value) {
    return guard([&] { *Value = ole::allocBstr(conjugator_->GetCopyright()); });
}

}  // namespace parlan::lexmon
