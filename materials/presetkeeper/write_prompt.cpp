// The question a failed write of the defaults file asks, and the quiet mode that keeps it unasked.

#include "materials/presetkeeper/defaults_store.h"

#include "platform/zkernel/core.h"

#include <QMessageBox>

namespace presetkeeper {

bool HostIsQuiet() {
    return !GetCOREInterface() || GetCOREInterface()->GetQuietMode(TRUE);
}

bool AskRetry() {
    QMessageBox box(QMessageBox::Warning, QObject::tr("Default Parameters"),
                    QObject::tr("The default parameters file could not be written."),
                    QMessageBox::Retry | QMessageBox::Abort);
    return box.exec() == QMessageBox::Retry;
}

} // namespace presetkeeper
