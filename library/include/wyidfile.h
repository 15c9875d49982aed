// wyidfile.h - an ID file named by its path, with the engine's answers about it
// (WYPendrelSession::GetIDFile checks that the engine can read it).
#ifndef WYIDFILE_H
#define WYIDFILE_H

#include "wycommon.h"
#include "wyregopts.h"
#include "wystring.h"

class WYAPI WYIDFile : public WYPendrelClass {
public:
    WYIDFile();
    WYIDFile(const WYIDFile& other);
    WYIDFile& operator=(const WYIDFile& other);
    ~WYIDFile() override;
    WYCLASSID GetClassID() const override;

    WYString GetFilepath() const { return Path; }
    // The canonical user name; 0xC0000019 for a null out, an engine failure returned.
    unsigned long GetUserName(WYString* name) const;
    unsigned long GetUserNameA(WYString* name) const { return GetUserName(name); }
    // An engine failure is always thrown.
    WYCLIENTTYPE GetClientType();
    // On an engine failure these give the engine's status (nonzero), thrown only in throw-all
    // mode. Without a path each throws 0xC000001E.
    int IsCertifier() const;
    int IsHierarchical() const;
    int IsNorthAmerican() const;
    int IsSafe() const;

private:
    friend class WYPendrelSession;
    WYIDFile(WYPendrelSession* session, const WYString& path);
    // The 4-byte answer of an information selector, or the engine's failure.
    int Query(unsigned short selector) const;

    WYString Path;
};

#endif
