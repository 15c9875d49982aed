// Import and export through filter libraries: the configuration entries "EDITIMP<n>" and
// "EDITEXP<n>" name the library and its argument for the files' extensions; the library and the
// rich text exchange records through a file "DEFAULT.CD" (a type word, then records) in a
// private temporary folder made for the one call and removed with whatever is in it. An
// imported file is inserted behind a default paragraph definition, a reference to it and a
// paragraph mark, its objects moved in (not copied) with the block they read their records
// from; a file without text brings an empty run into a rich text that has no position. An
// exported range takes its faces above the standard ones as face 1. A configuration without any
// entry of a kind gets the installed filters for the standard extensions (.HTM, .HTML, .TXT).
#include "rtitems.h"
#include "privatefolder.h"

#include <cstring>

namespace {

constexpr char kExchangeFile[] = "DEFAULT.CD";
constexpr char kExchangeFolder[] = "wyexchange";
constexpr std::size_t kBlockSize = 108;
// The exchange file's path and its terminating zero fill at most the block's first 100 bytes.
constexpr std::size_t kMaxExchangePath = 99;
constexpr WORD kStatusMask = 0xFFFF;

// The handlers of the filter signal, and those installed before them (never put back).
ENG_SIGNAL_PROC g_previousImportHandler = nullptr;
ENG_SIGNAL_PROC g_previousExportHandler = nullptr;

}  // namespace

extern "C" DWORD WYImportSignalHandler() { return FILTER_SIGNAL_ANSWER; }
extern "C" DWORD WYExportSignalHandler() { return FILTER_SIGNAL_ANSWER; }

namespace {

bool isNullOrEmpty(const WYString& s) { return s.IsNull() || s.GetBufLength() == 0; }

// The upper-cased extension of the file ("." and the type when one is given). Otherwise it is
// taken from the file's own name, after its folders: from its last "."; a name without a "." is
// a text file, a name that starts with its only "." has none.
std::string extensionOf(const WYString& file, const WYString& fileType) {
    std::string extension;
    if (!fileType.IsNull()) {
        extension = "." + std::string(fileType.GetBuf(), fileType.GetBufLength());
    } else {
        std::string name(file.GetBuf(), file.GetBufLength());
        const std::size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name.erase(0, slash + 1);
        const std::size_t dot = name.rfind('.');
        extension = dot == std::string::npos ? ".TXT" : dot == 0 ? "" : name.substr(dot);
    }
    WYString upper = wy::EngineString(extension.data(), extension.size());
    upper.ToUpper();
    return std::string(upper.GetBuf(), upper.GetBufLength());
}

// The entries a configuration without any EDITIMP or EDITEXP entry gets: the installed filters.
const char* const kStandardEntries[] = {"HTML,HTML,wyfilter_html.so,,.HTM,.HTML,", "Text,Text,wyfilter_text.so,,.TXT,"};

// The library and argument of the first entry that lists the extension; throws 0xC0000019 for
// an entry of fewer than four commas. Not found, the status `missing` is given a detail that
// names the extension and the entry that would serve it.
bool findFilter(const char* prefix, const std::string& extension, std::string* library, std::string* argument,
                unsigned long missing) {
    std::vector<std::string> entries;
    for (int n = 1; n <= 99; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%d", prefix, n);
        char value[256] = {};
        if (EngEnvGetString(name, value, sizeof value) && value[0]) entries.emplace_back(value);
    }
    const bool standard = entries.empty();
    if (standard) entries.assign(std::begin(kStandardEntries), std::end(kStandardEntries));
    for (const std::string& entry : entries) {
        const char* value = entry.c_str();
        std::vector<std::string> fields;
        std::string current;
        for (const char* p = value; *p; ++p) {
            if (*p == ',') {
                fields.push_back(current);
                current.clear();
            } else {
                current += *p;
            }
        }
        if (fields.size() < 4) wy::Throw(WYERR_INVALID_PARAMETER);
        // Only extensions followed by a comma count.
        for (std::size_t i = 4; i < fields.size(); ++i) {
            if (fields[i] == extension) {
                *library = fields[2];
                *argument = fields[3];
                return true;
            }
        }
    }
    const std::string shown = extension.empty() ? "(none)" : "\"" + extension + "\"";
    wy::SetStatusDetail(missing, "the file's extension " + shown + " is listed by no " + prefix + "<n> entry of the " +
                                     (standard ? "installed filters (the configuration names none)" : "configuration") +
                                     "; add a line " + prefix + "<n>=Name,Name,LIBRARY.so,," +
                                     (extension.empty() ? ".EXT" : extension) + ",");
    return false;
}

// The stored bytes of a free record object.
std::string storedBytes(const WYRTObject& object) {
    WYRTObjectBody* body = wy::RTAccess::Body(object);
    std::string bytes(body->RecordSize(), '\0');
    if (!bytes.empty()) {
        const unsigned long status = body->Read(static_cast<unsigned long>(bytes.size()), &bytes[0], 0);
        if (status) wy::Throw(status);
    }
    if (bytes.size() % 2) bytes += '\0';
    return bytes;
}

// Runs the filter of the library with the block; the library is freed whatever it answers.
unsigned long runFilter(const WYString& library, unsigned char* block, const WYString& argument, const WYString& file,
                        ENG_SIGNAL_PROC handler, ENG_SIGNAL_PROC* previous) {
    DHANDLE module = 0;
    ENG_FILTER_PROC entry = nullptr;
    const STATUS loaded = EngMiscLoadLibrary(library.GetBuf(), 0, &module, &entry);
    if (loaded != NOERROR) return loaded;
    *previous = EngMiscSetSignalHandler(SIGNAL_FILTER, handler);
    const WORD status = static_cast<WORD>(
        entry(block, 3, 0, argument.IsNull() ? "" : argument.GetBuf(), file.GetBuf()) & kStatusMask);
    wy::Unreported(EngMiscFreeLibrary(module));
    return status;
}

}  // namespace

