// One run of a program's widget tests, shared by the test mains of the desktop program and the
// constructor; what differs between the two programs is a parameter.

#ifndef PARLAN_TESTS_SUPPORT_PROGRAM_TESTS_H
#define PARLAN_TESTS_SUPPORT_PROGRAM_TESTS_H

namespace parlan::test {

/// What one program's tests need of the run beyond what every program's tests need.
struct ProgramTestRun {
    /// Begins the name of the run's scratch folder, so that one a killed run left says whose it
    /// was.
    const char* scratchPrefix = "parlan-program-run";
    /// What the program's own start-up does before its application exists (schemes, the
    /// endpoints the tests point elsewhere); null when there is nothing.
    void (*beforeApplication)() = nullptr;
};

/// Runs the tests linked into the program under one gui::Application for the whole run: real
/// widgets, the web view included, on the offscreen platform unless the caller names another.
/// Qt's own files (caches, runtime) and the registry, data folder and home go into one scratch
/// folder for the whole run (prepareProgramEnvironment; tests add their own on top), and
/// Chromium, which refuses to run as root with its sandbox, runs without it: the programs
/// never do that. An exception that reaches the event loop fails the test that was running.
/// Answers the result of RUN_ALL_TESTS.
int runProgramTests(int argc, char** argv, const ProgramTestRun& run);

}  // namespace parlan::test

#endif
