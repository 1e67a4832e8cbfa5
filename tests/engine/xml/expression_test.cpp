/*
 * Drives the expression parser through tables of cases. Each row's source text is parsed with
 * ParseExpression and then read through one of the IValue accessors. failureOf turns any thrown
 * exception into a Failure, so a bad row reports its name and the loop carries on. Later groups
 * check the type rules (CanReadType, CommonType), hand-built nodes, the number-text helpers,
 * identifier functions that supply host nodes, published properties of a host object, and the
 * depth bound. The Probe and host-object fixtures record which callbacks and reads the evaluator
 * makes, in what order, and whether every node it built was released.
 */
#include "engine/xml/expression/parser.h"
#include "platform/text/convert.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "engine/xml/expression/number_text.h"
#include "engine/xml/expression/values.h"
#include "platform/text/utf.h"

namespace parlan::xml {
namespace {

using namespace std::string_literals;
using text::toUtf8;

// ---- failures ----

enum class Kind {
    // Marks an action that finished without throwing. It is the default kind of Failure and the
    // kind every value-reading row requires.
    None,
    Expression,      // EExpression
    Conversion,      // ConvertError: a literal that does not convert
    ListIndex,       // std::out_of_range
    Overflow,        // IntegerOverflowError
    RangeCheck,      // RangeCheckError
    DivisionByZero,  // DivisionByZeroError
    FloatFault,      // FloatingPointError
    // Any other std::exception. Exceptions not derived from std::exception are not caught and
    // leave failureOf.
    Other
};

// Gives each Kind a fixed label, so expectFailure compares labels and a mismatch prints a readable
// name instead of an enumerator number.
const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::None:
            return "no failure";
        case Kind::Expression:
            return "EExpression";
        case Kind::Conversion:
            return "conversion error";
        case Kind::ListIndex:
            return "list index error";
        case Kind::Overflow:
            return "integer overflow";
        case Kind::RangeCheck:
            return "range check error";
        case Kind::DivisionByZero:
            return "division by zero";
        case Kind::FloatFault:
            return "floating-point error";
        case Kind::Other:
            // Other breaks out of the switch, so the return below answers both it and any value
            // outside the listed enumerators.
            break;
    }
    return "other exception";
}

// Outcome of one action. When nothing was thrown the kind is None and the message is empty;
// otherwise it holds the caught category and its what() text.
struct Failure {
    Kind kind = Kind::None;
    std::string message;
};

// Runs the action and maps the first matching catch clause to a Kind. Clauses are tried top to
// bottom, so an exception type that also derives from an earlier-listed type is reported as the
// earlier kind. std::exception comes last as the catch-all for standard exceptions. EXPECT macros
// inside the action record their failures without throwing, so they do not show up as a Failure
// here.
template <typename F>
Failure failureOf(F&& action) {
    try {
        action();
    } catch (const EExpression& e) {
        return {Kind::Expression, e.what()};
    } catch (const IntegerOverflowError& e) {
        return {Kind::Overflow, e.what()};
    } catch (const RangeCheckError& e) {
        return {Kind::RangeCheck, e.what()};
    } catch (const DivisionByZeroError& e) {
        return {Kind::DivisionByZero, e.what()};
    } catch (const FloatingPointError& e) {
        return {Kind::FloatFault, e.what()};
    } catch (const std::out_of_range& e) {
        return {Kind::ListIndex, e.what()};
    } catch (const parlan::ConvertError& e) {
        return {Kind::Conversion, e.what()};
    } catch (const std::exception& e) {
        return {Kind::Other, e.what()};
    }
    // Reached only when the action returned normally, giving kind None with an empty message.
    return {};
}

// Checks the category and the message separately, so a wrong category still shows the caught
// message. row names the case in both outputs.
void expectFailure(const Failure& actual, Kind kind, const std::string& message,
                   const std::string& row) {
    // Comparing the kindName labels as std::string makes gtest print both labels on a mismatch.
    EXPECT_EQ(kindName(actual.kind), std::string(kindName(kind))) << row << ": " << actual.message;
    EXPECT_EQ(actual.message, message) << row;
}

// Parses with no identifier function, so any name not built into the language fails. The
// unknown-identifier rows expect that, with the name shown upper-cased.
IValuePtr parse(std::u16string_view text) {
    return ParseExpression(text);
}

// ---- values of whole expressions ----

struct IntegerCase {
    // Label streamed into each expectation, so a failure points at its row in the table.
    const char* name;
    // Source handed to the parser. It is a std::u16string so rows can embed NUL and other control
    // code units.
    std::u16string text;
    // Expected AsInteger result of the whole expression.
    std::int32_t value;
};

// Every row is read with AsInteger, so the table also fixes how non-integer results read: float, ^
// and string operations give 0, and booleans give 0 or 1. Worked examples: "- 3 DIV 2" is (-3) DIV
// 2 = -1 under truncation. "NOT 0 + 1" is (NOT 0) + 1 = -1 + 1 = 0. "ROUND(2 ^ 3 ^ 2)" is (2^3)^2
// = 64 rather than 2^9 = 512, and "1 = 1 = TRUE" is (1 = 1) = TRUE, read as 1.
TEST(Expression, ReadsAsInteger) {
    // The shift rows take the count modulo 32: 1 SHL 33 shifts by 1 to give 2, and 256 SHR -28
    // shifts by -28 mod 32 = 4 to give 16. Bitwise rows work on the bits: 12 AND 3 is 1100 & 0011
    // = 0. The NUL row uses the s suffix so the string keeps its embedded NUL, leaving it to the
    // parser to stop there.
    const std::vector<IntegerCase> cases = {
        // precedence and associativity
        {"* before +", u"1 + 2 * 3", 7},
        {"parentheses first", u"(1 + 2) * 3", 9},
        {"- is left-associative", u"10 - 4 - 3", 3},
        {"mixed levels", u"2 + 3 * 4 - 6 DIV 2", 11},
        {"unary minus binds tighter than DIV", u"- 3 DIV 2", -1},
        {"NOT binds tighter than +", u"NOT 0 + 1", 0},
        {"^ is left-associative", u"ROUND(2 ^ 3 ^ 2)", 64},
        {"^ before *", u"ROUND(2 * 3 ^ 2)", 18},
        {"relation is the lowest level", u"1 + 2 = 3", 1},
        {"relations chain left to right", u"1 = 1 = TRUE", 1},
        {"AND before <", u"1 < 2 AND 3 < 4", 1},
        {"double unary minus", u"- -1", 1},
        {"minus a negative", u"1 - -1", 2},
        {"unary plus", u"+ 5", 5},
        {"blanks are codes 1 to 32", u"1\t+\n2", 3},
        {"control characters are blanks",
         u"\x01"
         u"1\x1f+\r2",
         3},
        {"NUL ends the text", u"1 + 2\0junk"s, 3},
        // word operators
        {"AND", u"12 AND 3", 0},
        {"AND without blank before", u"12AND 3", 0},
        {"word operators ignore case", u"1 or 2", 3},
        {"mod lower case", u"3 mod 2", 1},
        {"AND bitwise", u"6 AND 3", 2},
        {"OR bitwise", u"4 OR 1", 5},
        {"XOR bitwise", u"5 XOR 3", 6},
        {"NOT 0", u"NOT 0", -1},
        {"NOT TRUE as integer", u"NOT TRUE", 0},
        {"NOT FALSE as integer", u"NOT FALSE", 1},
        // integer arithmetic
        {"DIV", u"7 DIV 2", 3},
        {"DIV truncates toward zero", u"-7 DIV 2", -3},
        {"MOD takes the left sign", u"-7 MOD 2", -1},
        {"MOD by a negative", u"7 MOD -2", 1},
        {"MOD of the minimum by -1", u"$80000000 MOD -1", 0},
        {"multiply by a negative", u"3 * -2", -6},
        {"SHL count modulo 32", u"1 SHL 32", 1},
        {"SHL 33", u"1 SHL 33", 2},
        {"SHL into the sign bit", u"1 SHL 31", -2147483647 - 1},
        {"SHR fills with zeros", u"-1 SHR 28", 15},
        {"SHR by a negative count", u"256 SHR -28", 16},
        {"minimum by subtraction", u"-2147483647 - 1", -2147483647 - 1},
        {"largest literal", u"2147483647", 2147483647},
        {"float operation reads as 0", u"7 / 2", 0},
        {"^ reads as 0", u"2 ^ 3", 0},
        {"string operation reads as 0", u"'a' + 1", 0},
        {"ROUND of ^", u"ROUND(2 ^ 3)", 8},
        {"boolean plus integer", u"TRUE + 1", 2},
        {"boolean equals integer", u"TRUE = 1", 1},
        {"relation as integer", u"'abc' < 'abd'", 1},
        // literals
        {"hex lower case", u"$ff", 255},
        {"hex all ones", u"$FFFFFFFF", -1},
        {"hex leading zeros do not count", u"$000000001", 1},
        {"hex sign bit", u"$80000000", -2147483647 - 1},
        {"hex sum", u"$1 + $a", 11},
        {"28-character number", u"0000000000000000000000000001", 1},
        // functions
        {"trunc lower case", u"trunc(2.7)", 2},
        {"TRUNC of a negative", u"TRUNC(-2.7)", -2},
        {"TRUNC at the top of the range", u"TRUNC(2147483647.9)", 2147483647},
        {"ROUND half to even down", u"ROUND(2.5)", 2},
        {"ROUND negative half", u"ROUND(-2.5)", -2},
        {"ROUND half to even up", u"ROUND(3.5)", 4},
        {"ROUND negative half up", u"ROUND(-3.5)", -4},
        {"ROUND above half", u"ROUND(2.6)", 3},
        {"ROUND of an integer", u"ROUND(7)", 7},
        {"ABS as integer", u"ABS(-3)", 3},
        {"POS of an empty needle", u"POS('', 'abc')", 0},
        {"POS finds the first", u"POS('c', 'abcabc')", 3},
        {"POS absent", u"POS('x', 'abc')", 0},
        {"POS of a longer needle", u"POS('abcd', 'abc')", 0},
        {"LENGTH of a number", u"LENGTH(12)", 2},
        {"LENGTH of empty", u"LENGTH('')", 0},
        {"LENGTH counts code units", u"LENGTH('\u00e9\u00e9')", 2},
        {"IF chooses the first", u"IF(1 < 2, 10, 20)", 10},
        {"IF chooses the second", u"IF(1 > 2, 10, 20)", 20},
        {"IF never reads the other option", u"IF(TRUE, 1, 1 DIV 0)", 1},
        {"IF in an operation", u"IF(TRUE, 1, 2) + 1", 2},
        {"PI accepts any parameters", u"ROUND(PI(1, 2))", 3},
        // casts
        {"INTEGER of spaces and sign", u"INTEGER('  -12')", -12},
        {"INTEGER of $ hex", u"INTEGER('$FF')", 255},
        {"INTEGER of 0x hex", u"INTEGER('0x10')", 16},
        {"INTEGER of X hex", u"INTEGER('X1f')", 31},
        {"INTEGER of hex pattern", u"INTEGER('$FFFFFFFF')", -1},
        {"INTEGER of signed hex", u"INTEGER('-$10')", -16},
        {"INTEGER of plus", u"INTEGER('+7')", 7},
        {"INTEGER of the minimum", u"INTEGER('-2147483648')", -2147483647 - 1},
        {"INTEGER of a float", u"INTEGER(2.9)", 2},
        {"INTEGER of a negative float", u"INTEGER(-2.9)", -2},
        {"INTEGER of a boolean", u"INTEGER(TRUE)", 1},
        {"BOOLEAN as integer", u"BOOLEAN('true')", 1},
        {"keywords ignore case", u"if(true, Integer('1'), 0)", 1},
    };
    // Parse and read both run inside failureOf, so an exception on one row becomes a named
    // expectation failure and the loop goes on with the next row.
    for (const IntegerCase& c : cases) {
        const Failure failure =
            failureOf([&] { EXPECT_EQ(parse(c.text)->AsInteger(), c.value) << c.name; });
        // Requires that nothing was thrown. The value itself was already compared inside the
        // lambda.
        EXPECT_EQ(failure.kind, Kind::None) << c.name << ": " << failure.message;
    }
}

