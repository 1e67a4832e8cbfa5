// The constructor's window tests run under the programs' shared test run
// (tests/support/program_tests.h); the constructor sets up nothing of its own before its
// application exists.

#include "tests/support/program_tests.h"

int main(int argc, char** argv) {
    return parlan::test::runProgramTests(argc, argv, {"parlan-constructor-run", nullptr});
}
