// The check that records copied from one rich text into another read back: what a road takes is
// written as a rich text writes it and parsed again, so that no save stores records that a later
// read refuses (a stored body may hold records the parser takes in place but that a copy writes
// in another form).
#include "rtediting.h"
#include "rtkinds.h"

unsigned long wy::WrittenRecordsReadBack(WYRichTextBody* text, WYRichTextBody* home) {
    // The tables as a load of the home item finds them.
    WYFontTable fonts;
    WYLinks links;
    unsigned long status = home ? home->GetFontTable(&fonts) : 0;
    if (status && status != WYWARN_NOT_FOUND) return status;
    status = home ? home->GetLinkTable(&links) : 0;
    if (status && status != WYWARN_NOT_FOUND) return status;
    status = text->WriteContent();
    if (status) return status;
    std::string records(ODSLength(_CDPABREFERENCE), '\0');
    records[0] = static_cast<char>(0x83);
    records[1] = static_cast<char>(records.size());
    wy::WriteWord(&records[2], 1);
    for (unsigned long i = 0; i < text->GetOutputBlockCount(); ++i) {
        unsigned long used = 0;
        WYMemoryBlock* block = text->GetOutputBlock(i, &used);
        if (!block || used < 2) return WYERR_CORRUPT;
        if (used == 2) continue;
        const std::size_t at = records.size();
        records.resize(at + used - 2);
        status = block->Read(used - 2, &records[at], 2);  // behind the type word
        if (status) return status;
    }
    auto* probe = new WYRichTextBody();
    const WYRichText hold(probe);
    status = probe->Load(0, nullptr, nullptr);
    return status ? status
                  : probe->TakeRecords(records, fonts.IsNull() ? nullptr : &fonts, links.IsNull() ? nullptr : &links);
}

unsigned long wy::CopiedRecordsReadBack(WYRTObjectBody* object, bool children, WYRichTextBody* home) {
    auto* text = new WYRichTextBody();
    const WYRichText hold(text);
    unsigned long status = text->Load(0, nullptr, nullptr);
    if (status) return status;
    WYRTObject copy;
    status = copy.Copy(RTAccess::Handle(object));
    if (status) return status;
    WYRTContainerBody* top = text->GetTopContainerBody();
    if (children) {
        auto* from = static_cast<WYRTBaseContainerBody*>(RTAccess::Body(copy));
        status = from->FirstChild() ? top->AdoptChildren(from, nullptr) : 0;
    } else {
        status = top->AppendChild(copy);
    }
    return status ? status : WrittenRecordsReadBack(text, home);
}
