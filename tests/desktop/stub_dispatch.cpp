/*
 * Implements StubObject, a hand-made IDispatch whose members a test fills in through set, fix,
 * fail, child, collection and addItem. Members live in a map keyed by the ASCII lower-cased name.
 * GetIDsOfNames accepts only names that map holds, plus Count and Item on a collection, and gives
 * each distinct spelling its own DISPID. Invoke can therefore log the caller's spelling and then
 * find the member by its lower-cased form. Every call is recorded in the shared log before its
 * outcome is decided, and objects count their own references starting at one.
 */
#include "tests/desktop/stub_dispatch.h"

#include <string>
#include <utility>

#include "platform/text/utf.h"

namespace parlan::test {

namespace {

// Only ASCII A to Z are folded, so lookups ignore case for ASCII letters alone.
std::u16string lower(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

// Reports a member failure as DISP_E_EXCEPTION with the message in EXCEPINFO; without an EXCEPINFO
// the caller still gets the failure code but no text.
HRESULT failWith(EXCEPINFO* excepInfo, std::u16string_view message) {
    if (excepInfo) {
        *excepInfo = EXCEPINFO{};
        excepInfo->scode = E_FAIL;
        excepInfo->bstrDescription = ole::allocBstr(message);
    }
    return DISP_E_EXCEPTION;
}

// The value an argument stands for; the stub model takes integers and texts by reference.
ole::Variant dereference(const VARIANT& raw) {
    // Integer and text references are read through, so the log and Item see the value; any other
    // VARIANT is copied with VariantCopy as it stands.
    if (raw.vt == (VT_BYREF | VT_I4)) return ole::Variant(*raw.plVal);
    if (raw.vt == (VT_BYREF | VT_BSTR)) return ole::Variant(ole::bstrView(*raw.pbstrVal));
    ole::Variant value;
    VariantCopy(value.get(), &raw);
    return value;
}

}  // namespace

StubObject::StubObject(std::string label, std::shared_ptr<StubLog> log)
    : label_(std::move(label)), log_(std::move(log)) {}

// attach takes over the single reference that refs_ starts with, so the returned pointer owns the
// object without an extra AddRef.
ole::ComPtr<StubObject> StubObject::create(std::string label, std::shared_ptr<StubLog> log) {
    return ole::ComPtr<StubObject>::attach(new StubObject(std::move(label), std::move(log)));
}

StubObject& StubObject::set(std::u16string_view member, ole::Variant value) {
    // Assigning a fresh Member first drops any child, failure or fixed flag the name had, so the
    // last setter called for a name wins; a put through Invoke replaces a child or failure the
    // same way.
    Member& m = members_[lower(member)];
    m = Member{};
    m.value = std::move(value);
    return *this;
}

StubObject& StubObject::fix(std::u16string_view member, std::u16string_view value) {
    set(member, value);
    members_[lower(member)].fixed = true;
    return *this;
}

StubObject& StubObject::set(std::u16string_view member, std::int32_t value) {
    return set(member, ole::Variant(value));
}

StubObject& StubObject::set(std::u16string_view member, std::u16string_view value) {
    return set(member, ole::Variant(value));
}

StubObject& StubObject::fail(std::u16string_view member, std::u16string_view message) {
    Member& m = members_[lower(member)];
    m = Member{};
    m.fails = true;
    m.failure = std::u16string(message);
    return *this;
}

StubObject& StubObject::child(std::u16string_view member) {
    // An existing child is returned as it is, so repeated calls build on one object. Otherwise
    // whatever the member held is replaced, and the child is labelled with this label, a dot and
    // the member name: app and Languages give app.Languages.
    Member& m = members_[lower(member)];
    if (!m.child) {
        m = Member{};
        m.child = create(label_ + "." + text::toUtf8(member), log_);
    }
    return *m.child.get();
}

StubObject& StubObject::collection(std::u16string_view member) {
    StubObject& c = child(member);
    c.isCollection_ = true;
    return c;
}

StubObject& StubObject::addItem() {
    isCollection_ = true;
    // Items are labelled with this label plus their 0-based position, for example list[0] for the
    // first, which is the index Item accepts.
    items_.push_back(create(label_ + "[" + std::to_string(items_.size()) + "]", log_));
    return *items_.back().get();
}

ole::Object StubObject::object() {
    return ole::Object(ole::ComPtr<IDispatch>(this));
}

HRESULT StubObject::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // Only IUnknown and IDispatch are offered; any other interface leaves *ppv null.
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG StubObject::AddRef() {
    return ++refs_;
}

ULONG StubObject::Release() {
    const ULONG r = --refs_;
    // Because the object deletes itself at zero, the destructor is private and objects are made
    // only through create.
    if (r == 0) delete this;
    return r;
}

HRESULT StubObject::GetTypeInfoCount(UINT* count) {
    // No type information is offered, so clients must look names up with GetIDsOfNames.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT StubObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
}

StubObject::Member* StubObject::find(std::u16string_view lowerName) {
    const auto it = members_.find(std::u16string(lowerName));
    return it == members_.end() ? nullptr : &it->second;
}

HRESULT StubObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    // Only one name per call is handled, which rules out named arguments.
    if (count != 1 || !names || !ids) return E_INVALIDARG;
    const std::u16string_view name(names[0]);
    const std::u16string key = lower(name);
    // A name is known when a member with that lower-cased name exists, or, on a collection, when
    // it is count or item; anything else gets DISPID_UNKNOWN. A test must therefore set a member
    // before a client can even write to it.
    if (!find(key) && !(isCollection_ && (key == u"count" || key == u"item"))) {
        *ids = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    // One DISPID per spelling, so the log shows the name exactly as the caller wrote it.
    for (std::size_t i = 0; i < spellings_.size(); ++i) {
        if (spellings_[i] == name) {
            *ids = static_cast<DISPID>(i + 1);
            return S_OK;
        }
    }
    // IDs are the spelling's position plus one: asking for Name, then name, then Name again gives
    // 1, 2 and 1, and both spellings reach the same member.
    spellings_.emplace_back(name);
    *ids = static_cast<DISPID>(spellings_.size());
    return S_OK;
}

HRESULT StubObject::item(const std::vector<ole::Variant>& arguments, VARIANT* result,
                         EXCEPINFO* excepInfo) {
    // Item takes exactly one 0-based index. An index out of range, for example 3 with two items,
    // fails with List index out of bounds (3).
    if (arguments.size() != 1) return DISP_E_BADPARAMCOUNT;
    const std::int32_t index = arguments[0].toInt();
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
        return failWith(excepInfo, u"List index out of bounds (" +
                                       text::asciiToUtf16(std::to_string(index)) + u")");
    }
    if (result) {
        VariantInit(result);
        result->vt = VT_DISPATCH;
        result->pdispVal = items_[static_cast<std::size_t>(index)].get();
        // The caller receives its own reference.
        result->pdispVal->AddRef();
    }
    return S_OK;
}

HRESULT StubObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepInfo, UINT*) {
    // Valid IDs are only those GetIDsOfNames handed out, from 1 up to the number of spellings.
    if (id < 1 || static_cast<std::size_t>(id) > spellings_.size()) return DISP_E_MEMBERNOTFOUND;
    const std::u16string& spelling = spellings_[static_cast<std::size_t>(id - 1)];
    const std::u16string key = lower(spelling);

    StubCall call{label_, spelling, flags, {}};
    std::vector<ole::Variant> arguments;
    const UINT count = params ? params->cArgs : 0;
    for (UINT i = count; i-- > 0;) {  // DISPPARAMS hold the arguments last first
        const VARIANT& raw = params->rgvarg[i];
        ole::Variant value = dereference(raw);
        StubArgument argument{raw.vt, (raw.vt & VT_BYREF) != 0, {}};
        try {
            // An argument whose text cannot be formed is logged as ? instead of aborting the call.
            argument.text = value.toString();
        } catch (const ole::OleError&) {
            argument.text = u"?";
        }
        call.arguments.push_back(std::move(argument));
        arguments.push_back(std::move(value));
    }
    // The call is logged before any outcome, so wrong argument counts and scripted failures are
    // recorded too.
    log_->push_back(std::move(call));

    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        // A put needs exactly one value. A fixed member accepts the put and stays as it was; any
        // other member is replaced by the new value.
        if (arguments.size() != 1) return DISP_E_BADPARAMCOUNT;
        if (Member* m = find(key); m && m->fixed) return S_OK;
        set(spelling, arguments[0]);
        return S_OK;
    }
    if (Member* m = find(key)) {
        if (m->fails) return failWith(excepInfo, m->failure);
        if (m->child) {
            // A call with arguments on a child member goes to that child's Item, so indexed access
            // through the member works as it does on the engines.
            if (!arguments.empty()) return m->child->item(arguments, result, excepInfo);
            if (result) {
                VariantInit(result);
                result->vt = VT_DISPATCH;
                result->pdispVal = m->child.get();
                result->pdispVal->AddRef();
            }
            return S_OK;
        }
        if (!arguments.empty()) return DISP_E_BADPARAMCOUNT;
        if (result) VariantCopy(result, m->value.get());
        return S_OK;
    }
    // A name can only get here through the collection exception in GetIDsOfNames, so it is item or
    // else count, which answers the number of items.
    if (key == u"item") return item(arguments, result, excepInfo);
    if (!arguments.empty()) return DISP_E_BADPARAMCOUNT;
    if (result) {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = static_cast<std::int32_t>(items_.size());
    }
    return S_OK;
}

}  // namespace parlan::test
