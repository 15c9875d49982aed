// wycertifier.h - an opened certifier (WYPendrelSession::GetCertifier, CreateCertifier): its
// name, expiration date, version and hierarchy flag; with it a program cross-certifies and
// recertifies ID files and registers certifiers, servers and users.
#ifndef WYCERTIFIER_H
#define WYCERTIFIER_H

#include "wycommon.h"
#include "wydtime.h"
#include "wyidfile.h"
#include "wyregopts.h"
#include "wystring.h"
#include "npendrel_types.h"

class WYAPI WYCertifier : public WYPendrelClass {
public:
    WYCertifier();
    ~WYCertifier() override;  // frees the certifier context
    WYCertifier(const WYCertifier&) = delete;
    WYCertifier& operator=(const WYCertifier&) = delete;
    WYCLASSID GetClassID() const override;

    // Without a loaded certifier these throw 0xC000001E.
    WYDatetime GetExpirationDate();  // the date given when the certifier was loaded
    WYString GetName();
    unsigned long GetVersion() const;
    int IsHierarchical() const;

    // Each needs a loaded certifier (0xC000001E) and a path (0xC0000019); the engine's status.
    unsigned long CrossCertify(const WYString& path, const WYString& registrationServer,
                               const WYString& comment = WYString(""));
    unsigned long CrossCertify(const WYIDFile& file, const WYString& registrationServer,
                               const WYString& comment = WYString(""));
    // Also 0xC0000019 for an expiration date without a date part.
    unsigned long Recertify(const WYString& path, const WYDatetime& expiration, const WYString& registrationServer,
                            const WYString& comment = WYString(""));
    unsigned long Recertify(const WYIDFile& file, const WYDatetime& expiration, const WYString& registrationServer,
                            const WYString& comment = WYString(""));

    // Registration below this certifier, with the options' settings. Required: the path and the
    // certifier name (RegisterCertifier); the name and the second name (RegisterServer); the
    // name (RegisterUser): else 0xC0000019.
    unsigned long RegisterCertifier(const WYString& path, const WYRegistrationOptions& options,
                                    const WYString& certifierName);
    unsigned long RegisterCertifier(const WYIDFile& file, const WYRegistrationOptions& options,
                                    const WYString& certifierName);
    unsigned long RegisterServer(const WYString& path, const WYRegistrationOptions& options, const WYString& name,
                                 const WYString& domain);
    unsigned long RegisterServer(const WYIDFile& file, const WYRegistrationOptions& options, const WYString& name,
                                 const WYString& domain);
    unsigned long RegisterUser(const WYString& path, const WYRegistrationOptions& options, const WYString& lastName,
                               const WYString& firstName = WYString(""), const WYString& middleName = WYString(""));
    unsigned long RegisterUser(const WYIDFile& file, const WYRegistrationOptions& options, const WYString& lastName,
                               const WYString& firstName = WYString(""), const WYString& middleName = WYString(""));

private:
    friend class WYPendrelSession;
    // Takes over a new context, freeing the one held before.
    void Assign(WYPendrelSession* session, DHANDLE context, const TIMEDATE* expiration, int hierarchical,
                const char* name, unsigned short version);
    // 0xC000001E (through the status rule) when no context is loaded, else 0.
    unsigned long CheckLoaded() const;

    DHANDLE Context = NULLHANDLE;
    TIMEDATE Expiration{};
    int Hierarchical = 0;
    WYString Name;
    unsigned short Version = 0;
};

#endif
