#ifndef PARLAN_GUI_OLE_BRIDGE_H
#define PARLAN_GUI_OLE_BRIDGE_H

// The one place where the programs' QString meets the automation layer's BSTR and VARIANT, so
// that widget code reads and writes engine members in QString and int and never handles either
// by hand.

#include <QString>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/automation/client.h"

namespace parlan::gui {

/// The UTF-16 text of a QString, unit for unit.
std::u16string toU16(const QString& text);
/// UTF-16 text as a QString, unit for unit (embedded NULs included).
QString toQString(std::u16string_view text);
/// The text of an owned BSTR.
QString toQString(const ole::Bstr& text);
/// A new owned BSTR holding the QString's text.
ole::Bstr toBstr(const QString& text);

/// A string, integer, boolean or floating-point value as text; any other type (an object, an
/// empty value) throws AutomationError with DISP_E_TYPEMISMATCH.
QString toQString(const ole::Variant& value);
/// A value as an integer the way the automation layer converts it; throws AutomationError
/// naming the type when it cannot.
int toInt(const ole::Variant& value);
/// A value as a boolean the way the automation layer converts it; throws AutomationError naming
/// the type when it cannot.
bool toBool(const ole::Variant& value);

/// A QString passed by value.
ole::Arg arg(const QString& text);

/// A string passed by reference: the BSTR the callee sees and may replace, filled from a QString.
class StringRef {
public:
    explicit StringRef(const QString& text = {});
    /// The by-reference argument; valid while this StringRef lives.
    ole::Arg arg();
    /// The text now held, the callee's if it replaced it.
    QString value() const;

private:
    ole::Bstr bstr_;
};

/// Creates an engine object by ProgID (see ole::createObject).
ole::Object createObject(const QString& progId);
/// Reads a member as text; a failure names the member.
QString getString(const ole::Object& object, std::u16string_view member,
                  std::initializer_list<ole::Arg> args = {});
/// Reads a member as an integer; a failure names the member.
int getInt(const ole::Object& object, std::u16string_view member,
           std::initializer_list<ole::Arg> args = {});

}  // namespace parlan::gui

#endif
