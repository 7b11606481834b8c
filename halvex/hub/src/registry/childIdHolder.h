#pragma once
// Hand-over of a started child's process id when the child runs through a start wrapper: the parent
// creates an empty shared-memory object and names it in the child's environment; the child writes
// its own id there once its link server accepts connections; the parent polls for it.

#include "halvex/hub/src/registry/appProcess.h"

namespace Corvane {

class AppProcess::ChildIdHolder final : public ChildIdHolderView {
public:
    static constexpr const char* kVariableName = "HALVEX_CHILDID_SHMEM_NAME";

    // Known at once: Available, or Failed for -1.
    explicit ChildIdHolder(int32_t id);
    // Creates the object and fills childEnv: env (or this process's environment when absent) with
    // the variable set. Failed when the object cannot be created.
    ChildIdHolder(const EnvironmentList& env, std::vector<std::string>& childEnv);
    ~ChildIdHolder() override;

    // Each polls once while the id is pending.
    int32_t getId();
    Status getStatus() override;
    // The start wrapper could not be started, so no id will come.
    void markFailed();

    // In the child: writes this process's id into the parent's object named by the variable, once.
    // The variable is cleared afterwards, so processes this one starts do not report into it.
    static bool writeIdForParent();

private:
    struct Imp;
    std::shared_ptr<Imp> _imp;
};

} // namespace Corvane
