/*
 * Combines several texture maps into one RGBA image, pixel by pixel. Each merge hands Merge a
 * formula that reads the sources as working values; CheckMaps settles the common size and
 * colour-space flag and posts the warnings, SetUpResult allocates the result, and ForRowRanges
 * runs the formula, on several threads for large images. The result has to be set up before the
 * threads start, since they share its pixel buffer and write separate rows of it. AverageGreyImage
 * works on a single source and goes without the checks.
 */
#include "export/meshsink/materials/map_merging.h"

#include "export/meshsink/consumer_events.h"
#include "export/meshsink/materials/color_space.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace QVX {

namespace {

// The working area and colour space CheckMaps settles for a merge. It stays 0 x 0 when no source
// has pixels, and the pixel loops then do nothing.
struct MergeFrame {
    int32_t width = 0, height = 0;
    bool gamma22 = false;
};

MergeFrame CheckMaps(const EventManager* events, std::initializer_list<const TextureImage*> sources,
                     const char* suffix) {
    std::vector<const TextureImage*> maps;
    for (const TextureImage* source : sources)
        if (source->HasPixels())
            maps.push_back(source);
    MergeFrame frame;
    if (maps.empty())
        return frame;
    frame.width = maps.front()->width;
    frame.height = maps.front()->height;
    bool sizesDiffer = false;
    for (const TextureImage* map : maps) {
        sizesDiffer = sizesDiffer || map->width != maps.front()->width || map->height != maps.front()->height;
        // Width and height are limited separately, so the area may match no single map: 1024 x 512
        // with 512 x 1024 gives 512 x 512.
        frame.width = std::min(frame.width, map->width);
        frame.height = std::min(frame.height, map->height);
    }
    if (sizesDiffer)
        PostConversionWarning(events, Event::kSeverityWarning,
                              u"Warning: Different dimensions for maps connected with ", suffix);
    // The flag is kept only if the maps agree on it. ReadPixelLinear decodes each source by its
    // own flags, so mixed sources still meet as working values.
    frame.gamma22 = maps.front()->gamma22;
    const bool spacesDiffer = std::any_of(maps.begin(), maps.end(), [&](const TextureImage* map) {
        return map->gamma22 != maps.front()->gamma22;
    });
    if (spacesDiffer) {
        PostConversionWarning(events, Event::kSeverityWarning,
                              u"Warning: Different colorspace values for maps connected with ", suffix);
        frame.gamma22 = false;
    }
    return frame;
}

void SetUpResult(TextureImage& result, const MergeFrame& frame, bool colorSlot) {
    // The loops run over the frame even when the image keeps a size of its own; StorePixel drops
    // whatever falls outside it.
    if (result.HasPixels())
        return;
    result.width = frame.width;
    result.height = frame.height;
    result.channels = 4;
    result.gamma22 = frame.gamma22;
    // StorePixel encodes only when gamma22 is set and colorSlot is not, so a colour-slot result is
    // written unencoded whatever gamma22 says.
    result.colorSlot = colorSlot;
    result.pixels =
        std::make_shared<std::vector<uint8_t>>(std::size_t(frame.width) * std::size_t(frame.height) * 4);
}

float Mean(const PixelValue& p) {
    // Float sums depend on the order of the additions, so changing it can move a result across a
    // byte's rounding edge.
    return (p[1] + p[0] + p[2]) / 3.0f;
}

// Calls rows(first, last) over the rows of an image, spread over threads for a large one: each
// pixel depends only on the same pixel of the maps, so the parts do not meet.
template <typename Rows>
void ForRowRanges(int32_t width, int32_t height, const Rows& rows) {
    // One thread per 1048576 pixels, up to half the hardware threads and at most 8.
    // hardware_concurrency may answer 0, which the clamp turns into 1. A 4096 x 4096 image holds
    // 16 such parts, so 16 hardware threads give it 8.
    constexpr std::int64_t kPixelsPerThread = 1 << 20;
    const std::int64_t pixels = std::int64_t(width) * height;
    const unsigned threads = static_cast<unsigned>(std::clamp<std::int64_t>(
        std::min<std::int64_t>(pixels / kPixelsPerThread, std::thread::hardware_concurrency() / 2), 1, 8));
    if (threads == 1) {
        rows(0, height);
        return;
    }
    std::vector<std::thread> workers;
    // Rounded up so that no rows are left over: 1000 rows on 3 threads give a step of 334, with
    // rows 334 to 667 and 668 to 999 for workers and 0 to 333 for the calling thread.
    const int32_t step = (height + int32_t(threads) - 1) / int32_t(threads);
    // Starting a thread can throw system_error. Two running workers with a step of 512 hold rows
    // 512 to 1535, so the handler resumes at 512 * 3 = 1536.
    try {
        // first and last are copied into each worker because the loop goes on changing first; rows
        // is held by reference, which the joins below keep valid.
        for (int32_t first = step; first < height; first += step)
            workers.emplace_back(
                [&rows, first, last = std::min(height, first + step)] { rows(first, last); });
    } catch (const std::system_error&) {
        // Rows no thread could be had for are merged here.
        for (int32_t first = step * int32_t(workers.size() + 1); first < height; first += step)
            rows(first, std::min(height, first + step));
    }
    rows(0, std::min(height, step));
    for (std::thread& worker : workers)
        worker.join();
}

// Runs `formula` (x, y) -> pixel over the working area of the maps.
template <typename Formula>
void Merge(const EventManager* events, std::initializer_list<const TextureImage*> sources, const char* suffix,
           bool colorSlot, TextureImage& result, Formula formula) {
    const MergeFrame frame = CheckMaps(events, sources, suffix);
    SetUpResult(result, frame, colorSlot);
    // The formula may run on several threads at once, so it must only read what it captures.
    ForRowRanges(frame.width, frame.height, [&](int32_t first, int32_t last) {
        for (int32_t y = first; y < last; ++y)
            for (int32_t x = 0; x < frame.width; ++x)
                StorePixel(result, x, y, formula(x, y));
    });
}

} // namespace

