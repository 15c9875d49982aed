// A new shared-field design note made from a form field: its title, design info record, design
// flags, the field's item and "$Fields", and a "$Body" that holds a copy of the field between
// two empty text runs. The note is left open and unsaved with the field that shares it.
#include "fieldrecord.h"
#include "wydesignint.h"
#include "wyform.h"

namespace {

using wy::agent::PutDword;
using wy::agent::PutWord;

// The design info record of a new design note (structure 114): signature 0x86, its length,
// the mapped and the background colour 1 and the first flags word 0x0080.
std::string newInfoRecord() {
    const unsigned long length = ODSLength(_CDDESIGNINFO);
    std::string record(length, '\0');
    record[0] = static_cast<char>(0x86);
    record[1] = static_cast<char>(length & 0xFF);
    record[2] = 1;
    record[4] = static_cast<char>(0x80);
    record[12] = 1;
    return record;
}

// An empty text run in the default font.
std::string emptyRun() {
    std::string run;
    PutWord(run, 0xFF85);
    PutWord(run, static_cast<unsigned>(ODSLength(_CDTEXT)));
    PutDword(run, WYFONTID_DEFAULT);
    return run;
}

// "$Body": a paragraph, a reference to paragraph definition 1, an empty run, the extension
// when it holds anything, the field record and another empty run.
unsigned long bodyRecords(WYFormFieldBody* field, std::string* stream) {
    wy::FieldRecord record;
    unsigned long status = wy::ReadField(field, &record);
    if (status) return status;
    record.flags &= static_cast<WORD>(~0x0800);
    wy::FieldExtension extension;
    status = wy::ReadExtension(field, &extension);
    if (status) return status;
    std::string fieldBytes;
    status = record.Encode(&fieldBytes);
    if (status) return status;
    std::string out;
    out += static_cast<char>(0x81);
    out += static_cast<char>(ODSLength(_CDPARAGRAPH) & 0xFF);
    out += static_cast<char>(0x83);
    out += static_cast<char>(ODSLength(_CDPABREFERENCE) & 0xFF);
    PutWord(out, 1);
    out += emptyRun();
    if (!extension.IsEmpty()) {
        std::string extensionBytes;
        status = extension.Encode(&extensionBytes);
        if (status) return status;
        out += extensionBytes;
        if (out.size() % 2) out += '\0';
    }
    out += fieldBytes;
    out += emptyRun();
    *stream = std::move(out);
    return 0;
}

}  // namespace

unsigned long wy::CreateSharedFieldNote(WYDatabaseBody* database, WYFormFieldBody* field, WYNote* sharedField) {
    if (!database || !database->IsOpen()) return wy::Report(WYERR_DATABASE_NOT_OPEN);
    if (!field || field->IsClosed()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    WYString name;
    unsigned long status = field->GetName(&name);
    if (status) return status;
    WYNote taken;
    status = database->FindSharedField(name, &taken);
    if (status == 0) return wy::Report(WYERR_SHARED_FIELD_EXISTS);
    if (status != WYWARN_NOT_FOUND) return status;
    std::string stream;
    status = bodyRecords(field, &stream);
    if (status) return status;
    try {
        WYNote note;
        status = database->CreateNote(NOTE_CLASS_SHARED_FIELD, &note);
        if (status) return status;
        auto* body = static_cast<WYNoteBody*>(note.GetBody());
        const std::string info = newInfoRecord();
        const std::string text(name.GetBuf(), name.GetBufLength());
        status = agent::WriteItem(body, "$TITLE", agent::kTypeTextList, agent::TextListValue(name), 4);
        if (!status) status = agent::WriteItem(body, "$Info", TYPE_COMPOSITE, info, 1);
        if (!status) status = agent::WriteItem(body, "$Flags", agent::kTypeText, std::string(), 4);
        if (!status) status = wy::WriteFieldItem(body, name, field->GetDataType(), WYITEMOPTION_REPLACE_EXISTING);
        if (!status)
            status = body->CreateItem(WYString("$Fields"), agent::kTypeText, text.data(), text.size(), 4,
                                      WYITEMOPTION_FAIL_IF_PRESENT, nullptr);
        if (!status) status = agent::WriteItem(body, "$Body", TYPE_COMPOSITE, stream, 5);
        if (status) return status;
        *sharedField = note;
        return 0;
    } catch (unsigned long thrown) {
        return wy::Report(thrown);
    }
}
