#pragma once
// Reference-counted graphics objects of the viewport pipeline: made with one reference, freed on the
// host heap when the last one goes.

#include "platform/zarnutil/heap.h"

#include <atomic>
#include <utility>

namespace ZarnSDK::Graphics {

class IRefObject : public ZarnHeapOperators {
public:
    virtual ~IRefObject() = default;
    virtual long AddRef() = 0;
    virtual long Release() = 0;
};

class ARefObject : public IRefObject {
public:
    long AddRef() override { return ++count_; }
    long Release() override {
        const long left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    long RefCount() const { return count_; }

private:
    std::atomic<long> count_{1};
};

// Holds one reference; adopts the creator's reference when built from a fresh object.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    static RefPtr Adopt(T* object) {
        RefPtr p;
        p.object_ = object;
        return p;
    }
    static RefPtr Share(T* object) {
        if (object)
            object->AddRef();
        return Adopt(object);
    }
    RefPtr(const RefPtr& other) : object_(other.object_) {
        if (object_)
            object_->AddRef();
    }
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~RefPtr() { reset(); }
    void reset() {
        if (T* object = std::exchange(object_, nullptr))
            object->Release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

} // namespace ZarnSDK::Graphics
