// 100 material documents sharing four 4096 x 4096 maps (base colour, metalness, roughness and a
// normal map), converted into one glTF document, .gltf and .glb, against what any conversion has to
// do at least once: decode the four maps with stb and encode the images it writes (counter
// stb_decode_encode_s: the best of three decodes plus the encoding of the .gltf's image files, the
// anchor of the conversion's time; stb_decode_s alone as before).

#include "bench/ratio_reporter.h"
#include "export/meshsink/materials/material_document.h"

#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// At four bytes a pixel one decoded map takes 4096 * 4096 * 4 = 67,108,864 bytes, so the four
// together take 256 MiB.
constexpr int kSide = 4096;
constexpr int kMaterials = 100;
// Prepare uses a map's position here as its seed, and Document spells the same file names out
// again, so a renamed map has to change in both places.
const char* const kMaps[] = {"albedo.png", "metal.png", "rough.png", "normal.png"};

// The folder is made on the first call and stays the same for the whole process. The process id in
// its name keeps two runs at the same time apart.
const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path f =
            fs::temp_directory_path() / ("meshsink_material_bench_" + std::to_string(getpid()));
        fs::create_directories(f / "documents");
        return f;
    }();
    return folder;
}

// Smooth gradients with a little structure, as painted maps are.
void WriteMap(const fs::path& path, int seed) {
    std::vector<unsigned char> pixels(std::size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Rows follow each other without padding: pixel (1, 1) starts at byte (4096 + 1) * 4 =
            // 16388.
            unsigned char* p = &pixels[(std::size_t(y) * kSide + std::size_t(x)) * 4];
            // The cast keeps the low eight bits, so the gradient wraps: with seed 3, x = 4095
            // gives 255 + 120 = 375, stored as 119. The seed enters red and blue only; green is
            // the same in all four maps.
            p[0] = static_cast<unsigned char>((x >> 4) + seed * 40);
            p[1] = static_cast<unsigned char>((y >> 4) ^ (x >> 8));
            p[2] = static_cast<unsigned char>(((x + y) >> 5) * (seed + 1));
            p[3] = 255;
        }
    }
    stbi_write_png(path.string().c_str(), kSide, kSide, 4, pixels.data(), kSide * 4);
}

// Only the material's name depends on the index. Base colour, metalness and roughness point
// straight at bitmaps A, B and C, while the normal goes through N to D. The file names are
// relative, and Prepare writes the maps beside the documents.
std::string Document(int index) {
    const std::string name = "M" + std::to_string(index);
    // The result starts as a std::string because two character pointers cannot be joined with +.
    auto bitmap = [](const char* node, const char* type, const char* file) {
        return std::string("  <krvl:bitmap name=\"") + node + "\" type=\"" + type + "\">\n" +
               "    <input name=\"file\" type=\"filename\" value=\"" + file + "\" />\n" +
               "    <input name=\"uv_scale\" type=\"vector2\" value=\"1,1\" />\n  </krvl:bitmap>\n";
    };
    return "<?xml version=\"1.0\"?>\n<materialx version=\"1.38\">\n  <surfacematerial name=\"" + name +
           "\" type=\"material\">\n    <input name=\"surfaceshader\" type=\"surfaceshader\" nodename=\"S\" "
           "/>\n"
           "  </surfacematerial>\n  <standard_surface name=\"S\" type=\"surfaceshader\">\n"
           "    <input name=\"base_color\" type=\"color3\" nodename=\"A\" />\n"
           "    <input name=\"metalness\" type=\"float\" nodename=\"B\" />\n"
           "    <input name=\"specular_roughness\" type=\"float\" nodename=\"C\" />\n"
           "    <input name=\"normal\" type=\"vector3\" nodename=\"N\" />\n  </standard_surface>\n"
           "  <normalmap name=\"N\" type=\"vector3\"><input name=\"in\" type=\"vector3\" nodename=\"D\" "
           "/></normalmap>\n" +
           bitmap("A", "color3", "albedo.png") + bitmap("B", "float", "metal.png") +
           bitmap("C", "float", "rough.png") + bitmap("D", "vector3", "normal.png") + "</materialx>\n";
}

// Both benchmarks call this before their timed loops. The static initializer writes the files once
// per process, whichever benchmark runs first.
void Prepare() {
    static const bool ready = [] {
        for (int i = 0; i < 4; ++i)
            WriteMap(Folder() / "documents" / kMaps[i], i);
        // Each temporary stream is closed at the end of its statement, so a document is flushed
        // before the next one is opened. Convert builds the same names again to read them.
        for (int i = 0; i < kMaterials; ++i)
            std::ofstream(Folder() / "documents" / ("M" + std::to_string(i) + ".mtlx")) << Document(i);
        return true;
    }();
    (void)ready;
}

void DecodeMaps() {
    for (const char* map : kMaps) {
        int w = 0, h = 0, n = 0;
        // The last argument asks for four channels whatever the file holds; n only receives the
        // file's own count.
        stbi_uc* data = stbi_load((Folder() / "documents" / map).string().c_str(), &w, &h, &n, 4);
        benchmark::DoNotOptimize(data);
        stbi_image_free(data);
    }
}

