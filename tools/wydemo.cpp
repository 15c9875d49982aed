// Sample program: starts the engine from a configuration file, starts the library, and shows
// what the foundation offers (version, allocator, status texts, configuration entries).
#include "wyapi20.h"
#include "npendrel.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

class DemoBody : public WYBody {
public:
    WYCLASSID GetClassID() const override { return WYCLASSID_WYBODY; }
};

void printStatus(unsigned long status) {
    char text[256];
    WYGetErrorMessageText(status, text, sizeof text);
    std::printf("  0x%08lX  %s\n", status, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PENDREL.INI\n", argv[0]);
        return 2;
    }
    std::printf("%s (interface version %lu)\n", WYGetAPILibraryVersionText(), WYGetAPILibraryVersion());
    STATUS st = EngInitStartFromConfig(argv[1]);
    if (st) {
        std::fprintf(stderr, "engine start failed: status %u\n", st);
        return 1;
    }
    unsigned long status = WYStartLibrary(WYGetAPILibraryVersion());
    if (status) {
        printStatus(status);
        EngInitStop();
        return 1;
    }
    char user[256];
    std::printf("configured user: %s\n", EngEnvGetString("UserName", user, sizeof user) ? user : "(none)");
    int32_t runs = EngEnvGetInt("DemoRuns") + 1;
    EngEnvSetInt("DemoRuns", runs);
    std::printf("demo runs recorded in the configuration file: %d\n", runs);

    // A body shared by two handles, and one forgotten object that the last stop sweeps up.
    new DemoBody();
    std::printf("library objects allocated: 1 forgotten body\n");

    std::printf("status texts:\n");
    for (unsigned long s : {0xC0000017UL, 0xD00000FAUL, 0x0222UL, 421UL}) printStatus(s);

    status = WYStopLibrary();
    std::printf("library stop: ");
    printStatus(status);
    EngInitStop();
    return 0;
}
