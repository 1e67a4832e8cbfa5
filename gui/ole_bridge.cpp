// Conversions between QString and int and the automation layer's BSTR and VARIANT, for the
// programs' calls into the engines.

#include "gui/ole_bridge.h"

#include "platform/text/utf.h"

namespace parlan::gui {

namespace {

// How a value's type reads in a message; only what can reach a client is named.
std::string typeName(VARTYPE type) {
    // The mask drops VT_BYREF and VT_ARRAY, so a by-reference string still reads as "a string".
    // The fallback prints the unmasked type, so its flag bits stay in the number: VT_BYREF|VT_DATE
    // prints as 16391 (0x4000 + 7).
    switch (type & VT_TYPEMASK) {
        case VT_EMPTY:
            return "an empty value";
        case VT_NULL:
            return "a null value";
        case VT_DISPATCH:
            return "an object";
        case VT_UNKNOWN:
            return "an interface";
        case VT_BSTR:
            return "a string";
        case VT_BOOL:
            return "a boolean";
        case VT_R4:
        case VT_R8:
            return "a floating-point number";
        default:
            return "a value of type " + std::to_string(type);
    }
}

// These are the types toQString lets through to the conversion. The mask admits their by-reference
// forms too. VT_EMPTY, VT_NULL, objects, VT_DATE, VT_CY and VT_DECIMAL return false.
bool isText(VARTYPE type) {
    switch (type & VT_TYPEMASK) {
        case VT_BSTR:
        case VT_BOOL:
        case VT_R4:
        case VT_R8:
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_I8:
        case VT_INT:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UI8:
        case VT_UINT:
            return true;
        default:
            return false;
    }
}

// Runs one conversion and rethrows the automation layer's OleError as an AutomationError with the
// same status. Its text says what was wanted and what type came: an object read as an integer
// gives "Expected an integer, got an object".
template <class F>
auto converted(const ole::Variant& value, const char* wanted, F&& convert) {
    try {
        return convert();
    } catch (const ole::OleError& e) {
        throw ole::AutomationError(
            e.code(), "Expected " + std::string(wanted) + ", got " + typeName(value.type()));
    }
}

// Conversion failures of a member's result keep the member's name, as call failures do.
template <class F>
auto ofMember(std::u16string_view member, F&& read) {
    try {
        return read();
    } catch (const ole::AutomationError& e) {
        // An error that already names a member, such as one from the call itself, passes through
        // unchanged. Only one without a member, such as a conversion failure raised by converted,
        // gets this member attached, with its code and text kept.
        if (!e.member().empty()) throw;
        throw ole::AutomationError::ofMember(e.code(), e.what(), text::toUtf8(member));
    }
}

}  // namespace

std::u16string toU16(const QString& text) {
    return text.toStdU16String();
}

// The explicit length keeps embedded NULs instead of stopping at the first one.
QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString toQString(const ole::Bstr& text) {
    return toQString(text.view());
}

ole::Bstr toBstr(const QString& text) {
    return ole::Bstr(toU16(text));
}

QString toQString(const ole::Variant& value) {
    // Checking the type first makes an object or empty value fail with DISP_E_TYPEMISMATCH without
    // attempting the conversion. A conversion that still fails is reworded by converted.
    if (!isText(value.type())) {
        throw ole::AutomationError(DISP_E_TYPEMISMATCH,
                                   "Expected text, got " + typeName(value.type()));
    }
    return converted(value, "text", [&] { return toQString(value.toString()); });
}

int toInt(const ole::Variant& value) {
    return converted(value, "an integer", [&] { return value.toInt(); });
}

bool toBool(const ole::Variant& value) {
    return converted(value, "a boolean", [&] { return value.toBool(); });
}

ole::Arg arg(const QString& text) {
    return ole::Arg(toU16(text));
}

StringRef::StringRef(const QString& text) : bstr_(toBstr(text)) {}

ole::Arg StringRef::arg() {
    // The argument points at bstr_'s own slot, so whatever BSTR the callee leaves there is what
    // value() reads afterwards.
    return ole::Arg::byRef(bstr_);
}

QString StringRef::value() const {
    return toQString(bstr_);
}

ole::Object createObject(const QString& progId) {
    return ole::createObject(toU16(progId));
}

QString getString(const ole::Object& object, std::u16string_view member,
                  std::initializer_list<ole::Arg> args) {
    // The member name wraps both the call and the conversion, so a result of the wrong type is
    // also reported against the member.
    return ofMember(member, [&] { return toQString(object.get(member, args)); });
}

int getInt(const ole::Object& object, std::u16string_view member,
           std::initializer_list<ole::Arg> args) {
    return ofMember(member, [&] { return toInt(object.get(member, args)); });
}

}  // namespace parlan::gui
