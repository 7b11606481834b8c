/*
 * Supplies the codec and malformed-block tests with fixed records and the means to compare them
 * with stored bytes. The Sample functions build a new record on each call, so a test may change
 * its own freely; Encode turns a record into a whole block, type code included, and ReadHexBlock
 * loads the expected bytes from a file. A change to a sample value needs the same change in its
 * golden file, and one that alters a length also moves the field offsets used by the
 * malformed-block tests.
 */
#pragma once
// The records of the golden blocks in tests/data (make_fixtures.py writes the same values), and
// helpers to read those blocks.

#include "export/records/block_encoding.h"
#include "export/records/shipped_records.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace records_test {

inline FRW::ZarnNodeData SampleNode() {
    FRW::ZarnNodeData n;
    // One letter lies outside ASCII, so the name also tests units above 0x7F.
    n.name = u"B\u00f8x";
    n.objectKey = u"Box_mesh";
    n.transform = Matrix3(Point3(1, 0, 0), Point3(0, 0.5f, 0), Point3(0, 0, 2), Point3(10, -20, 30.5f));
    n.visibility = 1;
    n.childNames = {u"Kid"};
    n.materialNames = {u"Red", u"Blue"};
    n.parentName = u"Root";
    return n;
}

inline FRW::ZarnMeshData SampleMesh() {
    FRW::ZarnMeshData m;
    m.name = u"Box_mesh";
    m.vertices = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)};
    m.normals = {Point3(0, 0, 1)};
    m.mapChannels = {1, 3};
    m.faceVertexIndices = {0, 1, 2};
    m.faceNormalIndices = {0, 0, 0};
    m.faceCount = 1;
    m.doubleSided = 1;
    // Entry i here and in mapFaceIndices belongs to mapChannels[i], so the three lists must keep
    // the same length.
    m.mapVertices = {{{0, 0}, {1, 0}, {0, 1}}, {{0.25f, 0.75f}}};
    m.mapFaceIndices = {{0, 1, 2}, {0, 0, 0}};
    // The second group has no faces, which covers an empty array inside a list.
    m.materialFaceGroups = {{{0}, 3}, {{}, 7}};
    return m;
}

inline FRW::ZarnMaterialData SampleMaterial() {
    FRW::ZarnMaterialData m;
    m.name = u"Red";
    m.descriptiveName = u"Red (Standard)";
    m.diffuseColor = {1, 0, 0, 0};
    m.ambientColor = {0.125f, 0.125f, 0.125f, 0};
    m.selfIllumColor = {0, 0, 0, 0.5f};
    m.specularColor = {0.75f, 0.75f, 0.75f, 0};
    m.shininess = 25;
    m.transparency = 0.25f;
    m.diffuseMap = u"Checker";
    m.bumpMap = u"Bumps";
    return m;
}

inline FRW::QVXTextureMapData SampleTextureMap() {
    FRW::QVXTextureMapData t;
    t.name = u"Checker";
    t.descriptiveName = u"Checker (Bitmap)";
    t.imagePath = u"/tex/checker.png";
    // The fractions in these samples are sums of powers of two, so they are exact and can be
    // compared with ==.
    t.offsetU = 0.5;
    t.offsetV = -0.25;
    t.tilingU = 2;
    t.tilingV = 3;
    t.wrapV = FRW::kWrapMirror;
    return t;
}

inline FRW::ZarnFileInfoData SampleFileInfo() {
    FRW::ZarnFileInfoData f;
    f.fileInfoCode = 7;
    f.versionText = u"1.0";
    f.fileName = u"scene.zrn";
    f.timeText = u"2024-01-02 03:04:05";
    f.fileText8 = u"x";
    return f;
}

inline FRW::ShippedSolidBody SampleSolidBody() {
    return {u"/tmp/x/QVX_interm_0.iwbrep", u"Body"};
}

inline FRW::ShippedExportSettings SampleSettings() {
    return {5, FRW::kFormatGltf, 1};
}

// The bytes of a golden block: hex pairs, '#' to the end of a line is a note.
inline std::vector<std::byte> ReadHexBlock(const std::string& file) {
    // A file that cannot be opened gives an empty result and no error.
    std::ifstream in(std::string(ZARN_TEST_DATA) + "/" + file);
    std::vector<std::byte> bytes;
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find returns npos and substr keeps the whole line.
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string pair;
        while (fields >> pair)
            bytes.push_back(static_cast<std::byte>(std::stoi(pair, nullptr, 16)));
    }
    return bytes;
}

template <class Record>
std::vector<std::byte> Encode(const Record& r) {
    std::vector<std::byte> block(FRW::BlockSize(r));
    FRW::EncodeBlock(r, block.data());
    return block;
}

} // namespace records_test