// Row for AsFloat: a label, the source text and the expected double.
struct FloatCase {
    const char* name;
    std::u16string text;
    double value;
};

// Reads every row with AsFloat. "integer read exactly" uses 2147483647 to show that the largest
// integer literal converts to double without loss. "underflowing literal is 0" shows that 1E-400
// gives 0 rather than an error.
TEST(Expression, ReadsAsFloat) {
    // Pi to double precision. The PI rows and ARCTAN(1) = pi / 4 are compared against it.
    const double pi = 3.141592653589793;
    const std::vector<FloatCase> cases = {
        {"decimal literal", u"1.5", 1.5},
        {"exponent", u"1E5", 100000},
        {"lower-case exponent", u"1e-2", 0.01},
        {"trailing point", u"1.", 1.0},
        {"point then exponent", u"1.E2", 100},
        {"underflowing literal is 0", u"1E-400", 0},
        {"division", u"7 / 2", 3.5},
        {"integer and float", u"1 + 0.5", 1.5},
        {"float product", u"1.5 * 2", 3},
        {"float difference", u"1 - 2.5", -1.5},
        {"negated float", u"-1.5", -1.5},
        {"integer read exactly", u"2147483647", 2147483647.0},
        {"boolean as float", u"TRUE", 1},
        {"relation as float", u"1 < 2", 1},
        {"string operation reads as 0.0", u"'a' + 1", 0},
        {"^", u"2 ^ 0.5", std::sqrt(2.0)},
        {"PI", u"PI", pi},
        {"PI with parameters", u"PI(1, 2)", pi},
        {"PI with a boolean", u"PI(TRUE)", pi},
        {"TRUNC as float", u"TRUNC(2.7)", 2},
        {"ROUND as float", u"ROUND(2.5)", 2},
        {"ABS", u"ABS(-2.5)", 2.5},
        {"ARCTAN", u"ARCTAN(1)", pi / 4},
        {"COS", u"COS(0)", 1},
        {"EXP", u"EXP(1)", std::exp(1.0)},
        {"FRAC", u"FRAC(2.75)", 0.75},
        {"FRAC of a negative", u"FRAC(-2.75)", -0.75},
        {"INT", u"INT(-2.7)", -2},
        {"LN", u"LN(EXP(2))", 2},
        {"SIN", u"SIN(PI / 2)", 1},
        {"SQR", u"SQR(3)", 9},
        {"SQRT", u"SQRT(16)", 4},
        {"POWER", u"POWER(2, 10)", 1024},
        {"FLOAT of a text", u"FLOAT('  -1.5E3')", -1500},
        {"FLOAT of a point-first text", u"FLOAT('.5')", 0.5},
        {"FLOAT of an exponent with plus", u"FLOAT('+1.5e+2')", 150},
        {"FLOAT of an integer", u"FLOAT(2)", 2},
        {"FLOAT of a boolean", u"FLOAT(TRUE)", 1},
        {"INTEGER cast as float", u"INTEGER('7')", 7},
        {"IF with floats", u"IF(FALSE, 1.5, 2.5)", 2.5},
    };
    for (const FloatCase& c : cases) {
        const Failure failure = failureOf([&] {
            const double actual = parse(c.text)->AsFloat();
            // The tolerance is absolute up to magnitude 1 and relative above it: 1e-12 for small
            // values, and 1e-12 * 100000 = 1e-7 for 100000. It absorbs last-bit differences from
            // library functions such as sqrt, exp and atan.
            EXPECT_NEAR(actual, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.name;
        });
        EXPECT_EQ(failure.kind, Kind::None) << c.name << ": " << failure.message;
    }
}

// Row for AsString: a label, the source and the exact expected text.
struct StringCase {
    const char* name;
    std::u16string text;
    std::u16string value;
};

// The AsString rows fix the text form of each type: booleans print as TRUE or FALSE, and floats
// follow FloatToText (1E20, 1E-5, and 15 significant digits for 1 / 3). A + with any String
// operand concatenates. The last two rows put the literal limit at 256 characters after doubled
// quotes collapse: 512 quote characters between the delimiters yield 256 quotes.
TEST(Expression, ReadsAsString) {
    const std::vector<StringCase> cases = {
        {"doubled quote", u"'it''s'", u"it's"},
        {"empty literal", u"''", u""},
        {"blanks and control characters kept", u"'a\tb\x01 c'", u"a\tb\x01 c"},
        {"literal keeps case", u"'AbC'", u"AbC"},
        {"text plus integer", u"'a' + 1", u"a1"},
        {"integer plus text", u"1 + 'a'", u"1a"},
        {"text plus float", u"'a' + 1.5", u"a1.5"},
        {"three texts", u"'a' + 'b' + 'c'", u"abc"},
        {"integer", u"12", u"12"},
        {"negative integer", u"-5", u"-5"},
        {"boolean", u"TRUE", u"TRUE"},
        {"relation", u"1 < 2", u"TRUE"},
        {"float", u"1.5", u"1.5"},
        {"large float", u"1E20", u"1E20"},
        {"small float", u"0.00001", u"1E-5"},
        {"fifteen digits", u"1 / 3", u"0.333333333333333"},
        {"^ shows 15 digits", u"2 ^ 3", u"8"},
        {"negative zero", u"-0.0", u"0"},
        {"division", u"7 / 2", u"3.5"},
        {"UPPER only ASCII", u"UPPER('abc\u00e9z')", u"ABC\u00e9Z"},
        {"LOWER only ASCII", u"LOWER('ABC\u00c9Z')", u"abc\u00c9z"},
        {"COPY from below 1", u"COPY('abcdef', 0, 2)", u"ab"},
        {"COPY middle", u"COPY('abcdef', 2, 3)", u"bcd"},
        {"COPY cut at the end", u"COPY('abc', 2, 100)", u"bc"},
        {"COPY beyond the end", u"COPY('abc', 4, 1)", u""},
        {"COPY negative count", u"COPY('abc', 2, -1)", u""},
        {"COPY of a number", u"COPY(12345, 2, 2)", u"23"},
        {"POS as text", u"POS('c', 'abcabc')", u"3"},
        {"LENGTH as text", u"LENGTH('abc')", u"3"},
        {"STRING of an integer", u"STRING(12)", u"12"},
        {"STRING of a float", u"STRING(1.5)", u"1.5"},
        {"STRING of a boolean", u"STRING(TRUE)", u"TRUE"},
        {"INTEGER cast as text", u"INTEGER('$FF')", u"255"},
        {"FLOAT cast as text", u"FLOAT(2)", u"2"},
        {"BOOLEAN cast as text", u"BOOLEAN('false')", u"FALSE"},
        {"IF as text", u"IF(TRUE, 'x', 'y')", u"x"},
        {"text compared with a number", u"1 = '1'", u"TRUE"},
        {"ABS as text", u"ABS(-2)", u"2"},
        {"256-character literal", u"'" + std::u16string(256, u'x') + u"'",
         std::u16string(256, u'x')},
        {"256 characters with doubled quotes", u"'" + std::u16string(512, u'\'') + u"'",
         std::u16string(256, u'\'')},
    };
    for (const StringCase& c : cases) {
        const Failure failure = failureOf(
            [&] { EXPECT_EQ(toUtf8(parse(c.text)->AsString()), toUtf8(c.value)) << c.name; });
        EXPECT_EQ(failure.kind, Kind::None) << c.name << ": " << failure.message;
    }
}

// Row for AsBoolean: a label, the source and the expected truth value.
struct BooleanCase {
    const char* name;
    std::u16string text;
    bool value;
};

// The "stops" rows show that AND and OR skip their right operand, since reading it would throw
// DivisionByZeroError. Text compares by unsigned code unit: 'ABC' < 'abc' because 'A' (65) < 'a'
// (97), and 'é' (0xE9) > 'z' (0x7A). The BOOLEAN(float) pair puts the false-to-true threshold
// between 1E-31 and 1E-29.
TEST(Expression, ReadsAsBoolean) {
    const std::vector<BooleanCase> cases = {
        {"comparisons need parentheses", u"1 < 2 AND 3 < 4", true},
        {"NOT binds to its factor", u"NOT 1 = 2", false},
        {"NOT of a relation", u"NOT (1 = 2)", true},
        {"text order", u"'abc' < 'abd'", true},
        {"upper case first", u"'ABC' < 'abc'", true},
        {"proper prefix is smaller", u"'ab' < 'abc'", true},
        {"first difference decides", u"'b' < 'abc'", false},
        {"code units compare unsigned", u"'\u00e9' > 'z'", true},
        {"number compared as text", u"1 = '1'", true},
        {"10 before 9 as text", u"10 < '9'", true},
        {"integer compared as float", u"2.0 = 2", true},
        {"boolean compared as integer", u"TRUE = 1", true},
        {"booleans equal", u"TRUE = TRUE", true},
        {"booleans differ", u"TRUE <> FALSE", true},
        {"not equal", u"1 <> 1", false},
        {"greater or equal", u"1 >= 1", true},
        {"less or equal", u"2 <= 1", false},
        {"greater", u"1.5 > 1", true},
        {"signed comparison", u"$FFFFFFFF < 0", true},
        {"AND stops at false", u"FALSE AND (1 DIV 0 = 1)", false},
        {"OR stops at true", u"TRUE OR (1 DIV 0 = 1)", true},
        {"OR of false", u"FALSE OR FALSE", false},
        {"XOR equal", u"TRUE XOR TRUE", false},
        {"XOR different", u"TRUE XOR FALSE", true},
        {"BOOLEAN of text", u"BOOLEAN('true')", true},
        {"BOOLEAN of mixed case", u"BOOLEAN('fAlSe')", false},
        {"BOOLEAN of a tiny float", u"BOOLEAN(1E-31)", false},
        {"BOOLEAN of a small float", u"BOOLEAN(1E-29)", true},
        {"BOOLEAN of a negative", u"BOOLEAN(-2)", true},
        {"BOOLEAN of 0", u"BOOLEAN(0)", false},
        {"BOOLEAN of a boolean", u"BOOLEAN(FALSE)", false},
        {"IF with booleans", u"IF(1 < 2, TRUE, FALSE)", true},
    };
    for (const BooleanCase& c : cases) {
        const Failure failure =
            failureOf([&] { EXPECT_EQ(parse(c.text)->AsBoolean(), c.value) << c.name; });
        EXPECT_EQ(failure.kind, Kind::None) << c.name << ": " << failure.message;
    }
}

struct TypeCase {
    const char* name;
    std::u16string text;
    // Expected ExprType of the parsed tree, which is fixed when parsing.
    TExprType type;
    const char* typeName;  // nullptr: not asked
};

// Checks the static type the parser assigns. The rows show the promotion rule: Boolean with
// Integer gives Integer, Integer with Float gives Float, and any String operand gives String. IF
// takes the type of its first option.
TEST(Expression, ValueTypes) {
    const std::vector<TypeCase> cases = {
        {"integer literal", u"1", TExprType::Integer, "Integer"},
        {"float literal", u"1.5", TExprType::Float, "Double"},
        {"string literal", u"'a'", TExprType::String, "String"},
        {"boolean literal", u"TRUE", TExprType::Boolean, "Boolean"},
        {"division is Float", u"7 / 2", TExprType::Float, "Double"},
        {"^ is Float", u"2 ^ 3", TExprType::Float, nullptr},
        {"DIV is Integer", u"7 DIV 2", TExprType::Integer, nullptr},
        {"Integer with Float gives Float", u"1 + 1.5", TExprType::Float, nullptr},
        {"Boolean with Integer gives Integer", u"TRUE + 1", TExprType::Integer, nullptr},
        {"anything with String gives String", u"'a' + TRUE", TExprType::String, nullptr},
        {"relation is Boolean", u"'a' < 1", TExprType::Boolean, "Boolean"},
        {"AND of booleans", u"TRUE AND FALSE", TExprType::Boolean, nullptr},
        {"NOT of an integer", u"NOT 1", TExprType::Integer, nullptr},
        {"NOT of a boolean", u"NOT TRUE", TExprType::Boolean, nullptr},
        {"minus of a float", u"-1.5", TExprType::Float, nullptr},
        {"plus of a string", u"+'a'", TExprType::String, "String"},
        {"TRUNC is Integer", u"TRUNC(1.5)", TExprType::Integer, "Integer"},
        {"ROUND is Integer", u"ROUND(1.5)", TExprType::Integer, nullptr},
        {"ABS is Float", u"ABS(1)", TExprType::Float, nullptr},
        {"PI is Float", u"PI", TExprType::Float, "Double"},
        {"POS is Integer", u"POS('a', 'b')", TExprType::Integer, nullptr},
        {"LENGTH is Integer", u"LENGTH('')", TExprType::Integer, nullptr},
        {"UPPER is String", u"UPPER('a')", TExprType::String, nullptr},
        {"COPY is String", u"COPY('a', 1, 1)", TExprType::String, nullptr},
        {"STRING cast", u"STRING(1)", TExprType::String, "String"},
        {"FLOAT cast", u"FLOAT(1)", TExprType::Float, nullptr},
        {"INTEGER cast", u"INTEGER('1')", TExprType::Integer, nullptr},
        {"BOOLEAN cast", u"BOOLEAN(1)", TExprType::Boolean, nullptr},
        {"IF takes the first option's type", u"IF(TRUE, 1.5, 2.5)", TExprType::Float, "Double"},
    };
    for (const TypeCase& c : cases) {
        const Failure failure = failureOf([&] {
            const IValuePtr value = parse(c.text);
            // Compared as ExprTypeName strings so a mismatch prints the type names.
            EXPECT_EQ(ExprTypeName(value->ExprType()), std::string(ExprTypeName(c.type))) << c.name;
            // TypeName is checked only where the row supplies an expected name.
            if (c.typeName != nullptr) {
                EXPECT_EQ(toUtf8(value->TypeName()), c.typeName) << c.name;
            }
        });
        EXPECT_EQ(failure.kind, Kind::None) << c.name << ": " << failure.message;
    }
}

// ---- errors ----

struct ParseErrorCase {
    const char* name;
    std::u16string text;
    // Category failureOf must report for the parse.
    Kind kind;
    // Exact what() text expected from the thrown exception.
    std::string message;
};

// Every row must fail while parsing, before any read. Most failures are EExpression. The
// conversion rows show that a literal too large for 32 bits raises ConvertError on its digits
// alone. So "-2147483648" fails on "2147483648", because the sign is a separate unary minus. The
// "Bad numeric format" row with 29 characters, against the accepted 28-character integer row, puts
// the literal length limit at 28. Type misuse such as NOT 'a' or 1 + (2 - 'a') is rejected here
// even when nested, not at read time.
TEST(Expression, ParseErrors) {
    const std::vector<ParseErrorCase> cases = {
        {"empty text", u"", Kind::Expression, "Unexpected end of factor"},
        {"only blanks", u" \t\r\n", Kind::Expression, "Unexpected end of factor"},
        {"only NUL", u"\0 1"s, Kind::Expression, "Unexpected end of factor"},
        {"missing right operand", u"1 +", Kind::Expression, "Unexpected end of factor"},
        {"empty parentheses", u"()", Kind::Expression, "Unexpected end of factor"},
        {"empty parameter list", u"TRUNC()", Kind::Expression, "Unexpected end of factor"},
        {"empty parameter", u"POWER(1,)", Kind::Expression, "Unexpected end of factor"},
        {"missing )", u"(1", Kind::Expression, " ) expected"},
        {"junk before )", u"(1 # 2)", Kind::Expression, " ) expected"},
        {"extra )", u"1)", Kind::Expression, ") not appropriate"},
        {"unknown symbol", u"1 # 2", Kind::Expression, "# not appropriate"},
        {"comma at the top", u"1,2", Kind::Expression, ", not appropriate"},
        {"letter after a number", u"2x", Kind::Expression, "x not appropriate"},
        {"AND3 is no operator", u"12AND3", Kind::Expression, "A not appropriate"},
        {"AND3 after a blank", u"12 AND3", Kind::Expression, "A not appropriate"},
        {"ANDY is no operator", u"1 ANDY 2", Kind::Expression, "A not appropriate"},
        {"ORX is no operator", u"1 ORX 2", Kind::Expression, "O not appropriate"},
        {"AN is no operator", u"1 AN 2", Kind::Expression, "A not appropriate"},
        {"NO is no operator", u"1 NO 2", Kind::Expression, "N not appropriate"},
        {"NOT is no binary operator", u"1 NOT 2", Kind::Expression, "N not appropriate"},
        {"hex ends at G", u"$1G", Kind::Expression, "G not appropriate"},
        {"a boolean has no properties", u"TRUE.x", Kind::Expression, ". not appropriate"},
        {"nothing after TRUE is examined", u"TRUE(1)", Kind::Expression, "( not appropriate"},
        {"non-ASCII after an expression", u"1 \u00e9", Kind::Expression, "\u00e9 not appropriate"},
        {"* where a factor is expected", u"* 2", Kind::Expression, "opMult not allowed here"},
        {"/ after +", u"1 + / 2", Kind::Expression, "opDivide not allowed here"},
        {"AND where a factor is expected", u"AND 1", Kind::Expression, "opAnd not allowed here"},
        {"OR alone", u"OR", Kind::Expression, "opOr not allowed here"},
        {"< as a factor", u"<= 1", Kind::Expression, "opLTE not allowed here"},
        {"point-first number", u".5", Kind::Expression, "Syntax error"},
        {"hash", u"#", Kind::Expression, "Syntax error"},
        {"at sign after +", u"1 + @", Kind::Expression, "Syntax error"},
        {"non-ASCII letter", u"\u00e9", Kind::Expression, "Syntax error"},
        {"plus in the exponent", u"1E+5", Kind::Expression, "Bad numeric format"},
        {"two points", u"1.2.3", Kind::Expression, "Bad numeric format"},
        {"point in the exponent", u"1E5.2", Kind::Expression, "Bad numeric format"},
        {"second exponent", u"1E5E2", Kind::Expression, "Bad numeric format"},
        {"exponent without digits", u"1E", Kind::Expression, "Bad numeric format"},
        {"exponent minus without digits", u"1E-", Kind::Expression, "Bad numeric format"},
        {"29-character number", u"00000000000000000000000000001", Kind::Expression,
         "Bad numeric format"},
        {"lone quote", u"'", Kind::Expression, "Unterminated string"},
        {"unterminated text", u"'abc", Kind::Expression, "Unterminated string"},
        {"doubled quote at the end", u"'it''", Kind::Expression, "Unterminated string"},
        {"NUL inside a string", u"'ab\0c'"s, Kind::Expression, "Unterminated string"},
        {"257-character literal", u"'" + std::u16string(257, u'x') + u"'", Kind::Expression,
         "String too long"},
        {"lone $", u"$", Kind::Expression, "Invalid char in hex number"},
        {"$ before a non-digit", u"$G", Kind::Expression, "Invalid char in hex number"},
        {"nine hex digits", u"$100000000", Kind::Expression, "Invalid char in hex number"},
        {"256 hex digits ending in 1", u"$" + std::u16string(255, u'0') + u"1", Kind::Expression,
         "Hex string too long"},
        {"256 hex zeros", u"$" + std::u16string(256, u'0'), Kind::Expression,
         "Hex string too long"},
        {"integer literal too large", u"2147483648", Kind::Conversion,
         "'2147483648' is not a valid integer value"},
        {"a literal has no sign", u"-2147483648", Kind::Conversion,
         "'2147483648' is not a valid integer value"},
        {"long integer literal", u"99999999999999999999", Kind::Conversion,
         "'99999999999999999999' is not a valid integer value"},
        {"float literal beyond double", u"1E999", Kind::Conversion,
         "'1E999' is not a valid floating point value"},
        {"unknown identifier", u"foo", Kind::Expression, "Unknown Identifier FOO"},
        {"unknown call", u"Foo(1, 2)", Kind::Expression, "Unknown Identifier FOO"},
        {"unknown in an operation", u"X + 1", Kind::Expression, "Unknown Identifier X"},
        {"identifier with underscore", u"_a1", Kind::Expression, "Unknown Identifier _A1"},
        {"TRUNC with two parameters", u"TRUNC(1, 2)", Kind::Expression,
         "Invalid parameters to TRUNC"},
        {"TRUNC alone", u"TRUNC", Kind::Expression, "Invalid parameters to TRUNC"},
        {"SQRT of text", u"SQRT('a')", Kind::Expression, "Invalid parameters to SQRT"},
        {"POWER with one parameter", u"POWER(2)", Kind::Expression, "Invalid parameters to POWER"},
        {"POWER of text", u"POWER(2, 'a')", Kind::Expression, "Invalid parameters to POWER"},
        {"UPPER with two parameters", u"upper(1, 2)", Kind::Expression,
         "Invalid parameters to UPPER"},
        {"COPY with a boolean start", u"COPY('abc', TRUE, 1)", Kind::Expression,
         "Invalid parameters to COPY"},
        {"COPY with a float count", u"COPY('abc', 1, 1.0)", Kind::Expression,
         "Invalid parameters to COPY"},
        {"POS with one parameter", u"POS('a')", Kind::Expression, "Invalid parameters to POS"},
        {"LENGTH alone", u"LENGTH", Kind::Expression, "Invalid parameters to LENGTH"},
        {"unclosed parameter list", u"TRUNC(1", Kind::Expression, "Incorrectly formed parameters"},
        {"parameters without comma", u"TRUNC(1 2)", Kind::Expression,
         "Incorrectly formed parameters"},
        {"unclosed unknown call", u"F(1", Kind::Expression, "Incorrectly formed parameters"},
        {"INTEGER alone", u"INTEGER", Kind::Expression, "Invalid parameters to typecast"},
        {"INTEGER with two parameters", u"INTEGER(1, 2)", Kind::Expression,
         "Invalid parameters to typecast"},
        {"cast to enumerated", u"ENUMERATED(1)", Kind::Expression, "Cannot cast to enumerated"},
        {"enumerated checked first", u"ENUMERATED", Kind::Expression, "Cannot cast to enumerated"},
        {"OBJECT of an integer", u"OBJECT(1)", Kind::Expression,
         "Type Object is incompatible with type Integer"},
        {"NOT of text", u"NOT 'a'", Kind::Expression, "Operator opNot incompatible with String"},
        {"minus of text", u"-'a'", Kind::Expression, "Operator opMinus incompatible with String"},
        {"plus of a boolean", u"+TRUE", Kind::Expression,
         "Operator opPlus incompatible with Boolean"},
        {"NOT of a float", u"NOT 1.5", Kind::Expression, "Operator opNot incompatible with Float"},
        {"nested misuse fails while parsing", u"1 + (2 - 'a')", Kind::Expression,
         "Operator opMinus incompatible with String"},
        {"misuse in a parameter", u"UPPER('a' - 1)", Kind::Expression,
         "Operator opMinus incompatible with String"},
        {"IF with an integer condition", u"IF(1, 2, 3)", Kind::Expression,
         "First parameter to If must be Boolean"},
        {"IF options Integer and Float", u"IF(TRUE, 1, 2.0)", Kind::Expression,
         "IF options must be the same type"},
        {"IF with two parameters", u"IF(TRUE, 1)", Kind::Expression, "IF must have 3 parameters"},
        {"IF with four parameters", u"IF(TRUE, 1, 2, 3)", Kind::Expression,
         "IF must have 3 parameters"},
        {"IF with one parameter", u"IF(TRUE)", Kind::ListIndex, "List index out of bounds (1)"},
        {"IF alone", u"IF", Kind::ListIndex, "List index out of bounds (1)"},
    };
    // Only the parse is run; the returned tree is discarded.
    for (const ParseErrorCase& c : cases) {
        expectFailure(failureOf([&] { parse(c.text); }), c.kind, c.message, c.name);
    }
}

// Selects which accessor read() calls, so one read-error table can cover every accessor.
enum class Reading { String, Float, Integer, Boolean, Object, TypeName };

// Calls the chosen accessor and drops its result. Only whether it throws, and what, matters to the
// callers.
void read(const IValue& value, Reading reading) {
    switch (reading) {
        case Reading::String:
            value.AsString();
            break;
        case Reading::Float:
            value.AsFloat();
            break;
        case Reading::Integer:
            value.AsInteger();
            break;
        case Reading::Boolean:
            value.AsBoolean();
            break;
        case Reading::Object:
            value.AsObject();
            break;
        case Reading::TypeName:
            value.TypeName();
            break;
    }
}

struct ReadErrorCase {
    const char* name;
    std::u16string text;
    // Accessor applied after a successful parse.
    Reading reading;
    Kind kind;
    std::string message;
};

// Every row parses and fails only when read. Integer overflow is checked per operation against the
// 32-bit range: 65536 * 32768 = 2^31, one past 2147483647. "-$80000000" overflows because
// $80000000 already reads as -2147483648, and negating that has no 32-bit result.
// ROUND(2147483647.5) rounds half to even up to 2147483648 and fails the range check. Float faults
// throw FloatingPointError instead of yielding infinity or NaN, and "unary minus before ^" shows
// the base of -2 ^ 2 is -2.
TEST(Expression, ReadErrors) {
    const std::vector<ReadErrorCase> cases = {
        {"misuse in the outermost operation", u"'a' - 1", Reading::String, Kind::Expression,
         "Operator opMinus incompatible with String"},
        {"misuse read as integer", u"'a' * 2", Reading::Integer, Kind::Expression,
         "Operator opMult incompatible with String"},
        {"boolean arithmetic", u"TRUE + FALSE", Reading::Integer, Kind::Expression,
         "Operator opPlus incompatible with Boolean"},
        {"float DIV", u"1.5 DIV 2", Reading::Float, Kind::Expression,
         "Operator opDiv incompatible with Float"},
        {"unary plus on text as text", u"+ 'a'", Reading::String, Kind::Expression,
         "Cannot read String as String"},
        {"sum overflow", u"2147483647 + 1", Reading::Integer, Kind::Overflow, "Integer overflow"},
        {"difference overflow", u"-2147483647 - 2", Reading::Integer, Kind::Overflow,
         "Integer overflow"},
        {"product overflow", u"65536 * 32768", Reading::Integer, Kind::Overflow,
         "Integer overflow"},
        {"negating the minimum", u"-$80000000", Reading::Integer, Kind::Overflow,
         "Integer overflow"},
        {"minimum DIV -1", u"$80000000 DIV -1", Reading::Integer, Kind::Overflow,
         "Integer overflow"},
        {"ABS of the minimum", u"ABS($80000000)", Reading::Integer, Kind::Overflow,
         "Integer overflow"},
        {"overflow read as text", u"2147483647 + 1", Reading::String, Kind::Overflow,
         "Integer overflow"},
        {"DIV by zero", u"1 DIV 0", Reading::Integer, Kind::DivisionByZero, "Division by zero"},
        {"MOD by zero", u"1 MOD 0", Reading::Integer, Kind::DivisionByZero, "Division by zero"},
        {"AND reads its right operand", u"TRUE AND (1 DIV 0 = 1)", Reading::Boolean,
         Kind::DivisionByZero, "Division by zero"},
        {"IF reads the chosen option", u"IF(FALSE, 1, 1 DIV 0)", Reading::Integer,
         Kind::DivisionByZero, "Division by zero"},
        {"booleans with <", u"TRUE < FALSE", Reading::Boolean, Kind::Expression,
         "cannot apply opLT to boolean operands"},
        {"booleans with >=", u"TRUE >= FALSE", Reading::Integer, Kind::Expression,
         "cannot apply opGTE to boolean operands"},
        {"TRUNC beyond the range", u"TRUNC(3E9)", Reading::Integer, Kind::RangeCheck,
         "Range check error"},
        {"TRUNC as float checks the range", u"TRUNC(3E9)", Reading::Float, Kind::RangeCheck,
         "Range check error"},
        {"ROUND to even beyond the range", u"ROUND(2147483647.5)", Reading::Integer,
         Kind::RangeCheck, "Range check error"},
        {"ROUND below the range", u"ROUND(-3E9)", Reading::Integer, Kind::RangeCheck,
         "Range check error"},
        {"INTEGER of a large float", u"INTEGER(2147483648.0)", Reading::Integer, Kind::RangeCheck,
         "Range check error"},
        {"SQRT as integer", u"SQRT(16)", Reading::Integer, Kind::Expression,
         "Cannot read Float as Integer"},
        {"PI as integer", u"PI", Reading::Integer, Kind::Expression,
         "Cannot read Float as Integer"},
        {"ABS of a float as integer", u"ABS(1.5)", Reading::Integer, Kind::Expression,
         "Cannot read Float as Integer"},
        {"float literal as integer", u"1.5", Reading::Integer, Kind::Expression,
         "Cannot read Float as Integer"},
        {"negated float as integer", u"-1.5", Reading::Integer, Kind::Expression,
         "Cannot read Float as Integer"},
        {"FLOAT cast as integer", u"FLOAT(1)", Reading::Integer, Kind::Expression,
         "Cannot read Float as Integer"},
        {"text as integer", u"'a'", Reading::Integer, Kind::Expression,
         "Cannot read String as Integer"},
        {"text as float", u"'a'", Reading::Float, Kind::Expression, "Cannot read String as Float"},
        {"UPPER as integer", u"UPPER('a')", Reading::Integer, Kind::Expression,
         "Cannot read String as Integer"},
        {"integer as boolean", u"1", Reading::Boolean, Kind::Expression,
         "Cannot read Integer as boolean"},
        {"integer as object", u"1", Reading::Object, Kind::Expression,
         "Cannot read Integer as object"},
        {"float as boolean", u"1.5", Reading::Boolean, Kind::Expression,
         "Cannot read Float as boolean"},
        {"operation as boolean", u"1 AND 2", Reading::Boolean, Kind::Expression,
         "Cannot read Integer as boolean"},
        {"IF as object", u"IF(TRUE, 1, 2)", Reading::Object, Kind::Expression,
         "Cannot read Integer as object"},
        {"INTEGER of a trailing space", u"INTEGER('12 ')", Reading::Integer, Kind::Expression,
         "Cannot convert 12  to integer"},
        {"INTEGER above the range", u"INTEGER('2147483648')", Reading::Integer, Kind::Expression,
         "Cannot convert 2147483648 to integer"},
        {"INTEGER of empty text", u"INTEGER('')", Reading::Integer, Kind::Expression,
         "Cannot convert  to integer"},
        {"INTEGER of nine hex digits", u"INTEGER('$100000000')", Reading::Integer, Kind::Expression,
         "Cannot convert $100000000 to integer"},
        {"INTEGER of a decimal point", u"INTEGER('1.5')", Reading::String, Kind::Expression,
         "Cannot convert 1.5 to integer"},
        {"FLOAT of a comma", u"FLOAT('1,5')", Reading::Float, Kind::Expression,
         "Cannot convert 1,5 to float"},
        {"FLOAT of an unfinished exponent", u"FLOAT('1E')", Reading::Float, Kind::Expression,
         "Cannot convert 1E to float"},
        {"FLOAT beyond double", u"FLOAT('1E999')", Reading::Float, Kind::Expression,
         "Cannot convert 1E999 to float"},
        {"FLOAT of a trailing space", u"FLOAT('1 ')", Reading::String, Kind::Expression,
         "Cannot convert 1  to float"},
        {"BOOLEAN of yes", u"BOOLEAN('yes')", Reading::Boolean, Kind::Expression,
         "Cannot convert YES to Boolean"},
        {"BOOLEAN of a padded TRUE", u"BOOLEAN(' TRUE')", Reading::Boolean, Kind::Expression,
         "Cannot convert  TRUE to Boolean"},
        {"float division by zero", u"1 / 0", Reading::Float, Kind::FloatFault,
         "Floating point division by zero"},
        {"zero by zero", u"0 / 0", Reading::Float, Kind::FloatFault,
         "Invalid floating point operation"},
        {"LN of zero", u"LN(0)", Reading::Float, Kind::FloatFault,
         "Floating point division by zero"},
        {"LN of a negative", u"LN(-1)", Reading::Float, Kind::FloatFault,
         "Invalid floating point operation"},
        {"SQRT of a negative", u"SQRT(-1)", Reading::Float, Kind::FloatFault,
         "Invalid floating point operation"},
        {"zero to a power", u"0 ^ 2", Reading::Float, Kind::FloatFault,
         "Floating point division by zero"},
        {"unary minus before ^", u"-2 ^ 2", Reading::Float, Kind::FloatFault,
         "Invalid floating point operation"},
        {"POWER of a negative", u"POWER(-8, 1)", Reading::Float, Kind::FloatFault,
         "Invalid floating point operation"},
        {"EXP overflow", u"EXP(1000)", Reading::Float, Kind::FloatFault, "Floating point overflow"},
        {"product overflow as float", u"1E300 * 1E300", Reading::Float, Kind::FloatFault,
         "Floating point overflow"},
        {"SQR overflow", u"SQR(1E200)", Reading::Float, Kind::FloatFault,
         "Floating point overflow"},
        {"^ overflow", u"10 ^ 400", Reading::String, Kind::FloatFault, "Floating point overflow"},
        {"float fault in a comparison", u"1 / 0 < 1", Reading::Boolean, Kind::FloatFault,
         "Floating point division by zero"},
    };
    for (const ReadErrorCase& c : cases) {
        IValuePtr value;
        // Parsing is checked on its own, so a row whose text does not parse is reported as a parse
        // problem rather than as the wrong read failure.
        const Failure parsed = failureOf([&] { value = parse(c.text); });
        // ASSERT ends the whole test here, because value would be empty and read() would
        // dereference it.
        ASSERT_EQ(parsed.kind, Kind::None) << c.name << ": " << parsed.message;
        // Applies the row's accessor to the parsed tree and compares the caught failure with the
        // row.
        expectFailure(failureOf([&] { read(*value, c.reading); }), c.kind, c.message, c.name);
    }
}

// The condition 1 < 2 picks 10 DIV 0, so every AsInteger reaches the division. The same tree is
// read twice and must throw the same DivisionByZeroError each time, so a failed read leaves the
// tree as it was.
TEST(Expression, TreeStaysUsableAfterAnError) {
    const IValuePtr value = parse(u"IF(1 < 2, 10 DIV 0, 3)");
    for (int i = 0; i < 2; ++i) {
        expectFailure(failureOf([&] { value->AsInteger(); }), Kind::DivisionByZero,
                      "Division by zero", "read " + std::to_string(i));
    }
    // TypeName does not evaluate the failing option, so it still answers after the failed reads.
    EXPECT_EQ(toUtf8(value->TypeName()), "Integer");
}

// ---- value rules and node constructors ----

TEST(ExpressionValues, CanReadAsFollowsTheTypeOrder) {
    // Row: from-type; columns in TExprType order (Object, String, Float, Integer, Enumerated,
    // Boolean).
    struct Row {
        // Type being read from.
        TExprType from;
        // One character per target type, '1' where CanReadType must allow the read.
        const char* readable;
    };
    // Object reads only as Object. Each other type reads as String and as every type from String
    // up to itself in the column order. For example, Integer "011100" reads as String, Float and
    // Integer, but not as Object, Enumerated or Boolean.
    const Row rows[] = {
        {TExprType::Object, "100000"},     {TExprType::String, "010000"},
        {TExprType::Float, "011000"},      {TExprType::Integer, "011100"},
        {TExprType::Enumerated, "011110"}, {TExprType::Boolean, "011111"},
    };
    for (const Row& row : rows) {
        // Casting 0 to 5 to TExprType relies on the enumerators having those values in the column
        // order named above, and readable[to] uses the same index.
        for (int to = 0; to < 6; ++to) {
            EXPECT_EQ(CanReadType(row.from, static_cast<TExprType>(to)), row.readable[to] == '1')
                << ExprTypeName(row.from) << " as " << ExprTypeName(static_cast<TExprType>(to));
        }
    }
}

TEST(ExpressionValues, CommonType) {
    struct Case {
        const char* name;
        TExprType left;
        TExprType right;
        std::optional<TExprType> common;  // nothing: incompatible
    };
    // Object combines only with Object. The two nullopt rows put Object on each side, so both
    // argument positions are checked for rejection.
    const Case cases[] = {
        {"Integer with Float", TExprType::Integer, TExprType::Float, TExprType::Float},
        {"String with Boolean", TExprType::Boolean, TExprType::String, TExprType::String},
        {"Boolean with Integer", TExprType::Boolean, TExprType::Integer, TExprType::Integer},
        {"Enumerated with Boolean", TExprType::Enumerated, TExprType::Boolean,
         TExprType::Enumerated},
        {"two Objects", TExprType::Object, TExprType::Object, TExprType::Object},
        {"Object first", TExprType::Object, TExprType::Integer, std::nullopt},
        {"Object second", TExprType::String, TExprType::Object, std::nullopt},
    };
    for (const Case& c : cases) {
        // The ASSERT_TRUE is reached only when CommonType returns. For a nullopt row that return
        // itself fails the assertion and leaves the lambda.
        const Failure failure = failureOf([&] {
            const TExprType common = CommonType(c.left, c.right);
            ASSERT_TRUE(c.common.has_value()) << c.name;
            EXPECT_EQ(ExprTypeName(common), std::string(ExprTypeName(*c.common))) << c.name;
        });
        // Incompatible pairs expect an EExpression whose message names the left type, then the
        // right, e.g. "Type String is incompatible with type Object".
        if (!c.common) {
            expectFailure(failure, Kind::Expression,
                          std::string("Type ") + ExprTypeName(c.left) +
                              " is incompatible with type " + ExprTypeName(c.right),
                          c.name);
        }
    }
}

// Builds nodes by hand, bypassing the parser's type checks. This reaches the constructor guards
// and the internal guards on reads a node's type does not allow.
TEST(ExpressionValues, ConstructorsAndGuards) {
    // Operands shared by the node rows and the parameter-list checks below.
    const IValuePtr one = std::make_shared<TIntegerLiteral>(1);
    const IValuePtr text = std::make_shared<TStringLiteral>(u"a");
    struct Case {
        const char* name;
        std::function<void()> action;
        std::string message;
    };
    // The first four rows throw from constructors, so no object is kept. The last two build a
    // temporary and read it through an accessor its type rules out.
    const std::vector<Case> cases = {
        {"unary *", [&] { std::make_shared<TUnaryOp>(TOperator::opMult, one); },
         "opMult is not simple unary operator"},
        {"binary =", [&] { std::make_shared<TBinaryOp>(TOperator::opEq, one, one); },
         "opEq is not a simple binary operator"},
        {"binary NOT", [&] { std::make_shared<TBinaryOp>(TOperator::opNot, one, one); },
         "opNot is not a simple binary operator"},
        {"relational +", [&] { std::make_shared<TRelationalOp>(TOperator::opPlus, one, one); },
         "opPlus is not relational operator"},
        {"NOT of text read as integer", [&] { TUnaryOp(TOperator::opNot, text).AsInteger(); },
         "Internal parser error. Code 6"},
        {"+ read as boolean", [&] { TBinaryOp(TOperator::opPlus, one, one).AsBoolean(); },
         "Internal parser error. Code 13"},
    };
    // Every row expects an EExpression with its exact message.
    for (const Case& c : cases)
        expectFailure(failureOf(c.action), Kind::Expression, c.message, c.name);

    // Parameter list used on its own. AddExpression returns the index given to the new entry, and
    // Param checks bounds in both directions, with the index in the message.
    TParameterList list;
    EXPECT_EQ(list.AddExpression(one), 0);
    EXPECT_EQ(list.AddExpression(text), 1);
    EXPECT_EQ(list.Count(), 2);
    // Param returns the pointer that was added, compared by pointer equality.
    EXPECT_EQ(list.Param(1), text);
    expectFailure(failureOf([&] { list.Param(2); }), Kind::ListIndex,
                  "List index out of bounds (2)", "index past the end");
    expectFailure(failureOf([&] { list.Param(-1); }), Kind::ListIndex,
                  "List index out of bounds (-1)", "negative index");
}

// ---- number texts ----

TEST(ExpressionText, FloatToText) {
    struct Case {
        const char* name;
        double value;
        std::u16string text;
    };
    // The rows fix where fixed notation switches to scientific: between 1e14 and 1e15 on the large
    // side, and between 0.0001 and 1e-5 on the small side. They also fix rounding to 15
    // significant digits (123456789012345678 becomes 1.23456789012346E17) and the words for NaN
    // and the infinities. Negative zero prints as 0.
    const Case cases[] = {
        {"fraction", 1.5, u"1.5"},
        {"negative", -2.5, u"-2.5"},
        {"integral", 2.0, u"2"},
        {"large", 1e20, u"1E20"},
        {"limit of fixed notation", 1e14, u"100000000000000"},
        {"first scientific", 1e15, u"1E15"},
        {"fifteen digits", 123456789012345678.0, u"1.23456789012346E17"},
        {"small", 1e-5, u"1E-5"},
        {"small fixed", 0.0001, u"0.0001"},
        {"negative small", -2.5e-10, u"-2.5E-10"},
        {"negative zero", -0.0, u"0"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), u"NAN"},
        {"infinity", std::numeric_limits<double>::infinity(), u"INF"},
        {"negative infinity", -std::numeric_limits<double>::infinity(), u"-INF"},
    };
    for (const Case& c : cases) {
        // Compared through toUtf8 so a mismatch prints readable text.
        EXPECT_EQ(toUtf8(exprtext::FloatToText(c.value)), toUtf8(c.text)) << c.name;
    }
}

