/*
 * Keeps the converter's settings in a private Impl, where each setter replaces one value and its
 * getter returns the latest.
 */
#include "export/modelfeed/producer_options.h"

namespace QVX {

// These defaults also apply when ModelFeed is given no options: its bodies and meshes are then
// declared in inches.
struct ZarnProducerOptions::Impl {
    bool wantHierarchy = true;
    bool wantYUpAxis = true;
    UnitTypeEnum unit = kInch;
};

ZarnProducerOptions::ZarnProducerOptions() : m_impl(std::make_unique<Impl>()) {}
ZarnProducerOptions::~ZarnProducerOptions() = default;

void ZarnProducerOptions::SetUnitType(UnitTypeEnum unit) {
    m_impl->unit = unit;
}
UnitTypeEnum ZarnProducerOptions::UnitType() const {
    return m_impl->unit;
}
void ZarnProducerOptions::SetWantHierarchy(bool want) {
    m_impl->wantHierarchy = want;
}
bool ZarnProducerOptions::WantHierarchy() const {
    return m_impl->wantHierarchy;
}
void ZarnProducerOptions::SetWantYUpAxis(bool want) {
    m_impl->wantYUpAxis = want;
}
bool ZarnProducerOptions::WantYUpAxis() const {
    return m_impl->wantYUpAxis;
}

} // namespace QVX
