#ifndef PARLAN_ENGINE_XML_EXPRESSION_VALUES_H
#define PARLAN_ENGINE_XML_EXPRESSION_VALUES_H

// The value layer of the expression evaluator: a parsed expression is a tree of immutable,
// shared value nodes. Every node has a value type and can be read as text, float, integer,
// boolean or host object under fixed conversion rules; nothing is cached, every read recomputes
// from the leaves. Texts are UTF-16 code units; lengths and positions count code units.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parlan::xml {

/// The evaluator's own failures; the message is the evaluator's own text.
class EExpression : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// "Division by zero": DIV or MOD by an integer 0.
class DivisionByZeroError : public std::runtime_error {
public:
    DivisionByZeroError() : std::runtime_error("Division by zero") {}
};

/// Floating-point faults ("Invalid floating point operation", "Floating point division by
/// zero", "Floating point overflow"); raised instead of letting a NaN or an infinity escape.
class FloatingPointError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Value type of a node; the order matters to CanReadAs and CommonType.
enum class TExprType { Object, String, Float, Integer, Enumerated, Boolean };

/// Operators in their fixed order; the enumerator names are also their display names.
enum class TOperator {
    opNot,
    opExp,
    opMult,
    opDivide,
    opDiv,
    opMod,
    opAnd,
    opShl,
    opShr,
    opPlus,
    opMinus,
    opOr,
    opXor,
    opEq,
    opNEq,
    opLT,
    opGT,
    opLTE,
    opGTE
};

/// Display name of a value type as messages use it ("Object", "String", ...).
const char* ExprTypeName(TExprType type);

/// Display name of an operator as messages use it ("opNot", "opMult", ...).
const char* OperatorName(TOperator op);

/// Whether a value of type `from` can be read as type `to`.
bool CanReadType(TExprType from, TExprType to);

/// Common type of the two operands of a binary or relational operation.
TExprType CommonType(TExprType left, TExprType right);

/// A type descriptor: its name and, for an enumeration, the member names in ordinal order.
struct TTypeInfo {
    std::u16string Name;
    std::vector<std::u16string> Members;
};

/// Kind of a published host-object property.
enum class TPropertyKind { Integer, Char, Enumeration, Float, String, Class, Other };

/// One published property of a host object's class.
struct TPropInfo {
    std::u16string Name;
    TPropertyKind Kind = TPropertyKind::Other;
    std::shared_ptr<const TTypeInfo> Type;  // may be absent
};

/// The reflection a host object offers to expressions; objects enter an expression only
/// through an identifier function, and they must outlive every tree that refers to them.
class THostObject {
public:
    virtual ~THostObject() = default;

    /// The name of the object's class.
    virtual std::u16string ClassName() const = 0;
    /// The properties the class publishes for lookup by name.
    virtual std::span<const TPropInfo> PublishedProperties() const = 0;
    /// Ordinal value of an integer, character or enumeration property.
    virtual std::int32_t GetOrdProp(const TPropInfo& property) const = 0;
    /// Value of a floating-point property.
    virtual double GetFloatProp(const TPropInfo& property) const = 0;
    /// Value of a string property.
    virtual std::u16string GetStrProp(const TPropInfo& property) const = 0;
    /// Value of a class property; may be null.
    virtual THostObject* GetObjectProp(const TPropInfo& property) const = 0;

protected:
    THostObject() = default;
    THostObject(const THostObject&) = default;
    THostObject& operator=(const THostObject&) = default;
};

/// The value interface every node implements.
class IValue {
public:
    virtual ~IValue() = default;
    IValue(const IValue&) = delete;
    IValue& operator=(const IValue&) = delete;

    /// Whether the node accepts its parameters.
    virtual bool TestParameters() const = 0;
    /// Whether the node's type can be read as `type`.
    virtual bool CanReadAs(TExprType type) const = 0;
    /// The node's type descriptor.
    virtual const TTypeInfo& TypeInfo() const = 0;
    /// The value as text.
    virtual std::u16string AsString() const = 0;
    /// The value as a double.
    virtual double AsFloat() const = 0;
    /// The value as a 32-bit signed integer.
    virtual std::int32_t AsInteger() const = 0;
    /// The value as a boolean.
    virtual bool AsBoolean() const = 0;
    /// The value as a host object (not owned).
    virtual THostObject* AsObject() const = 0;
    /// The node's value type.
    virtual TExprType ExprType() const = 0;
    /// The name of the node's type descriptor.
    virtual std::u16string TypeName() const = 0;

protected:
    IValue() = default;
};