TEST(ExpressionText, TextToInteger) {
    struct Case {
        const char* name;
        std::u16string text;
        std::optional<std::int32_t> value;
    };
    // Accepted forms are optional leading spaces (not tabs), one optional sign, then decimal
    // digits or a $, 0x or 0X hex prefix, with no trailing blank. Hex text is taken as a 32-bit
    // pattern, so -$FFFFFFFF is -(-1) = 1. A decimal value past either end of the range gives
    // nullopt.
    const Case cases[] = {
        {"zero", u"0", 0},
        {"leading zeros", u"00012", 12},
        {"hex leading zeros", u"$000000000FF", 255},
        {"0X prefix", u"0X1f", 31},
        {"negated hex pattern", u"-$FFFFFFFF", 1},
        {"maximum", u"2147483647", 2147483647},
        {"below the minimum", u"-2147483649", std::nullopt},
        {"0x without digits", u"0x", std::nullopt},
        {"$ without digits", u"$", std::nullopt},
        {"sign alone", u"-", std::nullopt},
        {"blank alone", u" ", std::nullopt},
        {"blank after the sign", u"- 5", std::nullopt},
        {"TAB is no leading space", u"\t5", std::nullopt},
        {"hex digit in decimal", u"1F", std::nullopt},
        {"empty", u"", std::nullopt},
        {"plus alone", u"+", std::nullopt},
        {"minus zero", u"-0", 0},
        {"plus sign", u"+5", 5},
        {"leading blank", u" 5", 5},
        {"trailing blank", u"5 ", std::nullopt},
        {"just past the maximum", u"2147483648", std::nullopt},
        {"minimum", u"-2147483648", INT32_MIN},
        {"0x prefix", u"0x10", 16},
        {"$ prefix", u"$10", 16},
        {"full-width digits", u"\uff11\uff12", std::nullopt},
        {"leading zeros of seven", u"007", 7},
        {"two signs", u"+-5", std::nullopt},
    };
    for (const Case& c : cases) {
        // TextToInteger returns nullopt instead of throwing, so each row compares presence first.
        const std::optional<std::int32_t> actual = exprtext::TextToInteger(c.text);
        EXPECT_EQ(actual.has_value(), c.value.has_value()) << c.name;
        // Values are compared only when both are present; a presence mismatch was already reported
        // above.
        if (actual && c.value) {
            EXPECT_EQ(*actual, *c.value) << c.name;
        }
    }
}

