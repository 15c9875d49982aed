// The folders of the user's mail database that the HotSync needs ("($Inbox)", "($Drafts)",
// "($Sent)", "($Trash)", the custom folder): whether the database has one, the failure that names
// one it lacks, with what to do about it, and the filing of messages in them, through the
// HotSync's folder set (each folder opened once) or, without one, a set of the call alone.
#include "mailconduit.h"

#include "sync/exceptions.h"
#include "sync/resources.h"

#include "npendrel_status.h"

#include <algorithm>

bool IsNotFoundStatus(unsigned long status) { return (status & 0x3FFFu) == ERR_NOT_FOUND; }

// ---- The HotSync's folder set ---------------------------------------------------------------------

namespace {

// The sets bound on this thread, the latest last. Kept in the static TLS block that a module
// loaded later gets room for when it is loaded: a block the C library allocates at the first use
// in each thread is one the sanitizers' leak check misreads (and stops on) at exit.
__attribute__((tls_model("initial-exec"))) thread_local std::vector<MailFolderSet*> t_boundSets;

}  // namespace

MailFolderSet::MailFolderSet(WYDatabase* database) : m_Database(database) { t_boundSets.push_back(this); }

MailFolderSet::~MailFolderSet()
{
    t_boundSets.erase(std::remove(t_boundSets.begin(), t_boundSets.end(), this), t_boundSets.end());
    for (auto& folder : m_Folders) {
        try {
            folder.second->view.Close();
        } catch (unsigned long) {
            // Closed on the library's side either way.
        }
    }
}

MailFolderSet* MailFolderSet::Of(WYDatabase* database)
{
    for (auto at = t_boundSets.rbegin(); at != t_boundSets.rend(); ++at)
        if ((*at)->m_Database == database)
            return *at;
    return nullptr;
}

MailFolderSet::Folder* MailFolderSet::Find(const char* name, unsigned long* status)
{
    *status = 0;
    const auto known = m_ByName.find(name);
    if (known != m_ByName.end())
        return known->second;
    const auto missing = m_Missing.find(name);
    if (missing != m_Missing.end()) {
        *status = missing->second;
        return nullptr;
    }
    auto folder = std::make_unique<Folder>();
    try {
        *status = m_Database->GetViewFolder(name, &folder->view);
    } catch (unsigned long thrown) {
        *status = thrown;
    }
    if (*status) {
        // A folder the database lacks stays missing for the HotSync; another failure is asked
        // again next time.
        if (IsNotFoundStatus(*status))
            m_Missing[name] = *status;
        return nullptr;
    }
    auto& kept = m_Folders[folder->view.GetNoteID()];
    if (!kept)
        kept = std::move(folder);
    m_ByName[name] = kept.get();
    return kept.get();
}

MailFolderSet::Folder* MailFolderSet::Members(const char* name)
{
    unsigned long status = 0;
    Folder* folder = Find(name, &status);
    if (!folder || folder->membersRead)
        return folder;
    folder->view.Open(0);
    folder->view.Refresh();
    const WYNoteArray members(folder->view);
    for (unsigned long i = 0; i < members.GetCount(); ++i)
        folder->members.insert(members.GetNoteID(i));
    folder->membersRead = true;
    return folder;
}

unsigned long MailFolderSet::Status(const char* name)
{
    unsigned long status = 0;
    Find(name, &status);
    return status;
}

bool MailFolderSet::Contains(const char* name, unsigned long noteId)
{
    Folder* folder = Members(name);
    return folder && folder->members.count(noteId) != 0;
}

void MailFolderSet::Put(const char* name, unsigned long noteId)
{
    Folder* folder = Members(name);
    if (!folder || folder->members.count(noteId))
        return;
    folder->view.FolderAddDocument(noteId);
    folder->members.insert(noteId);
}

void MailFolderSet::Remove(const char* name, unsigned long noteId)
{
    Folder* folder = Members(name);
    if (!folder || !folder->members.count(noteId))
        return;
    folder->view.FolderRemoveDocument(noteId);
    folder->members.erase(noteId);
}

void CPendrelMailConduit::AfterLocalTablesOpened() { m_MailFolders = std::make_unique<MailFolderSet>(m_MailDatabase); }

// ---- Filing messages --------------------------------------------------------------------------------

namespace {

// Works through the HotSync's set of the database, or (no HotSync's: a test, a tool) a set of
// this call alone.
template <class Work>
auto WithFolders(WYDatabase* database, Work work)
{
    if (MailFolderSet* set = MailFolderSet::Of(database))
        return work(*set);
    MailFolderSet once(database);
    return work(once);
}

}  // namespace

void PutInMailFolder(WYDatabase* database, const char* name, WYDocument* document)
{
    WithFolders(database, [&](MailFolderSet& set) { set.Put(name, document->GetNoteID()); });
}

bool InMailFolder(WYDatabase* database, const char* name, WYDocument* document)
{
    return WithFolders(database, [&](MailFolderSet& set) { return set.Contains(name, document->GetNoteID()); });
}

void RemoveFromMailFolder(WYDatabase* database, const char* name, WYDocument* document)
{
    WithFolders(database, [&](MailFolderSet& set) { set.Remove(name, document->GetNoteID()); });
}

unsigned long MailFolderStatus(WYDatabase* database, const char* name)
{
    return WithFolders(database, [&](MailFolderSet& set) { return set.Status(name); });
}

CPendrelOBJKITException MailFolderFailure(std::int32_t fatal, const char* method, int position, unsigned long status,
                                          const std::string& folder, const std::string& database,
                                          const std::string& text6)
{
    CPendrelOBJKITException failure(fatal, method, position, status, "WYDatabase::GetViewFolder, WYViewFolder::Open",
                                    database, std::string(), std::string(), std::string(), text6);
    if (IsNotFoundStatus(status)) {
        failure.m_Message = ResourceFormat(res::kNoMailFolder, folder);
        failure.m_Advice = ResourceFormat(res::kAdviceMailFolder, folder);
    }
    return failure;
}

std::vector<unsigned long> CPendrelMailConduit::ReadMailFolder(const char* folder, FolderReader read,
                                                               const char* method, int position,
                                                               const std::string& text6)
{
    try {
        return read(m_MailDatabase, folder);
    } catch (unsigned long status) {
        throw MailFolderFailure(IsNotFoundStatus(status) ? 0 : 1, method, position, status, folder,
                                DescribeDatabase(m_MailDatabase), text6);
    }
}
