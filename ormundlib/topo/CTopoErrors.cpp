/*
 * Collects topology defects in a table and answers questions about the whole set. Appending stores
 * a clone, so the caller's defect can change or go away afterwards without touching the list. The
 * code and severity queries walk the table and stop at the first match, while the combined message
 * is put together from the messages of the stored defects.
 */
#include "ormundlib/topo/CTopoErrors.h"

#include <memory>
#include <string>
#include <utility>

namespace NOMD {

CTopoErrors::CTopoErrors() : CVal(VT_TABLE, none) {
    Add("Errors", CRef(VT_TABLE, none));
    CRef msg(std::string(), alwaysUpdate);
    msg->SetUpdateFunction(&CTopoErrors::UpdateMsg);
    msg->SetParent(this);
    Add("Msg", msg);
}

CTopoErrors::CTopoErrors(const CTopoErrors& other) = default;

CTopoErrors& CTopoErrors::operator=(const CTopoErrors& other) {
    CVal::operator=(other);
    return *this;
}

CTopoErrors::~CTopoErrors() = default;

CTopoErrors* CTopoErrors::Clone() const {
    return std::make_unique<CTopoErrors>(*this).release();
}

void CTopoErrors::Add(const CTopoError& error) {
    CTable& errors = SetTable("Errors");
    // The current size serves as the key, so defects are named "0", "1", "2" in order of arrival.
    errors.Add(std::to_string(errors.Size()), CRef(error.Clone()));
}

void CTopoErrors::Clear() {
    SetTable("Errors").Clear();
    Set("Msg").SetString().clear();
}

bool CTopoErrors::Empty() const {
    return GetTable("Errors").IsEmpty();
}

unsigned CTopoErrors::ErrorsNB() const {
    return unsigned(GetTable("Errors").Size());
}

const CTopoError& CTopoErrors::GetError(unsigned index) const {
    const CVal& e = *GetTable("Errors").GetAt(index);
    e.UpdateIfNeeded();
    // A reference cast throws std::bad_cast when the entry is of another type, rather than giving
    // null.
    return dynamic_cast<const CTopoError&>(e);
}

CTopoError& CTopoErrors::SetError(unsigned index) {
    return dynamic_cast<CTopoError&>(*SetTable("Errors").SetAt(index));
}

bool CTopoErrors::HasError(CTopoError::TOPO_ERRORS code) const {
    for (const CRef& e : GetTable("Errors"))
        if (e->GetInt("Code") == code)
            return true;
    return false;
}

bool CTopoErrors::HasFatalError() const {
    for (const CRef& e : GetTable("Errors"))
        if (e->GetBool("Fatal"))
            return true;
    return false;
}

std::string CTopoErrors::Msg() const {
    return GetString("Msg");
}

void CTopoErrors::UpdateMsg(CVal* msg) {
    const CTopoErrors& list = dynamic_cast<const CTopoErrors&>(msg->SetParent());
    std::string text;
    for (const CRef& e : list.GetTable("Errors"))
        text += e->GetString("Msg");
    // One fatal defect is enough for the closing notice, which comes once, after the individual
    // messages.
    if (list.HasFatalError())
        text +=
            "***The mesh contains some topology error than Ormund cannot handle, please correct these errors "
            "and try again***\n";
    msg->SetString() = std::move(text);
}

} // namespace NOMD
