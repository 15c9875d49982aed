// wyidfile.h - an ID file named by its path, with the engine's answers about it
// (WYPendrelSession::GetIDFile checks that the engine can read it).
#ifndef WYIDFILE_H
#define WYIDFILE_H

#include "wycommon.h"
#include "wyregopts.h"
#include "wystring.h"

// An ID file named by its path (WYPendrelSession::GetIDFile gives one that the engine can read);
// the engine answers about it at each call. A plain value.
class WYAPI WYIDFile : public WYPendrelClass {
public:
    // An ID file without a path: its questions throw WYERR_OBJECT_NOT_INITIALIZED.
    WYIDFile();
    // A copy naming the same file.
    WYIDFile(const WYIDFile& other);
    // Names the other's file.
    WYIDFile& operator=(const WYIDFile& other);
    // Frees the path.
    ~WYIDFile() override;
    // WYCLASSID_WYIDFILE.
    WYCLASSID GetClassID() const override;

    // The file's path.
    WYString GetFilepath() const { return Path; }
    // The canonical user name; 0xC0000019 for a null out, an engine failure returned.
    unsigned long GetUserName(WYString* name) const;
    // As GetUserName (the name the library exports it under).
    unsigned long GetUserNameA(WYString* name) const { return GetUserName(name); }
    // An engine failure is always thrown.
    WYCLIENTTYPE GetClientType();
    // On an engine failure these give the engine's status (nonzero), thrown only in throw-all
    // mode. Without a path each throws 0xC000001E.
    int IsCertifier() const;
    // 1 when the ID is hierarchical, else 0; as IsCertifier on a failure.
    int IsHierarchical() const;
    // 1 when the ID is of the North American kind, else 0; as IsCertifier on a failure.
    int IsNorthAmerican() const;
    // 1 when the file is a safe copy of an ID, else 0; as IsCertifier on a failure.
    int IsSafe() const;

private:
    friend class WYPendrelSession;
    WYIDFile(WYPendrelSession* session, const WYString& path);
    // The 4-byte answer of an information selector, or the engine's failure.
    int Query(unsigned short selector) const;

    WYString Path;
};

#endif
