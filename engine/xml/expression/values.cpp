// The value nodes of parsed expressions and their fixed conversions between text, numbers,
// booleans and host objects.

#include "engine/xml/expression/values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "engine/common/parlan_strings.h"
#include "engine/xml/expression/number_text.h"
#include "platform/text/ascii.h"
#include "platform/text/utf.h"

namespace parlan::xml {
namespace {

using exprtext::FloatToText;
using exprtext::IntToText;

// Raises EExpression with the given message. Being noreturn lets non-void readings end with a call
// to it and no return statement.
[[noreturn]] void fail(const std::string& message) {
    throw EExpression(message);
}

// Each number names the reading that raised, so a report shows which operator arm was reached with
// a result type that its ExprType does not allow.
[[noreturn]] void internalError(int code) {
    fail("Internal parser error. Code " + std::to_string(code));
}

std::string utf8(std::u16string_view text) {
    return text::toUtf8(text);
}

// Writes upper-case TRUE or FALSE, the same words that TTypeCast::AsBoolean accepts back in any
// ASCII case.
std::u16string booleanText(bool value) {
    return value ? u"TRUE" : u"FALSE";
}

// A null object has no class; naming it keeps messages and texts readable instead of
// dereferencing nothing.
std::u16string classNameOf(const THostObject* object) {
    return object != nullptr ? object->ClassName() : u"nil";
}

// The ordinal indexes the type's member list. For the built-in Boolean type, ordinal 1 gives
// "True", while -1 or 2 raises RangeCheckError instead of reading outside the list.
std::u16string memberName(const TTypeInfo& type, std::int32_t ordinal) {
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= type.Members.size()) {
        throw RangeCheckError();
    }
    return type.Members[static_cast<std::size_t>(ordinal)];
}

// Callers compute in 64 bits, where no sum, difference or product of two 32-bit values can
// overflow. The range test catches the result, so 2147483647 + 1 = 2147483648 raises
// IntegerOverflowError instead of wrapping.
std::int32_t checkedInteger(std::int64_t exact) {
    if (exact < std::numeric_limits<std::int32_t>::min() ||
        exact > std::numeric_limits<std::int32_t>::max()) {
        throw IntegerOverflowError();
    }
    return static_cast<std::int32_t>(exact);
}

// Float faults raise instead of producing NaN or infinity, so no non-finite value travels on
// through a tree (host properties excepted, whose values are the host's business).
double checkedFloat(double value) {
    if (std::isnan(value)) throw FloatingPointError("Invalid floating point operation");
    if (std::isinf(value)) throw FloatingPointError("Floating point overflow");
    return value;
}

// A zero divisor is split in two: 0/0 and NaN/0 are an invalid operation, and any other x/0 is a
// division by zero. A nonzero divisor can still overflow, as 1e308 / 1e-10 does, which
// checkedFloat then catches.
double checkedDivide(double left, double right) {
    if (right == 0) {
        if (left == 0 || std::isnan(left)) {
            throw FloatingPointError("Invalid floating point operation");
        }
        throw FloatingPointError("Floating point division by zero");
    }
    return checkedFloat(left / right);
}

// Zero is reported as division by zero. Negatives and NaN fail the "> 0" test, since any
// comparison with NaN is false, and raise an invalid operation.
double checkedLn(double value) {
    if (value == 0) throw FloatingPointError("Floating point division by zero");
    if (!(value > 0)) throw FloatingPointError("Invalid floating point operation");
    return checkedFloat(std::log(value));
}

// x ^ y and POWER(x, y) are e raised to (y times ln x), so x must be positive.
double power(double base, double exponent) {
    // Because of the logarithm, 2 ^ 3 is exp(3 * ln 2), about 8. But (-2) ^ 2 raises an invalid
    // operation, and 0 ^ 2 raises division by zero, even though both have ordinary answers.
    return checkedFloat(std::exp(checkedFloat(exponent * checkedLn(base))));
}

// Truncation or rounding of a float into the 32-bit range, or "Range check error".
std::int32_t toInt32Checked(double integral) {
    // The negated test also rejects NaN, for which both comparisons are false. Both bounds are
    // exact doubles, and callers pass values already truncated or rounded, so the cast never drops
    // a fraction.
    if (!(integral >= -2147483648.0 && integral <= 2147483647.0)) throw RangeCheckError();
    return static_cast<std::int32_t>(integral);
}

// Nearest integer, an exact half going to the even neighbour.
double roundHalfEven(double value) {
    // Worked cases: 2.5 has floor 2 and diff 0.5, and 2 is even, so the result is 2. For 3.5 the
    // floor 3 is odd, so the result is 4. For -2.5 the floor is -3, fmod gives -1, so the result
    // is -2.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// Function-local statics give references that stay valid for the whole program. Boolean's member
// list puts False at ordinal 0 and True at ordinal 1, matching how memberName turns ordinals into
// names.
const TTypeInfo& builtinTypeInfo(TExprType type) {
    static const TTypeInfo kString{u"String", {}};
    static const TTypeInfo kDouble{u"Double", {}};
    static const TTypeInfo kInteger{u"Integer", {}};
    static const TTypeInfo kBoolean{u"Boolean", {u"False", u"True"}};
    switch (type) {
        case TExprType::String:
            return kString;
        case TExprType::Float:
            return kDouble;
        case TExprType::Integer:
            return kInteger;
        case TExprType::Boolean:
            return kBoolean;
        case TExprType::Object:
        case TExprType::Enumerated:
            break;
    }
    return kInteger;  // not reached: the callers handle Object and Enumerated
}

bool isBinaryOperator(TOperator op) {
    // Both range tests depend on the TOperator enumerator order, the same order that
    // OperatorName's table is indexed by. opNot and the relational operators fall outside this
    // binary range.
    return op >= TOperator::opExp && op <= TOperator::opXor;
}

bool isRelationalOperator(TOperator op) {
    return op >= TOperator::opEq && op <= TOperator::opGTE;
}

[[noreturn]] void incompatibleOperator(TOperator op, TExprType type) {
    // Builds the error from the operator's and the type's printable names.
    fail(std::string("Operator ") + OperatorName(op) + " incompatible with " + ExprTypeName(type));
}

template <typename T>
bool compare(TOperator op, const T& left, const T& right) {
    switch (op) {
        case TOperator::opEq:
            return left == right;
        case TOperator::opNEq:
            return left != right;
        case TOperator::opLT:
            return left < right;
        case TOperator::opGT:
            return left > right;
        case TOperator::opLTE:
            return left <= right;
        case TOperator::opGTE:
            return left >= right;
        default:
            return false;
    }
}

TExprType propertyType(const TPropInfo& property, std::u16string_view name) {
    // Char properties read as their Integer ordinal. An enumeration whose type is named Boolean
    // becomes Boolean, so NOT, AND, OR and XOR apply to it. Any other kind, and any kind not
    // listed, ends in the unsupported-type error.
    switch (property.Kind) {
        case TPropertyKind::Integer:
        case TPropertyKind::Char:
            return TExprType::Integer;
        case TPropertyKind::Enumeration:
            return property.Type && property.Type->Name == u"Boolean" ? TExprType::Boolean
                                                                      : TExprType::Enumerated;
        case TPropertyKind::Float:
            return TExprType::Float;
        case TPropertyKind::String:
            return TExprType::String;
        case TPropertyKind::Class:
            return TExprType::Object;
        case TPropertyKind::Other:
            break;
    }
    fail("Property " + utf8(name) + " unsupported type");
}

THostObject* instanceOf(const IValuePtr& value, std::u16string_view name) {
    // Non-object nodes raise their own "Cannot read" error inside AsObject. A node that returns a
    // null object reaches the check below, and its message names the class "nil".
    THostObject* const object = value->AsObject();
    if (object == nullptr) {
        fail(utf8(name) + " is not published property of " + utf8(classNameOf(object)));
    }
    return object;
}

TPropInfo findProperty(const THostObject& object, std::u16string_view name) {
    // Names match ASCII case-insensitively and the first match wins. The property record is
    // returned by value, so the caller keeps its own TPropInfo.
    for (const TPropInfo& property : object.PublishedProperties()) {
        if (text::asciiEqualNoCase(property.Name, name)) return property;
    }
    fail(utf8(name) + " is not published property of " + utf8(object.ClassName()));
}

}  // namespace

const char* ExprTypeName(TExprType type) {
    // Values outside the listed enumerators print as "?".
    switch (type) {
        case TExprType::Object:
            return "Object";
        case TExprType::String:
            return "String";
        case TExprType::Float:
            return "Float";
        case TExprType::Integer:
            return "Integer";
        case TExprType::Enumerated:
            return "Enumerated";
        case TExprType::Boolean:
            return "Boolean";
    }
    return "?";
}

const char* OperatorName(TOperator op) {
    // The table is indexed by the enumerator's value, so its order must track TOperator's. An
    // index past the end prints "?".
    static const char* const kNames[] = {"opNot",   "opExp", "opMult", "opDivide", "opDiv",
                                         "opMod",   "opAnd", "opShl",  "opShr",    "opPlus",
                                         "opMinus", "opOr",  "opXor",  "opEq",     "opNEq",
                                         "opLT",    "opGT",  "opLTE",  "opGTE"};
    const auto index = static_cast<std::size_t>(op);
    return index < std::size(kNames) ? kNames[index] : "?";
}

bool CanReadType(TExprType from, TExprType to) {
    // A reading may only move to a lower enumerator, which ranks the types with the widest lowest.
    // Object can be read as nothing but itself.
    if (from == to) return true;
    return from != TExprType::Object && to != TExprType::Object && to < from;
}

TExprType CommonType(TExprType left, TExprType right) {
    // For two non-object types, min picks the lower enumerator, the one that CanReadType lets both
    // sides be read as. An object meeting a non-object raises.
    if (left != TExprType::Object && right != TExprType::Object) return std::min(left, right);
    if (left == TExprType::Object && right == TExprType::Object) return TExprType::Object;
    fail(std::string("Type ") + ExprTypeName(left) + " is incompatible with type " +
         ExprTypeName(right));
}

// ---- TExpression: the base readings ----

bool TExpression::TestParameters() const {
    // A node without parameters has nothing to check.
    return true;
}

bool TExpression::CanReadAs(TExprType type) const {
    return CanReadType(ExprType(), type);
}

const TTypeInfo& TExpression::TypeInfo() const {
    // The four scalar types get a built-in description. Object and Enumerated have no generic one,
    // so a node of those types must override this, as TObjectProperty does.
    const TExprType type = ExprType();
    if (type == TExprType::Object || type == TExprType::Enumerated) {
        fail(std::string("Cannot provide TypeInfo for ") + ClassName());
    }
    return builtinTypeInfo(type);
}

std::u16string TExpression::AsString() const {
    // Each type with a generic textual form is converted here: an Enumerated value reads its
    // ordinal and looks up the member name. String falls through to the error, because a String
    // node has no text unless it overrides this reading.
    const TExprType type = ExprType();
    switch (type) {
        case TExprType::Object:
            return classNameOf(AsObject());
        case TExprType::String:
            break;
        case TExprType::Float:
            return FloatToText(AsFloat());
        case TExprType::Integer:
            return IntToText(AsInteger());
        case TExprType::Enumerated:
            return memberName(TypeInfo(), AsInteger());
        case TExprType::Boolean:
            return booleanText(AsBoolean());
    }
    fail(std::string("Cannot read ") + ExprTypeName(type) + " as String");
}

double TExpression::AsFloat() const {
    const TExprType type = ExprType();
    // Integer, Enumerated and Boolean widen through AsInteger. A Float or String node must supply
    // its own AsFloat.
    if (type == TExprType::Integer || type == TExprType::Enumerated || type == TExprType::Boolean) {
        return AsInteger();
    }
    fail(std::string("Cannot read ") + ExprTypeName(type) + " as Float");
}

std::int32_t TExpression::AsInteger() const {
    const TExprType type = ExprType();
    // Boolean reads as 1 or 0. Every other type needs an override.
    if (type == TExprType::Boolean) return AsBoolean() ? 1 : 0;
    fail(std::string("Cannot read ") + ExprTypeName(type) + " as Integer");
}

bool TExpression::AsBoolean() const {
    // Nothing generic can be a boolean, so a Boolean node must override this. AsObject below
    // follows the same rule for objects.
    fail(std::string("Cannot read ") + ExprTypeName(ExprType()) + " as boolean");
}

THostObject* TExpression::AsObject() const {
    fail(std::string("Cannot read ") + ExprTypeName(ExprType()) + " as object");
}

std::u16string TExpression::TypeName() const {
    return TypeInfo().Name;
}

// ---- TUnaryOp ----

TUnaryOp::TUnaryOp(TOperator op, IValuePtr operand)
    : Operand(std::move(operand)), OperandType(Operand->ExprType()), Operator(op) {
    // Only NOT, unary plus and unary minus are accepted. The operand's type is cached at
    // construction, and all later readings choose their path by it.
    if (op != TOperator::opNot && op != TOperator::opPlus && op != TOperator::opMinus) {
        fail(std::string(OperatorName(op)) + " is not simple unary operator");
    }
}

TExprType TUnaryOp::ExprType() const {
    // Integer accepts all three operators, with NOT being bitwise. Float accepts plus and minus,
    // Boolean only NOT, and String only unary plus as identity. Any other pairing raises when the
    // type is asked for.
    switch (OperandType) {
        case TExprType::String:
            if (Operator == TOperator::opPlus) return TExprType::String;
            break;
        case TExprType::Float:
            if (Operator != TOperator::opNot) return TExprType::Float;
            break;
        case TExprType::Integer:
            return TExprType::Integer;
        case TExprType::Boolean:
            if (Operator == TOperator::opNot) return TExprType::Boolean;
            break;
        case TExprType::Object:
        case TExprType::Enumerated:
            break;
    }
    incompatibleOperator(Operator, OperandType);
}

std::int32_t TUnaryOp::AsInteger() const {
    // NOT on an Integer is the bitwise complement, so NOT 5 is -6. On a Boolean it gives 0 for
    // true and 1 for false. Minus negates in 64 bits, so -(-2147483648) raises overflow instead of
    // wrapping.
    switch (Operator) {
        case TOperator::opNot:
            if (OperandType == TExprType::Integer) return ~Operand->AsInteger();
            if (OperandType == TExprType::Boolean) return Operand->AsBoolean() ? 0 : 1;
            internalError(6);
        case TOperator::opPlus:
            return Operand->AsInteger();
        case TOperator::opMinus:
            return checkedInteger(-static_cast<std::int64_t>(Operand->AsInteger()));
        default:
            return TExpression::AsInteger();
    }
}

double TUnaryOp::AsFloat() const {
    // Negating a finite double cannot overflow, so no check is needed. NOT falls to the base
    // reading, which for an Integer result returns the complement from AsInteger.
    switch (Operator) {
        case TOperator::opPlus:
            return Operand->AsFloat();
        case TOperator::opMinus:
            return -Operand->AsFloat();
        default:
            return TExpression::AsFloat();
    }
}

bool TUnaryOp::AsBoolean() const {
    if (Operator == TOperator::opNot) return !Operand->AsBoolean();
    return TExpression::AsBoolean();
}

// ---- TBinaryOp ----

TBinaryOp::TBinaryOp(TOperator op, IValuePtr left, IValuePtr right)
    : Left(std::move(left)),
      Right(std::move(right)),
      Operator(op),
      OperandType(CommonType(Left->ExprType(), Right->ExprType())) {
    // OperandType is the CommonType of both sides, so mixing an object with a non-object raises at
    // construction. Integer with Float, for example, computes in the wider type.
    if (!isBinaryOperator(op)) {
        fail(std::string(OperatorName(op)) + " is not a simple binary operator");
    }
}

TExprType TBinaryOp::ExprType() const {
    // Integer operands with ^ or / give a Float, so 7 / 2 is 3.5, while DIV gives 3. Float refuses
    // DIV, MOD and the bit operators. String allows only concatenation, and Boolean only AND, OR
    // and XOR.
    const TOperator op = Operator;
    switch (OperandType) {
        case TExprType::String:
            if (op == TOperator::opPlus) return TExprType::String;
            break;
        case TExprType::Float:
            if (op == TOperator::opExp || op == TOperator::opMult || op == TOperator::opDivide ||
                op == TOperator::opPlus || op == TOperator::opMinus) {
                return TExprType::Float;
            }
            break;
        case TExprType::Integer:
            if (op == TOperator::opExp || op == TOperator::opDivide) return TExprType::Float;
            return TExprType::Integer;
        case TExprType::Boolean:
            if (op == TOperator::opAnd || op == TOperator::opOr || op == TOperator::opXor) {
                return TExprType::Boolean;
            }
            break;
        case TExprType::Object:
        case TExprType::Enumerated:
            break;
    }
    incompatibleOperator(op, OperandType);
}

std::int32_t TBinaryOp::AsInteger() const {
    // The result type decides the path. Boolean results come from AsBoolean as 1 or 0. Integer
    // operands are widened to 64 bits so that checkedInteger can see any overflow.
    switch (ExprType()) {
        case TExprType::Integer:
            break;
        case TExprType::Boolean:
            return AsBoolean() ? 1 : 0;
        default:
            return 0;  // Float and String operations read as 0, without an error
    }
    const std::int32_t left = Left->AsInteger();
    const std::int32_t right = Right->AsInteger();
    const auto l = static_cast<std::int64_t>(left);
    const auto r = static_cast<std::int64_t>(right);
    // Only the low five bits of the count are used, so 1 SHL 33 is 2.
    const auto shift = static_cast<unsigned>(right) & 31u;
    switch (Operator) {
        case TOperator::opPlus:
            return checkedInteger(l + r);
        case TOperator::opMinus:
            return checkedInteger(l - r);
        case TOperator::opMult:
            return checkedInteger(l * r);
        case TOperator::opDiv:
            if (right == 0) throw DivisionByZeroError();
            // -2147483648 DIV -1 has no 32-bit result.
            return checkedInteger(l / r);
        case TOperator::opMod:
            if (right == 0) throw DivisionByZeroError();
            return static_cast<std::int32_t>(l % r);  // -2147483648 MOD -1 is plainly 0
        case TOperator::opAnd:
            return left & right;
        case TOperator::opOr:
            return left | right;
        case TOperator::opXor:
            return left ^ right;
        case TOperator::opShl:
            // Shifting the unsigned image keeps negative operands defined and makes SHR fill with
            // zeros. For example, -1 SHR 28 is 15.
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(left) << shift);
        case TOperator::opShr:
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(left) >> shift);
        default:
            internalError(12);
    }
}

