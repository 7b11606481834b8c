#include "platform/zkernel/skyway.h"

#include <atomic>

IKorvellSkyway::~IKorvellSkyway() = default;

void KorvellSkyway::Record(const char* call) {
    calls_.emplace_back(call);
}

bool KorvellSkyway::IsLoggedIn() {
    std::lock_guard lock(mutex_);
    Record("IsLoggedIn");
    return account_.loggedIn;
}

bool KorvellSkyway::IsLoginValid() {
    std::lock_guard lock(mutex_);
    Record("IsLoginValid");
    return account_.valid;
}

bool KorvellSkyway::LogIn() {
    std::lock_guard lock(mutex_);
    Record("LogIn");
    if (account_.logInSucceeds)
        account_.loggedIn = account_.valid = true;
    return account_.logInSucceeds;
}

bool KorvellSkyway::LogOut() {
    std::lock_guard lock(mutex_);
    Record("LogOut");
    const bool was = account_.loggedIn;
    account_.loggedIn = account_.valid = false;
    return was;
}

WStr KorvellSkyway::GetLoginUserName() {
    std::lock_guard lock(mutex_);
    Record("GetLoginUserName");
    return account_.userName;
}

WStr KorvellSkyway::GetUserId() {
    std::lock_guard lock(mutex_);
    Record("GetUserId");
    return account_.userId;
}

void KorvellSkyway::RefreshSession() {
    std::lock_guard lock(mutex_);
    Record("RefreshSession");
}

WStr KorvellSkyway::GetUserEmail() {
    std::lock_guard lock(mutex_);
    Record("GetUserEmail");
    return account_.email;
}

WStr KorvellSkyway::GetOAuth2AccessTokenKSKW() {
    std::lock_guard lock(mutex_);
    Record("GetOAuth2AccessTokenKSKW");
    return account_.token;
}

int KorvellSkyway::GetServerEnvironmentKSKW() {
    std::lock_guard lock(mutex_);
    Record("GetServerEnvironmentKSKW");
    return account_.serverEnvironment;
}

void KorvellSkyway::SetAccount(Account account) {
    std::lock_guard lock(mutex_);
    account_ = std::move(account);
}

KorvellSkyway::Account KorvellSkyway::GetAccount() {
    std::lock_guard lock(mutex_);
    return account_;
}

std::vector<std::string> KorvellSkyway::Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

void KorvellSkyway::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

namespace {

std::atomic<IKorvellSkyway*> g_replacement{nullptr};

} // namespace

KorvellSkyway& HostKorvellSkyway() {
    static KorvellSkyway skyway;
    return skyway;
}

IKorvellSkyway* GetKorvellSkywayInterface() {
    IKorvellSkyway* replacement = g_replacement.load();
    return replacement ? replacement : &HostKorvellSkyway();
}

void SetKorvellSkywayInterface(IKorvellSkyway* skyway) {
    g_replacement.store(skyway);
}