/// A shared reference to a node; releasing the root releases the tree.
using IValuePtr = std::shared_ptr<const IValue>;

/// Base of every node: supplies the base readings for whatever a class does not replace.
class TExpression : public IValue {
public:
    bool TestParameters() const override;
    bool CanReadAs(TExprType type) const final;
    const TTypeInfo& TypeInfo() const override;
    std::u16string AsString() const override;
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    bool AsBoolean() const override;
    THostObject* AsObject() const override;
    std::u16string TypeName() const override;

    /// The node's class name, for messages.
    virtual const char* ClassName() const { return "TExpression"; }
};

/// A text literal.
class TStringLiteral : public TExpression {
public:
    /// Creates the literal.
    explicit TStringLiteral(std::u16string value) : Value(std::move(value)) {}
    std::u16string AsString() const override { return Value; }
    TExprType ExprType() const override { return TExprType::String; }
    const char* ClassName() const override { return "TStringLiteral"; }

    const std::u16string Value;
};

/// A floating-point literal.
class TFloatLiteral : public TExpression {
public:
    /// Creates the literal.
    explicit TFloatLiteral(double value) : Value(value) {}
    double AsFloat() const override { return Value; }
    TExprType ExprType() const override { return TExprType::Float; }
    const char* ClassName() const override { return "TFloatLiteral"; }

    const double Value;
};

/// An integer literal.
class TIntegerLiteral : public TExpression {
public:
    /// Creates the literal.
    explicit TIntegerLiteral(std::int32_t value) : Value(value) {}
    std::int32_t AsInteger() const override { return Value; }
    TExprType ExprType() const override { return TExprType::Integer; }
    const char* ClassName() const override { return "TIntegerLiteral"; }

    const std::int32_t Value;
};

/// A boolean literal.
class TBooleanLiteral : public TExpression {
public:
    /// Creates the literal.
    explicit TBooleanLiteral(bool value) : Value(value) {}
    bool AsBoolean() const override { return Value; }
    TExprType ExprType() const override { return TExprType::Boolean; }
    const char* ClassName() const override { return "TBooleanLiteral"; }

    const bool Value;
};

/// NOT, unary + or unary - applied to one operand.
class TUnaryOp : public TExpression {
public:
    /// Creates the operation; any other operator fails.
    TUnaryOp(TOperator op, IValuePtr operand);
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    bool AsBoolean() const override;
    TExprType ExprType() const override;
    const char* ClassName() const override { return "TUnaryOp"; }

    const IValuePtr Operand;
    const TExprType OperandType;
    const TOperator Operator;
};

/// An arithmetic, bitwise or logical operation (^ .. XOR) of two operands.
class TBinaryOp : public TExpression {
public:
    /// Creates the operation; the operand types must have a common type.
    TBinaryOp(TOperator op, IValuePtr left, IValuePtr right);
    std::u16string AsString() const override;
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    bool AsBoolean() const override;
    TExprType ExprType() const override;
    const char* ClassName() const override { return "TBinaryOp"; }

    const IValuePtr Left;
    const IValuePtr Right;
    const TOperator Operator;
    const TExprType OperandType;
};

/// A comparison (= <> < > <= >=) of two operands.
class TRelationalOp : public TExpression {
public:
    /// Creates the comparison; the operand types must have a common type.
    TRelationalOp(TOperator op, IValuePtr left, IValuePtr right);
    std::u16string AsString() const override;
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    bool AsBoolean() const override;
    TExprType ExprType() const override { return TExprType::Boolean; }
    const char* ClassName() const override { return "TRelationalOp"; }

    const IValuePtr Left;
    const IValuePtr Right;
    const TExprType OperandType;
    const TOperator Operator;
};