TEST(ExpressionText, TextToFloat) {
    struct Case {
        const char* name;
        std::u16string text;
        std::optional<double> value;
    };
    // Accepted forms include a leading point, a trailing point and leading spaces. Underflow reads
    // as 0 but overflow is rejected, as are the word inf and a hex float. The long-fraction row
    // builds "0." followed by 400 zeros and a 1, i.e. 1e-401, below the smallest double.
    const Case cases[] = {
        {"trailing point", u"5.", 5},
        {"point first", u".5", 0.5},
        {"leading spaces", u"   1", 1},
        {"underflow reads as 0", u"1e-400", 0},
        {"long zero fraction underflows", u"0." + std::u16string(400, u'0') + u"1", 0},
        {"point alone", u".", std::nullopt},
        {"sign alone", u"-", std::nullopt},
        {"exponent alone", u"e5", std::nullopt},
        {"exponent sign without digits", u"1e-", std::nullopt},
        {"infinity word", u"inf", std::nullopt},
        {"hex float", u"0x1p3", std::nullopt},
        {"overflow", u"-1e400", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> actual = exprtext::TextToFloat(c.text);
        EXPECT_EQ(actual.has_value(), c.value.has_value()) << c.name;
        if (actual && c.value) {
            // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place.
            EXPECT_DOUBLE_EQ(*actual, *c.value) << c.name;
        }
    }
}

// ---- identifier function and host objects ----

// Records reads and lifetimes so tests can see what the evaluator asks and releases.
struct Probe {
    // Reads in call order, each written as name plus accessor, e.g. "SUM.AsInteger".
    std::vector<std::string> log;
    // Number of TProbeValue objects alive. Back at 0 means every node handed to the parser was
    // released.
    int live = 0;
};

// Node handed to the parser by probeFunction. It keeps the parameter list the parser passed in,
// logs each AsInteger, AsString and AsBoolean call, and counts its own lifetime in the shared
// Probe.
class TProbeValue : public TExpression {
public:
    TProbeValue(Probe& probe, std::string name, TExprType type,
                std::unique_ptr<TParameterList> parameters, bool accepts)
        : probe_(probe),
          name_(std::move(name)),
          type_(type),
          parameters_(std::move(parameters)),
          accepts_(accepts) {
        ++probe_.live;
    }
    ~TProbeValue() override { --probe_.live; }

    // The parser asks this whether the node accepts its parameters. REFUSE nodes answer false, and
    // the parse then fails with "Invalid parameters to REFUSE".
    bool TestParameters() const override { return accepts_; }
    TExprType ExprType() const override { return type_; }
    std::int32_t AsInteger() const override {
        probe_.log.push_back(name_ + ".AsInteger");
        std::int32_t sum = 0;
        for (std::int32_t i = 0; parameters_ && i < parameters_->Count(); ++i) {
            sum += parameters_->Param(i)->AsInteger();
        }
        return sum;
    }
    std::u16string AsString() const override {
        // Only String probes answer with their name. Other types fall back to the base TExpression
        // behaviour and log nothing here.
        if (type_ != TExprType::String) return TExpression::AsString();
        probe_.log.push_back(name_ + ".AsString");
        return text::toUtf16(name_);
    }
    // Always true, so a Boolean probe on the left of OR stops the read there, and XOR of two
    // probes is FALSE.
    bool AsBoolean() const override {
        probe_.log.push_back(name_ + ".AsBoolean");
        return true;
    }

private:
    // Reference to the test's Probe, which must outlive the node.
    Probe& probe_;
    std::string name_;
    TExprType type_;
    // Owns the list moved in from the identifier function; null when the identifier had no list.
    std::unique_ptr<TParameterList> parameters_;
    // Result given to the parser from TestParameters.
    bool accepts_;
};

struct Call {
    // Identifier as passed to the function, converted to UTF-8. The rows show it upper-cased.
    std::string identifier;
    int parameters;  // -1: no list
};

// Knows SUM(...) (Integer, the sum of its parameters), Sx (String), Bx (Boolean), REFUSE
// (refuses its parameters) and any other name starting with I (Integer 0).
TIdentifierFunction probeFunction(Probe& probe, std::vector<Call>& calls) {
    // The returned function captures probe and calls by reference, so both must outlive every
    // parse that uses it. Each call is logged before the name is examined, including names it then
    // leaves unresolved.
    return [&probe, &calls](const std::u16string& identifier,
                            std::unique_ptr<TParameterList>& parameters, IValuePtr& value) {
        const std::string name = toUtf8(identifier);
        // Records the parameter count at call time, or -1 when parameters is null, before the list
        // is moved into a node.
        calls.push_back({name, parameters ? parameters->Count() : -1});
        TExprType type = TExprType::Integer;
        if (name[0] == 'S' && name != "SUM")
            type = TExprType::String;
        else if (name[0] == 'B')
            type = TExprType::Boolean;
        else if (name != "SUM" && name != "REFUSE" && name[0] != 'I')
            return;
        // The node takes ownership of the parameter list. Only REFUSE is built to reject its
        // parameters.
        value = std::make_shared<TProbeValue>(probe, name, type, std::move(parameters),
                                              name != "REFUSE");
    };
}

TEST(ExpressionIdentifiers, IdentifierFunctionCalls) {
    struct Case {
        const char* name;
        std::u16string text;
        // Expected function calls, in order, with their parameter counts.
        std::vector<Call> calls;
        std::vector<std::string> reads;  // after one AsString (or the failure)
        std::string result;              // AsString, or the failure message
    };
    // "relation reads left first" and "concatenation reads right first" fix operand read order per
    // operator. "IF reads only the chosen option" shows SY was built but never read.
    const std::vector<Case> cases = {
        {"name without list", u"I + 1", {{"I", -1}}, {"I.AsInteger"}, "1"},
        {"call with two parameters", u"sum(1, 2 + 3)", {{"SUM", 2}}, {"SUM.AsInteger"}, "6"},
        {"blanks before the list", u"SUM \t(4)", {{"SUM", 1}}, {"SUM.AsInteger"}, "4"},
        {"nested calls",
         u"SUM(SUM(1), I)",
         {{"SUM", 1}, {"I", -1}, {"SUM", 2}},
         {"SUM.AsInteger", "SUM.AsInteger", "I.AsInteger"},
         "1"},
        {"built-in names cannot be redefined", u"PI + TRUE", {}, {}, "4.14159265358979"},
        {"unknown to the function", u"X + 1", {{"X", -1}}, {}, "Unknown Identifier X"},
        {"unknown with a list", u"F(1, 2)", {{"F", 2}}, {}, "Unknown Identifier F"},
        {"node refuses its parameters",
         u"REFUSE(1)",
         {{"REFUSE", 1}},
         {},
         "Invalid parameters to REFUSE"},
        {"relation reads left first",
         u"I1 < I2",
         {{"I1", -1}, {"I2", -1}},
         {"I1.AsInteger", "I2.AsInteger"},
         "FALSE"},
        {"concatenation reads right first",
         u"SA + SB",
         {{"SA", -1}, {"SB", -1}},
         {"SB.AsString", "SA.AsString"},
         "SASB"},
        {"IF reads only the chosen option",
         u"IF(BC, SX, SY)",
         {{"BC", -1}, {"SX", -1}, {"SY", -1}},
         {"BC.AsBoolean", "SX.AsString"},
         "SX"},
        {"OR stops after a true left operand",
         u"BA OR BB",
         {{"BA", -1}, {"BB", -1}},
         {"BA.AsBoolean"},
         "TRUE"},
        {"XOR reads both",
         u"BA XOR BB",
         {{"BA", -1}, {"BB", -1}},
         {"BA.AsBoolean", "BB.AsBoolean"},
         "FALSE"},
    };
    for (const Case& c : cases) {
        // A fresh probe and call log for each row, so counts do not carry over between rows.
        Probe probe;
        std::vector<Call> calls;
        std::string result;
        {
            // Kept in an inner block so the function copy ends before the lifetime count is
            // checked.
            const TIdentifierFunction function = probeFunction(probe, calls);
            const Failure failure = failureOf([&] {
                const IValuePtr value = ParseExpression(c.text, function);
                result = toUtf8(value->AsString());
            });
            // On failure the message becomes the result, so a row can expect either outcome in one
            // field.
            if (failure.kind != Kind::None) result = failure.message;
        }
        EXPECT_EQ(result, c.result) << c.name;
        // ASSERT so the index loop below never reads past either vector.
        ASSERT_EQ(calls.size(), c.calls.size()) << c.name;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].identifier, c.calls[i].identifier) << c.name << " call " << i;
            EXPECT_EQ(calls[i].parameters, c.calls[i].parameters) << c.name << " call " << i;
        }
        EXPECT_EQ(probe.log, c.reads) << c.name;
        // 0 here also covers rows whose parse failed after building nodes.
        EXPECT_EQ(probe.live, 0) << c.name << ": nodes left alive";
    }
}

