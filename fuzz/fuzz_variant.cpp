// Builds VARIANT arguments from bytes, as a client could hand them over: any type number, values
// by reference (to each other, to themselves, in chains), BSTRs whose byte length is odd, object
// pointers. Each is converted to every type number and passed through the generic Invoke of a
// small object. The values themselves are well formed in memory (a pointer always points at
// storage of the type it claims), so only the runtime's own handling is under test.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/automation/module.h"
#include "platform/automation/object.h"

namespace {

using namespace parlan::ole;

// Longer inputs are skipped; slots are chosen by a byte taken modulo kPool, so every slot index
// stays in range.
constexpr std::size_t kMaxInput = 4096;
constexpr std::size_t kPool = 8;
// Every type number up to VT_CLSID, the last one a VARIANT may carry.
constexpr VARTYPE kLastType = 72;

// The interface whose Invoke is driven; its members mix int32, double, BSTR, VARIANT_BOOL and
// object results, so pool arguments must be converted to several types.
struct IProbe : IDispatch {
    static const InterfaceInfo& typeInfo();
    virtual HRESULT get_Item(int32_t Index, IProbe** Value) = 0;
    virtual HRESULT get_Number(int32_t a, double b, int32_t* Value) = 0;
    virtual HRESULT get_Text(BSTR s, VARIANT_BOOL upper, BSTR* Value) = 0;
    virtual HRESULT put_Text(BSTR Value) = 0;
    virtual HRESULT put_Flag(VARIANT_BOOL Value) = 0;
    virtual HRESULT put_Ratio(double Value) = 0;
    virtual HRESULT get_Self(IProbe** Value) = 0;

protected:
    ~IProbe() = default;
};

constexpr IID IID_IProbe = {0x5E1F0A11, 0x0003, 0x0004, {8, 7, 6, 5, 4, 3, 2, 1}};

// Member ids run 0 to 5, with Text read and written under the same id 2; names after the id are
// the getter's parameter names.
const MemberInfo kProbeMembers[] = {
    propGet<&IProbe::get_Item>("Item", 0, "Index"),
    propGet<&IProbe::get_Number>("Number", 1, "a", "b"),
    propGet<&IProbe::get_Text>("Text", 2, "s", "upper"),
    propPut<&IProbe::put_Text>("Text", 2),
    propPut<&IProbe::put_Flag>("Flag", 3),
    propPut<&IProbe::put_Ratio>("Ratio", 4),
    propGet<&IProbe::get_Self>("Self", 5),
};

const InterfaceInfo& IProbe::typeInfo() {
    static const InterfaceInfo info{"IProbe", IID_IProbe, nullptr, kProbeMembers};
    return info;
}

class Probe final : public DispatchObject<IProbe> {
public:
    // An Index outside 0..3 throws inside guard; any other answers newReference().
    HRESULT get_Item(int32_t Index, IProbe** Value) override {
        return guard([&] {
            if (Index < 0 || Index > 3) throw std::out_of_range("List index out of bounds");
            *Value = newReference();
        });
    }
    // For b not positive the result is a negated, so a = 5, b = 0 gives -5.
    HRESULT get_Number(int32_t a, double b, int32_t* Value) override {
        // Negated in unsigned arithmetic: INT32_MIN, which has no negative, wraps to itself.
        return guard(
            [&] { *Value = b > 0 ? a : static_cast<int32_t>(0u - static_cast<uint32_t>(a)); });
    }
    // Any nonzero upper, not only VARIANT_TRUE, appends an exclamation mark to the copy of s.
    HRESULT get_Text(BSTR s, VARIANT_BOOL upper, BSTR* Value) override {
        return guard([&] {
            std::u16string t(bstrView(s));
            if (upper) t += u'!';
            *Value = allocBstr(t);
        });
    }
    HRESULT put_Text(BSTR Value) override {
        return guard([&] { text_ = std::u16string(bstrView(Value)); });
    }
    // Any nonzero value counts as true.
    HRESULT put_Flag(VARIANT_BOOL Value) override {
        return guard([&] { flag_ = Value != 0; });
    }
    HRESULT put_Ratio(double Value) override {
        return guard([&] { ratio_ = Value; });
    }
    HRESULT get_Self(IProbe** Value) override {
        return guard([&] { *Value = newReference(); });
    }

private:
    std::u16string text_;
    bool flag_ = false;
    double ratio_ = 0;
};

// Reads the input front to back; once it runs out byte() answers 0, so later steps run on zeros
// instead of stopping.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
    bool empty() const { return pos_ >= data_.size(); }
    std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    // Two bytes make a 16-bit type number, enough for the VT_BYREF and VT_ARRAY flag bits.
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Everything a variant may point at, and the strings to free at the end.
struct Storage {
    // The variants themselves; raw, strings and objects are what they point at, so every pointer
    // stays inside this struct, which lives until the input ends.
    VARIANT pool[kPool];
    // Sixteen aligned bytes per slot cover the widest scalar a by-reference variant names here.
    alignas(16) unsigned char raw[kPool][16];
    BSTR strings[kPool];
    IUnknown* objects[kPool];
    // Every BSTR makeString allocates, freed once at the end.
    std::vector<BSTR> owned;
};

// A BSTR of up to 15 characters whose byte prefix may be odd (a client that counted bytes).
BSTR makeString(Bytes& in, Storage& s) {
    // Shape 0 gives a null BSTR; otherwise the low four bits are the length and bit 0x10 asks for
    // an odd prefix. Shape 0x13 gives three characters whose prefix says 5 bytes, not 6.
    const std::uint8_t shape = in.byte();
    if (shape == 0) return nullptr;
    const UINT length = shape & 0x0F;
    std::u16string text;
    for (UINT i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(in.byte()));
    BSTR b = SysAllocStringLen(text.data(), length);
    if (!b) return nullptr;
    // The four bytes before a BSTR hold its byte length; an empty string is left alone, as 0 * 2 -
    // 1 would wrap.
    if ((shape & 0x10) && length > 0) {
        const std::uint32_t odd = length * 2 - 1;
        std::memcpy(reinterpret_cast<unsigned char*>(b) - 4, &odd, 4);
    }
    // Recorded whatever its prefix says, so each allocation is released exactly once.
    s.owned.push_back(b);
    return b;
}

// Consumes input in a fixed order: per slot a string, an object bit and sixteen raw bytes, then
// per variant a type word, a slot byte and, for other by-reference types, one more byte.
void fill(Bytes& in, Storage& s, IProbe* probe) {
    for (std::size_t i = 0; i < kPool; ++i) {
        s.strings[i] = makeString(in, s);
        // An odd byte puts the probe in the slot, an even one leaves it null.
        s.objects[i] = (in.byte() & 1) ? static_cast<IUnknown*>(probe) : nullptr;
        for (auto& b : s.raw[i]) b = in.byte();
    }
    for (VARIANT& v : s.pool) {
        VariantInit(&v);
        v.vt = in.word();
        const VARTYPE base = v.vt & VT_TYPEMASK;
        const std::size_t slot = in.byte() % kPool;
        // By reference, VT_VARIANT points into the pool, BSTR and object types into their own
        // arrays, and every other type at raw bytes.
        if (v.vt & VT_BYREF) {
            if (base == VT_VARIANT) {
                v.pvarVal = &s.pool[slot];  // itself, another, a chain or a cycle
            } else if (base == VT_BSTR) {
                v.pbstrVal = &s.strings[slot];
            } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
                v.ppunkVal = &s.objects[slot];
            } else {
                // Low three bits of zero, one value in eight, give a null reference.
                v.byref = (in.byte() & 7) == 0 ? nullptr : s.raw[slot];
            }
        } else if (base == VT_BSTR) {
            v.bstrVal = s.strings[slot];
        } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
            v.punkVal = s.objects[slot];
        } else if (base == VT_VARIANT) {
            v.pvarVal = &s.pool[slot];
        } else {
            // Other types take eight raw bytes as their value, whichever union member the type
            // reads.
            std::memcpy(&v.llVal, s.raw[slot], sizeof v.llVal);
        }
    }
}

