// Java code of agents: base class name, code path and class files, stored as the Java record
// of "$AssistAction" and as attachments of the agent note; the files are imported, exported,
// re-imported, removed and reordered through the bound agent's note.
#include "wydesignint.h"
#include "wyagent.h"
#include "wyattach.h"
#include "wyutil.h"
#include "npendrel.h"

namespace {

constexpr unsigned kJavaSignature = 0xFF93;
// Databases with a lower build are refused by CheckJavaBuild; build 147 itself passes.
constexpr WORD kJavaBuild = 147;
constexpr unsigned long kNotSupported = 0xC00000F5UL;
constexpr unsigned long kJavaMissing = 0xC00000F4UL;
constexpr unsigned long kNotListed = 0xC00000F6UL;
constexpr unsigned long kListEmpty = 0xD0000113UL;

// Copies by length, not up to a zero, so embedded zero bytes survive. stringOf does the same the
// other way round.
std::string bytesOf(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }
WYString stringOf(const std::string& s) {
    return WYString(reinterpret_cast<const int*>(s.data()), static_cast<unsigned long>(s.size()));
}

// The path of a listed file: the directory (the code path when empty) joined with the
// platform's separator and the name's file-name part.
unsigned long filePath(const WYAgentJavaBody* body, const WYString& directory, const WYString& name, WYString* path) {
    // Just the file-name part is used: directory "/tmp" and name "pkg/A.class" give
    // "/tmp/A.class".
    const std::string part = bytesOf(WYGetFileNameFromPath(name));
    if (part.empty()) return WYERR_INVALID_PARAMETER;
    std::string dir = bytesOf(directory.GetBufLength() ? directory : body->CodePath);
    // A separator is added when the directory doesn't end in one, so "/src" and "/src/" both lead
    // to "/src/A.class". If the code path is empty too, the bare file name remains.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    *path = stringOf(dir + part);
    return 0;
}

// Returns an independent copy, so callers can loop over it while the list itself changes. A null
// list gives no names.
std::vector<std::string> namesOf(const WYText& list) {
    std::vector<std::string> out;
    if (list.IsNull()) return out;
    for (unsigned long i = 0; i < list.GetCount(); ++i) out.push_back(bytesOf(WYString(list[i])));
    return out;
}

// Sets *at to the entry's position, which is meaningful only when the result is true. Null and
// empty lists are answered without a search.
bool listed(const WYText& list, const WYString& name, unsigned long* at) {
    return !list.IsNull() && list.GetCount() && list.FindEntry(name, at) == 0;
}

// Gives null when the agent is closed or when ReleaseJava has cut the link; callers report that as
// WYERR_NOTE_NOT_OPEN.
WYNoteBody* noteOf(const WYAgentJavaBody* body) {
    return body->Agent && body->Agent->IsOpen() ? body->Agent : nullptr;
}

// An attachment of the same name is deleted first, so the new file replaces it. This serves first
// imports and re-imports alike.
unsigned long attach(WYNoteBody* note, const WYString& path, const WYString& name) {
    if (note->HasAttachment(name)) {
        const unsigned long status = note->DeleteAttachment(name, 1);
        if (status) return status;
    }
    return note->CreateAttachment(path, 0, WYGetFileNameFromPath(name), 1, nullptr);
}

// Writes the names and the file list into the bound agent's note; the class files themselves are
// handled by attach. LoadJavaCodeInfo reads the same layout back.
unsigned long saveRecord(WYAgentJavaBody* body) {
    WYNoteBody* note = noteOf(body);
    if (!note) return WYERR_NOTE_NOT_OPEN;
    // Both strings are required, so a handle made from an agent alone can't be saved until it has
    // a class name and a code path.
    if (body->BaseClassName.GetBufLength() == 0 || body->CodePath.GetBufLength() == 0) return WYERR_INVALID_PARAMETER;
    const std::vector<std::string> names = namesOf(body->Filenames);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) list += '\0';
        list += names[i];
    }
    // Names are separated by one zero byte and the list ends with two: "A.class" and "B.class"
    // take 7 + 1 + 7 + 2 = 17 bytes. An empty list is just the two zeros.
    list.append(2, '\0');
    const std::string c = bytesOf(body->BaseClassName), p = bytesOf(body->CodePath);
    const std::size_t fixed = ODSLength(_CDACTIONJAVA);
    // The record length is stored in a 16-bit word, so the fixed part, both strings and the list
    // must fit in 65535 bytes together.
    if (fixed + c.size() + p.size() + list.size() > 0xFFFF || list.size() > 0xFFFF) return WYERR_OUT_OF_RANGE;
    std::string value(static_cast<std::size_t>(ODSLength(_CDACTIONHEADER)), '\0');
    value[0] = static_cast<char>(0x81);
    // At this point the value holds nothing but the header, so its size is the header's own
    // length.
    value[1] = static_cast<char>(value.size());
    wy::agent::PutWord(value, kJavaSignature);
    wy::agent::PutWord(value, static_cast<unsigned>(fixed + c.size() + p.size() + list.size()));
    wy::agent::PutWord(value, static_cast<unsigned>(c.size()));
    wy::agent::PutWord(value, static_cast<unsigned>(p.size()));
    wy::agent::PutWord(value, static_cast<unsigned>(list.size()));
    // Five words, 10 bytes, have been written since the header; zeros fill up the rest of the
    // fixed part.
    value.append(fixed - 10, '\0');
    // No terminators are added between the three: the lengths stored above tell the reader where
    // one ends and the next begins.
    value += c + p + list;
    unsigned long status = wy::agent::WriteItem(note, "$AssistAction", 16, value, 1);
    // Object code from an earlier script is overwritten with an empty value.
    if (!status) status = wy::agent::WriteItem(note, "$AssistAction_Ex", 20, std::string(), 1);
    return status;
}

}  // namespace

