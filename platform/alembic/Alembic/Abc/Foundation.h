/*
 * Gathers in one namespace the library and Imath names that the wrappers use, including all of
 * Alembic::Util. The N and P names are aliases of V types, not new types: N3f, P3f and V3f are the
 * same to the compiler, so overloads and template specializations cannot tell them apart.
 */
#pragma once
// Names the Abc layer shares with the layers below, and the Imath value types of samples.

#include "Alembic/AbcCoreAbstract/All.h"

#include <Imath/ImathBox.h>
#include <Imath/ImathColor.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

namespace Alembic::Abc {

namespace AbcA = ::Alembic::AbcCoreAbstract;
using namespace ::Alembic::Util;

using AbcA::ArchiveWriterPtr;
using AbcA::ArraySample;
using AbcA::DataType;
using AbcA::kArrayProperty;
using AbcA::kCompoundProperty;
using AbcA::kScalarProperty;
using AbcA::MetaData;
using AbcA::ObjectHeader;
using AbcA::PropertyHeader;
using AbcA::PropertyType;
using AbcA::TimeSampling;
using AbcA::TimeSamplingPtr;
using AbcA::TimeSamplingType;

using Imath::Box2d;
using Imath::Box2f;
using Imath::Box3d;
using Imath::Box3f;
using Imath::C3f;
using Imath::C4f;
using Imath::M33d;
using Imath::M33f;
using Imath::M44d;
using Imath::M44f;
using Imath::Quatd;
using Imath::Quatf;
using Imath::V2d;
using Imath::V2f;
using Imath::V2i;
using Imath::V3d;
using Imath::V3f;
using Imath::V3i;
using N2f = V2f;
using N3f = V3f;
using N3d = V3d;
using P2f = V2f;
using P2d = V2d;
using P3f = V3f;
using P3d = V3d;

// A tag that selects the constructors taking over an existing writer pointer instead of creating
// something in the archive.
enum WrapExistingFlag { kWrapExisting };

} // namespace Alembic::Abc
