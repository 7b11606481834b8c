#pragma once
// The kit's memory pool and context. Bodies live in a context and must not outlive it; objects
// the kit makes on its own (approximating curves) belong to the context.

#include "platform/solidkit/iw_base.h"

#include <memory>
#include <mutex>
#include <vector>

class IW_API IwMemPool {
public:
    // The sizes are hints; zero picks the defaults. The context the pool is given to owns it.
    static IwMemPool* CreateMemPool(long blockSize, long blockCount, long growBy);
    virtual ~IwMemPool();

private:
    IwMemPool() = default;
};

class IW_API IwContext {
public:
    // Takes the pool. The four numbers size the kit's caches and are hints only.
    IwContext(IwMemPool* pool, long objectCache, long curveCache, long surfaceCache, long topologyCache);
    ~IwContext();
    IwContext(const IwContext&) = delete;
    IwContext& operator=(const IwContext&) = delete;

    // Keeps the object until the context goes; answers it.
    template <typename T>
    T* Adopt(std::unique_ptr<T> object) {
        T* raw = object.get();
        std::lock_guard lock(m_mutex);
        m_adopted.push_back(std::move(object));
        return raw;
    }
    std::size_t AdoptedCount() const;

private:
    std::unique_ptr<IwMemPool> m_pool;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<IwObject>> m_adopted;
};
