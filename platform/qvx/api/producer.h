#pragma once
// The interface a producer offers the translation processor.

#include "platform/qvx/api/events.h"
#include "platform/qvx/api/ids.h"
#include "platform/qvx/api/object.h"
#include "platform/qvx/api/options.h"
#include "platform/qvx/api/universe.h"

namespace QVX {

class QVX_API IProducer {
public:
    virtual ~IProducer();
    virtual const FileQueryResult* QueryFile() = 0;
    // Throws when the model has no root.
    virtual RootId RootObjectId() = 0;
    virtual const IUniverse* LoadUniverse() = 0;
    virtual const ExtensionDataContent* WorkdataForAnalytics() { return nullptr; }
    // The object of that id, owned by the producer; null when there is none.
    virtual IObject* Load(const UTF8String& id) = 0;
    virtual void Unload(const UTF8String&) {}
    // The processor no longer needs the object.
    virtual void Dispose(const UTF8String& id) = 0;
    virtual void BeginProcess(const IdSet& wantedIds, const FilterOptions* filter, const EventManager* events,
                              IParameterUtility* parameters) = 0;
    virtual void EndProcess() = 0;
    virtual UTF8String WorkflowId() const { return {}; }
    virtual UTF8String SerializedJournalString() const { return {}; }
    virtual void ParseSerializedJournalString(const UTF8String&) {}
};

} // namespace QVX
