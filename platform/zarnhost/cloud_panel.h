#pragma once
// The host's cloud panel: the web panel docked in the main window, its pages at the addresses of the
// host's settings ("zarnhost.ini", section "CloudPanel", keys "PanelUrl" and "AlternatePanelUrl"; the
// host's own local page when unset), its host object with the folder-making its pages may ask for,
// below the host's folder "cloud" and nowhere else.

#include "services/webportal/framework_host_object.h"
#include "services/webportal/web_panel.h"

#include <QString>

#include <filesystem>

namespace zarnhost {

class CloudHostObject : public webportal::FrameworkHostObject {
    Q_OBJECT
public:
    using FrameworkHostObject::FrameworkHostObject;
    int getContextHelpId() override { return 7701; }
    // The folder the pages' folders go into.
    static std::filesystem::path Folder();
    // Makes `path` (relative, '/'-separated, no "." or ".." part) below Folder(); false for any other
    // path, or when a part on the way is a link or not a folder.
    Q_INVOKABLE bool mkdir(QString path);
    // The page says it has done what it came for (see CloudPanel::waitForPage).
    Q_INVOKABLE void done();
    bool pageDone = false;
};

class CloudPanel : public webportal::WebPanel {
    Q_OBJECT
public:
    explicit CloudPanel(QWidget* parent);
    CloudHostObject* host() const { return static_cast<CloudHostObject*>(hostObject()); }

protected:
    QString getAdditionalJsFunctions() override;
    QString getPanelUrl() override;
    QString getAlternatePanelUrl() override;
    QString panelName() override { return QStringLiteral("Cloud"); }
};

} // namespace zarnhost
