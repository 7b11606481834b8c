#pragma once
// The framework's IGES writer: a consumer that writes every body and polygon mesh of the model, in
// place, as faces of an IGES file. The file keeps the model's length unit; geometry in another unit
// is converted to it.

#include "platform/qvx/api/consumer.h"

#include <map>
#include <memory>

namespace QVX {

class QVX_API IGESConsumerOptions : public BaseOptions {};

class QVX_API IGESConsumer : public IConsumer {
public:
    // The options are read here and not kept.
    IGESConsumer(const UTF16String& path, const IGESConsumerOptions* options);
    ~IGESConsumer() override;
    IGESConsumer(const IGESConsumer&) = delete;
    IGESConsumer& operator=(const IGESConsumer&) = delete;

    void BeginProcess(const EventManager* events, const IUniverse* universe, IParameterUtility*) override;
    void EndProcess() override {}
    ModelingServiceSettings* CustomizedServices() const override;

    ConsumptionReturnTypeEnum Consume(IFile* file) override;
    ConsumptionReturnTypeEnum Consume(IAssembly* assembly) override;
    ConsumptionReturnTypeEnum Consume(IInstance* instance) override;
    ConsumptionReturnTypeEnum Consume(IPart* part) override;
    ConsumptionReturnTypeEnum Consume(IGeometricSet* set) override;
    ConsumptionReturnTypeEnum Consume(IPolygonMesh* mesh) override;
    ConsumptionReturnTypeEnum Consume(IBrep* body) override;
    using IConsumer::Consume;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace QVX
