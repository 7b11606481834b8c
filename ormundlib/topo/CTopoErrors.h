#pragma once
// The topological defects found by one build or check: "Errors" holds a clone of each under "0",
// "1", ... and "Msg" concatenates their messages. A build that meets an unrepairable or fatal defect
// throws a copy of the list by value.

#include "ormundlib/topo/CTopoError.h"
#include "ormundlib/uvsolve_export.h"

namespace NOMD {

class UVSOLVE_EXPORT CTopoErrors : public CVal {
public:
    CTopoErrors();
    CTopoErrors(const CTopoErrors& other);
    CTopoErrors& operator=(const CTopoErrors& other);
    ~CTopoErrors() override;
    CTopoErrors* Clone() const override;

    using CVal::Add;
    // Appends a clone of the error.
    void Add(const CTopoError& error);
    void Clear();
    bool Empty() const;
    unsigned ErrorsNB() const;
    const CTopoError& GetError(unsigned index) const;
    CTopoError& SetError(unsigned index);
    bool HasError(CTopoError::TOPO_ERRORS code) const;
    bool HasFatalError() const;
    std::string Msg() const;

private:
    static void UpdateMsg(CVal* msg);
};

} // namespace NOMD
