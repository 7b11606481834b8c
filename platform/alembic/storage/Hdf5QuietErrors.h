#pragma once
// HDF5 prints its error stack unless told not to; callers turn failures into exceptions
// themselves, so the printing is switched off for as long as one of these lives.

#include <hdf5.h>

namespace Alembic::Storage {

class Hdf5QuietErrors {
public:
    Hdf5QuietErrors() {
        H5Eget_auto2(H5E_DEFAULT, &m_func, &m_data);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    ~Hdf5QuietErrors() { H5Eset_auto2(H5E_DEFAULT, m_func, m_data); }
    Hdf5QuietErrors(const Hdf5QuietErrors&) = delete;
    Hdf5QuietErrors& operator=(const Hdf5QuietErrors&) = delete;

private:
    H5E_auto2_t m_func = nullptr;
    void* m_data = nullptr;
};

} // namespace Alembic::Storage