// ---- Import -------------------------------------------------------------------------------------------

unsigned long WYRichTextBody::Import(const WYString& file, WYRTCursor* cursor, const WYString& fileType) {
    if (isNullOrEmpty(file)) return WYCheckStatus(WYERR_IMPORT_FILE_MISSING);
    std::string library, argument;
    if (!findFilter("EDITIMP", extensionOf(file, fileType), &library, &argument, WYERR_NO_IMPORT_FILTER))
        return WYCheckStatus(WYERR_NO_IMPORT_FILTER);
    return Import(file, wy::EngineString(library.data(), library.size()), cursor,
                  wy::EngineString(argument.data(), argument.size()));
}

unsigned long WYRichTextBody::Import(const WYString& file, const WYString& library, WYRTCursor* cursor,
                                     const WYString& argument) {
    if (isNullOrEmpty(file)) return WYCheckStatus(WYERR_IMPORT_FILE_MISSING);
    if (isNullOrEmpty(library)) {
        wy::SetStatusDetail(WYERR_NO_IMPORT_FILTER, "no filter library was named");
        return WYCheckStatus(WYERR_NO_IMPORT_FILTER);
    }
    unsigned long status = Ready(true);
    if (status) return status;
    const wy::PrivateFolder folder(kExchangeFolder, kMaxExchangePath - sizeof kExchangeFile);
    if (!folder.Ready()) return WYCheckStatus(WYERR_FILE_OPEN);
    unsigned char block[kBlockSize] = {};
    const std::string path = folder.File(kExchangeFile);
    std::memcpy(block, path.c_str(), path.size() + 1);
    const DWORD fontID = WYFONTID_DEFAULT;
    std::memcpy(block + 100, &fontID, sizeof fontID);
    status = runFilter(library, block, argument, file, reinterpret_cast<ENG_SIGNAL_PROC>(&WYImportSignalHandler),
                       &g_previousImportHandler);
    if (status) return WYCheckStatus(status);
    // The filter may name another exchange file, but only one in the folder made for it: a name
    // elsewhere would have this call read and remove a file it does not own.
    block[99] = 0;
    const std::string named(reinterpret_cast<const char*>(block));
    const std::string inFolder = folder.Path() + "/";
    if (named.compare(0, inFolder.size(), inFolder) != 0 || named.size() == inFolder.size() ||
        named.find('/', inFolder.size()) != std::string::npos || named == inFolder + "." || named == inFolder + "..")
        return WYCheckStatus(WYERR_FILE_OPEN);
    const WYString exchange = wy::EngineString(named.data(), named.size());

    // The records put in front of the file's: a default paragraph definition, a reference to
    // it and a paragraph mark.
    std::string front;
    try {
        WYPABDefinition definition;
        status = definition.SetDefaults();
        if (status) return status;
        WYPABReference reference(definition.Definition()->GetPABID());
        WYNewParagraph paragraph;
        status = paragraph.Create();
        if (status) return status;
        front = storedBytes(definition) + storedBytes(reference) + storedBytes(paragraph);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }

    // The exchange file, read whole behind the front records into the value's memory, and
    // removed. Its type word goes first; the front records take its place, and the file's
    // records follow them.
    MEMHANDLE memory = NULLHANDLE;
    DWORD valueSize = 0;
    {
        WYFile in(exchange);
        if (in.Open(0)) return WYCheckStatus(WYERR_FILE_OPEN);
        DWORD size = 0;
        status = in.GetSize(&size) ? WYERR_FILE_GET_OFFSET : 0;
        const bool fits = size >= 2 && size <= 0xFFFFFFF0u - front.size();
        if (!status && fits) {
            // A last record of odd length may come without its pad byte.
            valueSize = static_cast<DWORD>(front.size() + size);
            valueSize += valueSize % 2;
            const STATUS allocated = EngMemAlloc(0, valueSize, &memory);
            if (allocated != NOERROR || !memory) {
                wy::Unreported(in.Close());
                return allocated != NOERROR ? WYCheckStatus(allocated) : WYCheckStatus(WYERR_NO_MEMORY);
            }
            const wy::MemLock lock(memory);
            unsigned char* value = lock.get();
            status = !value ? WYERR_CORRUPT : in.Read(size, value + front.size()) ? WYERR_FILE_READ : 0;
            if (!status) {
                std::memmove(value, value + front.size(), 2);
                std::memcpy(value + 2, front.data(), front.size());
                if (valueSize > front.size() + size) value[valueSize - 1] = 0;
            }
        }
        wy::Unreported(in.Close());
        if (!status && in.Delete()) status = WYERR_FILE_REMOVE;
        if (!status && !fits) status = WYERR_CORRUPT;
        if (status) {
            if (memory) wy::Unreported(EngMemFree(memory));
            return WYCheckStatus(status);
        }
    }

    // A rich text over the memory, loaded (a damaged exchange file fails its load and nothing
    // reaches this rich text); its objects then move into this one, which keeps the memory they
    // read their records from. An import into a rich text without text that brings none gives
    // it an empty run, so that it has a place for its cursors, as a new rich text does.
    try {
        RecordBlocks.reserve(RecordBlocks.size() + 1);
        {
            const WYRichText imported(new WYRichTextBody(BLOCKID{memory, 0}, TYPE_COMPOSITE, valueSize));
            WYRichTextBody* temporary = imported.GetRichTextBody();
            status = temporary->Load(0, nullptr, nullptr);
            WYRTCursor at;
            if (!status && Top->GetCursor(&at) == WYWARN_NOT_FOUND &&
                temporary->GetTopContainerBody()->GetCursor(&at) == WYWARN_NOT_FOUND)
                status = temporary->GetTopContainerBody()->AppendChild(WYStylizedText(WYString("")));
            if (!status) status = Top->Take(imported, cursor);
        }
        if (status) {
            wy::Unreported(EngMemFree(memory));
            return WYCheckStatus(status);
        }
        RecordBlocks.push_back(memory);
        return 0;
    } catch (unsigned long thrown) {
        wy::Unreported(EngMemFree(memory));
        return WYCheckStatus(thrown);
    } catch (const std::bad_alloc&) {
        wy::Unreported(EngMemFree(memory));
        return WYCheckStatus(WYERR_NO_MEMORY);
    }
}

