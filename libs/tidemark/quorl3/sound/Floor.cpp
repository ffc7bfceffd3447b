#include "libs/tidemark/quorl3/sound/Floor.h"

#include "libs/tidemark/quorl3/sound/Codebook.h"
#include "libs/tidemark/quorl3/sound/SampleSetup.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace zun::tidemark::sound {

namespace {

// The Vorbis I floor-1 inverse dB table.
constexpr float FLOOR1_INVERSE_DB[256] = {
    1.0649863e-07F, 1.1341951e-07F, 1.2079015e-07F, 1.2863978e-07F, 1.3699951e-07F, 1.4590251e-07F,
    1.5538408e-07F, 1.6548181e-07F, 1.7623575e-07F, 1.8768855e-07F, 1.9988561e-07F, 2.1287530e-07F,
    2.2670913e-07F, 2.4144197e-07F, 2.5713223e-07F, 2.7384213e-07F, 2.9163793e-07F, 3.1059021e-07F,
    3.3077411e-07F, 3.5226968e-07F, 3.7516214e-07F, 3.9954229e-07F, 4.2550680e-07F, 4.5315863e-07F,
    4.8260743e-07F, 5.1396998e-07F, 5.4737065e-07F, 5.8294187e-07F, 6.2082472e-07F, 6.6116941e-07F,
    7.0413592e-07F, 7.4989464e-07F, 7.9862701e-07F, 8.5052630e-07F, 9.0579828e-07F, 9.6466216e-07F,
    1.0273513e-06F, 1.0941144e-06F, 1.1652161e-06F, 1.2409384e-06F, 1.3215816e-06F, 1.4074654e-06F,
    1.4989305e-06F, 1.5963394e-06F, 1.7000785e-06F, 1.8105592e-06F, 1.9282195e-06F, 2.0535261e-06F,
    2.1869758e-06F, 2.3290978e-06F, 2.4804557e-06F, 2.6416497e-06F, 2.8133190e-06F, 2.9961443e-06F,
    3.1908506e-06F, 3.3982101e-06F, 3.6190449e-06F, 3.8542308e-06F, 4.1047004e-06F, 4.3714470e-06F,
    4.6555282e-06F, 4.9580707e-06F, 5.2802740e-06F, 5.6234160e-06F, 5.9888572e-06F, 6.3780469e-06F,
    6.7925283e-06F, 7.2339451e-06F, 7.7040476e-06F, 8.2047000e-06F, 8.7378876e-06F, 9.3057248e-06F,
    9.9104632e-06F, 1.0554501e-05F, 1.1240392e-05F, 1.1970856e-05F, 1.2748789e-05F, 1.3577278e-05F,
    1.4459606e-05F, 1.5399272e-05F, 1.6400004e-05F, 1.7465768e-05F, 1.8600792e-05F, 1.9809576e-05F,
    2.1096914e-05F, 2.2467911e-05F, 2.3928002e-05F, 2.5482978e-05F, 2.7139006e-05F, 2.8902651e-05F,
    3.0780908e-05F, 3.2781225e-05F, 3.4911534e-05F, 3.7180282e-05F, 3.9596466e-05F, 4.2169667e-05F,
    4.4910090e-05F, 4.7828601e-05F, 5.0936773e-05F, 5.4246931e-05F, 5.7772202e-05F, 6.1526565e-05F,
    6.5524908e-05F, 6.9783085e-05F, 7.4317983e-05F, 7.9147585e-05F, 8.4291040e-05F, 8.9768747e-05F,
    9.5602426e-05F, 0.00010181521F, 0.00010843174F, 0.00011547824F, 0.00012298267F, 0.00013097477F,
    0.00013948625F, 0.00014855085F, 0.00015820453F, 0.00016848555F, 0.00017943469F, 0.00019109536F,
    0.00020351382F, 0.00021673929F, 0.00023082423F, 0.00024582449F, 0.00026179955F, 0.00027881276F,
    0.00029693158F, 0.00031622787F, 0.00033677814F, 0.00035866388F, 0.00038197188F, 0.00040679456F,
    0.00043323036F, 0.00046138411F, 0.00049136745F, 0.00052329927F, 0.00055730621F, 0.00059352311F,
    0.00063209358F, 0.00067317058F, 0.00071691700F, 0.00076350630F, 0.00081312324F, 0.00086596457F,
    0.00092223983F, 0.00098217216F, 0.0010459992F, 0.0011139742F, 0.0011863665F, 0.0012634633F,
    0.0013455702F, 0.0014330129F, 0.0015261382F, 0.0016253153F, 0.0017309374F, 0.0018434235F,
    0.0019632195F, 0.0020908006F, 0.0022266726F, 0.0023713743F, 0.0025254795F, 0.0026895994F,
    0.0028643847F, 0.0030505286F, 0.0032487691F, 0.0034598925F, 0.0036847358F, 0.0039241906F,
    0.0041792066F, 0.0044507950F, 0.0047400328F, 0.0050480668F, 0.0053761186F, 0.0057254891F,
    0.0060975636F, 0.0064938176F, 0.0069158225F, 0.0073652516F, 0.0078438871F, 0.0083536271F,
    0.0088964928F, 0.009474637F, 0.010090352F, 0.010746080F, 0.011444421F, 0.012188144F,
    0.012980198F, 0.013823725F, 0.014722068F, 0.015678791F, 0.016697687F, 0.017782797F,
    0.018938423F, 0.020169149F, 0.021479854F, 0.022875735F, 0.024362330F, 0.025945531F,
    0.027631618F, 0.029427276F, 0.031339626F, 0.033376252F, 0.035545228F, 0.037855157F,
    0.040315199F, 0.042935108F, 0.045725273F, 0.048696758F, 0.051861348F, 0.055231591F,
    0.058820850F, 0.062643361F, 0.066714279F, 0.071049749F, 0.075666962F, 0.080584227F,
    0.085821044F, 0.091398179F, 0.097337747F, 0.10366330F, 0.11039993F, 0.11757434F,
    0.12521498F, 0.13335215F, 0.14201813F, 0.15124727F, 0.16107617F, 0.17154380F,
    0.18269168F, 0.19456402F, 0.20720788F, 0.22067342F, 0.23501402F, 0.25028656F,
    0.26655159F, 0.28387361F, 0.30232132F, 0.32196786F, 0.34289114F, 0.36517414F,
    0.38890521F, 0.41417847F, 0.44109412F, 0.46975890F, 0.50028648F, 0.53279791F,
    0.56742212F, 0.60429640F, 0.64356699F, 0.68538959F, 0.72993007F, 0.77736504F,
    0.82788260F, 0.88168307F, 0.9389798F, 1.0F};

} // namespace

