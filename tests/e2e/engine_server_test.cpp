// The engine libraries as a client process meets them: registered with the registration tool,
// created by ProgID and driven by member names, as the desktop program drives them.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine_fixture.h"
#include "platform/automation/client.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "tests/support/damaged_registry.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using parlan::ole::Arg;
using parlan::ole::AutomationError;
using parlan::ole::Bstr;
using parlan::ole::createObject;
using parlan::ole::Object;
using parlan::registry::Root;

namespace {

using parlan::testing::binDir;

int run(const std::string& command) {
    return parlan::testing::runCommand(command);
}

// Returns the whole classes-root registry file as text, so tests can compare snapshots before and
// after registration.
std::string registryText() {
    const fs::path file = parlan::registry::filePath(Root::ClassesRoot);
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using EngineServer = parlan::testing::EngineTest;

// One engine's expectations. progId and filterName use letter cases that differ from the engine's
// own spelling.
struct Build {
    const char* name;
    const char16_t* progId;
    int32_t listColor;
    const char16_t* filterName;
    const char16_t* filter;
    const char* library;
};

const Build kBuilds[] = {
    {"xml", u"Lexmon5xml.Languages", 0x669900, u"filter", u"Parlan XML language extension|*.xml",
     "lexmon5xml.so"},
    {"qpm", u"lexmon5qpm.languages", 0xCC0099, u"Filter", u"Parlan quick paradigm module|*.qpm",
     "lexmon5qpm.so"},
};

TEST_F(EngineServer, RootAnswersAsAnEmptyEngine) {
    ASSERT_EQ(registerEngines(), 0);
    for (const auto& b : kBuilds) {
        SCOPED_TRACE(b.name);
        Object root = createObject(b.progId);
        ASSERT_TRUE(root);
        // Puts by value and by reference, with names in mixed case, must all be taken without an
        // exception.
        root.put(u"htmldir", Arg(u"/tmp/parlan-html/"));
        Bstr byRef(u"/tmp/parlan-html-by-ref/");
        root.put(u"HTMLDIR", Arg::byRef(byRef));
        root.put(u"stringdata", Arg(u"/nonexistent/language.file"));
        Bstr path(u"/nonexistent/other.file");
        root.put(u"stringdata", Arg::byRef(path));

        // Every letter case of a member name reaches the same member.
        for (const char16_t* name : {u"count", u"Count", u"COUNT"})
            EXPECT_EQ(root.get(name).toInt(), 0);
        EXPECT_EQ(root.get(u"ListColor").toInt(), b.listColor);
        EXPECT_EQ(root.get(b.filterName).toString(), b.filter);
        EXPECT_EQ(root.get(u"filter").toString(), b.filter) << "any case reaches the member";
        const std::u16string copyright = root.get(u"Copyright").toString();
        // Three TAB characters separate four fields.
        EXPECT_EQ(std::count(copyright.begin(), copyright.end(), u'\t'), 3) << "four TAB fields";
        // "spa" is no language of an empty engine, so GetIndex answers -1.
        EXPECT_EQ(root.get(u"GetIndex", {Arg(u"spa")}).toInt(), -1);

        try {
            // Item(0) on an empty root is out of range. The client turns the DISP_E_EXCEPTION into
            // an AutomationError that carries the engine's message.
            root.get(u"Item", {0});
            ADD_FAILURE() << "Item(0) answered";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), DISP_E_EXCEPTION);
            EXPECT_STREQ(e.what(), "List index out of bounds (0)");
        }
        try {
            root.get(u"pageexist");
            ADD_FAILURE() << "an unknown member answered";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), DISP_E_UNKNOWNNAME);
        }
        try {
            // stringdata is write-only, so reading it is refused with DISP_E_MEMBERNOTFOUND and
            // not with DISP_E_UNKNOWNNAME.
            root.get(u"stringdata");
            ADD_FAILURE() << "a write-only member was read";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), DISP_E_MEMBERNOTFOUND);
        }
    }
}