double TBinaryOp::AsFloat() const {
    // An Integer result widens from AsInteger. Integer operands under a Float result are read with
    // AsFloat: in 7 / 2 both sides become 7.0 and 2.0, checkedDivide returns 3.5, and 7 / 0 raises
    // division by zero.
    switch (ExprType()) {
        case TExprType::Float:
            break;
        case TExprType::Integer:
            return AsInteger();
        case TExprType::Boolean:
            return AsBoolean() ? 1.0 : 0.0;
        default:
            return 0.0;
    }
    const double left = Left->AsFloat();
    const double right = Right->AsFloat();
    switch (Operator) {
        case TOperator::opExp:
            return power(left, right);
        case TOperator::opMult:
            return checkedFloat(left * right);
        case TOperator::opDivide:
            return checkedDivide(left, right);
        case TOperator::opPlus:
            return checkedFloat(left + right);
        case TOperator::opMinus:
            return checkedFloat(left - right);
        default:
            internalError(11);
    }
}

bool TBinaryOp::AsBoolean() const {
    // AND and OR stop early, so the right side is not evaluated, and cannot raise, once the left
    // side decides. XOR reads the left side into a local first, which fixes left-then-right order,
    // because the operands of != are unsequenced.
    switch (Operator) {
        case TOperator::opAnd:
            return Left->AsBoolean() && Right->AsBoolean();
        case TOperator::opOr:
            return Left->AsBoolean() || Right->AsBoolean();
        case TOperator::opXor: {
            const bool left = Left->AsBoolean();
            return left != Right->AsBoolean();
        }
        default:
            internalError(13);
    }
}

