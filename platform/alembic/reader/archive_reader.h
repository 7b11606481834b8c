#pragma once
// A small reader of scene-cache archives, independent of the writer, for tests: objects,
// properties with their headers and stored samples, metadata, time samplings and hashes.
// Every malformed input gives abcread::Error with a clear text.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace abcread {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Digest = std::string; // 32 lower-case hex digits, in stored byte order

// One stored sample of a scalar or array property.
struct Slot {
    uint64_t dataOffset = 0; // 0 for empty data
    Digest key;              // all zeros for empty data
    std::vector<uint8_t> bytes;
    bool hasDims = false; // a dimensions block was stored
    std::vector<uint64_t> dims;
};

enum class Kind { Compound, Scalar, Array };

struct TimeSampling {
    uint32_t maxSamples = 0;
    double timePerCycle = 0;
    std::vector<double> storedTimes;
    bool acyclic() const;
};

struct Property {
    std::string name;
    Kind kind = Kind::Compound;
    std::string metaData; // serialized
    std::map<std::string, std::string> metaDataMap;

    // scalar and array
    int pod = 0;
    int extent = 0;
    bool scalarLike = false;
    bool homogenous = false;
    uint64_t numSamples = 0;
    uint64_t firstChanged = 0;
    uint64_t lastChanged = 0;
    uint32_t timeSamplingIndex = 0;
    std::vector<Slot> slots;

    // compound
    std::vector<Property> children;

    const Property* child(const std::string& iName) const;
    // "a/b/c" below this compound.
    const Property* find(const std::string& iPath) const;

    // The stored slot that holds sample i.
    size_t slotIndex(uint64_t iSample) const;
    const Slot& sample(uint64_t iSample) const;
    // The values of sample i; T must have the size of the property's type.
    template <class T>
    std::vector<T> values(uint64_t iSample) const;
    std::vector<std::string> strings(uint64_t iSample) const;
    // The number of elements of sample i (points, not values).
    uint64_t numPoints(uint64_t iSample) const;
};

struct Object {
    std::string name;
    std::string fullName;
    std::string metaData;
    std::map<std::string, std::string> metaDataMap;
    Property properties; // the top compound
    std::vector<Object> children;
    Digest storedPropertiesHash;
    Digest storedChildrenHash;

    const Object* child(const std::string& iName) const;
    const Property* property(const std::string& iPath) const { return properties.find(iPath); }
};

class Archive {
public:
    // Reads and checks the whole file; throws Error.
    explicit Archive(const std::string& iFileName);

    // "Ogawa" or "HDF5"; only Ogawa archives carry hashes.
    std::string storage;
    int32_t fileVersion = 0;
    int32_t libraryVersion = 0;
    std::string metaData;
    std::map<std::string, std::string> metaDataMap;
    std::vector<TimeSampling> timeSamplings;
    Object top;
    uint64_t fileSize = 0;
    // Offsets of all distinct data blocks that sample slots refer to.
    std::vector<uint64_t> sampleBlocks;

    // "/a/b" from the top; null when absent.
    const Object* object(const std::string& iPath) const;
    // Recomputes every sample key and every stored hash; answers one line per mismatch.
    std::vector<std::string> verify() const;
};

std::map<std::string, std::string> ParseMetaData(const std::string& iSerialized);

template <class T>
std::vector<T> Property::values(uint64_t iSample) const {
    const Slot& s = sample(iSample);
    if (s.bytes.size() % sizeof(T) != 0)
        throw Error("property " + name + ": sample size " + std::to_string(s.bytes.size()) +
                    " is not a multiple of the value size " + std::to_string(sizeof(T)));
    std::vector<T> out(s.bytes.size() / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), s.bytes.data(), s.bytes.size());
    return out;
}

} // namespace abcread
