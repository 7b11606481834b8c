#pragma once

#include "Alembic/AbcCoreHDF5/ReadWrite.h"