WYAgentJavaBody::~WYAgentJavaBody() = default;
WYCLASSID WYAgentJavaBody::GetClassID() const { return WYCLASSID_WYAGENTJAVABODY; }

// ---- The handle ----------------------------------------------------------------------------

WYAgentJava::WYAgentJava() = default;
// Copies share one body, so a change made through one handle shows in the others.
WYAgentJava::WYAgentJava(const WYAgentJava& other) : WYSmartPtr(other) {}
WYAgentJava::~WYAgentJava() = default;

WYAgentJava& WYAgentJava::operator=(const WYAgentJava& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYCLASSID WYAgentJava::GetClassID() const { return WYCLASSID_WYAGENTJAVA; }

// The body keeps a plain pointer to the agent and doesn't keep it alive. The agent must clear the
// pointer before it goes, which ReleaseJava does.
WYAgentJava::WYAgentJava(WYAgentBody* agent) : WYSmartPtr(new WYAgentJavaBody()) {
    WYAgentJavaBody* body = GetAgentJavaBody();
    body->BaseClassName = WYString("");
    body->CodePath = WYString("");
    body->Agent = agent;
}

// Fills the body in memory and writes nothing to the note. Null strings become empty ones, and a
// failure to copy the file list is thrown because a constructor has no status to return.
WYAgentJava::WYAgentJava(const WYString& className, const WYString& codePath, const WYText& files, WYAgentBody* agent)
    : WYAgentJava(agent) {
    WYAgentJavaBody* body = GetAgentJavaBody();
    body->BaseClassName = className.IsNull() ? WYString("") : className;
    body->CodePath = codePath.IsNull() ? WYString("") : codePath;
    if (!files.IsNull())
        if (const unsigned long failed = body->Filenames.SetValue(files)) wy::Throw(failed);
}

// A handle without a body throws here, so the methods that go through this function need no null
// check of their own.
WYAgentJavaBody* WYAgentJava::RequireJavaBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetAgentJavaBody();
}

