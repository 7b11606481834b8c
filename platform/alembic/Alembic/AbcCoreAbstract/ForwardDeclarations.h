/*
 * Declares the writer classes and their shared pointers by name only, so headers can pass them
 * around without including the full definitions. Code that calls a method on one needs the header
 * that defines the class.
 */
#pragma once

#include "Alembic/Util/All.h"

#include <memory>

namespace Alembic::AbcCoreAbstract {

using namespace Alembic::Util;

class ArchiveWriter;
class ObjectWriter;
class BasePropertyWriter;
class CompoundPropertyWriter;
class ScalarPropertyWriter;
class ArrayPropertyWriter;
class TimeSampling;

using ArchiveWriterPtr = std::shared_ptr<ArchiveWriter>;
using ObjectWriterPtr = std::shared_ptr<ObjectWriter>;
using BasePropertyWriterPtr = std::shared_ptr<BasePropertyWriter>;
using CompoundPropertyWriterPtr = std::shared_ptr<CompoundPropertyWriter>;
using ScalarPropertyWriterPtr = std::shared_ptr<ScalarPropertyWriter>;
using ArrayPropertyWriterPtr = std::shared_ptr<ArrayPropertyWriter>;
using TimeSamplingPtr = std::shared_ptr<TimeSampling>;

} // namespace Alembic::AbcCoreAbstract
