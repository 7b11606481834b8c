#pragma once
// Named shared-memory objects that processes of one user exchange: created by their owner only,
// readable and writable by that user alone.

#include <boost/interprocess/shared_memory_object.hpp>

#include <sys/stat.h>

#include <optional>
#include <string>

namespace Corvane {

using SharedMemoryObject = boost::interprocess::shared_memory_object;

inline boost::interprocess::permissions ownerOnlyPermissions() {
    return boost::interprocess::permissions(S_IRUSR | S_IWUSR);
}

// The owner and mode of an open object, or none when they cannot be told.
inline std::optional<struct stat> sharedMemoryStatus(const SharedMemoryObject& object) {
    struct stat status;
    if (::fstat(object.get_mapping_handle().handle, &status) != 0)
        return std::nullopt;
    return status;
}

} // namespace Corvane
