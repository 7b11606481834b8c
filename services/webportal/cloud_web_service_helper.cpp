#include "services/webportal/cloud_web_service_helper.h"

#include "platform/KrvlIdentitySDK/krvl_identity_sdk.h"
#include "platform/win/services/wininet.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/skyway.h"
#include "platform/zresources/resources.h"

#include <array>
#include <mutex>

namespace webportal {

namespace {

// The instance: made and deleted under `creation` (the host's main thread), read by identity events
// under `events`, which are never held while the instance is made, so that an event arriving meanwhile
// waits for nothing and makes nothing. An event may come on the thread that asks for the instance (a
// sign-in the library completes at once), and its receivers ask for it again: `events` is taken again
// by the same thread, and an instance that is there is had without `creation`.
std::mutex g_creation;
std::recursive_mutex g_events;
CloudWebServiceHelper* g_instance = nullptr;

HINSTANCE g_module = nullptr;

// The module's start: its texts in the host's language, under its own handle. Made after the instance's
// locks, so that it goes before them.
struct ModuleStart {
    ModuleStart() {
        g_module = ZarnSDK::ModuleHandleOf(reinterpret_cast<const void*>(&isOffline));
        ZarnSDK::Util::UseLanguagePackLocale(g_module);
    }
    // An instance still there when the library goes takes its callback out of the identity service.
    ~ModuleStart() { CloudWebServiceHelper::destroyInstance(); }
};
ModuleStart g_start;

QString FromWStr(const WStr& text) {
    return QString::fromStdU16String(text.str());
}

KorvellSkyway* Skyway() {
    return dynamic_cast<KorvellSkyway*>(GetKorvellSkywayInterface());
}

void OnIdentityEvent(std::int32_t event, std::int32_t status) {
    std::lock_guard lock(g_events);
    if (!g_instance || status != IDSDK_STATUS_SUCCESS)
        return;
    if (event == IDSDK_EVENT_LOGIN)
        g_instance->LoggedIn();
    else if (event == IDSDK_EVENT_LOGOUT)
        g_instance->LoggedOut();
}

} // namespace

IWebServiceHelper::~IWebServiceHelper() = default;

CloudWebServiceHelper::CloudWebServiceHelper() : QObject(nullptr) {
    GetKorvellSkywayInterface()->RefreshSession();
}

CloudWebServiceHelper::~CloudWebServiceHelper() {
    idsdk_remove_event_callback(&OnIdentityEvent);
}

CloudWebServiceHelper& CloudWebServiceHelper::getInstance() {
    {
        std::lock_guard lock(g_events);
        if (g_instance)
            return *g_instance;
    }
    std::lock_guard creation(g_creation);
    {
        std::lock_guard lock(g_events);
        if (g_instance)
            return *g_instance;
    }
    auto* made = new CloudWebServiceHelper;
    {
        std::lock_guard lock(g_events);
        g_instance = made;
    }
    // Registered once the instance is there, so that an event that comes at once finds it.
    idsdk_add_event_callback(&OnIdentityEvent, nullptr);
    return *made;
}

void CloudWebServiceHelper::destroyInstance() {
    std::lock_guard creation(g_creation);
    CloudWebServiceHelper* gone = nullptr;
    {
        std::lock_guard lock(g_events);
        gone = g_instance;
        g_instance = nullptr;
    }
    delete gone;
}

bool CloudWebServiceHelper::IsLoggedIn() {
    return GetKorvellSkywayInterface()->IsLoggedIn();
}

bool CloudWebServiceHelper::IsLoginValid() {
    return GetKorvellSkywayInterface()->IsLoginValid();
}

bool CloudWebServiceHelper::LogIn() {
    return GetKorvellSkywayInterface()->LogIn();
}

bool CloudWebServiceHelper::LogOut() {
    IKorvellSkyway* skyway = GetKorvellSkywayInterface();
    return skyway->IsLoggedIn() && skyway->LogOut();
}

QString CloudWebServiceHelper::GetLoginUserName() const {
    return FromWStr(GetKorvellSkywayInterface()->GetLoginUserName());
}

QString CloudWebServiceHelper::GetUserId() const {
    return FromWStr(GetKorvellSkywayInterface()->GetUserId());
}

QString CloudWebServiceHelper::GetUserEmail() const {
    KorvellSkyway* skyway = Skyway();
    return skyway ? FromWStr(skyway->GetUserEmail()) : QString();
}

QString CloudWebServiceHelper::GetOAuth2AccessToken() {
    KorvellSkyway* skyway = Skyway();
    return skyway ? FromWStr(skyway->GetOAuth2AccessTokenKSKW()) : QString();
}

IWebServiceHelper::Server_Type CloudWebServiceHelper::getServerType() {
    KorvellSkyway* skyway = Skyway();
    const int environment = skyway ? skyway->GetServerEnvironmentKSKW() : -1;
    switch (environment) {
    case Production:
    case Alternate:
    case Staging:
        return static_cast<Server_Type>(environment);
    default:
        return Other;
    }
}

QString CloudWebServiceHelper::GetResourceString(int id) {
    if (!g_module || id < 0)
        return QString();
    std::array<MCHAR, 1024> buffer{};
    const int length =
        LoadStringW(g_module, static_cast<UINT>(id), buffer.data(), static_cast<int>(buffer.size()));
    return QString::fromUtf16(buffer.data(), length);
}

void CloudWebServiceHelper::LoggedIn() {
    Q_EMIT onLoggedIn();
}

void CloudWebServiceHelper::LoggedOut() {
    Q_EMIT onLoggedOut();
}

IWebServiceHelper* getWebServiceHelperInstance() {
    return &CloudWebServiceHelper::getInstance();
}

bool isOffline() {
    DWORD flags = 0;
    constexpr DWORD online = INTERNET_CONNECTION_MODEM | INTERNET_CONNECTION_PROXY | INTERNET_RAS_INSTALLED |
                             INTERNET_CONNECTION_CONFIGURED;
    return !(InternetGetConnectedState(&flags, 0) && (flags & online));
}

} // namespace webportal
