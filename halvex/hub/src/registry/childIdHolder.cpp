/*
 * Passes a started application's process id back to its starter, with the size of a named
 * shared-memory object as the signal. A holder in the parent creates the object with size 0 and
 * puts its name into the child's environment; writeIdForParent in the child opens it, grows it to
 * 5 bytes, stores the id and shrinks it to 4. Each getId or getStatus in the parent runs pollId,
 * which reads the id only at exactly 4 bytes and does nothing once the status has left Pending.
 */
#include "halvex/hub/src/registry/childIdHolder.h"

#include "halvex/hub/src/logging/traceScope.h"
#include "halvex/hub/src/registry/sharedMemory.h"

#include <boost/interprocess/mapped_region.hpp>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace Corvane {

namespace {

namespace bip = boost::interprocess;

const LgTraceLevel* const kProcessLevel = registerTraceLevel("AppProcess", __FILE__);

constexpr const char* kNamePrefix = "halvex-";
// A POSIX shared-memory name is one path element: no '/', at most NAME_MAX bytes with its leading '/'.
constexpr size_t kMaxNameLength = NAME_MAX - 1;

// Keeps the names of several holders in one process apart; the process id in the name separates
// processes.
std::atomic<int32_t> g_nameCounter{0};
// Set only after a successful write, so a failed attempt does not count as the one report of this
// process.
std::atomic<bool> g_idWritten{false};

// For an application named Viewer with process id 4211, the first name is "halvex-Viewer-4211-0"
// and the next ends in "-1".
std::string makeSharedMemoryName() {
    const int32_t counter = g_nameCounter.fetch_add(1);
    return kNamePrefix + AppProcess::getLocalAppName() + "-" +
           std::to_string(static_cast<uint32_t>(AppProcess::getLocalAppProcessId())) + "-" +
           std::to_string(counter);
}

// The name arrives through the environment, so its form is checked before anything is opened.
// "halvex-" alone is refused, because something must follow the prefix.
bool isHandOverName(const std::string& name) {
    return name.size() > std::strlen(kNamePrefix) && name.size() <= kMaxNameLength &&
           name.compare(0, std::strlen(kNamePrefix), kNamePrefix) == 0 && name.find('/') == std::string::npos;
}

} // namespace

struct AppProcess::ChildIdHolder::Imp {
    std::string _sharedMemoryName;
    // Stays -1 until the status becomes Available.
    int32_t _id = -1;
    Status _status = Pending;

    // Leaves the name empty, so the destructor removes nothing, and the status is never Pending,
    // so pollId returns at once.
    explicit Imp(int32_t id) : _id(id), _status(id == -1 ? Failed : Available) {}

    Imp() : _sharedMemoryName(makeSharedMemoryName()) {
        TraceScope scope(kProcessLevel, "Corvane::AppProcess::ChildIdHolder::Imp::Imp");
        traceLine(kProcessLevel, "_sharedMemoryName: ", _sharedMemoryName);
        // create_only throws when the name exists, so an object left behind by an earlier process
        // with the same id must go first.
        SharedMemoryObject::remove(_sharedMemoryName.c_str());
        try {
            // Closing this handle at the end of the block does not delete the object; it stays
            // under its name for the child to open.
            SharedMemoryObject created(bip::create_only, _sharedMemoryName.c_str(), bip::read_write,
                                       ownerOnlyPermissions());
        } catch (const std::exception& error) {
            traceLine(kProcessLevel, "Creating child pid shared memory failed: ", error.what());
            _status = Failed;
        }
    }

    ~Imp() {
        // Later attempts to open the name fail, so a child that reports after the holder is gone
        // gets false from writeIdForParent.
        if (!_sharedMemoryName.empty())
            SharedMemoryObject::remove(_sharedMemoryName.c_str());
    }

    Imp(const Imp&) = delete;
    Imp& operator=(const Imp&) = delete;

    void pollId() {
        TraceScope scope(kProcessLevel, "Corvane::AppProcess::ChildIdHolder::Imp::pollId");
        if (_status != Pending) {
            traceLine(kProcessLevel, "Id not pending, nothing to do.");
            return;
        }
        traceLine(kProcessLevel, "_sharedMemoryName: ", _sharedMemoryName);
        std::optional<SharedMemoryObject> object;
        try {
            object.emplace(bip::open_only, _sharedMemoryName.c_str(), bip::read_only);
        } catch (const std::exception& error) {
            traceLine(kProcessLevel, "Opening shared memory failed: ", error.what());
            _status = Failed;
            return;
        }
        bip::offset_t size = 0;
        if (!object->get_size(size)) {
            traceLine(kProcessLevel, "Problem accessing shared memory size to read child process id.");
            _status = Failed;
            return;
        }
        // Not a failure: at 0 bytes the child has not begun, at 5 it is still writing. The status
        // stays Pending and a later poll looks again.
        if (size != sizeof(int32_t)) {
            traceLine(kProcessLevel, "Shared memory size different than process id size.");
            return;
        }
        int32_t id = 0;
        try {
            const bip::mapped_region view(*object, bip::read_only);
            std::memcpy(&id, view.get_address(), sizeof id);
        } catch (const std::exception& error) {
            traceLine(kProcessLevel, "Mapping shared memory failed: ", error.what());
            _status = Failed;
            return;
        }
        if (id <= 0) { // no process has such an id
            traceLine(kProcessLevel, "Child reported an impossible process id: ", id);
            _status = Failed;
            return;
        }
        _id = id;
        _status = Available;
        traceLine(kProcessLevel, "_id: ", _id);
    }
};