// Each text fails after the function has already built probe nodes (calls is non-empty), yet live
// must end at 0, so no partly built tree is kept. The failures differ: an unclosed parenthesis,
// String misuse, a number after a complete expression, and IF options of Integer and String type.
TEST(ExpressionIdentifiers, NoPartialTreeSurvivesAnError) {
    const std::u16string texts[] = {u"SUM(I, 1) + SUM(2) + (1", u"SUM(I) + 'a' - 1 * NOT 'b'",
                                    u"SUM(I, SUM(I)) 7", u"IF(BX, I, SA)"};
    for (const std::u16string& text : texts) {
        Probe probe;
        std::vector<Call> calls;
        const Failure failure =
            failureOf([&] { ParseExpression(text, probeFunction(probe, calls)); });
        EXPECT_EQ(failure.kind, Kind::Expression) << toUtf8(text);
        EXPECT_FALSE(calls.empty()) << toUtf8(text);
        EXPECT_EQ(probe.live, 0) << toUtf8(text);
    }
}

// A small host class: a person with published properties of every kind.
class TPerson : public THostObject {
public:
    // Read by the Name property; GetStrProp returns it whichever property is asked.
    std::u16string name;
    // Read by the Age property through GetOrdProp.
    std::int32_t age = 0;
    double height = 0;
    bool married = false;
    // Ordinal of the Color enumeration: 1 names Green. bob's 7 has no member, so reading it as
    // text fails the range check.
    std::int32_t color = 0;
    // Target of the Spouse property. Null ends a chain, read as the object nil.
    TPerson* spouse = nullptr;