int32_t Floor::Range() const
{
    static constexpr int32_t RANGES[4] = {256, 128, 86, 64};
    return RANGES[m_multiplier - 1];
}

bool Floor::Decode(SampleSetup& reader, int32_t bookCount)
{
    if (reader.ReadBits(16) != 1) {
        return false; // only floor 1 is decodable
    }
    const auto partitions = int32_t(reader.ReadBits(5));
    m_partitionClass.resize(size_t(partitions));
    int32_t classCount = 0;
    for (int32_t& c : m_partitionClass) {
        c = int32_t(reader.ReadBits(4));
        classCount = std::max(classCount, c + 1);
    }
    m_classes.resize(size_t(classCount));
    for (Class& c : m_classes) {
        c.m_dimensions = int32_t(reader.ReadBits(3)) + 1;
        c.m_subclassBits = int32_t(reader.ReadBits(2));
        if (c.m_subclassBits > 0) {
            c.m_masterBook = int32_t(reader.ReadBits(8));
            if (c.m_masterBook >= bookCount) {
                return false;
            }
        }
        for (int32_t k = 0; k < (1 << c.m_subclassBits); ++k) {
            c.m_subclassBooks[size_t(k)] = int32_t(reader.ReadBits(8)) - 1;
            if (c.m_subclassBooks[size_t(k)] >= bookCount) {
                return false;
            }
        }
    }
    m_multiplier = int32_t(reader.ReadBits(2)) + 1;
    const auto rangeBits = int32_t(reader.ReadBits(4));
    m_x = {0, 1 << rangeBits};
    for (const int32_t c : m_partitionClass) {
        for (int32_t j = 0; j < m_classes[size_t(c)].m_dimensions; ++j) {
            m_x.push_back(int32_t(reader.ReadBits(rangeBits)));
        }
    }
    if (reader.IsPastEnd() || m_x.size() > size_t(MAX_X)) {
        return false;
    }
    const size_t count = m_x.size();
    m_order.resize(count);
    std::iota(m_order.begin(), m_order.end(), 0);
    std::sort(m_order.begin(), m_order.end(), [this](int32_t a, int32_t b) { return m_x[size_t(a)] < m_x[size_t(b)]; });
    for (size_t i = 1; i < count; ++i) {
        if (m_x[size_t(m_order[i])] == m_x[size_t(m_order[i - 1])]) {
            return false; // a repeated X draws a line of no width
        }
    }
    m_low.assign(count, 0);
    m_high.assign(count, 1);
    for (size_t i = 2; i < count; ++i) {
        int32_t low = -1;
        int32_t high = -1;
        for (size_t j = 0; j < i; ++j) {
            if (m_x[j] < m_x[i] && (low < 0 || m_x[j] > m_x[size_t(low)])) {
                low = int32_t(j);
            }
            if (m_x[j] > m_x[i] && (high < 0 || m_x[j] < m_x[size_t(high)])) {
                high = int32_t(j);
            }
        }
        if (low < 0 || high < 0) {
            return false; // outside [X0, X1]
        }
        m_low[i] = low;
        m_high[i] = high;
    }
    m_y.assign(count, 0);
    m_flags.assign(count, 0);
    return true;
}

