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

// An opened certifier: WYPendrelSession::GetCertifier or CreateCertifier loads one into it. Plain
// object, not copyable.
class WYAPI WYCertifier : public WYPendrelClass {
public:
    // No certifier loaded.
    WYCertifier();
    ~WYCertifier() override;  // frees the certifier context
    WYCertifier(const WYCertifier&) = delete;
    WYCertifier& operator=(const WYCertifier&) = delete;
    // WYCLASSID_WYCERTIFIER.
    WYCLASSID GetClassID() const override;

    // Without a loaded certifier these throw 0xC000001E.
    WYDatetime GetExpirationDate();  // the date given when the certifier was loaded
    // The certifier's name.
    WYString GetName();
    // The certifier's version.
    unsigned long GetVersion() const;
    // 1 when the certifier is hierarchical, else 0.
    int IsHierarchical() const;

    // Each needs a loaded certifier (0xC000001E) and a path (0xC0000019); the engine's status.
    unsigned long CrossCertify(const WYString& path, const WYString& registrationServer,
                               const WYString& comment = WYString(""));
    // Cross-certifies the ID file with this certifier; statuses as for a path.
    unsigned long CrossCertify(const WYIDFile& file, const WYString& registrationServer,
                               const WYString& comment = WYString(""));
    // Also 0xC0000019 for an expiration date without a date part.
    unsigned long Recertify(const WYString& path, const WYDatetime& expiration, const WYString& registrationServer,
                            const WYString& comment = WYString(""));
    // Recertifies the ID file until the expiration date; statuses as for a path.
    unsigned long Recertify(const WYIDFile& file, const WYDatetime& expiration, const WYString& registrationServer,
                            const WYString& comment = WYString(""));

    // Registration below this certifier, with the options' settings. Required: the path and the
    // certifier name (RegisterCertifier); the name and the second name (RegisterServer); the
    // name (RegisterUser): else 0xC0000019.
    unsigned long RegisterCertifier(const WYString& path, const WYRegistrationOptions& options,
                                    const WYString& certifierName);
    // Registers a certifier below this one into the ID file; statuses as for a path.
    unsigned long RegisterCertifier(const WYIDFile& file, const WYRegistrationOptions& options,
                                    const WYString& certifierName);
    // Registers a server of the name in the domain into a new ID file at the path (the options give
    // the rest, wyregopts.h).
    unsigned long RegisterServer(const WYString& path, const WYRegistrationOptions& options, const WYString& name,
                                 const WYString& domain);
    // The same into the ID file.
    unsigned long RegisterServer(const WYIDFile& file, const WYRegistrationOptions& options, const WYString& name,
                                 const WYString& domain);
    // Registers a user of the names into a new ID file at the path (the options give the rest).
    unsigned long RegisterUser(const WYString& path, const WYRegistrationOptions& options, const WYString& lastName,
                               const WYString& firstName = WYString(""), const WYString& middleName = WYString(""));
    // The same into the ID file.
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
