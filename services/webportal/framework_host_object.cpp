/*
 * Answers the script calls of a web page by handing them to the shared account service, and joins
 * the service's login and logout signals into one loginStatusChanged. Calls that give out the
 * token or the user id, or start a sign-in, first ask callerTrusted() and do nothing or return an
 * empty string when it refuses; the two yes/no login queries skip it. The service is held by a
 * QPointer that turns null once the service is destroyed, so the calls test it before use.
 */
#include "services/webportal/framework_host_object.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/inode.h"
#include "services/webportal/cloud_web_service_helper.h"

#include <QDesktopServices>
#include <QUrl>

namespace webportal {

FrameworkHostObject::FrameworkHostObject(QObject* parent)
    : QObject(parent), service_(&CloudWebServiceHelper::getInstance()) {
    connect(service_.data(), &CloudWebServiceHelper::onLoggedIn, this,
            &FrameworkHostObject::loginStatusChanged);
    connect(service_.data(), &CloudWebServiceHelper::onLoggedOut, this,
            &FrameworkHostObject::loginStatusChanged);
}

FrameworkHostObject::~FrameworkHostObject() = default;

int FrameworkHostObject::getContextHelpId() {
    return 0;
}

QString FrameworkHostObject::getOAuth2Token() {
    return service_ && callerTrusted() ? service_->GetOAuth2AccessToken() : QString();
}

bool FrameworkHostObject::getIsLoggedIn() {
    return service_ && service_->IsLoggedIn();
}

bool FrameworkHostObject::getIsLoginValid() {
    return service_ && service_->IsLoginValid();
}

void FrameworkHostObject::signIn() {
    if (!service_ || !callerTrusted())
        return;
    // A login that is already valid skips LogIn and goes straight to the signal; only a failed
    // LogIn leaves without emitting.
    if (!service_->IsLoginValid() && !service_->LogIn())
        return;
    Q_EMIT signedIn(service_->GetOAuth2AccessToken());
}

void FrameworkHostObject::launchBrowser(QString url, bool) {
    const QUrl address(url, QUrl::TolerantMode);
    const QString scheme = address.scheme(); // lower case
    if (address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !address.host().isEmpty()) {
        QDesktopServices::openUrl(address);
        return;
    }
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_WARN, 0, u"Cloud panel",
                              u"not opened in the browser, not a web address: %s",
                              url.toStdU16String().c_str());
}

QString FrameworkHostObject::getUserId() {
    if (!service_ || !callerTrusted())
        return QString();
    // Unlike signIn() this emits no signedIn, and the id is returned whatever LogIn answers.
    if (!service_->IsLoginValid())
        service_->LogIn();
    return service_->GetUserId();
}

void FrameworkHostObject::launchHelp() {
    // dynamic_cast of a null pointer gives null, so a host without a help system makes this a
    // no-op.
    if (auto* help = dynamic_cast<IHelpSystem*>(GetCOREInterface(HELP_SYSTEM_INTERFACE)))
        help->ShowProductHelp(getContextHelpId());
}

void FrameworkHostObject::retryLoadPanel() {
    Q_EMIT loadPanel();
}

} // namespace webportal