void PostMergeWarnings(const EventManager* events, std::initializer_list<const TextureImage*> maps,
                       const char* suffix) {
    CheckMaps(events, maps, suffix);
}

void MergeBaseColorMaps(const EventManager* events, const TextureImage& base, const TextureImage& baseColor,
                        const TextureImage& opacity, TextureImage& result) {
    Merge(events, {&base, &baseColor, &opacity}, kBaseColorMapsSuffix, true, result,
          [&](int32_t x, int32_t y) {
              PixelValue out = {1, 1, 1, 1};
              if (opacity.HasPixels())
                  out[3] = Mean(ReadPixelLinear(opacity, x, y));
              if (baseColor.HasPixels()) {
                  const PixelValue c = ReadPixelLinear(baseColor, x, y);
                  out[0] = c[0];
                  out[1] = c[1];
                  out[2] = c[2];
              }
              // base scales the colour already in out, so this has to follow the copy of
              // base_color: 0.8 with a base of 0.5 gives 0.4. Alpha keeps the opacity.
              if (base.HasPixels()) {
                  const PixelValue b = ReadPixelLinear(base, x, y);
                  for (int c = 0; c < 3; ++c)
                      out[c] *= b[c];
              }
              return out;
          });
}

void MergeEmissionMaps(const EventManager* events, const TextureImage& emission,
                       const TextureImage& emissionColor, TextureImage& result) {
    Merge(events, {&emission, &emissionColor}, kEmissionMapsSuffix, false, result, [&](int32_t x, int32_t y) {
        const float weight = emission.HasPixels() ? ReadPixelLinear(emission, x, y)[0] : 1.0f;
        const PixelValue color =
            emissionColor.HasPixels() ? ReadPixelLinear(emissionColor, x, y) : PixelValue{1, 1, 1, 1};
        return PixelValue{color[0] * weight, color[1] * weight, color[2] * weight, 1};
    });
}

void MergeMetallicRoughnessMaps(const EventManager* events, const TextureImage& metalness,
                                const TextureImage& specularRoughness, TextureImage& result) {
    Merge(events, {&metalness, &specularRoughness}, kMetallicRoughnessMapsSuffix, false, result,
          [&](int32_t x, int32_t y) {
              const float metal = metalness.HasPixels() ? Mean(ReadPixelLinear(metalness, x, y)) : 1.0f;
              const float rough =
                  specularRoughness.HasPixels() ? Mean(ReadPixelLinear(specularRoughness, x, y)) : 1.0f;
              // glTF reads roughness from green and metalness from blue: in a linear result,
              // roughness 0.6 and metalness 0.2 become the bytes (255, 153, 51, 255).
              return PixelValue{1, rough, metal, 1};
          });
}

void MergeSheenMaps(const EventManager* events, const TextureImage& sheen, const TextureImage& sheenColor,
                    float sheenDefault, const std::array<float, 3>& sheenColorDefault, TextureImage& result) {
    Merge(events, {&sheen, &sheenColor}, kSheenMapsSuffix, false, result, [&](int32_t x, int32_t y) {
        const float weight = sheen.HasPixels() ? ReadPixelLinear(sheen, x, y)[0] : sheenDefault;
        PixelValue color = {sheenColorDefault[0], sheenColorDefault[1], sheenColorDefault[2], 1};
        if (sheenColor.HasPixels())
            color = ReadPixelLinear(sheenColor, x, y);
        return PixelValue{color[0] * weight, color[1] * weight, color[2] * weight, 1};
    });
}

void AverageGreyImage(const TextureImage& source, TextureImage& target) {
    if (!target.HasPixels()) {
        target.width = source.width;
        target.height = source.height;
        target.gamma22 = source.gamma22;
        target.channels = 4;
        target.colorSlot = false;
        target.pixels = std::make_shared<std::vector<uint8_t>>(std::size_t(source.width) *
                                                               std::size_t(source.height) * 4);
    }
    ForRowRanges(source.width, source.height, [&](int32_t first, int32_t last) {
        for (int32_t y = first; y < last; ++y) {
            for (int32_t x = 0; x < source.width; ++x) {
                const float grey = source.HasPixels() ? Mean(ReadPixelLinear(source, x, y)) : 1.0f;
                // With gamma22 set on the target, the colour channels are encoded but alpha is
                // not: a grey of 0.5 is stored as 188, 188, 188 and 128.
                StorePixel(target, x, y, {grey, grey, grey, grey});
            }
        }
    });
}

} // namespace QVX
