// The late-bound reads of an engine's words for the word list, and what a word source does by
// default with the reads a test source need not write.

#include "desktop/wordlist/WordSource.h"

#include "gui/ole_bridge.h"
#include "platform/text/utf.h"

namespace parlan::desktop {

EngineWordSource::EngineWordSource(ole::Object language, std::int32_t partOfSpeechIndex)
    : language_(std::move(language)), partOfSpeechIndex_(partOfSpeechIndex) {}

const ole::Object& EngineWordSource::words() {
    if (!words_) {
        // The engine's interface takes the part-of-speech index by reference.
        std::int32_t partOfSpeech = partOfSpeechIndex_;
        words_ = language_.getObject(u"partsofspeech")
                     .getObject(u"item", {ole::Arg::byRef(partOfSpeech)})
                     .getObject(u"words");
    }
    return words_;
}

ole::Object EngineWordSource::word(std::int32_t index) {
    std::int32_t wordIndex = index;
    return words().getObject(u"item", {ole::Arg::byRef(wordIndex)});
}

std::int32_t EngineWordSource::count() {
    return gui::getInt(words(), u"count");
}

void EngineWordSource::read(std::int32_t index, TWordRecord& record) {
    record.index = index;
    const ole::Object item = word(index);
    record.name = gui::getString(item, u"name");
    record.displayName = gui::getString(item, u"nameW");
}

void EngineWordSource::readKind(std::int32_t index, TWordRecord& record) {
    const ole::Object item = word(index);
    record.type = gui::getInt(item, u"ty");
    record.common = gui::toBool(item.get(u"IsCommon"));
}

void WordSource::readKind(std::int32_t /*index*/, TWordRecord& /*record*/) {}

QString EngineWordSource::displayName(std::int32_t index) {
    return gui::getString(word(index), u"nameW");
}

ole::Variant EngineWordSource::readCached(const ole::Object& object, DISPID& id,
                                          std::u16string_view name,
                                          std::initializer_list<ole::Arg> args) {
    if (id == DISPID_UNKNOWN) id = object.dispid(name);
    return object.invoke(id, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

void EngineWordSource::appendDisplayName(std::int32_t index, std::u16string& out) {
    // The same reads as word(index) and then `nameW`, by DISPIDs looked up once and without a
    // QString in between: this runs for every word of the list before the first search.
    std::int32_t wordIndex = index;
    const ole::Object item(
        readCached(words(), itemId_, u"item", {ole::Arg::byRef(wordIndex)}).toDispatch());
    const ole::Variant name = readCached(item, nameWId_, u"nameW", {});
    if (name.type() == VT_BSTR) {
        out += ole::bstrView(name.get()->bstrVal);
    } else {
        out += gui::toU16(gui::toQString(name));
    }
}

QString WordSource::displayName(std::int32_t index) {
    TWordRecord record;
    read(index, record);
    return record.displayName;
}

void WordSource::appendDisplayName(std::int32_t index, std::u16string& out) {
    const QString name = displayName(index);
    out.append(reinterpret_cast<const char16_t*>(name.utf16()),
               static_cast<std::size_t>(name.size()));
}

}  // namespace parlan::desktop
