#pragma once
// A consumer that writes every object it is handed as text, in arrival order: ids, labels, units,
// matrices, triangles with their index lists, style sets, texture vertex sets, styles and textures.

#include "platform/qvx/api/consumer.h"

#include <sstream>
#include <string>

namespace modelfeed_test {

class DumpConsumer : public QVX::IConsumer {
public:
    void BeginProcess(const QVX::EventManager*, const QVX::IUniverse* universe,
                      QVX::IParameterUtility*) override;
    void EndProcess() override {}
    QVX::ConsumptionReturnTypeEnum Consume(QVX::IFile* file) override;
    QVX::ConsumptionReturnTypeEnum Consume(QVX::IPart* part) override;
    QVX::ConsumptionReturnTypeEnum Consume(QVX::IGeometricSet* set) override;
    QVX::ConsumptionReturnTypeEnum Consume(QVX::IPolygonMesh* mesh) override;
    QVX::ConsumptionReturnTypeEnum Consume(QVX::IRenderStyle* style) override;
    QVX::ConsumptionReturnTypeEnum Consume(QVX::IMaterialTexture* texture) override;

    std::string Text() const { return m_out.str(); }

private:
    std::ostringstream m_out;
};

// One mesh as the dump writes it, for tests that look at a mesh alone.
std::string DumpMesh(const QVX::IPolygonMesh& mesh);

} // namespace modelfeed_test
