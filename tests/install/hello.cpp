// Uses the installed library as a program would: a session from a configuration file in a new
// folder, a new database, one document written and read back, and Term. Exit status 0 on success.
#include "npendrel.h"
#include "wyapi20.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main() {
    char folder[] = "/tmp/wyapi20-hello-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::ofstream(std::string(folder) + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << folder << "\n";
    std::string subject;
    WYPendrelSession session;
    unsigned long status = session.Init((std::string(folder) + "/PENDREL.INI").c_str());
    if (status == 0) {
        WYDatabase db;
        WYDocument written, read;
        WYText item;
        char text[] = "Hello from an installed wyapi20";
        if (EngDbCreate("hello.qsf", 0, FALSE, 0, 0, 0) || session.GetDatabase("hello.qsf", &db, "") || db.Open() ||
            db.CreateDocument(&written, WYString("Memo")) ||
            written.CreateItem(WYString("Subject"), TYPE_TEXT, text, sizeof text - 1, WYITEMFLAG_SUMMARY,
                               WYITEMOPTION_REPLACE_EXISTING, nullptr) ||
            written.Save(0) || db.GetDocument(written.GetNoteID(), &read) || read.Open(0) ||
            read.GetItem(WYString("Subject"), &item) || item.GetCount() != 1)
            std::fprintf(stderr, "the document could not be written and read back\n");
        else
            subject.assign(WYString(item[0]).GetBuf(), WYString(item[0]).GetBufLength());
    }
    status = status ? status : session.Term(1);
    std::filesystem::remove_all(folder);
    std::printf("%s: \"%s\", Term status 0x%lX\n", WYGetAPILibraryVersionText(), subject.c_str(), status);
    return status == 0 && subject == "Hello from an installed wyapi20" ? 0 : 1;
}