std::u16string TBinaryOp::AsString() const {
    // A String result concatenates both sides, each read through its own AsString. Numeric and
    // boolean results are rendered as text from their own readings.
    switch (ExprType()) {
        case TExprType::String: {
            if (Operator != TOperator::opPlus) internalError(10);
            std::u16string right = Right->AsString();
            return Left->AsString() + right;
        }
        case TExprType::Float:
            return FloatToText(AsFloat());
        case TExprType::Integer:
            return IntToText(AsInteger());
        case TExprType::Boolean:
            return booleanText(AsBoolean());
        default:
            return TExpression::AsString();
    }
}

// ---- TRelationalOp ----

TRelationalOp::TRelationalOp(TOperator op, IValuePtr left, IValuePtr right)
    : Left(std::move(left)),
      Right(std::move(right)),
      OperandType(CommonType(Left->ExprType(), Right->ExprType())),
      Operator(op) {
    // Only the six comparisons are accepted. Operands compare in their CommonType, so 1 = 1.0 is
    // compared as floats.
    if (!isRelationalOperator(op)) {
        fail(std::string(OperatorName(op)) + " is not relational operator");
    }
}

bool TRelationalOp::AsBoolean() const {
    // In each case the left side is read into a local before the right, which fixes the evaluation
    // order. Booleans allow only = and <>, and any ordering comparison on them raises.
    switch (OperandType) {
        case TExprType::Integer: {
            const std::int32_t left = Left->AsInteger();
            return compare(Operator, left, Right->AsInteger());
        }
        case TExprType::Float: {
            const double left = Left->AsFloat();
            return compare(Operator, left, Right->AsFloat());
        }
        case TExprType::String: {
            // char16_t compares as an unsigned code unit, and a proper prefix is smaller.
            const std::u16string left = Left->AsString();
            return compare(Operator, left, Right->AsString());
        }
        case TExprType::Boolean: {
            if (Operator != TOperator::opEq && Operator != TOperator::opNEq) {
                fail(std::string("cannot apply ") + OperatorName(Operator) +
                     " to boolean operands");
            }
            const bool left = Left->AsBoolean();
            return compare(Operator, left, Right->AsBoolean());
        }
        case TExprType::Object:
        case TExprType::Enumerated:
            break;
    }
    return false;
}

