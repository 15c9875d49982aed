// What a copy of a database does not carry of the source besides the notes it leaves out: the
// source's view index (its rows and pages hold the column values of the documents the views
// showed), folder contents and object lists that name notes the copy does not hold, and the
// unread lists of other users.
#include "dbadmin.h"
#include "names.h"

namespace eng {

STATUS leaveOutTraces(DbFile& copy) {
    // The copy's views build their index from the copy's own documents when first opened.
    STATUS st = copy.exec(
        "DROP TABLE IF EXISTS view_pages; DROP TABLE IF EXISTS view_notes; DROP TABLE IF EXISTS view_rows;"
        " DROP TABLE IF EXISTS view_index;");
    if (st) return st;
    bool folders = false;
    if ((st = tableExists(copy, "folder_members", &folders))) return st;
    if (folders && (st = copy.exec("DELETE FROM folder_members WHERE folder NOT IN (SELECT id FROM notes WHERE deleted = 0)"
                                   " OR note NOT IN (SELECT id FROM notes WHERE deleted = 0);"
                                   "DELETE FROM folder_state WHERE folder NOT IN (SELECT id FROM notes WHERE deleted = 0)")))
        return st;
    // Marks of folder contents naming notes the copy does not hold go too (a replica keeps those
    // of its deletion stubs).
    bool marks = false;
    if ((st = tableExists(copy, "folder_marks", &marks))) return st;
    if (marks && (st = copy.exec("DELETE FROM folder_marks WHERE folder NOT IN (SELECT unid FROM notes)"
                                 " OR note NOT IN (SELECT unid FROM notes)")))
        return st;
    bool listed = false;
    if ((st = tableExists(copy, "object_names", &listed))) return st;
    if (listed && (st = copy.exec("DELETE FROM object_names WHERE unid NOT IN (SELECT unid FROM notes)"))) return st;
    // The copy is its maker's: only the maker's own unread list comes along (none when the maker
    // has no usable name).
    std::string user;
    if (userName(currentUserName(), &user) != NOERROR) user.clear();
    Stmt q(copy, "DELETE FROM unread WHERE user != ?1");
    if ((st = q.status())) return st;
    q.bindText(1, user);
    if ((st = q.run())) return st;
    // The notes and deletion stubs the copy leaves out leave no trace of their going: the unread
    // list is checked against every document of the copy until it is stored again (with a stamp
    // past every one held now).
    int64_t latest = 0;
    if ((st = Stmt(copy, "SELECT max(max(modified), coalesce((SELECT max(seen) FROM unread), 0)) FROM notes")
                  .integerRow(0, &latest)))
        return st;
    return setMeta(copy, "unread_cutoff", latest + 1);
}

}  // namespace eng
