#pragma once
// Owns the objects a producer made for one translation and finds them by id.

#include "platform/qvx/api/object.h"

#include <map>
#include <memory>
#include <vector>

namespace QVX {

class QVX_API ObjectCollector {
public:
    ObjectCollector();
    ~ObjectCollector();
    ObjectCollector(const ObjectCollector&) = delete;
    ObjectCollector& operator=(const ObjectCollector&) = delete;

    // Takes the object; an object whose id is registered already replaces nothing and is kept
    // alive until Destroy, so pointers handed out stay valid. Answers the object.
    IObject* AddObject(std::unique_ptr<IObject> object);
    // The registered object of that id, or null (also once it was disposed of).
    IObject* QueryObject(const UTF8String& id) const;
    bool HasObject(const UTF8String& id) const;
    // The framework is done with the object: it is no longer found, and is freed by Destroy.
    void Dispose(const UTF8String& id);
    // Frees every object.
    void Destroy();
    std::size_t Size() const { return m_byId.size(); }

private:
    std::vector<std::unique_ptr<IObject>> m_owned;
    std::map<UTF8String, IObject*> m_byId;
};

} // namespace QVX