std::int32_t TRelationalOp::AsInteger() const {
    // A comparison reads as 1 or 0 in numbers and as TRUE or FALSE in text.
    return AsBoolean() ? 1 : 0;
}

double TRelationalOp::AsFloat() const {
    return AsBoolean() ? 1.0 : 0.0;
}

std::u16string TRelationalOp::AsString() const {
    return booleanText(AsBoolean());
}

// ---- TObjectProperty ----

TObjectProperty::TObjectProperty(const IValuePtr& value, std::u16string_view name)
    : Instance(instanceOf(value, name)),
      PropInfo(findProperty(*Instance, name)),
      PropType(propertyType(PropInfo, name)) {}

const TTypeInfo& TObjectProperty::TypeInfo() const {
    // The property's own type, when it has one, supplies enumeration members. Otherwise the
    // built-in description for its kind is used.
    if (PropInfo.Type) return *PropInfo.Type;
    return TExpression::TypeInfo();
}

THostObject* TObjectProperty::AsObject() const {
    // The instance is resolved once, at construction. Each reading then fetches the property's
    // current value from it, so later changes on the host show up.
    if (PropType == TExprType::Object) return Instance->GetObjectProp(PropInfo);
    return TExpression::AsObject();
}

std::u16string TObjectProperty::AsString() const {
    if (PropType == TExprType::String) return Instance->GetStrProp(PropInfo);
    // An enumerated property reads its ordinal and names it from the type's member list. An
    // ordinal outside that list raises RangeCheckError.
    if (PropType == TExprType::Enumerated) {
        return memberName(TypeInfo(), Instance->GetOrdProp(PropInfo));
    }
    return TExpression::AsString();
}

