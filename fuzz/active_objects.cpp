// Active objects and applets of rich text from a database made elsewhere: a note of fuzzed items
// (the rich text "Body" with its active-object records, parameters and internal links, and the
// files the applets list) read through the library. Every field reads or fails with a status;
// the parameters written back read back the same; exporting all files writes only inside the
// folder given; re-importing them and removing an applet survive a save, and the note reads
// again.
//
// Input: the note's records (note_items.h).
#include "rtobjects.h"

namespace {

struct Parameter {
    std::string name, value;
    bool formula;
    bool operator==(const Parameter& o) const { return name == o.name && value == o.value && formula == o.formula; }
};

// The parameters as the object holds them (empty when they do not read).
std::vector<Parameter> parametersOf(WYActiveObject& object) {
    std::vector<Parameter> out;
    WYActiveObjectParameters list;
    if (object.GetActiveObjectParameters(&list) != 0) return out;
    for (unsigned long i = 0; i < list.GetCount(); ++i) {
        WYActiveObjectParameter& p = list[i];
        Parameter read{fuzz::bytesOf(p.GetParameterName()), "", p.IsValueFormula() != 0};
        if (read.formula) {
            WYFormula code;
            if (p.GetValueFormula(&code) == 0 && !code.IsNull())
                read.value.assign(code.GetCode(), code.GetCodeLength());
        } else {
            read.value = fuzz::bytesOf(p.GetValueString());
        }
        out.push_back(read);
    }
    return out;
}

void readFields(WYActiveObject& object) {
    fuzz::answers([&] { (void)object.GetActiveObjectType(); });
    fuzz::answers([&] { (void)object.GetURL(); });
    fuzz::answers([&] { (void)object.GetCodeBase(); });
    fuzz::answers([&] { (void)object.GetAlternateText(); });
    fuzz::answers([&] { (void)object.GetWidth(); });
    fuzz::answers([&] { (void)object.GetHeightUnits(); });
    fuzz::answers([&] { (void)object.GetWidthUnits(); });
}

// The parameters set again read back as they were.
void rewriteParameters(WYActiveObject& object) {
    WYActiveObjectParameters list;
    if (object.GetActiveObjectParameters(&list) != 0) return;
    const std::vector<Parameter> before = parametersOf(object);
    if (object.SetActiveObjectParameters(list) != 0) return;
    FUZZ_CHECK(parametersOf(object) == before, "parameters set again read back the same");
}

// Every listed file exported into an empty folder lands in it, and nothing lands beside it.
void exportFiles(WYRTJavaApplet& applet) {
    const std::string folder = fuzz::newFolder("export");
    const std::vector<std::string> around = fuzz::folderNames(fuzz::dataDir());
    (void)applet.ExportAllFiles(WYString(folder.c_str()));
    const std::vector<std::string> after = fuzz::folderNames(fuzz::dataDir());
    FUZZ_CHECK(after.size() == around.size(), "exported files stay in their folder");
    // What was exported goes back in, each file in place of its attachment.
    if (!fuzz::folderNames(folder).empty()) (void)applet.ReimportAllFiles(WYString(folder.c_str()));
    fuzz::removeFolder(folder);
}

void exercise(NOTEID id, WYNote& note, const std::string&) {
    WYRichText body;
    if (note.GetItem(WYString("Body"), &body) != 0) return;
    std::vector<WYRTObject> objects = fuzz::objectsOfType(body, WYRTTYPE_ACTIVE_OBJECT);
    for (WYRTObject& found : objects) {
        WYActiveObject object;
        if (!fuzz::answers([&] { object = found; })) continue;
        readFields(object);
        rewriteParameters(object);
        if (!found.IsType(WYRTTYPE_JAVA_APPLET)) continue;
        WYRTJavaApplet applet;
        if (!fuzz::answers([&] { applet = found; })) continue;
        fuzz::answers([&] { (void)applet.GetBaseClassName(); });
        fuzz::answers([&] { (void)applet.GetObjectName(); });
        WYText names;
        if (!fuzz::answers([&] { names = applet.GetFilenames(); })) continue;
        exportFiles(applet);
    }
    // The first object leaves the rich text; the note is stored and read again.
    if (!objects.empty()) (void)body.Delete(&objects.front());
    objects.clear();
    const unsigned long saved = note.Save(0);
    FUZZ_CHECK(saved == 0 || WYIsError(saved), "a save answers with a status");
    body = WYRichText();
    note.Close();
    WYNote again;
    if (fuzz::libraryDatabase().GetNote(id, &again) != 0 || again.Open(0) != 0) return;
    {
        WYRichText reread;
        if (again.GetItem(WYString("Body"), &reread) == 0)
            for (WYRTObject& found : fuzz::objectsOfType(reread, WYRTTYPE_ACTIVE_OBJECT)) {
                WYActiveObject object;
                if (fuzz::answers([&] { object = found; })) readFields(object);
            }
    }
    again.Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::libraryDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::runOnStoredNote(data, size, &exercise);
}
