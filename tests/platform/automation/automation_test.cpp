/*
 * Exercises the automation runtime end to end: the BSTR and object-memory allocators, VARIANT
 * layout and conversion, GUID text, name lookup and argument conversion in IDispatch::Invoke,
 * error information, collection enumerators, and module and per-library object counting. Two test
 * interfaces, IThing and IEcho, are described to the runtime by MemberInfo tables and implemented
 * by Thing (a collection whose items are made on demand) and Echo (which reports the exact bits
 * each argument arrived with). Tests reach these objects through the Object and Variant wrappers,
 * through raw Invoke with hand-built DISPPARAMS, and through invokeGeneral, then compare what
 * comes back. Several tests assert moduleCanUnload() at their start, so each test must release
 * every object it made before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/client.h"
#include "platform/automation/module.h"
#include "platform/automation/object.h"
#include "platform/text/utf.h"

namespace parlan::ole {
namespace {

// A small interface with every shape of member the object model has: collection members, a
// string read and write, an argument-less object property, a two-argument read, a failing read,
// a boolean and a double.
struct IThing : IDispatch {
    // Returns the description Invoke uses to map names and DISPIDs onto this interface's vtable
    // methods; defined below over kThingMembers.
    static const InterfaceInfo& typeInfo();
    virtual HRESULT get_Count(int32_t* Value) = 0;
    virtual HRESULT get_Item(int32_t Index, IThing** Value) = 0;
    virtual HRESULT get__NewEnum(IUnknown** Value) = 0;
    virtual HRESULT get_Name(BSTR* Value) = 0;
    virtual HRESULT put_Name(BSTR Value) = 0;
    virtual HRESULT get_Children(IThing** Value) = 0;
    virtual HRESULT get_Sum(int32_t a, int32_t b, int32_t* Value) = 0;
    virtual HRESULT get_Fail(BSTR* Value) = 0;
    virtual HRESULT get_Flag(VARIANT_BOOL* Value) = 0;
    virtual HRESULT get_Ratio(double* Value) = 0;

protected:
    // Protected so an IThing pointer cannot be passed to delete; objects are released through
    // their reference counts instead.
    ~IThing() = default;
};

// Interface id carried by typeInfo; the ErrorInfo test expects it as the GUID of error information
// raised by Thing's members.
constexpr IID IID_IThing = {0x1A2B3C4D, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

// Binds each vtable method to a name, a DISPID and its parameter names. Name is listed twice under
// one DISPID, get and put, which is what makes it writable; Count has only a get, so a put on it
// fails with DISP_E_MEMBERNOTFOUND. Item takes DISPID 0 and _NewEnum takes DISPID_NEWENUM, as
// ResolvesNamesWithoutRegardToCase checks. The trailing strings name the arguments, so Sum's
// declared order is a then b.
const MemberInfo kThingMembers[] = {
    propGet<&IThing::get_Count>("Count", 1),
    propGet<&IThing::get_Item>("Item", 0, "Index"),
    propGet<&IThing::get__NewEnum>("_NewEnum", -4),
    propGet<&IThing::get_Name>("Name", 201),
    propPut<&IThing::put_Name>("Name", 201),
    propGet<&IThing::get_Children>("Children", 202),
    propGet<&IThing::get_Sum>("Sum", 203, "a", "b"),
    propGet<&IThing::get_Fail>("Fail", 204),
    propGet<&IThing::get_Flag>("Flag", 205),
    propGet<&IThing::get_Ratio>("Ratio", 206),
};

// Built once, on the first call, as a function-local static, and shared by every Thing; it points
// into kThingMembers, which must stay alive as long as it does.
const InterfaceInfo& IThing::typeInfo() {
    static const InterfaceInfo info{"IThing", IID_IThing, nullptr, kThingMembers};
    return info;
}

// Implements only the named members; Count, Item, _NewEnum and the enumerator come from
// CollectionObject, which builds them on itemCount and createItem. Each method runs its body
// inside guard, which turns a thrown exception into a failing HRESULT plus error information
// (E_UNEXPECTED and the exception's message, per the ErrorInfo test).
class Thing final : public CollectionObject<IThing, IThing> {
public:
    // children becomes the collection's item count, and each item's name is derived from name.
    Thing(std::u16string name, int32_t children) : name_(std::move(name)), children_(children) {}

    HRESULT get_Name(BSTR* Value) override {
        // The new BSTR goes to the caller, who must free it.
        return guard([&] { *Value = allocBstr(name_); });
    }
    HRESULT put_Name(BSTR Value) override {
        // Copies the text out of the BSTR, so the object keeps no pointer into the caller's string
        // once the call returns.
        return guard([&] { name_ = std::u16string(bstrView(Value)); });
    }
    HRESULT get_Children(IThing** Value) override {
        // A new collection named after this one with the same item count, so get(u"children", {2})
        // reaches an item named "root.children[2]".
        return guard([&] { *Value = new Thing(name_ + u".children", children_); });
    }
    HRESULT get_Sum(int32_t a, int32_t b, int32_t* Value) override {
        // Returns a - b: get(u"sum", {10, 3}) gives 7 only if the arguments land in declared
        // order; swapped, the answer would be -7.
        return guard([&] { *Value = a - b; });  // order-sensitive on purpose
    }
    HRESULT get_Fail(BSTR*) override {
        // Always throws; a direct call returns E_UNEXPECTED with the message left as error
        // information, and Invoke answers DISP_E_EXCEPTION with the message in EXCEPINFO.
        return guard([&] { throw std::runtime_error("Something went wrong: \xC3\xA9"); });
    }
    HRESULT get_Flag(VARIANT_BOOL* Value) override {
        // Fixed values that let the tests check VT_BOOL and VT_R8 results.
        return guard([&] { *Value = VARIANT_TRUE; });
    }
    HRESULT get_Ratio(double* Value) override {
        return guard([&] { *Value = 0.5; });
    }

protected:
    // The count the collection reports for Count and that ends the enumerator; 2 items make
    // indexes 0 and 1 valid.
    int32_t itemCount() override { return children_; }
    // Called by the collection for Item and by the enumerator; every call makes a new child
    // object.
    IThing* createItem(int32_t index) override {
        if (index < 0 || index >= children_) {
            // The message becomes AutomationError::what() on the client side, e.g. index -1 gives
            // "List index out of bounds (-1)", and Invoke answers DISP_E_EXCEPTION.
            throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
        }
        // Items are named by index under their parent, e.g. "root[1]", and have no children of
        // their own.
        return new Thing(name_ + u"[" + text::asciiToUtf16(std::to_string(index)) + u"]", 0);
    }

private:
    std::u16string name_;
    int32_t children_;
};

// Casts to IThing* first so that the IDispatch base picked is the one beneath IThing, since Thing
// also serves as its own enumerator and carries other interface bases.
Object makeThing(int32_t children = 2) {
    auto thing = makeObject<Thing>(u"root", children);
    return Object(ComPtr<IDispatch>(static_cast<IThing*>(thing.get())));
}

// A BSTR keeps a 4-byte byte count just before its first character: 4 characters give 8. A
// terminator follows the characters and embedded NULs count toward the length. A null BSTR reads
// as length 0 and may be freed.
TEST(Bstr, KeepsTheStandardLayout) {
    BSTR b = SysAllocStringLen(u"ab\0c", 4);
    ASSERT_NE(b, nullptr);
    uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<unsigned char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 8u) << "byte length before the characters";
    EXPECT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(b[4], 0) << "terminated";
    EXPECT_EQ(b[2], 0) << "embedded NUL kept";
    SysFreeString(b);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

// Freed blocks are reused for later strings: whatever a block held before, a new string holds
// its own length, its own characters (zeros when made without text) and its terminator, in any
// order of sizes and frees, also when another thread frees it.
TEST(Bstr, ReusedBlocksHoldOnlyTheNewString) {
    // Fixed seed, so a failing sequence of sizes and frees repeats on every run.
    std::mt19937 random(7);
    // Puts a NUL every 97 characters from the first: length 200 has NULs at 0, 97 and 194, so
    // lengths are never found by scanning for a terminator.
    const auto textOf = [](std::size_t length, char16_t fill) {
        std::u16string text(length, fill);
        for (std::size_t i = 0; i < length; i += 97) text[i] = u'\0';  // embedded NULs too
        return text;
    };
    // Checks the byte count (two per character), the content including embedded NULs, and the
    // terminator one past the end.
    const auto expectString = [](BSTR b, const std::u16string& text, const std::string& what) {
        ASSERT_NE(b, nullptr) << what;
        EXPECT_EQ(SysStringByteLen(b), text.size() * 2) << what;
        EXPECT_EQ(bstrView(b), text) << what;
        EXPECT_EQ(b[text.size()], u'\0') << what << ": terminated";
    };
    // Strings still allocated, each with the text it must still hold when checked again or freed.
    std::vector<std::pair<BSTR, std::u16string>> live;
    for (int round = 0; round < 400; ++round) {
        // Sizes below, inside and above the range of reused blocks.
        const std::size_t length = random() % 3 == 0 ? random() % 300 : 256 + random() % 40000;
        // Made from a null source pointer, so every character must read as zero, even in a reused
        // block that held other text.
        const bool blank = random() % 4 == 0;
        const std::u16string text = blank
                                        ? std::u16string(length, u'\0')
                                        : textOf(length, static_cast<char16_t>(u'a' + round % 26));
        // A string made to be filled has its length and terminator from the runtime and its
        // characters from its writer, here the same text.
        const bool filled = !blank && random() % 3 == 0;
        BSTR b = nullptr;
        if (filled) {
            // A null result fails the ASSERT in expectString for this round.
            b = parlan_ole_alloc_string_to_fill(static_cast<UINT>(length));
            if (b) std::copy(text.begin(), text.end(), b);
        } else {
            b = SysAllocStringLen(blank ? nullptr : text.data(), static_cast<UINT>(length));
        }
        expectString(b, text, (filled ? "filled string " : "string ") + std::to_string(round));
        live.emplace_back(b, text);
        // Free a few, not in the order they were made.
        while (live.size() > 3 || (!live.empty() && random() % 2 == 0)) {
            const std::size_t at = random() % live.size();
            expectString(live[at].first, live[at].second, "before freeing");
            SysFreeString(live[at].first);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    // Strings made here and freed by a thread that ends, then made again here.
    for (int i = 0; i < 3; ++i) {
        std::vector<BSTR> made;
        for (std::size_t length : {800u, 1500u, 3000u, 9000u, 20000u})
            made.push_back(SysAllocStringLen(textOf(length, u'x').data(), length));
        // This thread frees blocks it did not make, makes and frees one of its own, then ends; the
        // 1500-character string made afterwards must still come out all zeros, whichever freed
        // block it gets.
        std::thread([&] {
            for (BSTR b : made) SysFreeString(b);
            BSTR own = SysAllocStringLen(textOf(2000, u'y').data(), 2000);
            SysFreeString(own);
        }).join();
        BSTR again = SysAllocStringLen(nullptr, 1500);
        expectString(again, std::u16string(1500, u'\0'), "made after the thread ended");
        SysFreeString(again);
    }
    // Whatever the loop left alive must be intact and is freed here.
    for (const auto& [b, text] : live) {
        expectString(b, text, "at the end");
        SysFreeString(b);
    }
}

// Object memory comes back for later objects: in any order of sizes and frees, also freed by
// another thread or kept by one that ended, every live block is its own, holds its whole size
// and keeps what was written to it until it is freed.
TEST(ObjectMemory, LiveBlocksNeverShare) {
    // Fixed seed so the same sizes and free order recur on each run.
    std::mt19937 random(5);
    struct Block {
        unsigned char* bytes;
        std::size_t size;
        unsigned char fill;
    };
    // Fills each block with a per-round byte, so a block handed out twice shows up as a changed
    // byte.
    const auto make = [](std::size_t size, unsigned char fill) {
        auto* bytes = static_cast<unsigned char*>(parlan_ole_object_alloc(size));
        EXPECT_NE(bytes, nullptr);
        std::memset(bytes, fill, size);
        return Block{bytes, size, fill};
    };
    const auto intact = [](const Block& b) {
        for (std::size_t i = 0; i < b.size; ++i)
            if (b.bytes[i] != b.fill) return false;
        return true;
    };
    std::vector<Block> live;
    for (int round = 0; round < 4000; ++round) {
        // Sizes inside the kept range, at its end and past it.
        const std::size_t size = random() % 8 == 0 ? 250 + random() % 300 : 1 + random() % 120;
        live.push_back(make(size, static_cast<unsigned char>(round)));
        // Up to 40 blocks stay alive, freed in random order after each is checked whole.
        while (live.size() > 40 || (!live.empty() && random() % 2 == 0)) {
            const std::size_t at = random() % live.size();
            ASSERT_TRUE(intact(live[at]))
                << "block of " << live[at].size << " bytes, round " << round;
            // The free call takes the size the block was allocated with; it must match.
            parlan_ole_object_free(live[at].bytes, live[at].size);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    for (const Block& b : live) EXPECT_TRUE(intact(b)) << "block of " << b.size << " bytes";
    // Freed by a thread that then ends, and made again here.
    std::thread([&] {
        // Frees on another thread every block made here, then makes and frees one on that thread
        // before it ends.
        for (const Block& b : live) parlan_ole_object_free(b.bytes, b.size);
        const Block own = make(48, 1);
        parlan_ole_object_free(own.bytes, own.size);
    }).join();
    live.clear();
    // Blocks made after that thread ended must each be distinct and keep their own fill.
    for (int i = 0; i < 20; ++i) live.push_back(make(48, static_cast<unsigned char>(i)));
    for (const Block& b : live) {
        EXPECT_TRUE(intact(b));
        parlan_ole_object_free(b.bytes, b.size);
    }
    // Freeing null with any size is accepted.
    parlan_ole_object_free(nullptr, 16);
}

// Fixed sizes and offsets the binary interface depends on: a 24-byte VARIANT whose type tag sits
// at offset 0 and value at offset 8, and a 24-byte DISPPARAMS, as on a 64-bit target.
TEST(Variant, LayoutIsTheContract) {
    EXPECT_EQ(sizeof(VARIANT), 24u);
    EXPECT_EQ(offsetof(VARIANT, vt), 0u);
    EXPECT_EQ(offsetof(VARIANT, bstrVal), 8u);
    EXPECT_EQ(sizeof(DISPPARAMS), 24u);
}

TEST(Variant, ChangeType) {
    int32_t i4 = 42;
    BSTR text = SysAllocString(u"17");
    VARIANT byRef{};
    byRef.vt = VT_BYREF | VT_I4;
    byRef.plVal = &i4;
    VARIANT str{};
    str.vt = VT_BSTR;
    str.bstrVal = text;
    VARIANT r8{};
    r8.vt = VT_R8;
    r8.dblVal = 2.5;
    VARIANT big{};
    big.vt = VT_R8;
    big.dblVal = 3e10;
    VARIANT boolean{};
    boolean.vt = VT_BOOL;
    boolean.boolVal = VARIANT_TRUE;
    VARIANT i2{};
    i2.vt = VT_I2;
    i2.iVal = -7;

    // Each case names a source, a target type, the expected status, and the int or text expected
    // on success.
    struct Case {
        const char* name;
        const VARIANT* source;
        VARTYPE to;
        HRESULT status;
        int32_t i4;
        const char16_t* text;
    } cases[] = {
        {"by-reference int to int", &byRef, VT_I4, S_OK, 42, nullptr},
        {"string to int", &str, VT_I4, S_OK, 17, nullptr},
        {"double rounds to even", &r8, VT_I4, S_OK, 2, nullptr},
        {"double out of range", &big, VT_I4, DISP_E_OVERFLOW, 0, nullptr},
        {"true to int", &boolean, VT_I4, S_OK, -1, nullptr},
        {"short to int", &i2, VT_I4, S_OK, -7, nullptr},
        {"int to string", &byRef, VT_BSTR, S_OK, 0, u"42"},
        {"double to string", &r8, VT_BSTR, S_OK, 0, u"2.5"},
        {"bool to string", &boolean, VT_BSTR, S_OK, 0, u"True"},
    };
    // i4 is compared only for VT_I4 targets and text only where a case gives one; VariantClear
    // frees BSTR results. Worked values: 2.5 rounds to the even 2, VARIANT_TRUE becomes -1, and
    // 3e10 exceeds the int range and gives DISP_E_OVERFLOW.
    for (const auto& c : cases) {
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeType(&out, c.source, 0, c.to), c.status) << c.name;
        if (c.status == S_OK && c.to == VT_I4) {
            EXPECT_EQ(out.lVal, c.i4) << c.name;
        }
        if (c.status == S_OK && c.text) {
            EXPECT_EQ(bstrView(out.bstrVal), c.text) << c.name;
        }
        VariantClear(&out);
    }
    VARIANT bad{};
    bad.vt = VT_BSTR;
    bad.bstrVal = SysAllocString(u"twelve");
    VARIANT out;
    VariantInit(&out);
    // Text that is not a number gives DISP_E_TYPEMISMATCH rather than overflow.
    EXPECT_EQ(VariantChangeType(&out, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VariantClear(&bad);
    // str only borrowed text and is never cleared, so the string is freed on its own.
    SysFreeString(text);
}

/// By-reference VARIANTs over one plain integer: one level of reference (allowed), a reference
/// to itself and a reference to a reference (both malformed).
struct References {
    // value is the plain int; toValue points at value, self at itself, and toReference at toValue.
    explicit References(int32_t plain) {
        value.vt = VT_I4;
        value.lVal = plain;
        pointAt(toValue, value);
        pointAt(self, self);
        pointAt(toReference, toValue);
    }
    // Copying is deleted because the references hold addresses of this object's members; a copy
    // would keep pointing into the original.
    References(const References&) = delete;
    References& operator=(const References&) = delete;
    static void pointAt(VARIANT& reference, VARIANT& target) {
        reference.vt = VT_BYREF | VT_VARIANT;
        reference.pvarVal = &target;
    }
    VARIANT value{};
    VARIANT toValue{};
    VARIANT self{};
    VARIANT toReference{};
};

// A by-reference VARIANT may point at a plain value only: one that points at another reference,
// itself included, is malformed, whatever the target type, and is never followed.
TEST(Variant, ChangeTypeFollowsOneReferenceOnly) {
    // value and toInt are the plain targets; toIntReference reaches toInt through a by-reference
    // VARIANT, which is one reference too many.
    References r(42);
    VARIANT& value = r.value;
    int32_t i4 = 7;
    VARIANT toInt{};
    toInt.vt = VT_BYREF | VT_I4;
    toInt.plVal = &i4;
    VARIANT toIntReference{};
    toIntReference.vt = VT_BYREF | VT_VARIANT;
    toIntReference.pvarVal = &toInt;
    // A long chain ending in a plain value: the old code followed all of it.
    std::vector<VARIANT> chain(100'000);
    // Each element points at the next; the last is a copy of the plain 42, so the first is a
    // reference to a reference and must be refused at once.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i].vt = VT_BYREF | VT_VARIANT;
        chain[i].pvarVal = &chain[i + 1];
    }
    chain.back() = value;

    struct Case {
        const char* name;
        const VARIANT* source;
        HRESULT status;
    } cases[] = {
        {"reference to a plain value", &r.toValue, S_OK},
        {"reference to itself", &r.self, DISP_E_BADVARTYPE},
        {"reference to a by-reference int", &toIntReference, DISP_E_BADVARTYPE},
        {"reference to a reference to a value", &r.toReference, DISP_E_BADVARTYPE},
        {"chain of 100,000 references", chain.data(), DISP_E_BADVARTYPE},
    };
    for (const auto& c : cases) {
        // A malformed source must be refused for every target type, with the same status, and must
        // leave out as VT_EMPTY.
        for (VARTYPE to : {VT_I4, VT_INT, VT_R8, VT_DATE, VT_BOOL, VT_BSTR, VT_DISPATCH, VT_UNKNOWN,
                           VT_EMPTY, VT_I2}) {
            VARIANT out;
            VariantInit(&out);
            const HRESULT status = VariantChangeType(&out, c.source, 0, to);
            if (c.status != S_OK) {
                EXPECT_EQ(status, c.status) << c.name << " to " << to;
                EXPECT_EQ(out.vt, VT_EMPTY) << c.name << " to " << to << ": output untouched";
            }
            VariantClear(&out);
        }
        VARIANT out;
        VariantInit(&out);
        // Only the single-level reference converts, giving 42.
        const HRESULT status = VariantChangeType(&out, c.source, 0, VT_I4);
        EXPECT_EQ(status, c.status) << c.name;
        if (status == S_OK) {
            EXPECT_EQ(out.lVal, 42) << c.name;
        }
        VariantClear(&out);
    }
}

// The owning wrapper releases an object it holds whether it is dropped or cleared for a callee,
// and lets go of nothing it does not own.
TEST(Variant, ReleasesTheObjectItHoldsOnEveryWayOut) {
    // Each case takes the object while the test's own Object still holds it; a module still pinned
    // afterwards means the Variant kept a reference.
    struct Case {
        const char* name;
        void (*use)(IDispatch* object);
    } cases[] = {
        {"dropped", [](IDispatch* object) { Variant held(object); }},
        {"cleared for a callee",
         [](IDispatch* object) {
             Variant held(object);
             // out() clears the held value for a callee to fill, releasing the object; the
             // caller's Object still keeps it alive.
             VARIANT* slot = held.out();
             EXPECT_EQ(slot->vt, VT_EMPTY);
             EXPECT_FALSE(moduleCanUnload()) << "the caller's own reference remains";
         }},
        {"replaced by a number",
         [](IDispatch* object) {
             Variant held(object);
             // Assigning a number releases the object held before.
             held = Variant(int32_t{3});
             EXPECT_EQ(held.toInt(), 3);
         }},
        {"copied and both dropped",
         [](IDispatch* object) {
             Variant held(object);
             // The copy adds its own reference, so clearing held leaves the object reachable
             // through copy until it too goes.
             const Variant copy(held);
             held = Variant();
             EXPECT_EQ(copy.toDispatch().get(), object) << "the copy holds its own reference";
         }},
    };
    // Each case must start and end with no live objects, or an earlier leak would mask this one.
    for (const Case& c : cases) {
        ASSERT_TRUE(moduleCanUnload()) << c.name;
        {
            Object thing = makeThing();
            c.use(thing.get());
        }
        EXPECT_TRUE(moduleCanUnload()) << c.name;
    }
}

// The reader answers what the conversion answers, for a value of the type asked for as well.
TEST(Variant, ToIntAnswersAsTheConversion) {
    // Values of several types; toInt must agree with VariantChangeType to VT_I4 for each.
    struct Case {
        const char* name;
        Variant value;
    } cases[] = {
        {"int", Variant(int32_t{-7})},
        {"largest int", Variant(std::numeric_limits<int32_t>::max())},
        {"double rounds to even", Variant(2.5)},
        {"true", Variant(true)},
        {"text", Variant(std::u16string_view(u" 42 "))},
    };
    for (const Case& c : cases) {
        VARIANT converted;
        VariantInit(&converted);
        // " 42 " converts despite the spaces, and 2.5 gives 2, so toInt gives the same.
        ASSERT_EQ(VariantChangeType(&converted, c.value.get(), 0, VT_I4), S_OK) << c.name;
        EXPECT_EQ(c.value.toInt(), converted.lVal) << c.name;
    }
    // Text that does not convert makes toInt throw OleError rather than return a number.
    EXPECT_THROW(Variant(std::u16string_view(u"x")).toInt(), OleError);
}

TEST(Guid, FormatsAndParses) {
    // formatGuid writes upper-case hex in five dash-separated groups inside braces.
    const GUID g = {0x3BECF0AC, 0xBC78, 0x4ACE, {0x80, 0xF3, 0xA9, 0x6E, 0xE2, 0x9D, 0x3A, 0xC9}};
    EXPECT_EQ(formatGuid(g), "{3BECF0AC-BC78-4ACE-80F3-A96EE29D3AC9}");
    struct Case {
        const char* name;
        const char* text;
        bool valid;
    } cases[] = {
        {"braces", "{3BECF0AC-BC78-4ACE-80F3-A96EE29D3AC9}", true},
        {"no braces, lower case", "3becf0ac-bc78-4ace-80f3-a96ee29d3ac9", true},
        {"missing dash", "{3BECF0AC-BC784ACE-80F3-A96EE29D3AC9}", false},
        {"not hex", "{3BECF0AC-BC78-4ACE-80F3-A96EE29D3AZ9}", false},
        {"too short", "{3BECF0AC}", false},
        {"empty", "", false},
    };
    // parseGuid accepts braces or none and either case, and answers nothing for text of the wrong
    // length, a missing dash, or a character outside hex.
    for (const auto& c : cases) {
        auto parsed = parseGuid(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.name;
        if (c.valid) {
            EXPECT_TRUE(*parsed == g) << c.name;
        }
    }
}

// Names match whatever their case, through get, getProperty and dispid alike.
TEST(Invoke, ResolvesNamesWithoutRegardToCase) {
    Object thing = makeThing(3);
    for (const char16_t* name : {u"count", u"Count", u"COUNT", u"cOuNt"}) {
        EXPECT_EQ(thing.get(name).toInt(), 3) << text::toUtf8(name);
        EXPECT_EQ(thing.getProperty(name).toInt(), 3) << text::toUtf8(name);
    }
    EXPECT_EQ(thing.dispid(u"item"), 0);
    EXPECT_EQ(thing.dispid(u"_newenum"), DISPID_NEWENUM);
}

// A by-reference int, the text "2" and the double 1.0 all convert to the int Index that Item
// declares.
TEST(Invoke, ConvertsArgumentsByValueAndByReference) {
    Object thing = makeThing(3);
    int32_t index = 1;
    EXPECT_EQ(thing.getObject(u"item", {Arg::byRef(index)}).get(u"name").toString(), u"root[1]");
    EXPECT_EQ(thing.getObject(u"Item", {Arg(u"2")}).get(u"Name").toString(), u"root[2]");
    EXPECT_EQ(thing.getObject(u"Item", {Arg(1.0)}).get(u"Name").toString(), u"root[1]");
    EXPECT_EQ(thing.get(u"sum", {10, 3}).toInt(), 7) << "arguments keep their order";

    // Name takes a new value by reference or by value; the value read back shows it arrived.
    Bstr name(u"renamed");
    thing.put(u"name", Arg::byRef(name));
    EXPECT_EQ(thing.get(u"name").toString(), u"renamed");
    thing.put(u"NAME", Arg(u"by value"));
    EXPECT_EQ(thing.get(u"Name").toString(), u"by value");
    EXPECT_TRUE(thing.get(u"flag").toBool());
    EXPECT_EQ(thing.get(u"flag").type(), VT_BOOL);
    EXPECT_DOUBLE_EQ(thing.get(u"ratio").toDouble(), 0.5);
}

// Arguments given to an object property that takes none go to the Item of the object it returns:
// children with {2} answers item 2 of the child collection.
TEST(Invoke, PassesArgumentsOfAnObjectPropertyToItsItem) {
    Object thing = makeThing(3);
    Variant child = thing.get(u"children", {2});
    EXPECT_EQ(Object(child.toDispatch()).get(u"name").toString(), u"root.children[2]");
    // Without arguments the property hands out the collection itself.
    EXPECT_EQ(thing.getObject(u"children").get(u"count").toInt(), 3);
}

// makeThing() has 2 items, so index 5 is out of bounds.
TEST(Invoke, RefusesWhatTheInterfaceDoesNotHave) {
    Object thing = makeThing();
    struct Case {
        const char* name;
        std::function<void()> call;
        HRESULT status;
    } cases[] = {
        {"unknown name", [&] { thing.get(u"pageexist"); }, DISP_E_UNKNOWNNAME},
        {"write to a read-only member", [&] { thing.put(u"Count", Arg(1)); },
         DISP_E_MEMBERNOTFOUND},
        {"too many arguments", [&] { thing.get(u"Name", {1}); }, DISP_E_BADPARAMCOUNT},
        {"missing argument", [&] { thing.get(u"Sum", {1}); }, DISP_E_PARAMNOTOPTIONAL},
        {"argument of the wrong type", [&] { thing.get(u"Item", {Arg(u"x")}); },
         DISP_E_TYPEMISMATCH},
        {"index outside the list", [&] { thing.get(u"Item", {5}); }, DISP_E_EXCEPTION},
    };
    // Each call must throw AutomationError with its own code; returning normally is a failure.
    for (auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), c.status) << c.name;
        }
    }
}

TEST(Invoke, CarriesTheExceptionMessage) {
    Object thing = makeThing();
    try {
        // The exception text reaches what() unchanged.
        thing.get(u"fail");
        FAIL() << "no failure";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), DISP_E_EXCEPTION);
        EXPECT_STREQ(e.what(), "Something went wrong: \xC3\xA9");
    }
    try {
        thing.get(u"item", {-1});
        FAIL() << "no failure";
    } catch (const AutomationError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }

    // The raw call: EXCEPINFO holds the member's status and message, argErr names a bad argument.
    DISPID id = thing.dispid(u"Fail");
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO info{};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(
        thing.get()->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, &info, nullptr),
        DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_UNEXPECTED);
    EXPECT_EQ(bstrView(info.bstrDescription), u"Something went wrong: \u00e9");
    // The caller owns the EXCEPINFO strings and frees all three.
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);

    VARIANT arg{};
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(u"nope");
    VARIANT good{};
    good.vt = VT_I4;
    good.lVal = 1;
    // rgvarg lists arguments last first, so argErr indexes that array: 0 here is b, the string
    // "nope" that cannot become an int.
    VARIANT args[2] = {arg, good};  // last first: b = "nope", a = 1
    DISPPARAMS two{args, nullptr, 2, 0};
    UINT argErr = 99;
    EXPECT_EQ(thing.get()->Invoke(thing.dispid(u"sum"), IID_NULL, 0, DISPATCH_METHOD, &two, &result,
                                  nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    // Only arg holds an allocated string; good is an int.
    VariantClear(&arg);
}

// Invoke names a malformed by-reference argument as such and says which one it was; one level
// of reference still converts.
TEST(Invoke, RefusesAReferenceToAReference) {
    Object thing = makeThing();
    // plain is 10, so a one-level reference gives a - b = 10 - 3 = 7.
    References r(10);
    VARIANT three{};
    three.vt = VT_I4;
    three.lVal = 3;

    struct Case {
        const char* name;
        VARIANT* first;  // argument a
        HRESULT status;
        int32_t sum;
    } cases[] = {
        {"one level", &r.toValue, S_OK, 7},
        {"reference to itself", &r.self, DISP_E_BADVARTYPE, 0},
        {"reference to a reference", &r.toReference, DISP_E_BADVARTYPE, 0},
    };
    for (const auto& c : cases) {
        // The case argument sits at rgvarg index 1, so when it is refused argErr must be 1.
        VARIANT args[2] = {three, *c.first};  // last first: b = 3, a = the case
        DISPPARAMS two{args, nullptr, 2, 0};
        VARIANT result;
        VariantInit(&result);
        UINT argErr = 99;
        EXPECT_EQ(thing.get()->Invoke(thing.dispid(u"sum"), IID_NULL, 0, DISPATCH_METHOD, &two,
                                      &result, nullptr, &argErr),
                  c.status)
            << c.name;
        if (c.status == S_OK) {
            EXPECT_EQ(result.lVal, c.sum) << c.name;
        } else {
            EXPECT_EQ(argErr, 1u) << c.name << ": names argument a";
        }
        VariantClear(&result);

        // The new value of a property goes through the same conversion.
        DISPID put = DISPID_PROPERTYPUT;
        VARIANT named[1] = {*c.first};
        DISPPARAMS one{named, &put, 1, 1};
        EXPECT_EQ(thing.get()->Invoke(thing.dispid(u"name"), IID_NULL, 0, DISPATCH_PROPERTYPUT,
                                      &one, nullptr, nullptr, &argErr),
                  c.status)
            << c.name << " (put)";
    }
}

// Invoke takes an argument that already has its declared type without the general conversion;
// what a member receives must still be exactly what VariantChangeType makes of the argument.
// IEcho's members write down the bits of what they received.
struct IEcho : IDispatch {
    // Each member converts its argument to the declared type and returns a text of the exact bits
    // received.
    static const InterfaceInfo& typeInfo();
    virtual HRESULT get_Int(int32_t v, BSTR* Value) = 0;
    virtual HRESULT get_Flag(VARIANT_BOOL v, BSTR* Value) = 0;
    virtual HRESULT get_Real(double v, BSTR* Value) = 0;
    virtual HRESULT get_Text(BSTR v, BSTR* Value) = 0;
    virtual HRESULT put_Text(BSTR Value) = 0;

protected:
    // Protected so an IEcho pointer cannot be passed to delete.
    ~IEcho() = default;
};

// Interface id for typeInfo below.
constexpr IID IID_IEcho = {0x1A2B3C4D, 0x0003, 0x0004, {8, 7, 6, 5, 4, 3, 2, 1}};

// Text has a get with one argument and a put under the same DISPID 4; the
// ArgumentsOfTheDeclaredType test calls members by these DISPIDs.
const MemberInfo kEchoMembers[] = {
    propGet<&IEcho::get_Int>("Int", 1, "v"),   propGet<&IEcho::get_Flag>("Flag", 2, "v"),
    propGet<&IEcho::get_Real>("Real", 3, "v"), propGet<&IEcho::get_Text>("Text", 4, "v"),
    propPut<&IEcho::put_Text>("Text", 4),
};

// Built once on first call and shared by every Echo.
const InterfaceInfo& IEcho::typeInfo() {
    static const InterfaceInfo info{"IEcho", IID_IEcho, nullptr, kEchoMembers};
    return info;
}

// Text that tells values apart by their bits: ints and booleans as raw decimals (so VARIANT_BOOL 5
// and -1 differ), doubles as their 64-bit pattern (so -0.0, 0.0 and NaN differ), and BSTRs as byte
// length, a colon and the text, or "null".
std::u16string bitsOf(VARTYPE type, const VARIANT& v) {
    switch (type) {
        case VT_I4:
            return text::asciiToUtf16(std::to_string(v.lVal));
        case VT_BOOL:
            return text::asciiToUtf16(std::to_string(v.boolVal));
        case VT_R8: {
            uint64_t bits = 0;
            std::memcpy(&bits, &v.dblVal, sizeof bits);
            return text::asciiToUtf16(std::to_string(bits));
        }
        case VT_BSTR:
            if (!v.bstrVal) return u"null";
            return text::asciiToUtf16(std::to_string(SysStringByteLen(v.bstrVal))) + u":" +
                   std::u16string(bstrView(v.bstrVal));
        default:
            return u"?";
    }
}

// Keeps the last written Text as bits, so writes can be checked through written().
class Echo final : public DispatchObject<IEcho> {
public:
    HRESULT get_Int(int32_t v, BSTR* Value) override {
        return answer(VT_I4, &VARIANT::lVal, v, Value);
    }
    HRESULT get_Flag(VARIANT_BOOL v, BSTR* Value) override {
        return answer(VT_BOOL, &VARIANT::boolVal, v, Value);
    }
    HRESULT get_Real(double v, BSTR* Value) override {
        return answer(VT_R8, &VARIANT::dblVal, v, Value);
    }
    HRESULT get_Text(BSTR v, BSTR* Value) override {
        return answer(VT_BSTR, &VARIANT::bstrVal, v, Value);
    }
    HRESULT put_Text(BSTR Value) override {
        VARIANT v{};
        // vt stays empty because bitsOf takes the type separately and reads only bstrVal.
        v.bstrVal = Value;
        written_ = bitsOf(VT_BSTR, v);
        return S_OK;
    }
    const std::u16string& written() const { return written_; }

private:
    // Stores the value in the field of a zeroed VARIANT and formats it, so every member shares one
    // formatting path; the BSTR goes to the caller.
    template <class T>
    static HRESULT answer(VARTYPE type, T VARIANT::*field, T value, BSTR* out) {
        VARIANT v{};
        v.*field = value;
        *out = allocBstr(bitsOf(type, v));
        return S_OK;
    }
    std::u16string written_;
};

// The plain algorithm: the general conversion, its failures named as Invoke names them.
HRESULT convertPlainly(const VARIANT& source, VARTYPE type, std::u16string& bits) {
    // A by-reference VARIANT that points at another by-reference value is malformed and reported
    // as Invoke reports it, before any conversion.
    if (source.vt == (VT_BYREF | VT_VARIANT) && source.pvarVal && (source.pvarVal->vt & VT_BYREF))
        return DISP_E_BADVARTYPE;
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = VariantChangeType(&converted, &source, 0, type);
    if (SUCCEEDED(hr)) bits = bitsOf(type, converted);
    VariantClear(&converted);
    // Overflow keeps its own status; any other failure is reported as DISP_E_TYPEMISMATCH,
    // matching what Invoke returns.
    if (SUCCEEDED(hr) || hr == DISP_E_OVERFLOW) return hr;
    return DISP_E_TYPEMISMATCH;
}

TEST(Invoke, ArgumentsOfTheDeclaredTypeArriveAsTheConversionMakesThem) {
    // Values of every type the members declare, edge values included, and of some other types.
    std::vector<VARIANT> plain;
    // Appends a VARIANT of the given type with one field set.
    const auto add = [&](VARTYPE type, auto VARIANT::*field, auto value) {
        VARIANT v{};
        v.vt = type;
        v.*field = value;
        plain.push_back(v);
    };
    for (int32_t i : {0, -1, 7, std::numeric_limits<int32_t>::max()}) add(VT_I4, &VARIANT::lVal, i);
    // 1 and 5 are not the canonical VARIANT_TRUE, so what reaches the member must match what the
    // conversion makes of them.
    for (VARIANT_BOOL b : {VARIANT_FALSE, VARIANT_TRUE, VARIANT_BOOL{1}, VARIANT_BOOL{5}})
        add(VT_BOOL, &VARIANT::boolVal, b);
    for (double d : {0.0, -0.0, 2.5, 3e10, std::numeric_limits<double>::quiet_NaN()})
        add(VT_R8, &VARIANT::dblVal, d);
    add(VT_I2, &VARIANT::iVal, SHORT{-7});
    add(VT_EMPTY, &VARIANT::lVal, 0);
    std::vector<Bstr> strings;
    // Null, empty, a plain number, text with an embedded NUL, and a string whose prefix disagrees
    // with its contents.
    strings.emplace_back();  // the null BSTR
    strings.emplace_back(u"");
    strings.emplace_back(u"17");
    strings.emplace_back(std::u16string_view(u"ab\0c", 4));
    strings.emplace_back(u"odd");
    const uint32_t oddBytes = 5;  // "odd" holds six bytes; the prefix says five
    std::memcpy(reinterpret_cast<unsigned char*>(strings.back().get()) - 4, &oddBytes, 4);
    // plain borrows these BSTRs; strings owns them and outlives every use below.
    for (const Bstr& b : strings) add(VT_BSTR, &VARIANT::bstrVal, b.get());

    // Each also by reference, as a VARIANT and as its own type.
    std::vector<VARIANT> sources = plain;
    for (VARIANT& v : plain) {
        VARIANT toVariant{};
        toVariant.vt = VT_BYREF | VT_VARIANT;
        toVariant.pvarVal = &v;
        sources.push_back(toVariant);
        if (v.vt != VT_EMPTY) {
            VARIANT toValue{};
            toValue.vt = VT_BYREF | v.vt;
            // byref points at the start of the value union, which is where every field of the
            // plain VARIANT begins.
            toValue.byref = &v.lVal;
            sources.push_back(toValue);
        }
    }

    // echo keeps the object alive; dispatch is a borrowed pointer to it.
    auto echo = makeObject<Echo>();
    IDispatch* dispatch = echo.get();
    const struct {
        DISPID id;
        VARTYPE type;
    } members[] = {{1, VT_I4}, {2, VT_BOOL}, {3, VT_R8}, {4, VT_BSTR}};
    // For each source and each member, Invoke must return the status convertPlainly returns and,
    // on success, the same bits; argErr 0 names the only argument.
    for (std::size_t s = 0; s < sources.size(); ++s) {
        VARIANT source = sources[s];
        for (const auto& m : members) {
            std::u16string expected;
            const HRESULT status = convertPlainly(source, m.type, expected);
            DISPPARAMS one{&source, nullptr, 1, 0};
            Variant result;
            UINT argErr = 99;
            EXPECT_EQ(dispatch->Invoke(m.id, IID_NULL, 0, DISPATCH_PROPERTYGET, &one, result.out(),
                                       nullptr, &argErr),
                      status)
                << "source " << s << " as " << m.type;
            if (status == S_OK) {
                EXPECT_EQ(bstrView(result.get()->bstrVal), expected)
                    << "source " << s << " as " << m.type;
            } else {
                EXPECT_EQ(argErr, 0u) << "source " << s << " as " << m.type;
            }
        }
        // A written value goes the same way.
        std::u16string expected;
        // The write path must match the same conversion to BSTR.
        const HRESULT status = convertPlainly(source, VT_BSTR, expected);
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS put{&source, &named, 1, 1};
        EXPECT_EQ(
            dispatch->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
            status)
            << "source " << s << " written";
        if (status == S_OK) {
            EXPECT_EQ(echo->written(), expected) << "source " << s << " written";
        }
    }
}

// What a call answered, as far as a client can tell: status, argument named at fault, message
// and the value (an object by its name).
std::string outcomeOf(HRESULT hr, const VARIANT& result, UINT argErr, const EXCEPINFO& info) {
    // Status, argErr and message come first, then the result's type and value, so two outcomes
    // compare as plain strings.
    std::string text = std::to_string(hr) + " argErr " + std::to_string(argErr) + " message '" +
                       text::toUtf8(bstrView(info.bstrDescription)) + "' value " +
                       std::to_string(result.vt) + ":";
    switch (result.vt) {
        case VT_BSTR:
            return text + text::toUtf8(bstrView(result.bstrVal));
        case VT_I4:
            return text + std::to_string(result.lVal);
        case VT_BOOL:
            return text + std::to_string(result.boolVal);
        case VT_R8:
            return text + std::to_string(result.dblVal);
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            ComPtr<IDispatch> object;
            // An object result is described by its Name, so two distinct but equal objects compare
            // alike.
            if (result.punkVal) result.punkVal->QueryInterface(IID_IDispatch, object.outVoid());
            return text + (object ? text::toUtf8(Object(object).get(u"Name").toString()) : "none");
        }
        default:
            return text;
    }
}

// Invoke's ways for plain reads answer every call as the general path does: random calls of
// every shape (flags, member, argument count and types, named arguments, with and without a
// result or exception slot) go to two equal objects, one through its own Invoke as a client
// calls it, the other through the general path, and must leave the same.
TEST(Invoke, PlainReadsAnswerAsTheGeneralPath) {
    // Fixed seed so a mismatch recurs on the same round.
    std::mt19937 random(11);
    auto viaInvoke = makeObject<Thing>(u"root", 3);
    auto viaGeneral = makeObject<Thing>(u"root", 3);
    std::vector<Bstr> strings;
    strings.emplace_back();
    strings.emplace_back(u"2");
    strings.emplace_back(u"x");
    strings.emplace_back(u"odd");
    // A byte count of 3 for six bytes of text gives an odd length.
    const uint32_t oddBytes = 3;
    std::memcpy(reinterpret_cast<unsigned char*>(strings.back().get()) - 4, &oddBytes, 4);
    // Referenced by the by-reference arguments; neither changes during the run.
    int32_t byRefIndex = 1;
    VARIANT referenced{};
    referenced.vt = VT_I4;
    referenced.lVal = 2;

    // Ints -1 to 4 (twice as often as other kinds), strings, booleans -1 to 1, doubles in steps of
    // 0.5, a by-reference int, a by-reference VARIANT, and VT_EMPTY or VT_I2.
    const auto randomArg = [&] {
        VARIANT v{};
        switch (random() % 8) {
            case 0:
            case 1:
                v.vt = VT_I4;
                v.lVal = static_cast<LONG>(random() % 6) - 1;
                break;
            case 2:
                v.vt = VT_BSTR;
                v.bstrVal = strings[random() % strings.size()].get();
                break;
            case 3:
                v.vt = VT_BOOL;
                v.boolVal = static_cast<VARIANT_BOOL>(random() % 3 - 1);
                break;
            case 4:
                v.vt = VT_R8;
                v.dblVal = static_cast<double>(random() % 7) / 2.0;
                break;
            case 5:
                v.vt = VT_BYREF | VT_I4;
                v.plVal = &byRefIndex;
                break;
            case 6:
                v.vt = VT_BYREF | VT_VARIANT;
                v.pvarVal = &referenced;
                break;
            default:
                v.vt = static_cast<VARTYPE>(random() % 2 == 0 ? VT_EMPTY : VT_I2);
                v.iVal = 1;
                break;
        }
        return v;
    };
    const WORD flagChoices[] = {
        DISPATCH_METHOD,      DISPATCH_PROPERTYGET,    DISPATCH_METHOD | DISPATCH_PROPERTYGET,
        DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF, 0};
    // 207 is in no member table, so it reaches the unknown-member path.
    const DISPID ids[] = {0, 1, -4, 201, 202, 203, 204, 205, 206, 207};

    for (int round = 0; round < 3000; ++round) {
        const WORD flags = flagChoices[random() % std::size(flagChoices)];
        const DISPID id = ids[random() % std::size(ids)];
        VARIANT args[3];
        // One draw in five gives 2 or 3 arguments; otherwise 0 or 1.
        const UINT count = random() % 5 == 0 ? 2 + random() % 2 : random() % 2;
        for (UINT i = 0; i < count; ++i) args[i] = randomArg();
        DISPID named[1] = {random() % 2 == 0 ? DISPID_PROPERTYPUT : 0};
        const UINT namedCount = random() % 6 == 0 ? 1 : 0;
        // With nothing to point at, the arrays are sometimes passed as null, since a caller may
        // pass either form.
        DISPPARAMS params{count > 0 || random() % 4 ? args : nullptr,
                          namedCount > 0 || random() % 4 ? named : nullptr, count, namedCount};
        // Sometimes no DISPPARAMS at all, only when there are no arguments.
        const bool noParams = count == 0 && namedCount == 0 && random() % 4 == 0;
        const bool wantResult = random() % 5 != 0;
        const bool wantInfo = random() % 3 != 0;
        // A result slot that already holds a string checks that both paths treat an occupied slot
        // the same way.
        const bool staleResult = random() % 4 == 0;

        std::string outcomes[2];
        for (int way = 0; way < 2; ++way) {
            Variant result;
            if (staleResult) result = Variant(std::u16string_view(u"stale"));
            EXCEPINFO info{};
            // argErr starts at 99 on both sides, so whether a path writes it shows up in the
            // outcome.
            UINT argErr = 99;
            DISPPARAMS* const given = noParams ? nullptr : &params;
            VARIANT* const into = wantResult ? result.get() : nullptr;
            EXCEPINFO* const excep = wantInfo ? &info : nullptr;
            // The object's own Invoke, as a client calls it, with every shortcut it takes.
            const HRESULT hr =
                way == 0 ? viaInvoke->Invoke(id, IID_NULL, 0, flags, given, into, excep, &argErr)
                         : invokeGeneral(IThing::typeInfo(), viaGeneral.get(), id, 0, flags, given,
                                         into, excep, &argErr);
            // The result is read even when no slot was passed, where it still holds the stale or
            // empty value.
            outcomes[way] = outcomeOf(hr, *result.get(), argErr, info);
            SysFreeString(info.bstrSource);
            SysFreeString(info.bstrDescription);
            SysFreeString(info.bstrHelpFile);
        }
        // ASSERT stops at the first differing round, whose shape the message gives.
        ASSERT_EQ(outcomes[0], outcomes[1])
            << "round " << round << ": flags " << flags << " member " << id << ", " << count
            << " arguments, " << namedCount << " named";
    }
    // The writes among the calls kept both objects alike.
    EXPECT_EQ(Object(ComPtr<IDispatch>(viaInvoke.get())).get(u"Name").toString(),
              Object(ComPtr<IDispatch>(viaGeneral.get())).get(u"Name").toString());
}

TEST(ErrorInfo, VtableCallsLeaveTheMessageForTheCaller) {
    auto thing = makeObject<Thing>(u"x", 0);
    BSTR out = nullptr;
    // A direct vtable call returns the member's HRESULT and leaves the message as the thread's
    // error information.
    EXPECT_EQ(thing->get_Fail(&out), E_UNEXPECTED);
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands the object to the caller, who releases it.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    GUID guid;
    info->GetGUID(&guid);
    EXPECT_TRUE(guid == IID_IThing);
    BSTR description = nullptr;
    info->GetDescription(&description);
    EXPECT_EQ(bstrView(description), u"Something went wrong: \u00e9");
    SysFreeString(description);
    info->Release();
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE) << "taking the information clears it";
}

TEST(Enumerator, FollowsTheContract) {
    auto thing = makeObject<Thing>(u"root", 2);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(thing->get__NewEnum(unknown.out()), S_OK);
    ComPtr<IEnumVARIANT> e;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, e.outVoid()), S_OK);

    auto nameOf = [](VARIANT& v) {
        EXPECT_EQ(v.vt, VT_DISPATCH);
        std::u16string name = Object(ComPtr<IDispatch>(v.pdispVal)).get(u"Name").toString();
        VariantClear(&v);
        return name;
    };

    VARIANT slots[3];
    ULONG fetched = 77;
    // Asking for 3 of 2 items returns both, reports 2 fetched, and gives S_FALSE.
    EXPECT_EQ(e->Next(3, slots, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(nameOf(slots[0]), u"root[0]");
    EXPECT_EQ(nameOf(slots[1]), u"root[1]");
    EXPECT_EQ(e->Next(1, slots, nullptr), S_FALSE) << "nothing left";

    // Reset returns to the start; Skip moves without producing items.
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(1), S_OK);
    ComPtr<IEnumVARIANT> clone;
    // Clone hands back the same object, so both share one cursor.
    ASSERT_EQ(e->Clone(clone.out()), S_OK);
    EXPECT_EQ(clone.get(), e.get()) << "the clone is the collection itself";
    EXPECT_EQ(clone->Next(1, slots, nullptr), S_OK);
    EXPECT_EQ(nameOf(slots[0]), u"root[1]");
    EXPECT_EQ(e->Skip(1), S_FALSE) << "the clone moved the shared cursor to the end";
    EXPECT_EQ(e->Reset(), S_OK);
    // Skipping past the end gives S_FALSE, and Next at the end reports 0 fetched.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(e->Next(1, slots, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    // _NewEnum resets the cursor and hands back the same object.
    ComPtr<IUnknown> again;
    // Asking for _NewEnum again rewinds the shared cursor.
    ASSERT_EQ(thing->get__NewEnum(again.out()), S_OK);
    EXPECT_EQ(e->Next(1, slots, nullptr), S_OK);
    EXPECT_EQ(nameOf(slots[0]), u"root[0]");
    // Asking for more than one item without a place for the fetched count is refused.
    EXPECT_EQ(e->Next(2, slots, nullptr), E_INVALIDARG) << "more than one needs a count";
}

// Each live object pins the module, and so does an explicit lock, until the last is gone.
TEST(Module, CountsLiveObjects) {
    ASSERT_TRUE(moduleCanUnload());
    {
        Object thing = makeThing();
        // The child holds no reference its parent depends on; it pins the module by itself.
        Object child = thing.getObject(u"item", {0});
        EXPECT_FALSE(moduleCanUnload());
        thing.reset();
        EXPECT_FALSE(moduleCanUnload()) << "a child alone keeps the module";
    }
    EXPECT_TRUE(moduleCanUnload());
    moduleLock(true);
    EXPECT_FALSE(moduleCanUnload());
    moduleLock(false);
    EXPECT_TRUE(moduleCanUnload());
}

// Each thread counts apart: an object made on one thread and dropped on another, or outliving
// the thread that made it, must still keep the module until it is gone.
TEST(Module, CountsObjectsAcrossThreads) {
    // Starts with nothing live, so leftovers from earlier tests would fail here.
    ASSERT_TRUE(moduleCanUnload());
    Object madeElsewhere;
    // The object is made on a thread that then ends; it must still count.
    std::thread maker([&] { madeElsewhere = makeThing(); });
    maker.join();
    EXPECT_FALSE(moduleCanUnload()) << "the maker ended, its object lives on";
    Object child = madeElsewhere.getObject(u"item", {0});
    // Drops the parent on a third thread while the child is still alive.
    std::thread dropper([&] {
        madeElsewhere.reset();
        EXPECT_FALSE(moduleCanUnload()) << "the child made here still lives";
    });
    dropper.join();
    // Dropping the last object on yet another thread must bring the count back to zero.
    std::thread dropper2([&] { child.reset(); });
    dropper2.join();
    EXPECT_TRUE(moduleCanUnload());
}

// The runtime's object counters behind each library's count: apart from one another, summed over
// every thread (those that ended too), and empty again when a counter is handed out anew.
TEST(ObjectCounters, CountApartOverEveryThreadAndStartEmpty) {
    // Each open returns a distinct non-negative id.
    const int first = parlan_ole_counter_open();
    const int second = parlan_ole_counter_open();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_NE(first, second);
    EXPECT_EQ(parlan_ole_counter_total(first), 0);

    // A counter's total sums every thread's additions, those of threads that have ended included:
    // 3 - 1 = 2.
    parlan_ole_counter_add(first, 3);
    std::thread([&] {
        parlan_ole_counter_add(first, -1);
        parlan_ole_counter_add(second, 2);
    }).join();
    EXPECT_EQ(parlan_ole_counter_total(first), 2) << "the ended thread's count stays";
    EXPECT_EQ(parlan_ole_counter_total(second), 2);

    // A block counted on one thread and given back on another.
    void* block = parlan_ole_counted_object_alloc(40, second);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(parlan_ole_counter_total(second), 3);
    std::thread([&] { parlan_ole_counted_object_free(block, 40, second); }).join();
    EXPECT_EQ(parlan_ole_counter_total(second), 2);
    EXPECT_EQ(parlan_ole_counter_total(first), 2) << "the other counter is untouched";

    // A closed counter may be handed out again; whichever id open returns, its total starts at 0.
    parlan_ole_counter_close(first);
    const int again = parlan_ole_counter_open();
    ASSERT_GE(again, 0);
    EXPECT_EQ(parlan_ole_counter_total(again), 0) << "a counter handed out anew starts empty";
    parlan_ole_counter_close(again);
    parlan_ole_counter_close(second);
}

}  // namespace
}  // namespace parlan::ole