double TObjectProperty::AsFloat() const {
    if (PropType == TExprType::Float) return Instance->GetFloatProp(PropInfo);
    return TExpression::AsFloat();
}

std::int32_t TObjectProperty::AsInteger() const {
    if (PropType == TExprType::Integer || PropType == TExprType::Enumerated) {
        return Instance->GetOrdProp(PropInfo);
    }
    return TExpression::AsInteger();
}

bool TObjectProperty::AsBoolean() const {
    // A property of type Boolean is true for any nonzero ordinal.
    if (PropType == TExprType::Boolean) return Instance->GetOrdProp(PropInfo) != 0;
    return TExpression::AsBoolean();
}

// ---- TParameterList and TFunction ----

std::int32_t TParameterList::AddExpression(IValuePtr value) {
    // Returns the new item's index, so the first expression added gets 0.
    items_.push_back(std::move(value));
    return Count() - 1;
}

const IValuePtr& TParameterList::Param(std::int32_t index) const {
    // A bad index raises out_of_range naming the index, rather than reading outside the list.
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return items_[static_cast<std::size_t>(index)];
}

TFunction::TFunction(std::unique_ptr<TParameterList> parameters)
    : ParameterList(std::move(parameters)) {}

std::int32_t TFunction::ParameterCount() const {
    // A missing list counts as zero parameters.
    return ParameterList ? ParameterList->Count() : 0;
}

