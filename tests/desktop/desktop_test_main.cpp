// The desktop tests run under the programs' shared test run (tests/support/program_tests.h),
// with what the desktop program sets up before its application exists. Web lookups go to a
// closed port on the loopback unless a test points them at its own server: no test's
// conjugation asks the maker's endpoint.

#ifdef PARLAN_PAGE_SCHEMES
#include "desktop/app/views/BrowserFrame.h"
#endif
#ifdef PARLAN_WEB_LOOKUPS
#include "desktop/webinfo/WebLookup.h"
#endif
#include "tests/support/program_tests.h"

namespace {

void prepareDesktop() {
#ifdef PARLAN_PAGE_SCHEMES
    parlan::desktop::RegisterPageSchemes();
#endif
#ifdef PARLAN_WEB_LOOKUPS
    parlan::desktop::SetWebEndpoint(QUrl(QStringLiteral("http://127.0.0.1:1")));
#endif
}

}  // namespace

int main(int argc, char** argv) {
    return parlan::test::runProgramTests(argc, argv, {"parlan-desktop-run", prepareDesktop});
}
