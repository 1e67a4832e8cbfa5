// The late-bound client as program code meets it: which VARIANT an argument of each C++ type
// becomes, what a failure says about where it happened, and how a ProgID leads to its library.

#include <gtest/gtest.h>
#include <cstdlib>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/client.h"
#include "platform/automation/registry_keys.h"
#include "platform/automation/server.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "tests/support/damaged_registry.h"
#include "tests/support/scratch_folder.h"

namespace parlan::ole {
namespace {

namespace fs = std::filesystem;
using registry::Root;

// Keeps the VARIANTs of every call it receives, so a test sees exactly what reached the callee.
// "Echo" takes anything, "Fail" fails the way a member of the object model does, and every other
// name is unknown.
class Recorder final : public IDispatch {
public:
    // Dispatch ids that GetIDsOfNames hands out and Invoke branches on; any other id reaching
    // Invoke is treated like Echo.
    static constexpr DISPID kEcho = 1;
    static constexpr DISPID kFail = 2;

    // Only IUnknown and IDispatch are answered, both with the same pointer. Any other interface id
    // clears the out pointer and returns E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack: references do not decide its lifetime.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // Reporting no type information leaves GetIDsOfNames as the only way to turn a member name
    // into an id.
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only names[0] is read, so one name is resolved per lookup. The comparison is exact and
    // case-sensitive: "echo" is unknown. On an unknown name the id slot is set to DISPID_UNKNOWN
    // before DISP_E_UNKNOWNNAME is returned.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        const std::u16string_view name(names[0]);
        if (name == u"Echo") {
            *ids = kEcho;
        } else if (name == u"Fail") {
            *ids = kFail;
        } else {
            *ids = DISPID_UNKNOWN;
            return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }
    // Flags and the result slot are ignored, so a call never yields a value. kFail fills EXCEPINFO
    // and returns DISP_E_EXCEPTION, so the caller's message must come from bstrDescription.
    // "Nothing to echo" is what the AutomationError test expects from what().
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO* excep,
                   UINT*) override {
        if (id == kFail) {
            excep->scode = E_UNEXPECTED;
            excep->bstrDescription = allocBstr(u"Nothing to echo");
            return DISP_E_EXCEPTION;
        }
        // One row is added per successful call, even with no arguments, so received.size() counts
        // the calls that got through. A failing kFail call adds nothing.
        received.emplace_back();
        // DISPPARAMS hold the arguments last first.
        for (UINT i = params->cArgs; i-- > 0;) {
            Variant copy;
            // A deep copy keeps BSTR arguments readable after the caller frees its own VARIANTs.
            VariantCopy(copy.get(), &params->rgvarg[i]);
            received.back().push_back(std::move(copy));
        }
        return S_OK;
    }

