#include "platform/image/PVRTC.h"

#include "foundation/Utils.h"
#include "platform/image/DecoderLimits.h"

#include <vector>

namespace gx {

namespace {

// Block colours at 5 bits per colour channel and 4 bits of alpha.
struct Colour {
    int r, g, b, a;
};

struct Layout {
    int blockWidth;    // 4, or 8 in 2-bit mode
    int blocksAcross;  // at least 2
    int blocksDown;    // at least 2
};

inline int expand4To5(int v) { return (v << 1) | (v >> 3); }
inline int expand3To5(int v) { return (v << 2) | (v >> 1); }

Layout layoutFor(int width, int height, bool twoBitMode) {
    Layout l;
    l.blockWidth = twoBitMode ? 8 : 4;
    l.blocksAcross = width / l.blockWidth < 2 ? 2 : width / l.blockWidth;
    l.blocksDown = height / 4 < 2 ? 2 : height / 4;
    return l;
}

// The position of block (x, y) in the data: the bits of x and y interleaved
// (y in the lower bit of each pair) for as many bits as the smaller block
// count needs, then the remaining high bits of the larger coordinate.
uint32_t twiddle(uint32_t across, uint32_t down, uint32_t x, uint32_t y) {
    const uint32_t smaller = across < down ? across : down;
    uint32_t rest = down < across ? x : y;
    uint32_t index = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift) {
        if (y & bit) index |= 1u << (2 * shift);
        if (x & bit) index |= 1u << (2 * shift + 1);
    }
    rest >>= shift;
    return index | (rest << (2 * shift));
}

// Colour A: bits 1-15 of the colour word; opaque 5-5-4 or translucent 3-4-4-3.
Colour colourA(uint32_t word) {
    if (word & 0x8000u) {
        return {int((word >> 10) & 0x1F), int((word >> 5) & 0x1F), expand4To5(int((word >> 1) & 0xF)), 0xF};
    }
    return {expand4To5(int((word >> 8) & 0xF)), expand4To5(int((word >> 4) & 0xF)), expand3To5(int((word >> 1) & 7)),
            int((word >> 12) & 7) << 1};
}

// Colour B: bits 16-31; opaque 5-5-5 or translucent 3-4-4-4.
Colour colourB(uint32_t word) {
    if (word & 0x80000000u) {
        return {int((word >> 26) & 0x1F), int((word >> 21) & 0x1F), int((word >> 16) & 0x1F), 0xF};
    }
    return {expand4To5(int((word >> 24) & 0xF)), expand4To5(int((word >> 20) & 0xF)),
            expand4To5(int((word >> 16) & 0xF)), int((word >> 28) & 7) << 1};
}

inline int wrap(int v, int n) { return ((v % n) + n) % n; }

// Modulation modes of a block.
enum Mode : uint8_t {
    kStandard = 0,     // 4-bit: weights 0, 3, 5, 8; 2-bit: one bit per pixel
    kPunchThrough,     // 4-bit only: weights 0, 4, 4 (alpha 0), 8
    kInterpolateBoth,  // 2-bit: stored on a checkerboard, the rest from 4 neighbours
    kInterpolateH,     // 2-bit: the rest from the left and right neighbours
    kInterpolateV,     // 2-bit: the rest from the neighbours above and below
};

class Decoder {
public:
    Decoder(const uint8_t* data, const Layout& layout) : _l(layout) {
        const int blocks = _l.blocksAcross * _l.blocksDown;
        _areaWidth = _l.blocksAcross * _l.blockWidth;
        _a.resize(size_t(blocks));
        _b.resize(size_t(blocks));
        _modes.resize(size_t(blocks));
        _values.assign(size_t(_areaWidth) * size_t(_l.blocksDown) * 4, 0);
        for (int by = 0; by < _l.blocksDown; ++by) {
            for (int bx = 0; bx < _l.blocksAcross; ++bx) {
                const uint8_t* block = data + size_t(twiddle(uint32_t(_l.blocksAcross), uint32_t(_l.blocksDown),
                                                             uint32_t(bx), uint32_t(by))) * 8;
                const size_t b = size_t(by) * size_t(_l.blocksAcross) + size_t(bx);
                const uint32_t modulation = readLittleEndian32(block);
                const uint32_t colours = readLittleEndian32(block + 4);
                _a[b] = colourA(colours);
                _b[b] = colourB(colours);
                unpackModulation(bx, by, modulation, colours & 1);
            }
        }
    }

    void decodePixel(int x, int y, uint8_t* out) const {
        const int w = _l.blockWidth;
        // Each block's colours sit at the block's centre; a pixel blends the
        // four blocks around it, wrapping at the edges.
        const int fx = x - w / 2;
        const int fy = y - 2;
        const int bx = fx >= 0 ? fx / w : -1;
        const int by = fy >= 0 ? fy / 4 : -1;
        const int dx = fx - bx * w;
        const int dy = fy - by * 4;
        const size_t p = blockIndex(bx, by), q = blockIndex(bx + 1, by);
        const size_t r = blockIndex(bx, by + 1), s = blockIndex(bx + 1, by + 1);
        const int wp = (w - dx) * (4 - dy), wq = dx * (4 - dy), wr = (w - dx) * dy, ws = dx * dy;

        uint8_t a[4], b[4];
        blend(_a[p], _a[q], _a[r], _a[s], wp, wq, wr, ws, a);
        blend(_b[p], _b[q], _b[r], _b[s], wp, wq, wr, ws, b);

        bool punchThrough = false;
        const int weight = modulationWeight(x, y, &punchThrough);
        for (int c = 0; c < 4; ++c) out[c] = uint8_t((a[c] * (8 - weight) + b[c] * weight) / 8);
        if (punchThrough) out[3] = 0;
    }

private:
    size_t blockIndex(int bx, int by) const {
        return size_t(wrap(by, _l.blocksDown)) * size_t(_l.blocksAcross) + size_t(wrap(bx, _l.blocksAcross));
    }