    // Text of an object value, and the class named in "not published property of" messages.
    std::u16string ClassName() const override { return u"TPerson"; }
    std::span<const TPropInfo> PublishedProperties() const override { return Properties(); }
    // Serves every ordinal kind by property name: Married as 0 or 1, Color as its ordinal, and
    // Initial as the first code unit of name (65 for "Ann", 0 when name is empty). Any other name
    // gives 0.
    std::int32_t GetOrdProp(const TPropInfo& p) const override {
        if (p.Name == u"Age") return age;
        if (p.Name == u"Married") return married ? 1 : 0;
        if (p.Name == u"Color") return color;
        if (p.Name == u"Initial") return name.empty() ? 0 : name[0];
        return 0;
    }
    // Height is the only float property, so the descriptor is not consulted. The same holds for
    // the string and object getters below.
    double GetFloatProp(const TPropInfo&) const override { return height; }
    std::u16string GetStrProp(const TPropInfo&) const override { return name; }
    THostObject* GetObjectProp(const TPropInfo&) const override { return spouse; }

private:
    // The property table is built once, on the first call, from function-local statics. The
    // returned span points into the static array, so it stays valid for the rest of the program.
    // Married is an enumeration whose type is named Boolean, with members False and True, and the
    // reads show it as ExprType Boolean. OnChange has kind Other and no type descriptor, and the
    // parser rejects it as an unsupported type.
    static std::span<const TPropInfo> Properties() {
        static const auto boolean =
            std::make_shared<const TTypeInfo>(TTypeInfo{u"Boolean", {u"False", u"True"}});
        static const auto colors =
            std::make_shared<const TTypeInfo>(TTypeInfo{u"TColor", {u"Red", u"Green", u"Blue"}});
        static const TPropInfo properties[] = {
            {u"Name", TPropertyKind::String,
             std::make_shared<const TTypeInfo>(TTypeInfo{u"string", {}})},
            {u"Age", TPropertyKind::Integer,
             std::make_shared<const TTypeInfo>(TTypeInfo{u"Integer", {}})},
            {u"Height", TPropertyKind::Float,
             std::make_shared<const TTypeInfo>(TTypeInfo{u"Double", {}})},
            {u"Married", TPropertyKind::Enumeration, boolean},
            {u"Color", TPropertyKind::Enumeration, colors},
            {u"Initial", TPropertyKind::Char,
             std::make_shared<const TTypeInfo>(TTypeInfo{u"Char", {}})},
            {u"Spouse", TPropertyKind::Class,
             std::make_shared<const TTypeInfo>(TTypeInfo{u"TPerson", {}})},
            {u"OnChange", TPropertyKind::Other, nullptr},
        };
        return properties;
    }
};