// If the agent has already let go of the body, the returned handle has no agent set.
WYAgent WYAgentJava::GetAgent() const {
    WYAgent agent;
    if (RequireJavaBody()->Agent) agent = RequireJavaBody()->Agent;
    return agent;
}

WYString WYAgentJava::GetBaseClassName() const { return RequireJavaBody()->BaseClassName; }
WYString WYAgentJava::GetCodePath() const { return RequireJavaBody()->CodePath; }
WYText WYAgentJava::GetFilenames() const { return RequireJavaBody()->Filenames; }

unsigned long WYAgentJava::SaveJavaCodeInfo() { return WYCheckStatus(saveRecord(RequireJavaBody())); }

// The name changes in memory first and is then written to the note. If the save fails, the body
// keeps the new name.
unsigned long WYAgentJava::SetBaseClassName(const WYString& name) {
    WYAgentJavaBody* body = RequireJavaBody();
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    body->BaseClassName = name;
    return SaveJavaCodeInfo();
}

unsigned long WYAgentJava::SetCodePath(const WYString& path) {
    WYAgentJavaBody* body = RequireJavaBody();
    if (path.IsNull() || path.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    body->CodePath = path;
    return SaveJavaCodeInfo();
}

// Fills the body from the note's Java record. The fields are assigned at the end, after the checks
// have passed, so a failure leaves the previous values in place.
unsigned long WYAgentJava::LoadJavaCodeInfo() {
    WYAgentJavaBody* body = RequireJavaBody();
    WYNoteBody* note = noteOf(body);
    if (!note) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    std::string value;
    const unsigned long status = wy::agent::ReadItemBytes(note, "$AssistAction", &value);
    // A note without the item is not an error; the body keeps what it had.
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) wy::Throw(status);
    const std::size_t at = 2 + ODSLength(_CDACTIONHEADER);
    const std::size_t fixed = ODSLength(_CDACTIONJAVA);
    // Code of another kind is reported as a returned status, while a Java record that is cut short
    // throws.
    if (value.size() < at + 2 || wy::agent::Word(value, at) != kJavaSignature) return WYCheckStatus(0xC0000094UL);
    if (value.size() < at + fixed) wy::Throw(WYERR_ITEM_OFFSET);
    // The lengths of class name, code path and file list, at the offsets where saveRecord puts
    // them.
    const std::size_t c = wy::agent::Word(value, at + 4), p = wy::agent::Word(value, at + 6),
                      l = wy::agent::Word(value, at + 8);
    // Each length is at most 65535, so the sum cannot overflow.
    if (value.size() - at - fixed < c + p + l) wy::Throw(WYERR_ITEM_OFFSET);
    // Cuts a string at its first zero byte, so a value stored with a terminator reads the same as
    // one without.
    const auto upToZero = [](const std::string& s) { return s.substr(0, s.find('\0')); };
    const std::string className = upToZero(value.substr(at + fixed, c));
    const std::string codePath = upToZero(value.substr(at + fixed + c, p));
    std::string list = value.substr(at + fixed + c + p, l);
    if (list.size() > 0xFFFE) wy::Throw(WYERR_STRING_TOO_LONG);
    // The list is parsed with a newline as separator, so the zero bytes between the names are
    // turned into newlines first.
    for (char& ch : list)
        if (ch == '\0') ch = '\n';
    WYText names;
    const unsigned long parsed = stringOf(list).Parse(WYString("\n"), &names, 1);
    if (parsed && parsed != WYWARN_NOT_FOUND) return WYCheckStatus(parsed);
    body->BaseClassName = stringOf(className);
    body->CodePath = stringOf(codePath);
    body->Filenames = names;
    return 0;
}

unsigned long WYAgentJava::ImportFile(const WYString& name, const WYString& directory) {
    if (name.IsNull() || name.GetBufLength() == 0) {
        // Called for its check alone: a handle without a body throws before the missing name is
        // reported.
        RequireJavaBody();
        return WYCheckStatus(WYERR_NULL_STRING);
    }
    WYText one;
    if (const unsigned long failed = one.SetValue(name)) return failed;
    return ImportFiles(one, directory);
}