    uint8_t& value(int x, int y) { return _values[size_t(y) * size_t(_areaWidth) + size_t(x)]; }
    int valueAt(int x, int y) const {
        return _values[size_t(wrap(y, _l.blocksDown * 4)) * size_t(_areaWidth) + size_t(wrap(x, _areaWidth))];
    }
    Mode modeAt(int x, int y) const { return _modes[blockIndex(x / _l.blockWidth, y / 4)]; }

    void unpackModulation(int bx, int by, uint32_t bits, uint32_t modeBit) {
        const int x0 = bx * _l.blockWidth, y0 = by * 4;
        const size_t b = size_t(by) * size_t(_l.blocksAcross) + size_t(bx);
        if (_l.blockWidth == 4) {
            _modes[b] = modeBit ? kPunchThrough : kStandard;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x, bits >>= 2) value(x0 + x, y0 + y) = uint8_t(bits & 3);
            return;
        }
        if (!modeBit) {
            // One bit per pixel: weight 0 or 8.
            _modes[b] = kStandard;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x, bits >>= 1) value(x0 + x, y0 + y) = (bits & 1) ? 3 : 0;
            return;
        }
        // Two bits for every other pixel. Bit 0 flags the horizontal or
        // vertical only patterns (bit 20 tells which); a flag bit takes the
        // value of the bit above it so that its pixel keeps a full value.
        Mode mode = kInterpolateBoth;
        if (bits & 1) {
            mode = (bits & (1u << 20)) ? kInterpolateV : kInterpolateH;
            if (bits & (1u << 21))
                bits |= 1u << 20;
            else
                bits &= ~(1u << 20);
        }
        if (bits & 2)
            bits |= 1u;
        else
            bits &= ~1u;
        _modes[b] = mode;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (((x ^ y) & 1) == 0) {
                    value(x0 + x, y0 + y) = uint8_t(bits & 3);
                    bits >>= 2;
                }
            }
        }
    }

    int modulationWeight(int x, int y, bool* punchThrough) const {
        static const int kStandardWeights[4] = {0, 3, 5, 8};
        static const int kPunchThroughWeights[4] = {0, 4, 4, 8};
        const Mode mode = modeAt(x, y);
        const int v = valueAt(x, y);
        if (mode == kPunchThrough) {
            *punchThrough = v == 2;
            return kPunchThroughWeights[v];
        }
        if (mode == kStandard || ((x ^ y) & 1) == 0) return kStandardWeights[v];
        auto w = [this](int px, int py) { return kStandardWeights[valueAt(px, py)]; };
        switch (mode) {
            case kInterpolateH: return (w(x - 1, y) + w(x + 1, y) + 1) / 2;
            case kInterpolateV: return (w(x, y - 1) + w(x, y + 1) + 1) / 2;
            default: return (w(x, y - 1) + w(x, y + 1) + w(x - 1, y) + w(x + 1, y) + 2) / 4;
        }
    }

    // Bilinear blend of four block colours, then widened to 8 bits: the
    // weights add up to 4 x block width, which the shifts take out again.
    void blend(const Colour& p, const Colour& q, const Colour& r, const Colour& s, int wp, int wq, int wr, int ws,
               uint8_t out[4]) const {
        const int rr = p.r * wp + q.r * wq + r.r * wr + s.r * ws;
        const int gg = p.g * wp + q.g * wq + r.g * wr + s.g * ws;
        const int bb = p.b * wp + q.b * wq + r.b * wr + s.b * ws;
        const int aa = p.a * wp + q.a * wq + r.a * wr + s.a * ws;
        if (_l.blockWidth == 4) {
            out[0] = uint8_t((rr >> 6) + (rr >> 1));
            out[1] = uint8_t((gg >> 6) + (gg >> 1));
            out[2] = uint8_t((bb >> 6) + (bb >> 1));
            out[3] = uint8_t((aa >> 4) + aa);
        } else {
            out[0] = uint8_t((rr >> 7) + (rr >> 2));
            out[1] = uint8_t((gg >> 7) + (gg >> 2));
            out[2] = uint8_t((bb >> 7) + (bb >> 2));
            out[3] = uint8_t((aa >> 5) + (aa >> 1));
        }
    }

    Layout _l;
    int _areaWidth = 0;
    std::vector<Colour> _a, _b;
    std::vector<Mode> _modes;
    std::vector<uint8_t> _values;  // raw modulation values, one per pixel of the block area
};

}  // namespace

size_t pvrtcEncodedSize(int width, int height, bool twoBitMode) {
    if (!isDecodableImageSize(width, height) || !isPowerOfTwo(width) || !isPowerOfTwo(height)) return 0;
    const Layout l = layoutFor(width, height, twoBitMode);
    return size_t(l.blocksAcross) * size_t(l.blocksDown) * 8;
}

int decodePvrtcImage(const uint8_t* encoded, size_t encodedLength, int width, int height, uint8_t* output,
                     bool twoBitMode) {
    if (!isDecodableImageSize(width, height)) return -1;
    if (width == 0 || height == 0) return 0;
    const size_t needed = pvrtcEncodedSize(width, height, twoBitMode);
    if (needed == 0 || !encoded || !output || encodedLength < needed) return -1;

    const Decoder decoder(encoded, layoutFor(width, height, twoBitMode));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = output + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) decoder.decodePixel(x, y, row + size_t(x) * 4);
    }
    return int(int64_t(width) * height / 2);
}

}  // namespace gx
