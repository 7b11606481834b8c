#pragma once
// The processes this process started and has not waited for yet. Nobody else waits for them, so
// the hub reaps the ended ones whenever it asks about processes, and they never linger as zombies.

#include <sys/types.h>

namespace Corvane {

void rememberSpawnedChild(pid_t pid);
// Reaps pid when it is an ended child of this process, and now and then every ended child.
void reapEndedChildren(pid_t pid = 0);

} // namespace Corvane
