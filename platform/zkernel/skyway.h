#pragma once
// The host's cloud account: whether the user is signed in to the maker's cloud service, who they are,
// their current access token and which server environment the host talks to. The stand-in's account is
// whatever the host (or a test) set; every call is recorded.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/zkernel_export.h"

#include <mutex>
#include <string>
#include <vector>

class ZKERNEL_EXPORT IKorvellSkyway {
public:
    virtual ~IKorvellSkyway();
    virtual bool IsLoggedIn() = 0;
    virtual bool IsLoginValid() = 0;
    // Signs the user in (the host's sign-in window); true when signed in afterwards.
    virtual bool LogIn() = 0;
    virtual bool LogOut() = 0;
    virtual WStr GetLoginUserName() = 0;
    virtual WStr GetUserId() = 0;
    // Brings the account's state up to date with the identity service.
    virtual void RefreshSession() = 0;
};

class ZKERNEL_EXPORT KorvellSkyway : public IKorvellSkyway {
public:
    struct Account {
        bool loggedIn = false;
        bool valid = false;
        WStr userName;
        WStr userId;
        WStr email;
        WStr token;
        int serverEnvironment = 0; // 0, 1, 2 as the host knows them; -1 unknown
        bool logInSucceeds = true; // what the sign-in window ends with
    };

    bool IsLoggedIn() override;
    bool IsLoginValid() override;
    bool LogIn() override;
    bool LogOut() override;
    WStr GetLoginUserName() override;
    WStr GetUserId() override;
    void RefreshSession() override;
    WStr GetUserEmail();
    WStr GetOAuth2AccessTokenKSKW();
    int GetServerEnvironmentKSKW();

    void SetAccount(Account account);
    Account GetAccount();
    // The operations called so far, by name ("LogIn", "GetOAuth2AccessTokenKSKW", ...).
    std::vector<std::string> Calls();
    void ClearCalls();

private:
    void Record(const char* call);
    std::mutex mutex_;
    Account account_;
    std::vector<std::string> calls_;
};

// The host's cloud-account interface.
ZKERNEL_EXPORT IKorvellSkyway* GetKorvellSkywayInterface();
// The host's own account object, whatever interface GetKorvellSkywayInterface answers with.
ZKERNEL_EXPORT KorvellSkyway& HostKorvellSkyway();
// Replaces the interface GetKorvellSkywayInterface answers with (null: the host's own again).
ZKERNEL_EXPORT void SetKorvellSkywayInterface(IKorvellSkyway* skyway);
