#pragma once
// The web panel's gateway to the user's cloud account: signed in or not, signing in and out, the user's
// name, e-mail, id and current access token, the server environment, and the identity service's sign-in
// and sign-out events as Qt signals. The host's cloud-account interface does the work.

#include "services/webportal/webportal_export.h"

#include <QObject>
#include <QString>

namespace webportal {

class WEBPORTAL_EXPORT IWebServiceHelper {
public:
    // The server environment: as the host reports it, Other for anything else.
    enum Server_Type { Production = 0, Alternate = 1, Staging = 2, Other = 3 };

    virtual ~IWebServiceHelper();
    virtual bool IsLoginValid() = 0;
    virtual bool LogIn() = 0;
    virtual Server_Type getServerType() = 0;
    virtual QString GetOAuth2AccessToken() = 0;
};

class WEBPORTAL_EXPORT CloudWebServiceHelper : public QObject, public IWebServiceHelper {
    Q_OBJECT
public:
    // The process's instance, made by the first call (on the host's main thread). Identity events never
    // make it: one that arrives before or after its life is dropped.
    static CloudWebServiceHelper& getInstance();
    // Deletes the instance; the next getInstance makes a new one.
    static void destroyInstance();

    bool IsLoggedIn();
    bool IsLoginValid() override;
    bool LogIn() override;
    // False, without asking the host, when nobody is signed in.
    bool LogOut();
    QString GetLoginUserName() const;
    QString GetUserId() const;
    QString GetUserEmail() const;
    // Fetched from the host at each call, never kept.
    QString GetOAuth2AccessToken() override;
    Server_Type getServerType() override;
    // The library's own resource text of that id; empty when it has none.
    static QString GetResourceString(int id);

    void LoggedIn();
    void LoggedOut();

Q_SIGNALS:
    // Emitted on the thread the identity service calls from; connect with the automatic type.
    void onLoggedIn();
    void onLoggedOut();

private:
    CloudWebServiceHelper();
    ~CloudWebServiceHelper() override;
};

// The same instance (made if needed) as its interface.
WEBPORTAL_EXPORT IWebServiceHelper* getWebServiceHelperInstance();
// True unless the machine reports a connection by modem, proxy, remote access or configuration (a LAN
// alone does not count).
WEBPORTAL_EXPORT bool isOffline();

} // namespace webportal
