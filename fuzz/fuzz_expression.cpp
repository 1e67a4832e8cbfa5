// Feeds the expression evaluator with what a rule-function argument can hold: any text. Bytes
// stand for code units 0..255. Each text is parsed as the rule interpreter does (no identifier
// function) and again with a small host object graph behind an identifier function, and every
// reading of each tree is taken twice: a tree is immutable, so both reads must agree.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "engine/xml/expression/parser.h"

namespace {

using parlan::xml::IValue;
using parlan::xml::IValuePtr;
using parlan::xml::TExprType;
using parlan::xml::THostObject;
using parlan::xml::TPropertyKind;
using parlan::xml::TPropInfo;
using parlan::xml::TTypeInfo;

constexpr std::size_t kMaxInput = 4096;

// A node with a linked partner; every kind of property is published.
class Node : public THostObject {
public:
    Node* next = nullptr;
    std::int32_t ordinal = 0;

    std::u16string ClassName() const override { return u"TNode"; }
    std::span<const TPropInfo> PublishedProperties() const override {
        static const TPropInfo kProperties[] = {
            {u"Next", TPropertyKind::Class, nullptr},
            {u"Count", TPropertyKind::Integer, nullptr},
            {u"Letter", TPropertyKind::Char, nullptr},
            {u"Flag", TPropertyKind::Enumeration,
             std::make_shared<const TTypeInfo>(TTypeInfo{u"Boolean", {u"False", u"True"}})},
            {u"Mode", TPropertyKind::Enumeration,
             std::make_shared<const TTypeInfo>(TTypeInfo{u"TMode", {u"mdOff", u"mdOn"}})},
            {u"Ratio", TPropertyKind::Float, nullptr},
            {u"Title", TPropertyKind::String, nullptr},
            {u"Handler", TPropertyKind::Other, nullptr},
        };
        return kProperties;
    }
    std::int32_t GetOrdProp(const TPropInfo&) const override { return ordinal; }
    double GetFloatProp(const TPropInfo&) const override { return ordinal * 0.5; }
    std::u16string GetStrProp(const TPropInfo&) const override { return u"node"; }
    THostObject* GetObjectProp(const TPropInfo&) const override { return next; }
};

class ObjectValue : public parlan::xml::TExpression {
public:
    explicit ObjectValue(THostObject* object) : object_(object) {}
    THostObject* AsObject() const override { return object_; }
    TExprType ExprType() const override { return TExprType::Object; }

private:
    THostObject* object_;
};

// The outcome of one reading as text: its value or its failure message.
template <typename F>
std::string outcome(F&& read) {
    try {
        return "=" + read();
    } catch (const std::exception& e) {
        return std::string("!") + e.what();
    }
}

std::string narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) out += static_cast<char>(c & 0x7f);
    return out;
}

std::string readAll(const IValue& value) {
    std::string all;
    all += outcome([&] { return narrow(value.AsString()); });
    all += outcome([&] { return std::to_string(value.AsFloat()); });
    all += outcome([&] { return std::to_string(value.AsInteger()); });
    all += outcome([&] { return std::string(value.AsBoolean() ? "T" : "F"); });
    all += outcome([&] { return std::to_string(value.AsObject() != nullptr); });
    all += outcome([&] { return narrow(value.TypeName()); });
    all += outcome([&] { return std::to_string(static_cast<int>(value.ExprType())); });
    all += outcome([&] { return std::to_string(value.TestParameters()); });
    for (int type = 0; type < 6; ++type) {
        all +=
            outcome([&] { return std::to_string(value.CanReadAs(static_cast<TExprType>(type))); });
    }
    return all;
}

void check(const std::u16string& text, const parlan::xml::TIdentifierFunction& function) {
    IValuePtr value;
    try {
        value = parlan::xml::ParseExpression(text, function);
    } catch (const std::exception&) {
        return;
    }
    if (!value) __builtin_trap();  // ParseExpression never answers an empty node
    if (readAll(*value) != readAll(*value)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    const std::u16string text(data, data + size);
    check(text, {});

    static Node first;
    static Node second;
    first.next = &second;
    first.ordinal = 1;
    second.ordinal = 5;  // beyond TMode's members
    const parlan::xml::TIdentifierFunction hosts = [](const std::u16string& identifier,
                                                      std::unique_ptr<parlan::xml::TParameterList>&,
                                                      IValuePtr& value) {
        if (identifier == u"N") value = std::make_shared<ObjectValue>(&first);
        if (identifier == u"NIL") value = std::make_shared<ObjectValue>(nullptr);
    };
    check(text, hosts);
    return 0;
}
