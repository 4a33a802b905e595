/*
 * Reduces the colours of one lightness half of an image in place. The pixels are counted into
 * histogram cells, the tables are made cumulative, and the box with the largest variance is cut
 * again and again until enough boxes exist or none is worth cutting. Each cell is then labelled
 * with its box, and a second pass over the pixels looks up the label and stores the box's mean.
 * Box sums are meaningful only after the cumulation, and variances must be finished before the
 * labels overwrite the squares. Both pixel passes use the same cell function, so a pixel finds the
 * cell it was counted in.
 */
#include "render/image/ToneQuantizer.h"

#include <algorithm>
#include <cstring>

#include "render/image/ImageAccess.h"

namespace {

constexpr int32_t kQuantizerLast = kQuantizerSide - 1;
// Adds one to the index on each axis (1089 + 33 + 1 = 1123), which leaves plane 0 empty.
constexpr int32_t kCellOffset = kQuantizerSide * kQuantizerSide + kQuantizerSide + 1;

enum Axis { kRedAxis = 0, kGreenAxis = 1, kBlueAxis = 2 };

// Covers the cells low + 1 to high on each axis. Two boxes made by a cut share the plane number
// without sharing a cell.
struct ColourBox {
    int32_t low[3] = {};   // exclusive lower plane per axis
    int32_t high[3] = {};  // inclusive upper plane
    int32_t volume = 0;
};

int32_t CellOf(int32_t r, int32_t g, int32_t b) { return (r * kQuantizerSide + g) * kQuantizerSide + b; }
int32_t CellOf(const int32_t at[3]) { return CellOf(at[0], at[1], at[2]); }

// Counts cells, not pixels; a volume of 1 is a box that no plane can divide.
int32_t VolumeOf(const ColourBox& box) {
    return (box.high[0] - box.low[0]) * (box.high[1] - box.low[1]) * (box.high[2] - box.low[2]);
}

// The cumulative table's sum over the box's cross-section at plane pos of
// axis (the other two axes spanning the box): the sum of everything in the
// box at or below pos on that axis, less what lies at or below its lower
// planes. Unsigned sums wrap, and their differences are exact while the true
// sum fits 32 bits.
template <typename T>
T FaceSum(const T* table, const ColourBox& box, int axis, int32_t pos) {
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    int32_t at[3];
    at[axis] = pos;
    auto read = [&](int32_t uu, int32_t vv) {
        at[u] = uu;
        at[v] = vv;
        return table[CellOf(at)];
    };
    // Inclusion and exclusion on the two free axes: the corner below both lower planes was taken
    // away twice, so it is added back once.
    return read(box.high[u], box.high[v]) - read(box.high[u], box.low[v]) - read(box.low[u], box.high[v]) +
           read(box.low[u], box.low[v]);
}

template <typename T>
T BoxSum(const T* table, const ColourBox& box) {
    return FaceSum(table, box, kRedAxis, box.high[0]) - FaceSum(table, box, kRedAxis, box.low[0]);
}

struct Moments {
    double weight = 0, red = 0, green = 0, blue = 0;
    // The squared length of the colour sum over the pixel count. The weight must not be zero;
    // callers test it first.
    double Spread() const { return (red * red + green * green + blue * blue) / weight; }
};

Moments BoxMoments(const QuantizerWork& work, const ColourBox& box) {
    return Moments{static_cast<double>(BoxSum(work.count, box)), static_cast<double>(BoxSum(work.red, box)),
                   static_cast<double>(BoxSum(work.green, box)), static_cast<double>(BoxSum(work.blue, box))};
}

// The moments of the part of box at or below plane pos of axis.
Moments LowerPart(const QuantizerWork& work, const ColourBox& box, int axis, int32_t pos) {
    // The subtraction is done in 32-bit unsigned arithmetic and widened afterwards, so wrapped
    // intermediate sums still cancel.
    auto part = [&](const uint32_t* table) {
        return static_cast<double>(FaceSum(table, box, axis, pos) - FaceSum(table, box, axis, box.low[axis]));
    };
    return Moments{part(work.count), part(work.red), part(work.green), part(work.blue)};
}

void QuantizerHistogram(QuantizerWork& work, const ImageDescriptor& image, int32_t half) {
    // The work area may still hold the labels and sums of an earlier call.
    std::memset(&work, 0, sizeof work);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* p = RowAddress(image, y);
        for (int32_t x = 0; x < image.width; ++x, p += 4) {
            const uint32_t v = LoadPixel(p);
            const auto r = static_cast<int32_t>((v >> 16) & 0xFF);
            const auto g = static_cast<int32_t>((v >> 8) & 0xFF);
            const auto b = static_cast<int32_t>(v & 0xFF);
            const int32_t cell = QuantizerCellIndex(r, g, b, half);
            if (cell < 0) continue;
            work.count[cell] += 1;
            // The full 8-bit values are summed, although the cell is chosen by the upper five
            // bits, so a box's mean is finer than the cell grid.
            work.red[cell] += static_cast<uint32_t>(r);
            work.green[cell] += static_cast<uint32_t>(g);
            work.blue[cell] += static_cast<uint32_t>(b);
            work.squares[cell] += static_cast<float>(r * r + g * g + b * b);
        }
    }
}