/// A published property of a host object, read anew on every reading.
class TObjectProperty : public TExpression {
public:
    /// Looks the property `name` up on the object that `value` reads as.
    TObjectProperty(const IValuePtr& value, std::u16string_view name);
    const TTypeInfo& TypeInfo() const override;
    std::u16string AsString() const override;
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    bool AsBoolean() const override;
    THostObject* AsObject() const override;
    TExprType ExprType() const override { return PropType; }
    const char* ClassName() const override { return "TObjectProperty"; }

    THostObject* const Instance;  // not owned
    const TPropInfo PropInfo;
    const TExprType PropType;
};

/// An ordered list of parameter nodes, counted from 0.
class TParameterList {
public:
    /// Appends `value` and answers its index.
    std::int32_t AddExpression(IValuePtr value);
    /// Entry `index`; outside the list fails with "List index out of bounds (%d)".
    const IValuePtr& Param(std::int32_t index) const;
    /// Number of entries.
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }

private:
    std::vector<IValuePtr> items_;
};

/// Base of the built-in functions: owns its parameter list, which may be absent.
class TFunction : public TExpression {
public:
    /// Number of parameters; 0 without a list.
    std::int32_t ParameterCount() const;
    /// Parameter `index`; an absent list behaves as an empty one.
    const IValuePtr& Param(std::int32_t index) const;

    const std::unique_ptr<const TParameterList> ParameterList;

protected:
    explicit TFunction(std::unique_ptr<TParameterList> parameters);
};

/// OBJECT(x), STRING(x), FLOAT(x), INTEGER(x), BOOLEAN(x).
class TTypeCast : public TFunction {
public:
    /// Creates the cast; fails for the target Enumerated, a parameter count other than 1 and
    /// casts between Object and other types.
    TTypeCast(std::unique_ptr<TParameterList> parameters, TExprType target);
    bool TestParameters() const override;
    std::u16string AsString() const override;
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    bool AsBoolean() const override;
    THostObject* AsObject() const override;
    TExprType ExprType() const override { return TargetType; }
    const char* ClassName() const override { return "TTypeCast"; }

    const TExprType OperandType;
    const TExprType TargetType;

private:
    static TExprType CheckedOperandType(const TFunction& self, TExprType target);
};

/// The math functions, by index: TRUNC, ROUND, ABS, ARCTAN, COS, EXP, FRAC, INT, LN, PI, SIN,
/// SQR, SQRT, POWER.
class TMathExpression : public TFunction {
public:
    /// Number of math functions.
    static constexpr int kCount = 14;
    /// Their names, by index.
    static const char* const kNames[kCount];

    /// Creates function number `function` over `parameters`.
    TMathExpression(std::unique_ptr<TParameterList> parameters, int function);
    bool TestParameters() const override;
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    TExprType ExprType() const override;
    const char* ClassName() const override { return "TMathExpression"; }

    const int Function;
};

/// The string functions, by index: UPPER, LOWER, COPY, POS, LENGTH.
class TStringExpression : public TFunction {
public:
    /// Number of string functions.
    static constexpr int kCount = 5;
    /// Their names, by index.
    static const char* const kNames[kCount];

    /// Creates function number `function` over `parameters`.
    TStringExpression(std::unique_ptr<TParameterList> parameters, int function);
    bool TestParameters() const override;
    std::u16string AsString() const override;
    std::int32_t AsInteger() const override;
    TExprType ExprType() const override;
    const char* ClassName() const override { return "TStringExpression"; }

    const int Function;
};

/// IF(condition, first option, second option): reads only the chosen option.
class TConditional : public TFunction {
public:
    /// Creates the conditional; fewer than two parameters fail.
    explicit TConditional(std::unique_ptr<TParameterList> parameters);
    bool TestParameters() const override;
    std::u16string AsString() const override;
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    bool AsBoolean() const override;
    TExprType ExprType() const override { return ResultType; }
    const char* ClassName() const override { return "TConditional"; }

    const TExprType ResultType;

private:
    const IValuePtr& Chosen() const;
};

}  // namespace parlan::xml

#endif
