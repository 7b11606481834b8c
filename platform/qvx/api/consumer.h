#pragma once
// The interface a consumer offers the translation processor.

#include "platform/qvx/api/events.h"
#include "platform/qvx/api/model.h"
#include "platform/qvx/api/options.h"
#include "platform/qvx/api/polygon_mesh.h"
#include "platform/qvx/api/universe.h"

#include <vector>

namespace QVX {

// Attributes of one entity, as a consumer may receive them by id.
class QVX_API EntityAttributes {
public:
    IdSet styles;
};

// A serialised state of an earlier translation.
class QVX_API SnapshotStream {
public:
    std::string bytes;
};

class QVX_API DeleteContext {
public:
    UTF8String reason;
};

// Occurrence paths a consumer does not want to receive.
class QVX_API OccurrencePathCollection {
public:
    std::vector<IdSet> paths;
};

class QVX_API IConsumer {
public:
    virtual ~IConsumer();
    // A listener the consumer wants added for the run, or null.
    virtual QVX::TranslationEventListener* TranslationEventListener() { return nullptr; }
    virtual void BeginProcess(const EventManager* events, const IUniverse* universe,
                              IParameterUtility* parameters) = 0;
    virtual IsValueSpecifiedEnum SupportedExtensions(IdSet&) const { return kValueNotSpecified; }
    virtual const ExtensionDataContent* WorkdataForAnalytics() { return nullptr; }
    virtual void EndProcess() = 0;
    virtual void WorkflowId(const UTF8String&) {}
    virtual void Consume(const UTF8String&, const EntityAttributes&) {}
    virtual ConsumptionReturnTypeEnum Consume(const SnapshotStream&) { return kConsumptionRecorded; }
#define QVX_CONSUME(Kind)                                                                                    \
    virtual ConsumptionReturnTypeEnum Consume(Kind*) {                                                       \
        return kConsumptionRecorded;                                                                         \
    }
    QVX_OBJECT_KINDS(QVX_CONSUME)
#undef QVX_CONSUME
    // Called after a container and everything below it were consumed.
    virtual void EndContainerObjectConsume(const UTF8String&) const {}
    // Services to run on the model before it is consumed; null for none.
    virtual ModelingServiceSettings* CustomizedServices() const {
        return nullptr;
    }
    virtual IsValueSpecifiedEnum PreviousSnapshot(SnapshotStream&) {
        return kValueNotSpecified;
    }
    virtual void Delete(const UTF8String&, const DeleteContext&) {}
    virtual IsValueSpecifiedEnum ExcludedOccurrencePathCollection(OccurrencePathCollection&) {
        return kValueNotSpecified;
    }
    virtual UTF8String SerializedJournalString() const {
        return {};
    }
    virtual void ParseSerializedJournalString(const UTF8String&) {}
};

} // namespace QVX