// Converts with no flags to each type number 0 through kLastType, then to a by-reference and an
// array type, clearing every result.
void convertToEveryType(const VARIANT& v) {
    for (VARTYPE to = 0; to <= kLastType; ++to) {
        VARIANT out;
        VariantInit(&out);
        VariantChangeType(&out, &v, 0, to);
        VariantClear(&out);
    }
    for (VARTYPE to : {static_cast<VARTYPE>(VT_BYREF | VT_I4), static_cast<VARTYPE>(VT_ARRAY)}) {
        VARIANT out;
        VariantInit(&out);
        VariantChangeType(&out, &v, 0, to);
        VariantClear(&out);
    }
}

// Runs on every byte left after fill: each call takes a selector byte, a count byte and one byte
// per argument.
void invokeMembers(Bytes& in, Storage& s, IProbe* probe) {
    while (!in.empty()) {
        const std::uint8_t call = in.byte();
        // Ids run from -1 to 6, so some name no member: 0x85 is 133, 133 % 7 is 0, and the high
        // bit subtracts one, giving -1.
        const DISPID id = static_cast<DISPID>(call % 7) - (call & 0x80 ? 1 : 0);
        static constexpr WORD kFlags[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET,
                                          DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                          DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF};
        const WORD flags = kFlags[(call >> 3) % 5];
        const std::uint8_t counts = in.byte();
        // The low two bits give zero to three arguments; bit 0x10 names the first one as the put
        // value when there is any.
        const UINT argCount = counts % 4;
        VARIANT args[3];
        // Plain struct copies of pool entries; nothing here clears them, so their strings are
        // freed only through owned.
        for (UINT a = 0; a < argCount; ++a) args[a] = s.pool[in.byte() % kPool];
        DISPID named = DISPID_PROPERTYPUT;
        const UINT namedCount = (counts & 0x10) && argCount > 0 ? 1 : 0;
        DISPPARAMS params{argCount ? args : nullptr, namedCount ? &named : nullptr, argCount,
                          namedCount};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO info{};
        UINT argErr = 0;
        probe->Invoke(id, IID_NULL, 0, flags, &params, &result, &info, &argErr);
        // The result and any exception strings are the caller's to release, hence the clear and
        // the three frees.
        VariantClear(&result);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    auto probe = makeObject<Probe>();
    Bytes in(std::span(data, size));
    // Value-initialised, so every slot starts zeroed before fill writes it.
    Storage storage{};
    // fill must come first: conversions and calls both read the pool it builds, and calls take the
    // bytes fill leaves.
    fill(in, storage, probe.get());
    for (const VARIANT& v : storage.pool) convertToEveryType(v);
    invokeMembers(in, storage, probe.get());
    // Freed only after all conversions and calls, since pool variants point at these strings until
    // then.
    for (BSTR b : storage.owned) SysFreeString(b);
    return 0;
}