const IValuePtr& TFunction::Param(std::int32_t index) const {
    // The shared empty list lets a node with no list still raise the index error, instead of
    // dereferencing null.
    static const TParameterList kEmpty;
    return (ParameterList ? *ParameterList : kEmpty).Param(index);
}

// ---- TTypeCast ----

TTypeCast::TTypeCast(std::unique_ptr<TParameterList> parameters, TExprType target)
    : TFunction(std::move(parameters)),
      OperandType(CheckedOperandType(*this, target)),
      TargetType(target) {}

// This is static so it can run in the member initializers. The TFunction base, and so the list, is
// built first. It refuses casts to Enumerated, anything but exactly one parameter, objects cast to
// anything but Object or String, and non-objects cast to Object. It returns the operand type that
// the readings dispatch on.
TExprType TTypeCast::CheckedOperandType(const TFunction& self, TExprType target) {
    if (target == TExprType::Enumerated) fail("Cannot cast to enumerated");
    if (self.ParameterCount() != 1) fail("Invalid parameters to typecast");
    const TExprType operand = self.Param(0)->ExprType();
    const bool targetObject = target == TExprType::Object;
    const bool operandObject = operand == TExprType::Object;
    if (targetObject && !operandObject) {
        fail(std::string("Type ") + ExprTypeName(target) + " is incompatible with type " +
             ExprTypeName(operand));
    }
    if (operandObject && target != TExprType::Object && target != TExprType::String) {
        fail(std::string("Type ") + ExprTypeName(target) + " is incompatible with type Object");
    }
    return operand;
}

bool TTypeCast::TestParameters() const {
    return ParameterCount() == 1;
}

THostObject* TTypeCast::AsObject() const {
    if (TargetType == TExprType::Object) return Param(0)->AsObject();
    return TExpression::AsObject();
}

std::u16string TTypeCast::AsString() const {
    if (TargetType == TExprType::String) return Param(0)->AsString();
    return TExpression::AsString();
}

double TTypeCast::AsFloat() const {
    // Text is parsed with TextToFloat, and text that is not a number raises with the text in the
    // message. Other operands use their own float reading.
    if (TargetType != TExprType::Float) return TExpression::AsFloat();
    if (OperandType != TExprType::String) return Param(0)->AsFloat();
    const std::u16string text = Param(0)->AsString();
    const std::optional<double> value = exprtext::TextToFloat(text);
    if (!value) fail("Cannot convert " + utf8(text) + " to float");
    return *value;
}

