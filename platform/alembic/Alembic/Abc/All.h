#pragma once

#include "Alembic/Abc/ArchiveInfo.h"
#include "Alembic/Abc/OArchive.h"
#include "Alembic/Abc/OCompoundProperty.h"
#include "Alembic/Abc/OObject.h"
#include "Alembic/Abc/OSchema.h"
#include "Alembic/Abc/OSimpleProperty.h"
#include "Alembic/Abc/OTypedProperties.h"