// The reference: the four maps decoded once each, the best of three tries.
double DecodeSeconds() {
    // Prepare must have run before the first call, which reads the maps from disk. Later calls
    // return the stored time without decoding again.
    static const double seconds = [] {
        double best = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto start = std::chrono::steady_clock::now();
            DecodeMaps();
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The first try replaces the initial 0, which would otherwise win every comparison:
            // 0.9, 0.8 and 0.85 s give 0.8.
            best = attempt == 0 ? took : std::min(best, took);
        }
        return best;
    }();
    return seconds;
}

// Converts the materials for a document in `out`, whose image files stay staged until the document's
// files are committed; false when they did not convert.
bool Convert(const fs::path& out, bool binary, QVX::GltfDocument& document) {
    fs::create_directories(out);
    document.files.SetMainFile(out / (binary ? "materials.glb" : "materials.gltf"));
    QVX::MeshRecord record;
    int last = -1;
    for (int i = 0; i < kMaterials; ++i)
        last = QVX::ConvertMaterialXDocument(
            nullptr, (Folder() / "documents" / ("M" + std::to_string(i) + ".mtlx")).string(), out.string(),
            document, 11, record, binary, 1);
    // Success means that the last call returned index 99 and that there are 300 textures. Each
    // material has three textures from its four maps, because glTF keeps metalness and roughness
    // in one texture.
    return last == kMaterials - 1 && document.model.textures.size() == 3 * kMaterials;
}

// The encoding of the image files a .gltf conversion writes, with stb as the writer encodes them:
// each decoded and then encoded again, the best of three.
double EncodeSeconds() {
    static const double seconds = [] {
        const fs::path out = Folder() / "written";
        QVX::GltfDocument document;
        std::string error;
        // Commit has to come before the folder is read, since the image files are only staged
        // until then. After a failure the encoding time is 0, and the benchmark's sum holds the
        // decoding alone.
        if (!Convert(out, false, document) || !document.files.Commit(error))
            return 0.0;
        struct Image {
            int w = 0, h = 0;
            bool jpeg = false;
            stbi_uc* pixels = nullptr;
        };
        // The entries hold plain pointers from stb, and copying an Image copies only the pointer.
        // The pixels stay alive through all three tries and are freed once, after the last.
        std::vector<Image> images;
        for (const auto& entry : fs::directory_iterator(out)) {
            Image image;
            int n = 0;
            image.jpeg = entry.path().extension() != ".png";
            image.pixels = stbi_load(entry.path().string().c_str(), &image.w, &image.h, &n, 4);
            // The folder also receives files that are not images, such as the .gltf; stb returns
            // null for them and they are left out. That is why treating every extension but .png
            // as JPEG does no harm above.
            if (image.pixels)
                images.push_back(image);
        }
        // The encoders hand their bytes to this callback, which drops them, so the measured time
        // has no disk writes in it.
        const auto discard = [](void*, void*, int) {};
        double best = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto start = std::chrono::steady_clock::now();
            for (const Image& image : images)
                if (image.jpeg)
                    stbi_write_jpg_to_func(discard, nullptr, image.w, image.h, 4, image.pixels, 100);
                else
                    stbi_write_png_to_func(discard, nullptr, image.w, image.h, 4, image.pixels, image.w * 4);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = attempt == 0 ? took : std::min(best, took);
        }
        for (const Image& image : images)
            stbi_image_free(image.pixels);
        fs::remove_all(out);
        return best;
    }();
    return seconds;
}

void BM_ConvertMaterials(benchmark::State& state) {
    Prepare();
    const bool binary = state.range(0) == 1;
    // Both references are measured before the timed loop and kept for the second format.
    // EncodeSeconds runs a whole .gltf conversion itself, so the first timed conversion is not the
    // first in the process.
    const double reference = DecodeSeconds();
    const double encoding = EncodeSeconds();
    for (auto _ : state) {
        const fs::path out = Folder() / (binary ? "glb" : "gltf");
        QVX::GltfDocument document;
        if (!Convert(out, binary, document)) {
            // After SkipWithError the loop has to be left by hand, as the library requires.
            state.SkipWithError("the materials were not converted");
            break;
        }
        std::set<std::string> files;
        // Many image entries can name the same file; the set counts each name once. The binary
        // form is counted by image name instead of by uri.
        for (const auto& image : document.model.images)
            files.insert(binary ? image.name : image.uri);
        state.counters["image_files"] = double(files.size());
        benchmark::DoNotOptimize(document.model.materials.data());
        // Removing the output folder is kept out of the measured time.
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.counters["stb_decode_s"] = reference;
    // main names this counter in its ratio, so both spellings must change together.
    state.counters["stb_decode_encode_s"] = reference + encoding;
}
// Argument 0 converts to .gltf and 1 to .glb. Real time is used because the references are
// wall-clock times too.
BENCHMARK(BM_ConvertMaterials)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_StbDecodeMaps(benchmark::State& state) {
    Prepare();
    for (auto _ : state)
        DecodeMaps();
}
BENCHMARK(BM_StbDecodeMaps)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    const int status = bench::RunWithRatios(
        argc, argv,
        {{"BM_ConvertMaterials/*", "BM_ConvertMaterials/* stb_decode_encode_s", bench::AtMost(2)}});
    // The error code overload does not throw for a file system error, so a failed cleanup leaves
    // the status as it was. If no benchmark ran, Folder() creates the folder here just before it
    // is removed.
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    return status;
}
