// Checks the files the main job writes with the readers the tests use: IGES files with the modelling
// kernel's IGES reader, scene-cache archives with the project's own archive reader, which shares no
// code with the writer. Prints one line per file, "FILE: verdict"; exits 1 when a reader refuses a file.

#include "platform/alembic/reader/archive_reader.h"
#include "platform/qvx/testing/iges_contents.h"

#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Standard_Failure.hxx>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

namespace {

const char* UnitName(int flag) {
    switch (flag) {
    case 1:
        return "inches";
    case 2:
        return "millimetres";
    case 4:
        return "feet";
    case 6:
        return "metres";
    case 7:
        return "kilometres";
    case 10:
        return "centimetres";
    default:
        return "unknown units";
    }
}

std::string CheckIges(const std::filesystem::path& file) {
    // The kernel's reader reports on standard output; the verdict line says what counts.
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    QVX::Testing::IgesContents read;
    try {
        read = QVX::Testing::ReadIgesContents(file);
    } catch (const Standard_Failure& failure) { // the kernel's own exceptions, a file with no shape
        throw std::runtime_error(std::string("the IGES reader fails: ") + failure.DynamicType()->Name() +
                                 " (" + failure.GetMessageString() + ")");
    }
    const auto& b = read.bounds;
    char text[256];
    std::snprintf(text, sizeof text, "IGES reader: %d faces, %.3g x %.3g x %.3g %s", read.faces, b[3] - b[0],
                  b[4] - b[1], b[5] - b[2], UnitName(read.unit));
    return text;
}

// Objects by schema ("PolyMesh" for "AbcGeom_PolyMesh_v1"), and the most samples any property holds.
void Count(const abcread::Object& object, std::map<std::string, int>& schemas, uint64_t& samples) {
    const auto schema = object.metaDataMap.find("schema");
    if (schema != object.metaDataMap.end()) {
        std::string name = schema->second;
        if (name.rfind("AbcGeom_", 0) == 0)
            name = name.substr(8);
        name = name.substr(0, name.rfind("_v"));
        ++schemas[name];
    }
    auto walk = [&](const abcread::Property& property, auto& self) -> void {
        samples = std::max(samples, property.numSamples);
        for (const auto& child : property.children)
            self(child, self);
    };
    walk(object.properties, walk);
    for (const auto& child : object.children)
        Count(child, schemas, samples);
}

std::string CheckArchive(const std::filesystem::path& file) {
    const abcread::Archive archive(file.string());
    std::map<std::string, int> schemas;
    uint64_t samples = 0;
    Count(archive.top, schemas, samples);
    std::string text = "archive reader: " + archive.storage + ",";
    for (const auto& [name, count] : schemas)
        text += " " + std::to_string(count) + " " + name + ",";
    text += " " + std::to_string(samples) + " samples at most";
    if (archive.storage == "Ogawa") {
        const auto mismatches = archive.verify();
        text += mismatches.empty()
                    ? ", every hash matches"
                    : ", " + std::to_string(mismatches.size()) + " hashes DIFFER: " + mismatches.front();
        if (!mismatches.empty())
            throw std::runtime_error(text);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: outputcheck FILE.igs|FILE.abc...\n", stderr);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path file = argv[i];
        try {
            const std::string extension = file.extension().string();
            if (extension == ".igs" || extension == ".iges")
                std::printf("%s: %s\n", argv[i], CheckIges(file).c_str());
            else if (extension == ".abc")
                std::printf("%s: %s\n", argv[i], CheckArchive(file).c_str());
            else
                throw std::runtime_error("no reader for this kind of file");
        } catch (const std::exception& error) {
            std::printf("%s: REFUSED: %s\n", argv[i], error.what());
            status = 1;
        }
    }
    return status;
}