// Row, plane and volume sums: afterwards a cell holds the sum of every cell
// at or below it on all three axes.
template <typename T>
void CumulateTable(T* table) {
    // Starting at 1 on each axis keeps the guard planes zero, and for r = 1 the read one plane
    // back lands in such a plane.
    for (int32_t r = 1; r <= kQuantizerLast; ++r) {
        T area[kQuantizerSide] = {};
        for (int32_t g = 1; g <= kQuantizerLast; ++g) {
            T line = 0;
            for (int32_t b = 1; b <= kQuantizerLast; ++b) {
                const int32_t cell = CellOf(r, g, b);
                line += table[cell];
                // line sums the current row up to b, and area[b] adds the rows up to g of this red
                // plane; the finished plane below it supplies the rest.
                area[b] += line;
                table[cell] = table[cell - kQuantizerSide * kQuantizerSide] + area[b];
            }
        }
    }
}

void QuantizerCumulate(QuantizerWork& work) {
    CumulateTable(work.squares);
    CumulateTable(work.count);
    CumulateTable(work.red);
    CumulateTable(work.green);
    CumulateTable(work.blue);
}

// The best cut of box across axis: the plane that maximises the summed
// spread of the two parts (both holding pixels); strictly greater values
// replace. cut is -1 when no plane qualifies.
double BoxBestCut(const QuantizerWork& work, const ColourBox& box, int axis, const Moments& whole, int32_t* cut) {
    double best = 0.0;
    *cut = -1;
    // Stopping short of the upper plane leaves at least one plane of cells on either side.
    for (int32_t pos = box.low[axis] + 1; pos < box.high[axis]; ++pos) {
        const Moments lower = LowerPart(work, box, axis, pos);
        // An empty part would make Spread divide by zero.
        if (lower.weight == 0) continue;
        const Moments upper{whole.weight - lower.weight, whole.red - lower.red, whole.green - lower.green,
                            whole.blue - lower.blue};
        if (upper.weight == 0) continue;
        // The sum of squares is the same for every cut of the box, so the largest summed spread
        // gives the smallest summed variance.
        const double value = lower.Spread() + upper.Spread();
        if (value > best) {
            best = value;
            *cut = pos;
        }
    }
    return best;
}

// Cuts box into its lower part (kept) and its upper part (into upper).
bool BoxCut(const QuantizerWork& work, ColourBox& box, ColourBox& upper) {
    const Moments whole = BoxMoments(work, box);
    int32_t cuts[3];
    double values[3];
    for (int axis = 0; axis < 3; ++axis) values[axis] = BoxBestCut(work, box, axis, whole, &cuts[axis]);
    int axis = kBlueAxis;
    // Ties go to red, then green. When no axis has a cut, all three values are 0 and red wins, so
    // testing red's cut alone is enough: green or blue can win only with a value above 0, which
    // comes with a cut.
    if (values[0] >= values[1] && values[0] >= values[2]) {
        axis = kRedAxis;
        if (cuts[0] < 0) return false;
    } else if (values[1] >= values[0] && values[1] >= values[2]) {
        axis = kGreenAxis;
    }
    upper = box;
    // The cut plane itself goes to the lower part, since low is exclusive and high inclusive.
    upper.low[axis] = cuts[axis];
    box.high[axis] = cuts[axis];
    box.volume = VolumeOf(box);
    upper.volume = VolumeOf(upper);
    return true;
}

double BoxVariance(const QuantizerWork& work, const ColourBox& box) {
    // A single cell counts as 0 even if its pixels differ in their low three bits, so it is not
    // chosen for a further cut.
    if (box.volume <= 1) return 0.0;
    const Moments m = BoxMoments(work, box);
    if (m.weight <= 0) return 0.0;
    // Sum of squares less spread: red values 10 and 20 give 500 - 30 x 30 / 2 = 50.
    return static_cast<double>(BoxSum(work.squares, box)) - m.Spread();
}

