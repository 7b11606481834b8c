#pragma once
// What the converter tells the producer: the unit the model is declared in, and two wishes that
// are kept and handed back but steer nothing.

#include "export/modelfeed/modelfeed_export.h"
#include "platform/qvx/api/options.h"

#include <memory>

namespace QVX {

class MODELFEED_API ZarnProducerOptions : public BaseOptions {
public:
    ZarnProducerOptions();
    ~ZarnProducerOptions() override;
    ZarnProducerOptions(const ZarnProducerOptions&) = delete;
    ZarnProducerOptions& operator=(const ZarnProducerOptions&) = delete;

    void SetUnitType(UnitTypeEnum unit);
    UnitTypeEnum UnitType() const;
    void SetWantHierarchy(bool want);
    bool WantHierarchy() const;
    void SetWantYUpAxis(bool want);
    bool WantYUpAxis() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace QVX