    // One inner vector per call that got through, each holding that call's arguments in the order
    // they were written.
    std::vector<std::vector<Variant>> received;
};

// Each case either must arrive as VT_I4 holding expected, or must be refused with outOfRange as
// the text of the value. For example, kMax + 1 is the int64_t 2147483648, one past INT32_MAX, so
// it is refused. The size_t maximum is printed unsigned as 18446744073709551615, not as -1.
TEST(Arg, IntegersOfEveryWidthBecomeInt32OrFailNamingTheValue) {
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    const std::ptrdiff_t qsizetypeLike = 41;  // what Qt's qsizetype is on this platform
    struct Case {
        const char* name;
        Arg arg;
        int32_t expected;
        const char* outOfRange;  ///< the value's text when it must be refused
    } cases[] = {
        {"int", Arg(7), 7, nullptr},
        {"INT32_MIN as int64_t", Arg(int64_t{kMin}), std::numeric_limits<int32_t>::min(), nullptr},
        {"INT32_MAX as long long", Arg(static_cast<long long>(kMax)),
         std::numeric_limits<int32_t>::max(), nullptr},
        {"INT32_MAX + 1", Arg(kMax + 1), 0, "2147483648"},
        {"INT32_MIN - 1", Arg(kMin - 1), 0, "-2147483649"},
        {"2^32 as size_t", Arg(std::size_t{1} << 32), 0, "4294967296"},
        {"size_t max", Arg(std::numeric_limits<std::size_t>::max()), 0, "18446744073709551615"},
        {"size_t that fits", Arg(std::size_t{12}), 12, nullptr},
        {"unsigned INT32_MAX", Arg(2147483647u), std::numeric_limits<int32_t>::max(), nullptr},
        {"negative int made unsigned", Arg(static_cast<unsigned>(-1)), 0, "4294967295"},
        {"negative long made unsigned long", Arg(static_cast<unsigned long>(-2)), 0,
         "18446744073709551614"},
        {"qsizetype-like ptrdiff_t", Arg(qsizetypeLike), 41, nullptr},
        {"negative ptrdiff_t", Arg(std::ptrdiff_t{-3}), -3, nullptr},
        {"int16_t minimum", Arg(std::numeric_limits<int16_t>::min()), -32768, nullptr},
        {"uint16_t maximum", Arg(std::numeric_limits<uint16_t>::max()), 65535, nullptr},
        {"int8_t", Arg(int8_t{-8}), -8, nullptr},
        {"unsigned long long 0", Arg(0ull), 0, nullptr},
    };
    // A fresh Recorder per case keeps calls from earlier cases out of received.
    for (const Case& c : cases) {
        Recorder recorder;
        Object target{ComPtr<IDispatch>(&recorder)};
        // A null outOfRange marks a value that must fit, so outOfRange() must report nothing.
        if (!c.outOfRange) {
            EXPECT_TRUE(c.arg.outOfRange().empty()) << c.name;
            target.get(u"Echo", {c.arg});
            ASSERT_EQ(recorder.received.size(), 1u) << c.name;
            ASSERT_EQ(recorder.received[0].size(), 1u) << c.name;
            EXPECT_EQ(recorder.received[0][0].type(), VT_I4) << c.name;
            EXPECT_EQ(recorder.received[0][0].get()->lVal, c.expected) << c.name;
            continue;
        }
        EXPECT_EQ(c.arg.outOfRange(), c.outOfRange) << c.name;
        try {
            // The bad value goes second, after a valid Arg(1), so the message must count arguments
            // from one ("Argument 2"). The whole call must be refused, not just the bad argument.
            target.get(u"Echo", {Arg(1), c.arg});
            ADD_FAILURE() << c.name << ": the call went through";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), DISP_E_OVERFLOW) << c.name;
            EXPECT_EQ(std::string(e.what()), std::string("Argument 2 of Echo: ") + c.outOfRange +
                                                 " is out of the 32-bit integer range")
                << c.name;
            EXPECT_EQ(e.member(), "Echo") << c.name;
        }
        // Even the valid first argument must not arrive: a refused argument stops the call before
        // Invoke.
        EXPECT_TRUE(recorder.received.empty()) << c.name << ": a cut value reached the callee";
    }
}