Floor::Result Floor::DecodePacket(SampleSetup& reader, const std::vector<Codebook>& books)
{
    if (reader.ReadBit() == 0) {
        return reader.IsPastEnd() ? Result::UNUSED : Result::UNUSED;
    }
    const int32_t range = Range();
    const int32_t bits = ILog(uint32_t(range - 1));
    m_y[0] = int32_t(reader.ReadBits(bits));
    m_y[1] = int32_t(reader.ReadBits(bits));
    size_t next = 2;
    for (const int32_t c : m_partitionClass) {
        const Class& cls = m_classes[size_t(c)];
        int32_t cval = 0;
        if (cls.m_subclassBits > 0) {
            cval = books[size_t(cls.m_masterBook)].DecodeScalar(reader);
            if (cval == Codebook::INVALID) {
                return reader.IsPastEnd() ? Result::UNUSED : Result::DROPPED;
            }
        }
        const int32_t mask = (1 << cls.m_subclassBits) - 1;
        for (int32_t j = 0; j < cls.m_dimensions; ++j) {
            const int32_t book = cls.m_subclassBooks[size_t(cval & mask)];
            cval >>= cls.m_subclassBits;
            int32_t y = 0;
            if (book >= 0) {
                y = books[size_t(book)].DecodeScalar(reader);
                if (y == Codebook::INVALID) {
                    return reader.IsPastEnd() ? Result::UNUSED : Result::DROPPED;
                }
            }
            m_y[next++] = y;
        }
    }
    // A packet that ends within the floor leaves it unused.
    return reader.IsPastEnd() ? Result::UNUSED : Result::USED;
}

void Floor::ApplyCurve(float* vector, int32_t n)
{
    const int32_t range = Range();
    const size_t count = m_x.size();
    m_flags[0] = 1;
    m_flags[1] = 1;
    m_y[0] = std::clamp(m_y[0], 0, range - 1);
    m_y[1] = std::clamp(m_y[1], 0, range - 1);
    for (size_t i = 2; i < count; ++i) {
        const auto lo = size_t(m_low[i]);
        const auto hi = size_t(m_high[i]);
        const int32_t dy = m_y[hi] - m_y[lo];
        const int32_t adx = m_x[hi] - m_x[lo];
        const int32_t err = (std::abs(dy) * (m_x[i] - m_x[lo])) / adx;
        const int32_t predicted = dy < 0 ? m_y[lo] - err : m_y[lo] + err;
        const int32_t val = m_y[i];
        int32_t y = predicted;
        if (val != 0) {
            m_flags[lo] = 1;
            m_flags[hi] = 1;
            m_flags[i] = 1;
            const int32_t highroom = range - predicted;
            const int32_t lowroom = predicted;
            const int32_t room = 2 * std::min(highroom, lowroom);
            if (val < room) {
                y = (val & 1) != 0 ? predicted - (val + 1) / 2 : predicted + val / 2;
            } else {
                y = highroom > lowroom ? val : range - val - 1;
            }
        } else {
            m_flags[i] = 0;
        }
        // Codewords can name values the range has no room for.
        m_y[i] = std::clamp(y, 0, range - 1);
    }

    int32_t lx = 0;
    int32_t ly = m_y[size_t(m_order[0])] * m_multiplier;
    for (size_t k = 1; k < count; ++k) {
        const auto i = size_t(m_order[k]);
        if (m_flags[i] == 0) {
            continue;
        }
        const int32_t hy = m_y[i] * m_multiplier;
        const int32_t hx = m_x[i];
        // RenderLine over [lx, min(hx, n)).
        const int32_t dy = hy - ly;
        const int32_t adx = hx - lx;
        const int32_t base = dy / adx;
        const int32_t ady = std::abs(dy) - std::abs(base) * adx;
        const int32_t sy = dy < 0 ? base - 1 : base + 1;
        int32_t err = 0;
        int32_t y = ly;
        vector[lx] *= FLOOR1_INVERSE_DB[ly];
        const int32_t end = std::min(hx, n);
        for (int32_t x = lx + 1; x < end; ++x) {
            err += ady;
            if (err >= adx) {
                err -= adx;
                y += sy;
            } else {
                y += base;
            }
            vector[x] *= FLOOR1_INVERSE_DB[y];
        }
        if (hx >= n) {
            return;
        }
        lx = hx;
        ly = hy;
    }
    for (int32_t x = lx; x < n; ++x) {
        vector[x] *= FLOOR1_INVERSE_DB[ly];
    }
}

} // namespace zun::tidemark::sound