// A path is a C string to the file system: a NUL inside it would silently load a shorter path.
TEST_F(EngineServer, StringdataWithAnEmbeddedNulIsRefused) {
    ASSERT_EQ(registerEngines(), 0);
    for (const auto& b : kBuilds) {
        SCOPED_TRACE(b.name);
        Object root = createObject(b.progId);
        ASSERT_TRUE(root);
        // The length is given because the literal's NUL would end it after 26 characters. The 34
        // characters are those 26, the NUL and ".hidden".
        const std::u16string path(u"/nonexistent/language.file\0.hidden", 34);
        try {
            root.put(u"stringdata", Arg(path));
            ADD_FAILURE() << "a path with a NUL was taken";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), DISP_E_EXCEPTION);
            EXPECT_NE(std::string(e.what()).find("NUL"), std::string::npos) << e.what();
        }
        // After the refusal the root still has no languages and keeps working for later puts.
        EXPECT_EQ(root.get(u"count").toInt(), 0);
        root.put(u"stringdata", Arg(u"/nonexistent/language.file"));
        EXPECT_EQ(root.get(u"count").toInt(), 0) << "the root goes on working";
    }
}

TEST_F(EngineServer, EveryCaseOfTheProgIdCreatesTheRoot) {
    ASSERT_EQ(registerEngines(), 0);
    for (const char16_t* progId :
         {u"Lexmon5xml.Languages", u"lexmon5xml.languages", u"LEXMON5XML.LANGUAGES",
          u"Lexmon5qpm.Languages", u"lexmon5qpm.languages"}) {
        // createObject throws on failure. The message names the ProgID in UTF-8.
        EXPECT_NO_THROW(createObject(progId)) << parlan::text::toUtf8(progId);
    }
}

TEST_F(EngineServer, LibraryUnloadsOnlyWhenNothingIsAlive) {
    ASSERT_EQ(registerEngines(), 0);
    for (const auto& b : kBuilds) {
        SCOPED_TRACE(b.name);
        Object root = createObject(b.progId);
        // The enumerator is kept past the root's release to show that it holds the library on its
        // own.
        Object enumerator = Object(root.get(u"_NewEnum").toDispatch());
        // The runtime loaded the library; this handle is the same one.
        void* handle = dlopen((binDir() / b.library).c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
        ASSERT_NE(canUnload, nullptr);
        // While any engine object is alive the library must refuse to unload.
        EXPECT_EQ(canUnload(), S_FALSE);
        root.reset();
        EXPECT_EQ(canUnload(), S_FALSE) << "the enumerator is the root and keeps it";
        enumerator.reset();
        EXPECT_EQ(canUnload(), S_OK);
        dlclose(handle);
    }
}

TEST_F(EngineServer, UnregistrationRemovesEveryKeyItWrote) {
    // A key that is not the engines' own is written first, so unregistration must leave foreign
    // keys in place while removing its own.
    parlan::registry::writeString(Root::ClassesRoot, ".txt", "", "txtfile");
    const std::string before = registryText();
    ASSERT_EQ(registerEngines(), 0);
    EXPECT_NE(registryText(), before);
    // The ProgID key must map to this class id, and one class key must record apartment threading.
    EXPECT_EQ(parlan::registry::readString(Root::ClassesRoot, "Lexmon5xml.Languages\\Clsid", ""),
              "{3BECF0AC-BC78-4ACE-80F3-A96EE29D3AC9}");
    EXPECT_EQ(
        parlan::registry::readString(
            Root::ClassesRoot, "CLSID\\{3BDA91F1-020E-48B8-BDB4-E6E3D771CD26}\\InprocServer32",
            "ThreadingModel"),
        "Apartment");
    ASSERT_EQ(registerEngines("-u"), 0);
    // Unregistering must bring the file back to the exact text it had before, and after that
    // creation by ProgID fails.
    EXPECT_EQ(registryText(), before);
    EXPECT_THROW(createObject(u"Lexmon5xml.Languages"), AutomationError);
}

TEST_F(EngineServer, CreationFailsCleanly) {
    ASSERT_EQ(registerEngines(), 0);
    // A registration whose library is gone, and one whose file is no server.
    parlan::registry::edit(Root::ClassesRoot, [&](parlan::registry::Tree& t) {
        t.writeString("Gone.Languages\\Clsid", "", "{11111111-2222-3333-4444-555555555555}");
        t.writeString("CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", "",
                      (scratch_ / "missing.so").string());
        t.writeString("NoServer.Languages\\Clsid", "", "{11111111-2222-3333-4444-666666666666}");
        t.writeString("CLSID\\{11111111-2222-3333-4444-666666666666}\\InprocServer32", "",
                      (binDir() / "libparlan_oleaut.so").string());
        t.writeString("NoClass.Languages\\Clsid", "", "{11111111-2222-3333-4444-777777777777}");
    });
    struct Case {
        const char* name;
        const char16_t* progId;
        HRESULT status;
    } cases[] = {
        {"ProgID without registration", u"Nothing.Languages", CO_E_CLASSSTRING},
        {"ProgID naming another key", u"CLSID\\x", CO_E_CLASSSTRING},
        {"class without server entry", u"NoClass.Languages", REGDB_E_CLASSNOTREG},
        {"library missing", u"Gone.Languages", HRESULT_MOD_NOT_FOUND},
        {"library without entry points", u"NoServer.Languages", CO_E_ERRORINDLL},
    };
    for (const auto& c : cases) {
        try {
            createObject(c.progId);
            ADD_FAILURE() << c.name << ": created";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), c.status) << c.name;
        }
    }
}