// Leaf node that yields a fixed host object, possibly null. It has ExprType Object and a class
// name for error text, but gives no type descriptor, as the TypeName error row shows.
class TObjectValue : public TExpression {
public:
    explicit TObjectValue(THostObject* object) : object_(object) {}
    THostObject* AsObject() const override { return object_; }
    TExprType ExprType() const override { return TExprType::Object; }
    // Name that appears in "Cannot provide TypeInfo for TObjectValue".
    const char* ClassName() const override { return "TObjectValue"; }

private:
    // Not owned; points at a fixture member or is null.
    THostObject* object_;
};

class HostObjects : public ::testing::Test {
protected:
    // ann is married to bob and bob has no spouse, so ME.Spouse.Spouse reaches a null object. The
    // function captures this, so it must not be called after the fixture is gone.
    void SetUp() override {
        ann.name = u"Ann";
        ann.age = 40;
        ann.height = 1.75;
        ann.married = true;
        // 1 is Green, the second member of TColor.
        ann.color = 1;
        ann.spouse = &bob;
        bob.name = u"Bob";
        bob.color = 7;  // no such member
        function = [this](const std::u16string& identifier, std::unique_ptr<TParameterList>&,
                          IValuePtr& value) {
            // Only ME and NOBODY are resolved. Every other name leaves value empty, and the
            // parameter list is not looked at.
            if (identifier == u"ME") value = std::make_shared<TObjectValue>(&ann);
            if (identifier == u"NOBODY") value = std::make_shared<TObjectValue>(nullptr);
        };
    }

    // Parses with the fixture's identifier function, so ME and NOBODY resolve to host objects.
    IValuePtr parseWithHost(std::u16string_view text) { return ParseExpression(text, function); }

    // Object behind ME. Its fields are set in SetUp before each test.
    TPerson ann;
    // Reached only through ann's Spouse property.
    TPerson bob;
    // Identifier function built in SetUp.
    TIdentifierFunction function;
};

TEST_F(HostObjects, PropertyReadings) {
    struct Case {
        const char* name;
        std::u16string text;
        TExprType type;
        // Expected AsString of the whole expression.
        std::string asString;
        // Checked only when present.
        std::optional<std::int32_t> asInteger;
        // Checked only when non-empty.
        std::string typeName;
    };
    // Property names ignore case and allow blanks after the point. An object reads as its class
    // name, a null object as nil, and two objects compare as FALSE even when they are the same
    // object. Enumerations read as their member name as text and as their ordinal as an integer.
    // Initial reads as 65 with type name Char.
    const std::vector<Case> cases = {
        {"string property", u"ME.Name", TExprType::String, "Ann", std::nullopt, "string"},
        {"names ignore case, blanks after the point", u"me. name", TExprType::String, "Ann",
         std::nullopt, "string"},
        {"integer property", u"ME.Age", TExprType::Integer, "40", 40, "Integer"},
        {"property in an operation", u"ME.Age + 1", TExprType::Integer, "41", 41, "Integer"},
        {"float property", u"ME.Height", TExprType::Float, "1.75", std::nullopt, "Double"},
        {"Boolean enumeration", u"ME.Married", TExprType::Boolean, "TRUE", 1, "Boolean"},
        {"enumeration", u"ME.Color", TExprType::Enumerated, "Green", 1, "TColor"},
        {"character", u"ME.Initial", TExprType::Integer, "65", 65, "Char"},
        {"chain of properties", u"ME.Spouse.Name", TExprType::String, "Bob", std::nullopt,
         "string"},
        {"chain through a cast", u"OBJECT(ME).Spouse.Age", TExprType::Integer, "0", 0, "Integer"},
        {"enumeration through IF", u"IF(TRUE, ME.Color, ME.Color)", TExprType::Enumerated, "Green",
         1, ""},
        {"object as text is its class", u"ME", TExprType::Object, "TPerson", std::nullopt, ""},
        {"STRING of an object", u"STRING(ME.Spouse)", TExprType::String, "TPerson", std::nullopt,
         "String"},
        {"a null object reads as nil", u"NOBODY", TExprType::Object, "nil", std::nullopt, ""},
        {"objects compare as false", u"ME = ME", TExprType::Boolean, "FALSE", 0, "Boolean"},
    };
    for (const Case& c : cases) {
        const Failure failure = failureOf([&] {
            const IValuePtr value = parseWithHost(c.text);
            EXPECT_EQ(ExprTypeName(value->ExprType()), std::string(ExprTypeName(c.type))) << c.name;
            EXPECT_EQ(toUtf8(value->AsString()), c.asString) << c.name;
            if (c.asInteger) {
                EXPECT_EQ(value->AsInteger(), *c.asInteger) << c.name;
            }
            if (!c.typeName.empty()) {
                EXPECT_EQ(toUtf8(value->TypeName()), c.typeName) << c.name;
            }
        });
        EXPECT_EQ(failure.kind, Kind::None) << c.name << ": " << failure.message;
    }
}