AppProcess::ChildIdHolder::ChildIdHolder(int32_t id) {
    TraceScope scope(kProcessLevel, "AppProcess::ChildIdHolder::ChildIdHolder( id )");
    _imp = std::make_shared<Imp>(id);
}

// When the object cannot be created, childEnv holds at most the copy of env and the variable is
// not added. The current environment is appended to childEnv, whereas a given env replaces its
// contents.
AppProcess::ChildIdHolder::ChildIdHolder(const EnvironmentList& env, std::vector<std::string>& childEnv) {
    TraceScope scope(kProcessLevel, "AppProcess::ChildIdHolder::ChildIdHolder( env )");
    _imp = std::make_shared<Imp>();
    if (env) {
        traceLine(kProcessLevel, "Copying environment passed in.");
        if (&*env != &childEnv)
            childEnv = *env;
    }
    if (_imp->_status != Pending) {
        traceLine(kProcessLevel, "Status not pending; will not change environment.");
        return;
    }
    if (!env) {
        traceLine(kProcessLevel, "Copying current process'es environment.");
        for (const char* const* entry = AppProcess::getEnvironment(); entry && *entry; ++entry)
            childEnv.emplace_back(*entry);
    }
    const std::string keyValue = std::string(kVariableName) + "=" + _imp->_sharedMemoryName;
    traceLine(kProcessLevel, "keyValue: ", keyValue);
    // An inherited entry is overwritten instead of adding a second one, because a lookup in the
    // child would find the earlier entry.
    for (std::string& entry : childEnv) {
        if (entry.compare(0, std::strlen(kVariableName), kVariableName) == 0) {
            traceLine(kProcessLevel, "Variable already present.  Modifying it.");
            entry = keyValue;
            return;
        }
    }
    childEnv.push_back(keyValue);
}

AppProcess::ChildIdHolder::~ChildIdHolder() = default;

// Gives -1 both while pending and after a failure; getStatus tells the two apart. Since each call
// polls anew, the id may arrive between a getStatus that said Pending and the getId after it.
int32_t AppProcess::ChildIdHolder::getId() {
    TraceScope scope(kProcessLevel, "Corvane::AppProcess::ChildIdHolder::getId");
    _imp->pollId();
    return _imp->_id;
}

ChildIdHolderView::Status AppProcess::ChildIdHolder::getStatus() {
    TraceScope scope(kProcessLevel, "Corvane::AppProcess::ChildIdHolder::getStatus");
    _imp->pollId();
    return _imp->_status;
}

// Changes only a pending holder, so an id that has already arrived is kept.
void AppProcess::ChildIdHolder::markFailed() {
    if (_imp->_status == Pending)
        _imp->_status = Failed;
}

// True only when this very call wrote the id. The variable is cleared even if its value is then
// refused or the write fails.
bool AppProcess::ChildIdHolder::writeIdForParent() {
    TraceScope scope(kProcessLevel, "Corvane::AppProcess::ChildIdHolder::writeIdForParent");
    const std::string name = AppProcess::getEnvironmentVariable(kVariableName);
    if (name.empty()) {
        traceLine(kProcessLevel, "Env var not present or empty, nothing to do.");
        return false;
    }
    ::unsetenv(kVariableName); // read once: whatever this process starts must not report here
    if (!isHandOverName(name)) {
        traceLine(kProcessLevel, "Env var does not name a process id hand-over, nothing to do.");
        return false;
    }
    if (g_idWritten.load()) {
        traceLine(kProcessLevel, "Id already written, nothing to do.");
        return false;
    }
    try {
        SharedMemoryObject object(bip::open_only, name.c_str(), bip::read_write);
        const int32_t id = AppProcess::getLocalAppProcessId();
        traceLine(kProcessLevel, "id: ", id);
        // An empty object cannot be mapped, so it has to grow before the id is written. Going
        // straight to 4 bytes would let the parent read a zero id and mark the hand-over failed.
        object.truncate(sizeof(int32_t) + 1); // the parent takes the id only at exactly 4 bytes
        {
            // The inner block ends the mapping before the object shrinks.
            bip::mapped_region view(object, bip::read_write);
            std::memcpy(view.get_address(), &id, sizeof id);
            view.flush();
        }
        // This step publishes the id, so it must come after the copy.
        object.truncate(sizeof(int32_t));
    } catch (const std::exception& error) {
        traceLine(kProcessLevel, "Writing pid shared memory failed: ", error.what());
        return false;
    }
    g_idWritten.store(true);
    return true;
}

} // namespace Corvane
