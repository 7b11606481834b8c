#pragma once
// A consumer for tests that records what arrives, in arrival order, with the values it read.

#include "platform/qvx/api/consumer.h"

#include <optional>
#include <string>
#include <vector>

namespace QVX::Testing {

struct ConsumedObject {
    std::string kind; // "IFile", "IPolygonMesh", ...
    UTF8String id;
    UTF16String label;
    std::optional<UnitTypeEnum> lengthUnit;
    std::optional<Matrix3d> transform;   // geometric sets and instances
    std::vector<PolygonVertex> vertices; // polygon meshes
    std::vector<Normal> normals;
    std::vector<UTF8String> children;
    bool isRoot = false;
};

class RecordingConsumer : public IConsumer {
public:
    // With `wantMetres`, the consumer asks for lengths in metres; with `childFirst`, for the
    // mixed dispatch order with every child before its container; with `wantMeshes`, for bodies as
    // polygon meshes.
    explicit RecordingConsumer(bool wantMetres = true, bool childFirst = true, bool wantMeshes = true);
    ~RecordingConsumer() override;

    void BeginProcess(const EventManager* events, const IUniverse* universe, IParameterUtility*) override;
    // Writes `fileToWrite`, when set, as a writer writes its file when the translation ends.
    void EndProcess() override;
    ModelingServiceSettings* CustomizedServices() const override { return &m_services; }
    void EndContainerObjectConsume(const UTF8String& id) const override { endedContainers.push_back(id); }

#define QVX_RECORD(Kind) ConsumptionReturnTypeEnum Consume(Kind* object) override;
    QVX_OBJECT_KINDS(QVX_RECORD)
#undef QVX_RECORD

    // Throw a FileException when the object of that id arrives.
    UTF8String throwAtId;
    UTF16String fileToWrite;

    std::vector<ConsumedObject> consumed;
    // Pointers as handed over, to check they stay valid until EndProcess.
    std::vector<const IObject*> handedOver;
    mutable std::vector<UTF8String> endedContainers;
    int beginCalls = 0, endCalls = 0;
    const EventManager* events = nullptr;
    const IUniverse* universe = nullptr;

    std::vector<std::string> Kinds() const;
    std::vector<UTF8String> Ids() const;
    const ConsumedObject* Find(const UTF8String& id) const;

private:
    ConsumedObject& Record(const char* kind, IObject* object);
    mutable EditableModelingServiceSettings m_services;
};

} // namespace QVX::Testing