// Files are attached, listed and saved one by one. If the third of four fails, the first two stay
// imported and the fourth is not tried.
unsigned long WYAgentJava::ImportFiles(const WYText& names, const WYString& directory) {
    WYAgentJavaBody* body = RequireJavaBody();
    if (names.IsNull() || names.GetCount() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    WYNoteBody* note = noteOf(body);
    if (!note) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    for (const std::string& n : namesOf(names)) {
        const WYString name = stringOf(n);
        unsigned long at = 0;
        // Because a name is listed before the next one is handled, a name given twice in the same
        // call is refused the second time.
        if (listed(body->Filenames, name, &at)) return WYCheckStatus(WYERR_ALREADY_IN_LIST);
        WYString path;
        unsigned long status = filePath(body, directory, name, &path);
        if (status) return WYCheckStatus(status);
        status = attach(note, path, name);
        if (status) return WYCheckStatus(status);  // the name is listed only once the file is attached
        status = body->Filenames.Insert(body->Filenames.GetCount(), name);
        if (!status) status = saveRecord(body);
        if (status) return WYCheckStatus(status);
    }
    return 0;
}

// Replaces the attachment of a file already listed. The list doesn't change, so the record is not
// written again.
unsigned long WYAgentJava::ReimportFile(const WYString& name, const WYString& directory) {
    WYAgentJavaBody* body = RequireJavaBody();
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    unsigned long at = 0;
    if (!listed(body->Filenames, name, &at)) return WYCheckStatus(kNotListed);
    WYNoteBody* note = noteOf(body);
    if (!note) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WYString path;
    unsigned long status = filePath(body, directory, name, &path);
    if (!status) status = attach(note, path, name);
    return WYCheckStatus(status);
}

// Stops at the first file that fails, leaving those before it replaced. The record is saved once,
// after the last file. CreateJavaCode also uses this for the first import.
unsigned long WYAgentJava::ReimportAllFiles(const WYString& directory) {
    WYAgentJavaBody* body = RequireJavaBody();
    const std::vector<std::string> names = namesOf(body->Filenames);
    // An empty list is reported before the note is looked at, so this answer comes even when the
    // agent is closed.
    if (names.empty()) return kListEmpty;
    WYNoteBody* note = noteOf(body);
    if (!note) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    for (const std::string& n : names) {
        WYString path;
        unsigned long status = filePath(body, directory, stringOf(n), &path);
        if (!status) status = attach(note, path, stringOf(n));
        if (status) return WYCheckStatus(status);
    }
    return SaveJavaCodeInfo();
}

unsigned long WYAgentJava::ExportFile(const WYString& name, const WYString& directory) const {
    WYAgentJavaBody* body = RequireJavaBody();
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    WYNoteBody* note = noteOf(body);
    if (!note) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    // The attachment is looked for first, so a missing file gets its own status.
    if (!note->HasAttachment(name)) return WYCheckStatus(kJavaMissing);
    WYString path;
    // An empty directory exports into the code path, under the file-name part of the listed name.
    const unsigned long status = filePath(body, directory, name, &path);
    if (status) return WYCheckStatus(status);
    return WYCheckStatus(note->Detach(name, path));
}

// The first failure ends the loop; files exported before it stay where they are.
unsigned long WYAgentJava::ExportAllFiles(const WYString& directory) const {
    for (const std::string& n : namesOf(RequireJavaBody()->Filenames))
        if (const unsigned long failed = ExportFile(stringOf(n), directory)) return failed;
    return 0;
}

unsigned long WYAgentJava::RemoveFile(const WYString& name) {
    WYAgentJavaBody* body = RequireJavaBody();
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    unsigned long at = 0;
    if (!listed(body->Filenames, name, &at)) return WYCheckStatus(kNotListed);
    WYNoteBody* note = noteOf(body);
    if (!note) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    // The list and the record are updated before the attachment is deleted, so a failure in
    // between leaves an unlisted attachment and not a listed name without its file.
    unsigned long status = body->Filenames.Delete(at, 1);
    if (!status) status = saveRecord(body);
    // A file that is listed but not attached can still be removed from the list.
    if (!status && note->HasAttachment(name)) status = note->DeleteAttachment(name, 1);
    return WYCheckStatus(status);
}

unsigned long WYAgentJava::RemoveAllFiles() {
    WYAgentJavaBody* body = RequireJavaBody();
    WYNoteBody* note = noteOf(body);
    if (!note) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    for (const std::string& n : namesOf(body->Filenames)) {
        // Names without an attachment are skipped, so the call can be repeated after a failure
        // partway through.
        if (!note->HasAttachment(stringOf(n))) continue;
        if (const unsigned long failed = note->DeleteAttachment(stringOf(n), 1)) return WYCheckStatus(failed);
    }
    if (!body->Filenames.IsNull() && body->Filenames.GetCount())
        if (const unsigned long failed = body->Filenames.Delete(0, body->Filenames.GetCount()))
            return WYCheckStatus(failed);
    // The saved record keeps the class name and code path, with an empty file list.
    return SaveJavaCodeInfo();
}

// The new order is kept in memory; SaveJavaCodeInfo writes it to the note.
unsigned long WYAgentJava::ReorderFilename(const WYString& name, unsigned long position) {
    WYAgentJavaBody* body = RequireJavaBody();
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    const unsigned long count = body->Filenames.IsNull() ? 0 : body->Filenames.GetCount();
    if (count == 0) return WYCheckStatus(kNotListed);
    // The position is the entry's index in the finished list, so the last valid one is count - 1.
    if (position >= count) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    unsigned long at = 0;
    if (!listed(body->Filenames, name, &at)) return WYCheckStatus(kNotListed);
    if (at == position) return 0;
    // The entry is copied before the deletion below removes it from the list.
    const WYString entry = WYString(body->Filenames[at]);
    unsigned long status = body->Filenames.Delete(at, 1);
    // The position needs no correction after the deletion: in A, B, C, moving A to 2 leaves B, C
    // and then gives B, C, A, while moving C to 0 gives C, A, B.
    if (!status) status = body->Filenames.Insert(position, entry);
    return WYCheckStatus(status);
}

// ---- The agent's side -------------------------------------------------------------------------

unsigned long WYAgentBody::CheckJavaBuild() {
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db) return WYERR_DATABASE_NOT_OPEN;
    WORD build = 0;
    const STATUS st = EngDbGetBuildVersion(db->GetDatabaseHandle(), &build);
    if (st != NOERROR) return st & ERR_MASK;
    return build < kJavaBuild ? kNotSupported : 0;
}