// ---- Export -------------------------------------------------------------------------------------------

unsigned long WYRichTextBody::Export(const WYString& file, const WYRTCursor& start, const WYRTCursor& end,
                                     const WYString& fileType) {
    if (isNullOrEmpty(file)) return WYCheckStatus(WYERR_EXPORT_FILE_MISSING);
    std::string library, argument;
    if (!findFilter("EDITEXP", extensionOf(file, fileType), &library, &argument, WYERR_NO_EXPORT_FILTER))
        return WYCheckStatus(WYERR_NO_EXPORT_FILTER);
    return Export(file, wy::EngineString(library.data(), library.size()), start, end,
                  wy::EngineString(argument.data(), argument.size()));
}

unsigned long WYRichTextBody::Export(const WYString& file, const WYString& library, const WYRTCursor& start,
                                     const WYRTCursor& end, const WYString& argument) {
    if (isNullOrEmpty(file)) return WYCheckStatus(WYERR_EXPORT_FILE_MISSING);
    if (isNullOrEmpty(library)) {
        wy::SetStatusDetail(WYERR_NO_EXPORT_FILTER, "no filter library was named");
        return WYCheckStatus(WYERR_NO_EXPORT_FILTER);
    }
    unsigned long status = Ready(true);
    if (status) return status;
    const wy::PrivateFolder folder(kExchangeFolder, kMaxExchangePath - sizeof kExchangeFile);
    if (!folder.Ready()) return WYCheckStatus(WYERR_FILE_OPEN);
    const std::string path = folder.File(kExchangeFile);
    const WYString exchange = wy::EngineString(path.data(), path.size());
    DWORD size = 0;
    // A rich text without elements (a new one, or a stored one that holds only paragraph
    // records) has no positions: its cursors stay null, and its export is an
    // empty document (the exchange file's type word alone).
    WYRTCursor first;
    const bool empty = !wy::RTAccess::CursorBody(start) && !wy::RTAccess::CursorBody(end) &&
                       GetTopContainerBody()->GetCursor(&first) == WYWARN_NOT_FOUND;
    if (empty) {
        WYFile out(exchange);
        const char typeWord[2] = {static_cast<char>(TYPE_COMPOSITE), 0};
        if (out.Open(2)) return WYCheckStatus(WYERR_FILE_OPEN);
        status = out.Write(sizeof typeWord, typeWord);
        wy::Unreported(out.Close());
        if (status) return WYCheckStatus(WYERR_FILE_WRITE);
        size = sizeof typeWord;
    } else {
        try {
            WYRichText copy;
            status = GetRichText(start, end, &copy);
            if (status) return status;
            WYRichTextBody* body = copy.GetRichTextBody();
            // Faces above the standard ones mean nothing outside this note record: they become face 1.
            std::vector<WYRTObjectBody*> pending{body->GetTopContainerBody()};
            while (!pending.empty()) {
                WYRTObjectBody* object = pending.back();
                pending.pop_back();
                if (object->IsType(WYRTTYPE_STYLIZED_TEXT)) {
                    auto* run = static_cast<WYStylizedTextBody*>(object);
                    // The attribute bits 15, 13 and 12 are dropped too (the id as it was before).
                    const unsigned long fontID = run->GetFontID();
                    if ((fontID & 0xFF) > 4 || (fontID & 0x8000) != 0) {
                        std::string record = run->RecordBytes();
                        if ((fontID & 0xFF) > 4) record[4] = 1;
                        if ((fontID & 0x8000) != 0) record[5] = static_cast<char>(record[5] & 0x4F);
                        status = run->RestoreRecord(record);
                        if (status) return status;
                    }
                    continue;
                }
                if (auto* container = dynamic_cast<WYRTBaseContainerBody*>(object))
                    for (WYRTObjectBody* child = container->FirstChild(); child; child = child->Next())
                        pending.push_back(child);
            }
            status = body->WriteContent();
            if (status) return status;
            WYFile out(exchange);
            if (out.Open(2)) return WYCheckStatus(WYERR_FILE_OPEN);
            for (unsigned long i = 0; i < body->GetOutputBlockCount() && !status; ++i) {
                unsigned long used = 0;
                WYMemoryBlock* block = body->GetOutputBlock(i, &used);
                if (block->GetSize() < used) status = WYERR_CORRUPT;
                const unsigned long skip = i == 0 ? 0 : 2;
                if (!status && used > skip) {
                    const auto* bytes = static_cast<const char*>(block->Lock(0));
                    status = bytes ? out.Write(static_cast<DWORD>(used - skip), bytes + skip) : WYERR_CORRUPT;
                    block->Unlock();
                }
                if (status) status = status == WYERR_CORRUPT ? WYERR_CORRUPT : WYERR_FILE_WRITE;
            }
            wy::Unreported(out.Close());
            if (status) return WYCheckStatus(status);
            WYFile sized(exchange);
            status = sized.Open(0);
            if (!status) {
                status = sized.GetSize(&size);
                const unsigned long closed = sized.Close();
                if (!status) status = closed;
            }
            if (status) return status;
        } catch (unsigned long thrown) {
            return WYCheckStatus(thrown);
        }
    }
    unsigned char block[kBlockSize] = {};
    std::memcpy(block, path.c_str(), path.size() + 1);
    std::memcpy(block + 104, &size, sizeof size);
    status = runFilter(library, block, argument, file, reinterpret_cast<ENG_SIGNAL_PROC>(&WYExportSignalHandler),
                       &g_previousExportHandler);
    if (status) return WYCheckStatus(status);
    WYFile done(exchange);
    return done.Delete() ? WYCheckStatus(WYERR_FILE_REMOVE) : 0;
}
