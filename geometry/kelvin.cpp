/*
 * Turns a black-body temperature into an RGB colour and finds the temperature whose colour is
 * nearest a given one. The forward path sums Planck samples weighted by the colour-matching tables
 * into XYZ, scales that so Y equals the intensity, then applies two matrices and a small positive
 * floor. The reverse path has no closed form: it calls the forward one for many candidate
 * temperatures in three ever finer passes.
 */
#include "geometry/color.h"

#include <cmath>
#include <limits>

namespace {

// CIE 1931 2-degree colour-matching functions, 400 to 780 nm in 10 nm steps.
constexpr double kCmf[39][3] = {
    {0.014310, 0.000396, 0.067850}, {0.043510, 0.001210, 0.207400}, {0.134380, 0.004000, 0.645600},
    {0.283900, 0.011600, 1.385600}, {0.348280, 0.023000, 1.747060}, {0.336200, 0.038000, 1.772110},
    {0.290800, 0.060000, 1.669200}, {0.195360, 0.090980, 1.287640}, {0.095640, 0.139020, 0.812950},
    {0.032010, 0.208020, 0.465180}, {0.004900, 0.323000, 0.272000}, {0.009300, 0.503000, 0.158200},
    {0.063270, 0.710000, 0.078250}, {0.165500, 0.862000, 0.042160}, {0.290400, 0.954000, 0.020300},
    {0.433450, 0.994950, 0.008750}, {0.594500, 0.995000, 0.003900}, {0.762100, 0.952000, 0.002100},
    {0.916300, 0.870000, 0.001650}, {1.026300, 0.757000, 0.001100}, {1.062200, 0.631000, 0.000800},
    {1.002600, 0.503000, 0.000340}, {0.854450, 0.381000, 0.000190}, {0.642400, 0.265000, 0.000050},
    {0.447900, 0.175000, 0.000020}, {0.283500, 0.107000, 0.000000}, {0.164900, 0.061000, 0.000000},
    {0.087400, 0.032000, 0.000000}, {0.046770, 0.017000, 0.000000}, {0.022700, 0.008210, 0.000000},
    {0.011359, 0.004102, 0.000000}, {0.005790, 0.002091, 0.000000}, {0.002899, 0.001047, 0.000000},
    {0.001440, 0.000520, 0.000000}, {0.000690, 0.000249, 0.000000}, {0.000332, 0.000120, 0.000000},
    {0.000166, 0.000060, 0.000000}, {0.000083, 0.000030, 0.000000}, {0.00004150994, 0.00001499, 0.000000},
};
// Half weights at the two ends of the visible range.
constexpr double kCmf380[3] = {0.001368, 0.000039, 0.006450001};
constexpr double kCmf780[3] = {0.00004150994, 0.00001499, 0};

// Planck's law in relative form, wavelength in nanometres.
double Planck(double nm, double kelvin) {
    // Constant factors are left out because the later scaling by Y cancels them. At very low
    // temperatures the exponential overflows to infinity and the sample becomes 0.
    return std::pow(nm, -5.0) / (std::exp(14387860.0 / (nm * kelvin)) - 1);
}

} // namespace

Color Color::FromKelvinTemperature(float kelvin, float intensity) {
    // Exactly zero selects the default, for the temperature here and the intensity below.
    if (kelvin == 0)
        kelvin = 6500;
    if (intensity == 0)
        intensity = 1;
    double xyz[3];
    const double s380 = Planck(380, kelvin), s780 = Planck(780, kelvin);
    for (int c = 0; c < 3; ++c)
        xyz[c] = 0.5 * s380 * kCmf380[c] + 0.5 * s780 * kCmf780[c];
    for (int i = 0; i < 39; ++i) {
        const double s = Planck(400 + 10 * i, kelvin);
        for (int c = 0; c < 3; ++c)
            xyz[c] += s * kCmf[i][c];
    }
    // A spectrum that underflows to nothing has no colour: it stays black instead of dividing by zero.
    const double scale = xyz[1] != 0 ? intensity / xyz[1] : 0.0;
    // Y now equals the intensity whatever the temperature, so temperature changes only the
    // colour's balance.
    const float X = float(xyz[0] * scale), Y = float(xyz[1] * scale), Z = float(xyz[2] * scale);
    const float ax = float(0.990837872263233 * X - 0.00577796396524811 * Y - 0.00296593288566432 * Z);
    const float ay = float(-0.0092415145193632 * X + 1.00942360497729 * Y - 0.000424067868569085 * Z);
    const float az = float(-0.00136056149006517 * X + 0.00276797502341025 * Y + 0.971184175078803 * Z);
    Color rgb(3.240479f * ax - 1.53715f * ay - 0.498535f * az,
              -0.969256f * ax + 1.875992f * ay + 0.041556f * az,
              0.055648f * ax - 0.204043f * ay + 1.057311f * az);
    // Raises zero and negative channels, which saturated colours can produce, to a tiny positive
    // value. There is no upper limit, so a channel may exceed 1.
    for (float* ch : {&rgb.r, &rgb.g, &rgb.b})
        if (*ch <= 0.000001f)
            *ch = 0.000001f;
    return rgb;
}

float Color::FindClosestMatchingKelvinTemperature() const {
    // The first temperature with the smallest squared RGB distance, or 0 for an empty range.
    auto search = [this](int lo, int hi, int step) {
        // Zero would be read as 6500 by FromKelvinTemperature, so the range starts at 1; the first
        // pass therefore samples 1, 1001, 2001 and so on up to 99001.
        lo = std::max(lo, 1);
        hi = std::max(hi, 1);
        if (hi < lo)
            return 0;
        int best = 0;
        float bestDist = std::numeric_limits<float>::infinity();
        for (int t = lo; t <= hi; t += step) {
            // Candidates are built at intensity 1, so this colour's brightness affects the match
            // as well as its hue.
            const Color c = FromKelvinTemperature(float(t), 1);
            const float dr = c.r - r, dg = c.g - g, db = c.b - b;
            const float d = dr * dr + dg * dg + db * db;
            if (d < bestDist) {
                bestDist = d;
                best = t;
            }
        }
        return best;
    };
    int best = search(0, 100000, 1000);
    // Each pass covers one former step to either side of the last winner: 6001 leads to 5001..7001
    // by 100. That costs at most 100 + 21 + 201 evaluations.
    best = search(best - 1000, best + 1000, 100);
    return float(search(best - 100, best + 100, 1));
}