// Only a link that points to this agent is cleared. Handles held elsewhere keep their names and
// list, but from then on their file operations report WYERR_NOTE_NOT_OPEN.
void WYAgentBody::ReleaseJava() {
    if (WYAgentJavaBody* body = Java.GetAgentJavaBody())
        if (body->Agent == this) body->Agent = nullptr;
    Java = WYAgentJava();
}

unsigned long WYAgentBody::GetJavaCode(WYAgentJava* java, int noteMode) {
    unsigned long status = CheckJavaBuild();
    if (status) return WYCheckStatus(status);
    if (!java) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The cached type decides in both modes, so Load has to set ActionType before it calls this
    // with mode 1.
    if (ActionType != WYACTIONTYPE_JAVA) return WYCheckStatus(0xC0000094UL);
    if (!noteMode) {
        *java = Java;
        return 0;
    }
    // A fresh body is bound to this agent and filled before *java is touched, so a failed load
    // leaves the caller's handle as it was.
    WYAgentJava loaded(this);
    status = loaded.LoadJavaCodeInfo();
    if (status) return WYCheckStatus(status);
    *java = loaded;
    return 0;
}

// Works from the cached file list, so it must run before ClearCode drops that list. An agent with
// other code has nothing to delete.
unsigned long WYAgentBody::DeleteJavaFiles() {
    if (ActionType != WYACTIONTYPE_JAVA || Java.IsNull()) return 0;
    for (const std::string& n : namesOf(Java.GetAgentJavaBody()->Filenames)) {
        if (!HasAttachment(stringOf(n))) continue;
        if (const unsigned long failed = DeleteAttachment(stringOf(n), 1)) return WYCheckStatus(failed);
    }
    return 0;
}

