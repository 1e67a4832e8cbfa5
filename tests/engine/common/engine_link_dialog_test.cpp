// The homograph choice runs the application's event loop inside a call on the active word, and
// the client may release the root from there: the call must end on the conjugator it began
// with, and the word's later calls fail as for any released root.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>

#include "engine/common/objectmodel/Languages.h"
#include "platform/automation/client.h"
#include "tests/support/scratch_folder.h"

namespace parlan::lexmon {
namespace {

using ole::Arg;
using ole::ComPtr;
using ole::Object;

// Two entries of "mar", so that naming it asks which.
constexpr char kTwoEntries[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages><language><info><name>L</name>"
    "</info><words><verbs published='yes'><tenses/>"
    "<items><i type='1' context='sea'>mar</i><i type='2' context='to mark'>mar</i></items>"
    "<code/><rules><check><r>*</r></check></rules></verbs></words></language></languages>";

TEST(EngineLinkDialog, TheRootReleasedWhileTheChoiceIsShownEndsTheCallOnItsConjugator) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test_engine_common_engine_link_dialog";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    const test::ScratchFolder folder;
    const std::string path = (folder.path() / "two entries.xml").string();
    std::ofstream(path) << kTwoEntries;
    auto root = std::make_unique<Object>(
        ComPtr<IDispatch>(static_cast<ILanguages*>(ole::makeObject<TLanguages>().get())));
    root->put(u"stringdata", Arg(std::u16string(path.begin(), path.end())));
    // The part of speech as the desktop program takes it: its words counted, then named to the
    // active word.
    const Object language = root->getObject(u"Item", {0});
    ASSERT_EQ(language.getObject(u"PartsOfSpeech")
                  .getObject(u"Item", {0})
                  .getObject(u"Words")
                  .get(u"Count")
                  .toInt(),
              2);
    const Object active = language.getObject(u"ActiveWord");
    active.put(u"partofspeechid", Arg(std::int32_t{0}));

    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll.stop();
        shown = true;
        root.reset();  // the client's last reference to the root
        dialog->close();
    });
    poll.start();
    std::string failure;
    try {
        active.put(u"Name", Arg(std::u16string(u"mar")));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    poll.stop();
    ASSERT_TRUE(shown) << "the choice was not shown";
    EXPECT_EQ(failure, "") << "the call began with its root alive";
    try {
        static_cast<void>(active.get(u"Name"));
        ADD_FAILURE() << "a call after the root was released answered";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("was released"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace parlan::lexmon