std::int32_t TTypeCast::AsInteger() const {
    // Text is parsed as a 32-bit integer. A Float is truncated toward zero and then range-checked,
    // so -2.7 gives -2 and 3e9 raises RangeCheckError.
    if (TargetType != TExprType::Integer) return TExpression::AsInteger();
    if (OperandType == TExprType::String) {
        const std::u16string text = Param(0)->AsString();
        const std::optional<std::int32_t> value = exprtext::TextToInteger(text);
        if (!value) fail("Cannot convert " + utf8(text) + " to integer");
        return *value;
    }
    if (OperandType == TExprType::Float) return toInt32Checked(std::trunc(Param(0)->AsFloat()));
    return Param(0)->AsInteger();
}

bool TTypeCast::AsBoolean() const {
    if (TargetType != TExprType::Boolean) return TExpression::AsBoolean();
    // Text must be TRUE or FALSE in any ASCII case, so "true" passes and "yes" raises. A Float
    // counts as true only when its magnitude exceeds 1E-30, so 1E-31 reads false. An Integer is
    // true when nonzero.
    switch (OperandType) {
        case TExprType::String: {
            const std::u16string text = text::asciiUpper(Param(0)->AsString());
            if (text == u"TRUE") return true;
            if (text == u"FALSE") return false;
            fail("Cannot convert " + utf8(text) + " to Boolean");
        }
        case TExprType::Float:
            return std::fabs(Param(0)->AsFloat()) > 1E-30;
        case TExprType::Integer:
            return Param(0)->AsInteger() != 0;
        case TExprType::Enumerated:
        case TExprType::Boolean:
            return Param(0)->AsBoolean();
        case TExprType::Object:
            break;  // refused by the constructor
    }
    return TExpression::AsBoolean();
}

// ---- TMathExpression ----

namespace {
// Each enumerator's value is its position in TMathExpression::kNames, so both lists must keep the
// same order. StringFunction below pairs with TStringExpression::kNames in the same way.
enum MathFunction {
    kTrunc,
    kRound,
    kAbs,
    kArcTan,
    kCos,
    kExp,
    kFrac,
    kInt,
    kLn,
    kPi,
    kSin,
    kSqr,
    kSqrt,
    kPower
};
enum StringFunction { kUpper, kLower, kCopy, kPos, kLength };
}  // namespace

// The names are in upper case, matching the upper-cased identifiers that the function number is
// looked up by.
const char* const TMathExpression::kNames[kCount] = {"TRUNC", "ROUND", "ABS",  "ARCTAN", "COS",
                                                     "EXP",   "FRAC",  "INT",  "LN",     "PI",
                                                     "SIN",   "SQR",   "SQRT", "POWER"};

TMathExpression::TMathExpression(std::unique_ptr<TParameterList> parameters, int function)
    : TFunction(std::move(parameters)), Function(function) {}

bool TMathExpression::TestParameters() const {
    // PI accepts any parameter list unchecked. POWER needs two values readable as Float, and every
    // other function needs exactly one.
    switch (Function) {
        case kPi:
            return true;
        case kPower:
            return ParameterCount() == 2 && Param(0)->CanReadAs(TExprType::Float) &&
                   Param(1)->CanReadAs(TExprType::Float);
        default:
            return ParameterCount() == 1 && Param(0)->CanReadAs(TExprType::Float);
    }
}

TExprType TMathExpression::ExprType() const {
    // Only TRUNC and ROUND give an Integer. ABS and INT stay Float.
    return Function == kTrunc || Function == kRound ? TExprType::Integer : TExprType::Float;
}

double TMathExpression::AsFloat() const {
    // TRUNC and ROUND go through AsInteger, so they are range-checked before widening. PI reads no
    // parameter. The other functions read their single parameter once. INT truncates toward zero
    // and stays Float, so INT(-2.7) is -2.0, while FRAC(-2.7) is about -0.7.
    switch (Function) {
        case kTrunc:
        case kRound:
            return AsInteger();
        case kPi:
            return 3.141592653589793;
        case kPower: {
            const double base = Param(0)->AsFloat();
            return power(base, Param(1)->AsFloat());
        }
        default:
            break;
    }
    const double x = Param(0)->AsFloat();
    switch (Function) {
        case kAbs:
            return std::fabs(x);
        case kArcTan:
            return checkedFloat(std::atan(x));
        case kCos:
            return checkedFloat(std::cos(x));
        case kExp:
            return checkedFloat(std::exp(x));
        case kFrac:
            return checkedFloat(x - std::trunc(x));
        case kInt:
            return std::trunc(x);
        case kLn:
            return checkedLn(x);
        case kSin:
            return checkedFloat(std::sin(x));
        case kSqr:
            return checkedFloat(x * x);
        case kSqrt:
            if (x < 0) throw FloatingPointError("Invalid floating point operation");
            return checkedFloat(std::sqrt(x));
        default:
            return TExpression::AsFloat();
    }
}