TEST_F(HostObjects, PropertyErrors) {
    struct Case {
        const char* name;
        std::u16string text;
        // Row for PropertyErrors; with no reading the parse itself must fail.
        std::optional<Reading> reading;  // nothing: fails while parsing
        Kind kind;
        std::string message;
    };
    // Parse-time rows cover unknown, unsupported and missing property names, a property of a null
    // object (reported with class nil), and type misuse with objects. A blank between ME.Spouse
    // and .Name ends the property chain, so the point is then rejected as an unexpected character.
    // Read-time rows include bob's color 7, which has no member name and fails the range check
    // when read as text.
    const std::vector<Case> cases = {
        {"unknown property", u"ME.Nope", std::nullopt, Kind::Expression,
         "Nope is not published property of TPerson"},
        {"unsupported kind", u"ME.onchange", std::nullopt, Kind::Expression,
         "Property onchange unsupported type"},
        {"point without a name", u"ME.", std::nullopt, Kind::Expression,
         "Invalid property of object TPerson"},
        {"point before a digit", u"ME.1", std::nullopt, Kind::Expression,
         "Invalid property of object TPerson"},
        {"property of a null object", u"ME.Spouse.Spouse.Name", std::nullopt, Kind::Expression,
         "Name is not published property of nil"},
        {"blanks after a name end the chain", u"ME.Spouse .Name", std::nullopt, Kind::Expression,
         ". not appropriate"},
        {"object plus integer", u"ME + 1", std::nullopt, Kind::Expression,
         "Type Object is incompatible with type Integer"},
        {"INTEGER of an object", u"INTEGER(ME)", std::nullopt, Kind::Expression,
         "Type Integer is incompatible with type Object"},
        {"NOT of an object", u"NOT ME", std::nullopt, Kind::Expression,
         "Operator opNot incompatible with Object"},
        {"enumeration arithmetic", u"ME.Color + ME.Color", Reading::Integer, Kind::Expression,
         "Operator opPlus incompatible with Enumerated"},
        {"object has no type descriptor", u"ME", Reading::TypeName, Kind::Expression,
         "Cannot provide TypeInfo for TObjectValue"},
        {"IF of enumerations has none", u"IF(TRUE, ME.Color, ME.Color)", Reading::TypeName,
         Kind::Expression, "Cannot provide TypeInfo for TConditional"},
        {"enumeration ordinal without a member", u"ME.Spouse.Color", Reading::String,
         Kind::RangeCheck, "Range check error"},
        {"string property as integer", u"ME.Name", Reading::Integer, Kind::Expression,
         "Cannot read String as Integer"},
        {"enumeration as boolean", u"ME.Color", Reading::Boolean, Kind::Expression,
         "Cannot read Enumerated as boolean"},
    };
    for (const Case& c : cases) {
        IValuePtr value;
        const Failure parsed = failureOf([&] { value = parseWithHost(c.text); });
        // Rows without a reading must fail in the parse itself.
        if (!c.reading) {
            expectFailure(parsed, c.kind, c.message, c.name);
            continue;
        }
        // Read rows need a successful parse first. ASSERT stops the test because value would be
        // empty.
        ASSERT_EQ(parsed.kind, Kind::None) << c.name << ": " << parsed.message;
        expectFailure(failureOf([&] { read(*value, *c.reading); }), c.kind, c.message, c.name);
    }
}

// The tree keeps the object, not the property value, so a change to ann.age after parsing shows in
// the next read: 40 * 2 = 80, then 21 * 2 = 42.
TEST_F(HostObjects, PropertiesAreReadAnewOnEveryRead) {
    const IValuePtr value = parseWithHost(u"ME.Age * 2");
    EXPECT_EQ(value->AsInteger(), 80);
    ann.age = 21;
    EXPECT_EQ(value->AsInteger(), 42);
    const IValuePtr spouse = parseWithHost(u"OBJECT(ME.Spouse)");
    // OBJECT of an object property returns the same host pointer, bob's address.
    EXPECT_EQ(spouse->AsObject(), &bob);
}

// ---- nesting bound ----

std::u16string repeat(std::u16string_view piece, int count) {
    std::u16string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Every text must fail with the depth error rather than crash. The first eight go far past the
// bound (n = 100000 levels); the last three exceed it by exactly one. The parenthesised-chain row
// holds max - 1 operators inside the parentheses and one outside, max in all, so depth adds up
// across parentheses and operators.
TEST(ExpressionDepth, PathologicalNestingFailsCleanly) {
    const int n = 100000;
    const int max = kMaxExpressionDepth;
    struct Case {
        const char* name;
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"parentheses", repeat(u"(", n) + u"1" + repeat(u")", n)},
        {"unclosed parentheses", repeat(u"(", n)},
        {"unary minus", repeat(u"-", n) + u"1"},
        {"NOT", repeat(u"NOT ", n) + u"1"},
        {"sum chain", u"1" + repeat(u"+1", n)},
        {"relation chain", u"1" + repeat(u"=1", n)},
        {"power chain", u"2" + repeat(u"^1", n)},
        {"parameter lists", repeat(u"ABS(", n) + u"1" + repeat(u")", n)},
        {"one level too many parentheses", repeat(u"(", max) + u"1" + repeat(u")", max)},
        {"one operator too many", u"1" + repeat(u"+1", max)},
        {"sum of parenthesised chains", u"(1" + repeat(u"+1", max - 1) + u")+1"},
    };
    for (const Case& c : cases) {
        expectFailure(failureOf([&] { parse(c.text); }), Kind::Expression,
                      "Expression nested too deeply", c.name);
    }
}

// Text at the edge of the depth bound with its expected integer value.
struct DeepCase {
    const char* name;
    std::u16string text;
    std::int32_t value;
};

// Texts exactly one level under the bound, shared by the value test and the small-stack test. The
// sum chain has max - 1 operators on max ones, so it reads as max. With max - 1 unary minuses the
// sign flips max - 1 times: an even count gives 1, an odd count -1. The mixed row nests max/2 - 1
// groups of "(1+" around a final 1, giving 1 + (max/2 - 1) = max/2.
std::vector<DeepCase> deepestAccepted() {
    const int max = kMaxExpressionDepth;
    return {
        {"deepest parentheses", repeat(u"(", max - 1) + u"1" + repeat(u")", max - 1), 1},
        {"longest sum chain", u"1" + repeat(u"+1", max - 1), max},
        {"deepest unary chain", repeat(u"-", max - 1) + u"1", (max - 1) % 2 == 0 ? 1 : -1},
        {"deepest parameter lists", repeat(u"ROUND(", max - 1) + u"1" + repeat(u")", max - 1), 1},
        {"deepest mixed nesting", repeat(u"(1+", max / 2 - 1) + u"1" + repeat(u")", max / 2 - 1),
         max / 2},
    };
}

// Reads each text as an integer and as text; the text must equal std::to_string of the value.
TEST(ExpressionDepth, DeepestAcceptedExpressions) {
    for (const DeepCase& c : deepestAccepted()) {
        const Failure failure = failureOf([&] {
            const IValuePtr value = parse(c.text);
            EXPECT_EQ(value->AsInteger(), c.value) << c.name;
            EXPECT_EQ(toUtf8(value->AsString()), std::to_string(c.value)) << c.name;
        });
        EXPECT_EQ(failure.kind, Kind::None) << c.name << ": " << failure.message;
    }
}

// The bound is only worth having if the deepest accepted text fits a modest thread stack:
// parse, read and release it on a thread with 1 MiB (4 MiB under the sanitizers, whose frames
// are several times larger).
TEST(ExpressionDepth, DeepestAcceptedFitsASmallStack) {
#if defined(__SANITIZE_ADDRESS__)
    // 4u << 20 is 4 MiB, chosen when GCC's __SANITIZE_ADDRESS__ or Clang's
    // __has_feature(address_sanitizer) is set; otherwise 1u << 20, 1 MiB. __has_feature(...) is
    // only tested inside a branch where it is defined, since the call form would not preprocess
    // otherwise.
    constexpr std::size_t kStack = 4u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    constexpr std::size_t kStack = 4u << 20;
#else
    constexpr std::size_t kStack = 1u << 20;
#endif
#else
    constexpr std::size_t kStack = 1u << 20;
#endif
    // State shared with the thread: the cases to run and the failures found, read by the main
    // thread only after the join.
    struct Job {
        std::vector<DeepCase> cases = deepestAccepted();
        std::vector<std::string> failures;
    } job;
    // A captureless lambda, so it converts to the void* (*)(void*) that pthread_create takes; the
    // job arrives through the argument. Exceptions are caught inside, because one leaving a
    // thread's start function would end the process.
    const auto run = [](void* argument) -> void* {
        auto* j = static_cast<Job*>(argument);
        for (const DeepCase& c : j->cases) {
            try {
                // The tree is parsed, read and destroyed on this thread, so its release also runs
                // within the small stack.
                const IValuePtr value = ParseExpression(c.text);
                // A wrong value is logged by name only. AsString and AsFloat below walk the tree
                // too; only that they finish matters.
                if (value->AsInteger() != c.value) j->failures.emplace_back(c.name);
                value->AsString();
                value->AsFloat();
            } catch (const std::exception& e) {
                j->failures.push_back(std::string(c.name) + ": " + e.what());
            }
        }
        return nullptr;
    };
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStack), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &job), 0);
    // The attributes object may be destroyed once the thread exists; the thread keeps the stack
    // size it was created with.
    pthread_attr_destroy(&attributes);
    // Join before looking at job, which the thread writes without locking.
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    // The streamed message is evaluated only when the expectation fails, so front() is read only
    // when failures is non-empty.
    EXPECT_TRUE(job.failures.empty()) << job.failures.front();
}

}  // namespace
}  // namespace parlan::xml