void BoxLabel(uint8_t* labels, const ColourBox& box, uint8_t label) {
    for (int32_t r = box.low[0] + 1; r <= box.high[0]; ++r)
        for (int32_t g = box.low[1] + 1; g <= box.high[1]; ++g)
            for (int32_t b = box.low[2] + 1; b <= box.high[2]; ++b) labels[CellOf(r, g, b)] = label;
}

uint32_t BoxColour(const QuantizerWork& work, const ColourBox& box) {
    const uint32_t weight = BoxSum(work.count, box);
    // An empty box has no mean and gives 0; otherwise the channel means are rounded down.
    if (weight == 0) return 0;
    return ((BoxSum(work.red, box) / weight) << 16) | ((BoxSum(work.green, box) / weight) << 8) |
           (BoxSum(work.blue, box) / weight);
}

}  // namespace

int32_t LightnessSum(int32_t a, int32_t b, int32_t c) { return std::max({a, b, c}) + std::min({a, b, c}); }

int32_t QuantizerCellIndex(int32_t r, int32_t g, int32_t b, int32_t half) {
    const int32_t lightness = LightnessSum(r, g, b);
    // For (200, 40, 20) the sum is 220, dark; for (250, 100, 6) it is 256, light. Another value of
    // half matches no colour.
    const bool inHalf = half == kDarkHalf ? lightness <= 255 : half == kLightHalf && lightness >= 256;
    if (!inHalf) return -1;
    // Black gives 1123, index 1 on each axis, and three channels of 255 would give 35936, the last
    // cell.
    return ((r >> 3) * kQuantizerSide + (g >> 3)) * kQuantizerSide + (b >> 3) + kCellOffset;
}

void QuantizeTones(QuantizerWork& work, const ImageDescriptor& image, int32_t colours, int32_t half) {
    // At the limit the largest channel sum is 16843009 x 255 = 4294967295, which just fits 32
    // bits.
    if (!Is32(image) || int64_t{image.width} * image.height > kQuantizerMaximumPixels) return;
    int32_t boxCount = std::clamp(colours, 1, kQuantizerMaximumColours);
    QuantizerHistogram(work, image, half);
    QuantizerCumulate(work);

    ColourBox boxes[kQuantizerMaximumColours];
    double variance[kQuantizerMaximumColours] = {};
    // The first box has its lower planes at 0, so it takes in every cell outside the guard planes.
    boxes[0].high[0] = boxes[0].high[1] = boxes[0].high[2] = kQuantizerLast;
    boxes[0].volume = VolumeOf(boxes[0]);
    int32_t next = 0;
    for (int32_t i = 1; i < boxCount; ++i) {
        // The lower part stays in its slot and the upper part takes slot i.
        if (BoxCut(work, boxes[next], boxes[i])) {
            variance[next] = BoxVariance(work, boxes[next]);
            variance[i] = BoxVariance(work, boxes[i]);
        } else {
            variance[next] = 0.0;
            // The loop's increment then offers slot i again. The uncut box now has variance 0, so
            // another box is tried or the loop ends.
            --i;  // this box is not advanced past
        }
        next = 0;
        double largest = variance[0];
        for (int32_t k = 1; k <= i; ++k) {
            if (variance[k] > largest) {
                largest = variance[k];
                next = k;
            }
        }
        // Nothing left to divide: the count shrinks to the boxes that exist, and the unused slots
        // are not read.
        if (largest <= 0.0) {
            boxCount = i + 1;
            break;
        }
    }

    uint32_t colourOf[kQuantizerMaximumColours];
    for (int32_t k = 0; k < boxCount; ++k) colourOf[k] = BoxColour(work, boxes[k]);
    // The sum of squares is no longer needed: its bytes hold the labels.
    auto* labels = reinterpret_cast<uint8_t*>(work.squares);
    // The boxes split the cube without gaps, so every counted cell gets a label; labels stay below
    // 128 and fit a byte.
    for (int32_t k = 0; k < boxCount; ++k) BoxLabel(labels, boxes[k], static_cast<uint8_t>(k));

    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = RowAddress(image, y);
        for (int32_t x = 0; x < image.width; ++x, p += 4) {
            const uint32_t v = LoadPixel(p);
            const int32_t cell =
                QuantizerCellIndex(static_cast<int32_t>((v >> 16) & 0xFF), static_cast<int32_t>((v >> 8) & 0xFF),
                                   static_cast<int32_t>(v & 0xFF), half);
            // The pixel is read before it is replaced, so its cell comes from the original colour.
            if (cell >= 0) StorePixel(p, colourOf[labels[cell]]);
        }
    }
}