std::int32_t TMathExpression::AsInteger() const {
    // ROUND sends halves to the even neighbour, so ROUND(2.5) is 2 and ROUND(3.5) is 4. ABS works
    // in 64 bits, so the absolute value of -2147483648 raises overflow.
    switch (Function) {
        case kTrunc:
            return toInt32Checked(std::trunc(Param(0)->AsFloat()));
        case kRound:
            return toInt32Checked(roundHalfEven(Param(0)->AsFloat()));
        case kAbs: {
            const std::int32_t value = Param(0)->AsInteger();
            return checkedInteger(std::abs(static_cast<std::int64_t>(value)));
        }
        default:
            return TExpression::AsInteger();
    }
}

// ---- TStringExpression ----

const char* const TStringExpression::kNames[kCount] = {"UPPER", "LOWER", "COPY", "POS", "LENGTH"};

TStringExpression::TStringExpression(std::unique_ptr<TParameterList> parameters, int function)
    : TFunction(std::move(parameters)), Function(function) {}

bool TStringExpression::TestParameters() const {
    // COPY needs index and count whose type is exactly Integer, not merely readable as Integer.
    // POS takes two texts. UPPER, LOWER and LENGTH take one.
    switch (Function) {
        case kCopy:
            return ParameterCount() == 3 && Param(0)->CanReadAs(TExprType::String) &&
                   Param(1)->ExprType() == TExprType::Integer &&
                   Param(2)->ExprType() == TExprType::Integer;
        case kPos:
            return ParameterCount() == 2 && Param(0)->CanReadAs(TExprType::String) &&
                   Param(1)->CanReadAs(TExprType::String);
        default:
            return ParameterCount() == 1 && Param(0)->CanReadAs(TExprType::String);
    }
}

TExprType TStringExpression::ExprType() const {
    // POS and LENGTH give an Integer. The other string functions give a String.
    return Function == kPos || Function == kLength ? TExprType::Integer : TExprType::String;
}

std::u16string TStringExpression::AsString() const {
    // COPY counts from 1 and clamps an index below 1 to 1. The count is trimmed to what remains:
    // COPY of "abcdef" from 3 for 10 gives "cdef". An index past the end, or a count of 0 or less,
    // gives an empty text. The 64-bit arithmetic keeps size - index + 1 from overflowing.
    switch (Function) {
        case kUpper:
            return text::asciiUpper(Param(0)->AsString());
        case kLower:
            return text::asciiLower(Param(0)->AsString());
        case kCopy: {
            const std::u16string text = Param(0)->AsString();
            const std::int64_t index = std::max<std::int32_t>(Param(1)->AsInteger(), 1);
            const std::int64_t count = Param(2)->AsInteger();
            const auto size = static_cast<std::int64_t>(text.size());
            if (index > size || count <= 0) return {};
            return text.substr(static_cast<std::size_t>(index - 1),
                               static_cast<std::size_t>(std::min(count, size - index + 1)));
        }
        default:
            return TExpression::AsString();
    }
}

std::int32_t TStringExpression::AsInteger() const {
    // POS(needle, haystack) returns the 1-based position of the first match, so "cd" in "abcdef"
    // gives 3. An empty or absent needle gives 0. LENGTH counts UTF-16 code units.
    switch (Function) {
        case kPos: {
            const std::u16string needle = Param(0)->AsString();
            const std::u16string haystack = Param(1)->AsString();
            if (needle.empty()) return 0;
            const std::size_t at = haystack.find(needle);
            return at == std::u16string::npos ? 0 : static_cast<std::int32_t>(at + 1);
        }
        case kLength:
            return static_cast<std::int32_t>(Param(0)->AsString().size());
        default:
            return TExpression::AsInteger();
    }
}

// ---- TConditional ----

TConditional::TConditional(std::unique_ptr<TParameterList> parameters)
    : TFunction(std::move(parameters)), ResultType(Param(1)->ExprType()) {}

// Violations raise instead of returning false. The constructor already read the second parameter
// for ResultType, so a list shorter than two raises out_of_range there first. Matching option
// types let ResultType stand for either branch.
bool TConditional::TestParameters() const {
    if (ParameterCount() != 3) fail("IF must have 3 parameters");
    if (Param(0)->ExprType() != TExprType::Boolean) fail("First parameter to If must be Boolean");
    if (Param(1)->ExprType() != Param(2)->ExprType()) fail("IF options must be the same type");
    return true;
}

const IValuePtr& TConditional::Chosen() const {
    // Only the chosen branch is evaluated, so an error in the other branch, such as a division by
    // zero, never surfaces.
    return Param(Param(0)->AsBoolean() ? 1 : 2);
}

std::u16string TConditional::AsString() const {
    return Chosen()->AsString();
}

double TConditional::AsFloat() const {
    return Chosen()->AsFloat();
}

std::int32_t TConditional::AsInteger() const {
    return Chosen()->AsInteger();
}

bool TConditional::AsBoolean() const {
    return Chosen()->AsBoolean();
}

}  // namespace parlan::xml
