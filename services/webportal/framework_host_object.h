#pragma once
// The host object the cloud panel's pages reach over the web channel, as "realHostObject": the user's
// sign-in state, token and id, signing in, opening links in the desktop browser, the host's help and
// reloading the panel. Each host derives its own, with its help topic (and a `mkdir` for its pages).

#include "services/webportal/webportal_export.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace webportal {

class CloudWebServiceHelper;

class WEBPORTAL_EXPORT FrameworkHostObject : public QObject {
    Q_OBJECT
public:
    explicit FrameworkHostObject(QObject* parent = nullptr);
    ~FrameworkHostObject() override;

    // The help topic of the panel; 0 here, for subclasses to fall back on.
    virtual int getContextHelpId() = 0;

    // Who may learn the token and the user id, or start a sign-in: the panel answers whether the pages
    // that can call now are all at its own addresses. Without a check (no panel) every caller may.
    void setCallerCheck(std::function<bool()> check) { callerCheck_ = std::move(check); }
    bool callerTrusted() const { return !callerCheck_ || callerCheck_(); }

    Q_INVOKABLE QString getOAuth2Token();
    Q_INVOKABLE bool getIsLoggedIn();
    Q_INVOKABLE bool getIsLoginValid();
    Q_INVOKABLE void signIn();
    // Opens a web address (http or https only) in the desktop's browser; `sign` changes nothing.
    Q_INVOKABLE void launchBrowser(QString url, bool sign);
    Q_INVOKABLE QString getUserId();
    Q_INVOKABLE void launchHelp();
    Q_INVOKABLE void retryLoadPanel();

Q_SIGNALS:
    void signedIn(QString oauth2Token);
    void loginStatusChanged();
    void loadPanel();

private:
    QPointer<CloudWebServiceHelper> service_;
    std::function<bool()> callerCheck_;
};

} // namespace webportal