// Booleans become VT_BOOL with VARIANT_TRUE/VARIANT_FALSE, not 1/0. float widens to VT_R8, and
// 1e12 stays a double instead of being cut to 32 bits. All three text forms arrive as BSTR.
TEST(Arg, BooleansDoublesAndTextKeepTheirOwnTypes) {
    // Declared before the table, so both are still alive when each case's call is made.
    const std::u16string owned = u"owned";
    const std::u16string_view view = u"viewed";
    struct Case {
        const char* name;
        Arg arg;
        VARTYPE type;
        // A callable per case, because which VARIANT union member holds the value depends on the
        // type.
        std::function<void(const VARIANT&)> check;
    } cases[] = {
        {"true", Arg(true), VT_BOOL, [](const VARIANT& v) { EXPECT_EQ(v.boolVal, VARIANT_TRUE); }},
        {"false", Arg(false), VT_BOOL,
         [](const VARIANT& v) { EXPECT_EQ(v.boolVal, VARIANT_FALSE); }},
        {"double", Arg(2.5), VT_R8, [](const VARIANT& v) { EXPECT_EQ(v.dblVal, 2.5); }},
        {"double beyond 32 bits", Arg(1e12), VT_R8,
         [](const VARIANT& v) { EXPECT_EQ(v.dblVal, 1e12); }},
        {"float", Arg(0.25f), VT_R8, [](const VARIANT& v) { EXPECT_EQ(v.dblVal, 0.25); }},
        {"char16_t literal", Arg(u"literal"), VT_BSTR,
         [](const VARIANT& v) { EXPECT_EQ(bstrView(v.bstrVal), u"literal"); }},
        {"u16string", Arg(owned), VT_BSTR,
         [](const VARIANT& v) { EXPECT_EQ(bstrView(v.bstrVal), u"owned"); }},
        {"u16string_view", Arg(view), VT_BSTR,
         [](const VARIANT& v) { EXPECT_EQ(bstrView(v.bstrVal), u"viewed"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        // A temporary Object suffices here; the recorder on the stack outlives it.
        Object(ComPtr<IDispatch>(&recorder)).get(u"Echo", {c.arg});
        ASSERT_EQ(recorder.received.size(), 1u);
        ASSERT_EQ(recorder.received[0].size(), 1u);
        EXPECT_EQ(recorder.received[0][0].type(), c.type);
        c.check(*recorder.received[0][0].get());
    }
}

// Two failure paths are covered. An unknown name fails in GetIDsOfNames, and what() holds the
// system text for DISP_E_UNKNOWNNAME. The member's own failure gives DISP_E_EXCEPTION with the
// callee's description as what(). detail() prefixes either with "member <name>: ". progId() stays
// empty because the object was not created from a ProgID.
TEST(AutomationError, NamesTheMemberWhoseCallFailed) {
    Recorder recorder;
    Object target{ComPtr<IDispatch>(&recorder)};
    struct Case {
        const char* name;
        const char16_t* member;
        HRESULT code;
        const char* what;
        const char* detail;
    } cases[] = {
        {"unknown member", u"pageexist", DISP_E_UNKNOWNNAME, "Unknown name.",
         "member pageexist: Unknown name."},
        {"the member's own failure", u"Fail", DISP_E_EXCEPTION, "Nothing to echo",
         "member Fail: Nothing to echo"},
    };
    for (const Case& c : cases) {
        try {
            target.get(c.member);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), c.code) << c.name;
            EXPECT_STREQ(e.what(), c.what) << c.name;
            // member() is UTF-8, so the UTF-16 name is converted before comparing.
            EXPECT_EQ(e.member(), text::toUtf8(c.member)) << c.name;
            EXPECT_EQ(e.detail(), c.detail) << c.name;
            EXPECT_TRUE(e.progId().empty()) << c.name;
        }
    }
}

// A registry, a home and a data folder of the test's own.
class ScratchRegistry : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed and afterwards
    // holds the real folder name. The three variables are saved before being pointed into that
    // folder, with unset ones recorded as nullopt.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "parlan-client-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        for (const char* name : {"PARLAN_REGISTRY_DIR", "HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("PARLAN_REGISTRY_DIR", (scratch_ / "registry").c_str(), 1);
        ::setenv("HOME", (scratch_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
    }
    // Variables that were unset before the test are unset again rather than set to an empty value.
    // The error_code overload keeps a failed removal from throwing during teardown.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    /// Registers progId for clsid, served by library (no server key when library is empty).
    static void registerClass(const std::string& progId, const char* clsid,
                              const std::optional<std::string>& library) {
        // clsid must be valid GUID text: the parsed result is dereferenced unchecked.
        const CLSID id = *parseGuid(clsid);
        registry::writeString(Root::ClassesRoot, progIdClsidKey(progId), "", clsid);
        // An empty library string still writes the InprocServer32 key, with an empty value.
        // nullopt writes no key at all; the two give different registry states.
        if (library) registry::writeString(Root::ClassesRoot, inprocServerKey(id), "", *library);
    }

    // Resolves the running test binary through /proc and canonical, so the result is its real
    // folder with symlinks followed.
    static fs::path binDir() { return fs::canonical("/proc/self/exe").parent_path(); }

    // Root of the per-test folder; the registry, home and data variables point below it.
    fs::path scratch_;

private:
    // Each variable's name with its value from before SetUp, restored by TearDown.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The key helpers join parts with a backslash and write the CLSID in braces. The round trip shows
// that registerServer writes what serverPathOfProgId reads. It also shows that the ProgID lookup
// ignores case ("sample.thing" finds "Sample.Thing") and that unregisterServer removes the path.
TEST_F(ScratchRegistry, KeyNamesAreTheOnesRegistrationWrites) {
    const CLSID id = *parseGuid("{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(progIdClsidKey("a.b"), "a.b\\Clsid");
    EXPECT_EQ(clsidKey(id), "CLSID\\{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(inprocServerKey(id), "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32");
    EXPECT_EQ(classProgIdKey(id), "CLSID\\{11111111-2222-3333-4444-555555555555}\\ProgID");

    // What registerServer writes is what the lookup reads back.
    ServerIdentity identity{};
    identity.libraryName = "Sample";
    identity.libid = *parseGuid("{22222222-2222-3333-4444-555555555555}");
    identity.versionMajor = 1;
    identity.clsid = id;
    identity.progId = "Sample.Thing";
    identity.classDescription = "A sample class";
    // The registration functions report through an HRESULT rather than by throwing.
    ASSERT_EQ(registerServer(identity, "/opt/sample/libsample.so"), S_OK);
    EXPECT_EQ(serverPathOfProgId(u"sample.thing"), "/opt/sample/libsample.so");
    EXPECT_EQ(registry::readString(Root::ClassesRoot, classProgIdKey(id), ""), "Sample.Thing");
    ASSERT_EQ(unregisterServer(identity), S_OK);
    EXPECT_EQ(serverPathOfProgId(u"Sample.Thing"), std::nullopt);
}

TEST_F(ScratchRegistry, ServerPathFollowsProgIdClsidAndInprocServer) {
    registerClass("Good.Thing", "{11111111-2222-3333-4444-000000000001}", "/lib/good.so");
    registerClass("NoServer.Thing", "{11111111-2222-3333-4444-000000000002}", std::nullopt);
    registerClass("EmptyServer.Thing", "{11111111-2222-3333-4444-000000000003}", "");
    // A Clsid value that is not GUID text, used for the "Clsid that is no GUID" case.
    registry::writeString(Root::ClassesRoot, progIdClsidKey("NotAGuid.Thing"), "", "good.so");
    // A name with a separator reaches a key below another one; it is no ProgID.
    registerClass("Good.Thing\\Nested", "{11111111-2222-3333-4444-000000000001}", "/lib/good.so");
    struct Case {
        const char* name;
        const char16_t* progId;
        std::optional<std::string> path;
    } cases[] = {
        {"registered", u"Good.Thing", "/lib/good.so"},
        {"any case", u"GOOD.thing", "/lib/good.so"},
        {"unregistered", u"Missing.Thing", std::nullopt},
        {"class without a server key", u"NoServer.Thing", std::nullopt},
        {"empty server path", u"EmptyServer.Thing", std::nullopt},
        {"Clsid that is no GUID", u"NotAGuid.Thing", std::nullopt},
        {"name with a separator", u"Good.Thing\\Nested", std::nullopt},
        {"empty name", u"", std::nullopt},
    };
    // Each case yields either the registered path or nullopt. Missing keys, empty paths and
    // unusable names are all absent rather than errors.
    for (const Case& c : cases) {
        EXPECT_EQ(serverPathOfProgId(c.progId), c.path) << c.name;
    }
}

// Unlike a missing key, an unreadable registry file throws RegistryError from the lookup, and its
// message must name the file.
TEST_F(ScratchRegistry, ServerPathReportsADamagedRegistry) {
    const fs::path file = registry::filePath(Root::ClassesRoot);
    // The registry folder below the scratch folder does not exist yet, so it is made before
    // writing.
    fs::create_directories(file.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before the lookup
    // reads the file.
    std::ofstream(file) << "this is no registry\n";
    try {
        serverPathOfProgId(u"Good.Thing");
        FAIL() << "a damaged registry answered";
    } catch (const registry::RegistryError& e) {
        EXPECT_NE(std::string(e.what()).find(file.filename().string()), std::string::npos)
            << e.what();
    }
}

// Each failure keeps three parts apart. what() is only the status text of the code, reason() holds
// the loader's words, and detail() is "creating <ProgID>: " followed by the reason. member() is
// empty because no member was called.
TEST_F(ScratchRegistry, CreationFailureNamesTheProgIdAndTheLoadersReason) {
    registerClass("Missing.Library", "{11111111-2222-3333-4444-000000000011}",
                  (scratch_ / "libmissing.so").string());
    // Points at a real library from the build folder that exports no DllGetClassObject.
    registerClass("Not.AServer", "{11111111-2222-3333-4444-000000000012}",
                  (binDir() / "libparlan_oleaut.so").string());
    registerClass("No.Server", "{11111111-2222-3333-4444-000000000013}", std::nullopt);
    struct Case {
        const char* name;
        const char16_t* progId;
        HRESULT code;
        std::string reason;  ///< a part of the loader's reason
    } cases[] = {
        {"unregistered ProgID", u"Nothing.Here", CO_E_CLASSSTRING, "\"Nothing.Here\""},
        {"library that does not exist", u"Missing.Library", HRESULT_MOD_NOT_FOUND,
         (scratch_ / "libmissing.so").string() + ": cannot open shared object file"},
        {"library without the entry point", u"Not.AServer", CO_E_ERRORINDLL,
         "libparlan_oleaut.so: no entry point DllGetClassObject"},
        {"class without a server", u"No.Server", REGDB_E_CLASSNOTREG, "InprocServer32"},
    };
    for (const Case& c : cases) {
        const std::string progId = text::toUtf8(c.progId);
        try {
            createObject(c.progId);
            ADD_FAILURE() << c.name << ": created";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), c.code) << c.name;
            EXPECT_EQ(std::string(e.what()), statusText(c.code)) << c.name;
            EXPECT_EQ(e.progId(), progId) << c.name;
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.name << ": " << e.reason();
            EXPECT_EQ(e.detail(), "creating " + progId + ": " + e.reason()) << c.name;
            EXPECT_TRUE(e.member().empty()) << c.name;
        }
    }
    // The reason belongs to the last call only.
    CLSID clsid;
    // No.Server has a Clsid key, so this lookup succeeds, and after it the last load error must be
    // empty again. A successful call clears the reason left by the failed creation above.
    ASSERT_EQ(CLSIDFromProgID(u"No.Server", &clsid), S_OK);
    EXPECT_STREQ(parlan_ole_last_load_error(), "");
}

// The class of a server that the registration tests register.
ServerIdentity sampleIdentity() {
    // The same identity that KeyNamesAreTheOnesRegistrationWrites builds inline.
    ServerIdentity identity{};
    identity.libraryName = "Sample";
    identity.libid = *parseGuid("{22222222-2222-3333-4444-555555555555}");
    identity.versionMajor = 1;
    identity.clsid = *parseGuid("{11111111-2222-3333-4444-555555555555}");
    identity.progId = "Sample.Thing";
    identity.classDescription = "A sample class";
    return identity;
}

// For every form of damage, creation must fail with CO_E_CLASSSTRING. Both registering and
// unregistering must fail, and each message must name the file (with ":line: " when the row gives
// a line) and the reader's own words. The file's type and contents must be unchanged afterwards.
TEST_F(ScratchRegistry, ADamagedRegistryReachesCreationAndRegistrationInTheReadersWords) {
    const fs::path file = registry::filePath(Root::ClassesRoot);
    for (const test::DamagedRegistry& row : test::damagedClassesRoots()) {
        SCOPED_TRACE(row.name);
        // Removing the whole folder clears the previous row's damage, whatever kind of entry it
        // left.
        fs::remove_all(file.parent_path());
        row.make(file);
        // symlink_status does not follow a symlink, so a damaged link is compared as a link and
        // not as its target.
        const auto type = fs::symlink_status(file).type();
        // Only a regular file has contents to compare; other kinds record an empty string.
        const std::string before = fs::is_regular_file(file) ? test::readFile(file) : "";
        const std::string where =
            row.line > 0 ? file.string() + ":" + std::to_string(row.line) + ": " : file.string();

        try {
            createObject(u"Any.Thing");
            ADD_FAILURE() << "created";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), CO_E_CLASSSTRING);
            EXPECT_NE(e.reason().find(where), std::string::npos) << e.reason();
            EXPECT_NE(e.reason().find(row.says), std::string::npos) << e.reason();
            EXPECT_EQ(e.detail(), "creating Any.Thing: " + e.reason());
        }

        for (const bool unregister : {false, true}) {
            SCOPED_TRACE(unregister ? "unregistering" : "registering");
            // Reading the description once beforehand discards any left over, so the one read
            // after the call belongs to that call.
            takeErrorDescription();
            const HRESULT hr = unregister ? unregisterServer(sampleIdentity())
                                          : registerServer(sampleIdentity(), "/opt/libsample.so");
            EXPECT_TRUE(FAILED(hr));
            const std::string said = text::toUtf8(takeErrorDescription());
            EXPECT_NE(said.find(where), std::string::npos) << said;
            EXPECT_NE(said.find(row.says), std::string::npos) << said;
        }
        EXPECT_EQ(fs::symlink_status(file).type(), type);
        if (fs::is_regular_file(file)) {
            EXPECT_TRUE(test::readFile(file) == before) << "the file was changed";
        }
    }
}

// The filler is kMaxFileSize - 1000 bytes, so the file is near the limit. Registration must fail,
// name the file and the limit in bytes, and leave the file as it was. Sample.Thing must stay
// unresolvable, so no part of the class was written.
TEST_F(ScratchRegistry, ARegistrationThatWouldOutgrowTheRegistryFailsAndSaysWhy) {
    // Just under the size limit, so that the keys of one more class no longer fit.
    registry::writeString(Root::ClassesRoot, "Filler", "",
                          std::string(registry::kMaxFileSize - 1000, 'x'));
    const fs::path file = registry::filePath(Root::ClassesRoot);
    const std::string before = test::readFile(file);
    // Clears any earlier description so the text read below comes from this registration.
    takeErrorDescription();
    EXPECT_TRUE(FAILED(registerServer(sampleIdentity(), "/opt/libsample.so")));
    const std::string said = text::toUtf8(takeErrorDescription());
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
    EXPECT_NE(said.find(std::to_string(registry::kMaxFileSize) + " bytes"), std::string::npos)
        << said;
    EXPECT_TRUE(test::readFile(file) == before) << "the file was changed";
    EXPECT_EQ(serverPathOfProgId(u"Sample.Thing"), std::nullopt);
}

}  // namespace
}  // namespace parlan::ole
