/*
 * Registers one hide callback for two host notifications on construction and withdraws both on
 * destruction.
 */
#include "export/realtimeprep/realtimeprep_notifier.h"

#include "export/realtimeprep/realtimeprep_dialog.h"
#include "platform/zkernel/notify.h"

namespace {

// The declared type picks the two-argument overload of HideDialog; registering and unregistering
// must use the same pointer.
constexpr NOTIFYPROC kHide = &RealtimePrepDialog::HideDialog;

} // namespace

RealtimePrepNotifier::RealtimePrepNotifier() : QObject(nullptr) {
    RegisterNotification(kHide, nullptr, NOTIFY_SCENE_CLOSED);
    RegisterNotification(kHide, nullptr, NOTIFY_SYSTEM_POST_NEW);
}

RealtimePrepNotifier::~RealtimePrepNotifier() {
    UnRegisterNotification(kHide, nullptr, NOTIFY_SCENE_CLOSED);
    UnRegisterNotification(kHide, nullptr, NOTIFY_SYSTEM_POST_NEW);
}
