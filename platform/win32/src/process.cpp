// The command line, debug output and the calling thread's last error.
#include "win32process.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// Keeps one command line for the whole process under a mutex and one last error per thread, so an
// error set on one thread is not seen by another.
std::mutex commandLineLock;
std::string& commandLine() {
    static std::string text;
    return text;
}
thread_local DWORD lastError = 0;

}  // namespace

extern "C" {

DWORD GetLastError(void) { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

LPCSTR GetCommandLine(void) {
    std::lock_guard<std::mutex> lock(commandLineLock);
    // The pointer refers to the shared string itself, so it holds only until the next
    // WySetCommandLine.
    return commandLine().c_str();
}

void WySetCommandLine(LPCSTR text) {
    std::lock_guard<std::mutex> lock(commandLineLock);
    try {
        commandLine() = text ? text : "";
    } catch (...) {
        commandLine().clear();
    }
}

void OutputDebugString(LPCSTR text) {
    // The variable only has to exist; even an empty value turns output on.
    if (text && std::getenv("PENDREL_DEBUG_OUTPUT"))
        std::fprintf(stderr, "%s", text);
}

}  // extern "C"
