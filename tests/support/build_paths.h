// The programs, modules and folders of this build that tests run or load. A test program's values
// are written by tests/CMakeLists.txt (wy_test_paths) into a source file of their own, so that the
// test files hold no path of the checkout and compile the same in every checkout (ccache).
#pragma once

namespace wytest::build {

extern const char* const conduitModule;       // PendrelMailConduit.so
extern const char* const moduleDir;           // the folder of QSFNotif.so and Qrpk10EN.so
extern const char* const hotsyncProgram;      // the HotSync driver program
extern const char* const fixtureConduit;      // the small conduit of the driver's tests
extern const char* const filterDir;           // the import and export filter libraries
extern const char* const testFilterDir;       // the test's broken filter library
extern const char* const engineExitProbe;     // a process that ends with the engine started
extern const char* const engineOtherReader;   // a process reading a database with SQLite alone
extern const char* const engineStatusHeader;  // npendrel_status.h of the source tree
extern const char* const treeEngine;          // the libnpendrel.so the tree links (test controls too)
extern const char* const packageEngine;       // the libnpendrel.so that is installed

}  // namespace wytest::build