TEST_F(EngineServer, RegisteringAFileThatIsNoServerWritesNothing) {
    const std::string before = registryText();
    // The tool must exit non-zero for a real library without server entry points and for a text
    // file with a .so name.
    EXPECT_NE(run((binDir() / "parlanreg").string() + " " +
                  (binDir() / "libparlan_oleaut.so").string() + " 2>/dev/null"),
              0);
    const fs::path notALibrary = scratch_ / "plain.so";
    std::ofstream(notALibrary) << "not a library";
    EXPECT_NE(run((binDir() / "parlanreg").string() + " " + notALibrary.string() + " 2>/dev/null"),
              0);
    // Neither refused file may leave any key behind.
    EXPECT_EQ(registryText(), before);
}

TEST_F(EngineServer, TheRegistrationToolTellsWhatIsWrongWithTheRegistry) {
    const fs::path file = parlan::registry::filePath(Root::ClassesRoot);
    const fs::path said = scratch_ / "said.txt";
    for (const parlan::test::DamagedRegistry& row : parlan::test::damagedClassesRoots()) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty registry folder, which the row then fills with its damaged
        // file.
        fs::remove_all(file.parent_path());
        row.make(file);
        // The message must give the path, with ":line: " after it when the row knows the line.
        const std::string where =
            row.line > 0 ? file.string() + ":" + std::to_string(row.line) + ": " : file.string();
        for (const char* flags : {"", "-u "}) {
            SCOPED_TRACE(flags);
            // Registering and unregistering must both stop with exit status 1 and report the
            // damage on stderr.
            EXPECT_EQ(run((binDir() / "parlanreg").string() + " " + flags +
                          (binDir() / "lexmon5qpm.so").string() + " >/dev/null 2>" + said.string()),
                      1);
            const std::string message = parlan::test::readFile(said);
            EXPECT_NE(message.find("failed"), std::string::npos) << message;
            EXPECT_NE(message.find(where), std::string::npos) << message;
            EXPECT_NE(message.find(row.says), std::string::npos) << message;
        }
    }
}

TEST_F(EngineServer, ConformanceClientDrivesTheBinaryContract) {
    ASSERT_EQ(registerEngines(), 0);
    // The C client exits 0 only when all its checks passed and at least one ran.
    EXPECT_EQ(run((binDir() / "conformance_client").string()), 0);
}

}  // namespace
