/*
 * Starts the global utility plug-ins and keeps those that ask to stay in one list, which shutdown
 * empties from the back. Action tables are registered first, so they are in place when a utility's
 * Start runs.
 */
#include "platform/zkernel/gup.h"

#include "platform/zkernel/actiontable.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/classdir.h"

#include <vector>

GUP::~GUP() = default;

namespace ZarnSDK {

namespace {

std::vector<GUP*>& Running() {
    static std::vector<GUP*> running;
    return running;
}

} // namespace

void StartGlobalUtilities() {
    ClassDirectory& classes = ClassDirectory::Get();
    for (int i = 0; i < classes.Count(); ++i) {
        ClassDesc* cd = classes.At(i);
        for (int t = 0; cd && t < cd->NumActionTables(); ++t)
            GetActionManager()->RegisterActionTable(cd->GetActionTable(t));
    }
    for (ClassDesc* cd : classes.ClassesOf(GUP_CLASS_ID)) {
        auto* gup = static_cast<GUP*>(cd->Create(FALSE));
        if (!gup)
            continue;
        // GUPRESULT_ABORT is handled like GUPRESULT_NOKEEP: the object goes, and the loop carries
        // on.
        if (gup->Start() == GUPRESULT_KEEP)
            Running().push_back(gup);
        else
            gup->DeleteThis();
    }
}

void StopGlobalUtilities() {
    auto& running = Running();
    while (!running.empty()) {
        GUP* gup = running.back();
        // Taken off the list before Stop, so the count no longer includes it.
        running.pop_back();
        gup->Stop();
        gup->DeleteThis();
    }
}

int RunningGlobalUtilities() {
    return static_cast<int>(Running().size());
}

} // namespace ZarnSDK