unsigned long WYAgentBody::CreateJavaCode(const WYString& className, const WYString& codePath, const WYText& files,
                                          WYAgentJava* result) {
    unsigned long status = CheckJavaBuild();
    if (status) return WYCheckStatus(status);
    MarkChanged();
    // Everything is checked before anything is written.
    if (className.IsNull() || className.GetBufLength() == 0 || codePath.IsNull() || codePath.GetBufLength() == 0 ||
        files.IsNull())
        return WYCheckStatus(WYERR_NULL_STRING);
    if (files.GetCount() == 0) return kListEmpty;
    WYAgentJava java(className, codePath, files, this);
    // The old files go first; otherwise those missing from the new list would stay attached with
    // nothing naming them.
    if ((status = DeleteJavaFiles())) return status;
    if ((status = java.SaveJavaCodeInfo())) return status;
    // With an empty directory the files are read from the code path.
    status = java.ReimportAllFiles(WYString(""));
    if (status) return WYCheckStatus(status);
    if ((status = WriteActionType(WYACTIONTYPE_JAVA, nullptr))) return status;
    // The note is complete, and now the cache follows. ClearCode must come before the assignment:
    // ReleaseJava inside it would cut the new code's link to this agent as well.
    ClearCode();
    Java = java;
    ActionType = WYACTIONTYPE_JAVA;
    if (result) *result = java;
    return 0;
}

unsigned long WYAgentBody::CreateJavaCode(const WYAgentJava& source, WYAgentJava* result) {
    unsigned long status = CheckJavaBuild();
    if (status) return WYCheckStatus(status);
    MarkChanged();
    const WYAgentJavaBody* from = source.GetAgentJavaBody();
    if (!from) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    // The source already belongs to this agent, so nothing is copied and *result is not set. Going
    // on would delete the very files that are to be copied.
    if (from->Agent == this) return 0;
    // The names and the list go into a new body bound to this agent; the source keeps its own.
    WYAgentJava java(from->BaseClassName, from->CodePath, from->Filenames, this);
    WYNoteBody* sourceNote = noteOf(from);
    if (!sourceNote) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    // Every file must be there before anything is written.
    const std::vector<std::string> names = namesOf(from->Filenames);
    for (const std::string& n : names)
        if (!sourceNote->HasAttachment(stringOf(n))) return WYCheckStatus(kJavaMissing);
    if ((status = DeleteJavaFiles())) return status;
    if ((status = WriteActionType(WYACTIONTYPE_JAVA, nullptr))) return status;
    if ((status = java.SaveJavaCodeInfo())) return status;
    for (const std::string& n : names) {
        WYAttachment file;
        // Files go from note to note as attachments, without passing through the code path on
        // disk.
        status = sourceNote->GetAttachment(stringOf(n), &file);
        // An attachment of the same name that is still here is replaced, as attach does for files
        // from disk.
        if (!status && HasAttachment(stringOf(n))) status = DeleteAttachment(stringOf(n), 1);
        if (!status) status = CreateAttachment(file, nullptr, nullptr);
        if (status) return WYCheckStatus(status);
    }
    // Same order as in the other CreateJavaCode: the old cache is released before the new code is
    // stored in it.
    ClearCode();
    Java = java;
    ActionType = WYACTIONTYPE_JAVA;
    if (result) *result = java;
    return 0;
}
