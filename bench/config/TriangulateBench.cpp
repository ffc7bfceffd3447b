// Triangulation of map-element outlines: ConvertPolygon against a plain
// ear clipper written here (a circular linked list, ears tested against
// the reflex corners only, walking on from the last cut), on star and
// crescent outlines of 10 to 10,000 points. Both cut every outline into
// n - 2 triangles; the baseline keeps no order of the format.

#include "libs/game/kestrel5/config/meltype/Triangulate.h"
#include "tests/support/content/PolygonOutlines.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using zun::game::PolygonPoint;
namespace outlines = zun::testcontent::outlines;

constexpr double RADIUS = double(1 << 29);

std::vector<PolygonPoint> OutlineOf(int64_t shape, int64_t n)
{
    if (shape == 0) {
        return outlines::Star(int(n / 2), RADIUS, RADIUS * 0.4);
    }
    const int outer = int(n / 3);
    return outlines::Crescent(outer, int(n) - outer - 2, RADIUS);
}

int64_t Turn(const PolygonPoint& p, const PolygonPoint& q, const PolygonPoint& r)
{
    return (int64_t(p.x) - r.x) * (int64_t(q.y) - r.y) - (int64_t(p.y) - r.y) * (int64_t(q.x) - r.x);
}

// The textbook clipper, for counter-clockwise outlines (both shapes are).
class ReflexEarClipper {
public:
    void Cut(const std::vector<PolygonPoint>& points, std::vector<uint32_t>& triangles)
    {
        const uint32_t n = uint32_t(points.size());
        m_prev.resize(n);
        m_next.resize(n);
        m_reflex.assign(n, 0);
        m_reflexList.clear();
        for (uint32_t i = 0; i < n; ++i) {
            m_prev[i] = i == 0 ? n - 1 : i - 1;
            m_next[i] = i + 1 == n ? 0 : i + 1;
        }
        for (uint32_t i = 0; i < n; ++i) {
            if (Turn(points[m_prev[i]], points[i], points[m_next[i]]) <= 0) {
                m_reflex[i] = 1;
                m_reflexList.push_back(i);
            }
        }
        triangles.clear();
        uint32_t size = n;
        uint32_t v = 0;
        uint32_t misses = 0;
        while (size > 3 && misses <= size) {
            if (IsEar(points, v)) {
                const uint32_t p = m_prev[v], q = m_next[v];
                triangles.insert(triangles.end(), {p, v, q});
                m_next[p] = q;
                m_prev[q] = p;
                --size;
                Recheck(points, p);
                Recheck(points, q);
                v = q;
                misses = 0;
            } else {
                v = m_next[v];
                ++misses;
            }
        }
        triangles.insert(triangles.end(), {m_prev[v], v, m_next[v]});
    }

private:
    void Recheck(const std::vector<PolygonPoint>& points, uint32_t v)
    {
        if (m_reflex[v] != 0 && Turn(points[m_prev[v]], points[v], points[m_next[v]]) > 0) {
            m_reflex[v] = 0;
        }
    }

    bool IsEar(const std::vector<PolygonPoint>& points, uint32_t v)
    {
        if (m_reflex[v] != 0) {
            return false;
        }
        const PolygonPoint& a = points[m_prev[v]];
        const PolygonPoint& b = points[v];
        const PolygonPoint& c = points[m_next[v]];
        size_t k = 0;
        while (k < m_reflexList.size()) {
            const uint32_t r = m_reflexList[k];
            if (m_reflex[r] == 0) {
                m_reflexList[k] = m_reflexList.back();
                m_reflexList.pop_back();
                continue;
            }
            ++k;
            if (r == m_prev[v] || r == m_next[v]) {
                continue;
            }
            const PolygonPoint& p = points[r];
            if (Turn(p, a, b) >= 0 && Turn(p, b, c) >= 0 && Turn(p, c, a) >= 0) {
                return false;
            }
        }
        return true;
    }

    std::vector<uint32_t> m_prev;
    std::vector<uint32_t> m_next;
    std::vector<uint8_t> m_reflex;
    std::vector<uint32_t> m_reflexList;
};

void TriangulateOurs(benchmark::State& state)
{
    const std::vector<PolygonPoint> points = OutlineOf(state.range(0), state.range(1));
    vmk::vector<uint32_t> triangles;
    for (auto _ : state) {
        if (zun::game::ConvertPolygon(points, triangles) != nullptr) {
            state.SkipWithError("outline refused");
            return;
        }
        benchmark::DoNotOptimize(triangles.data());
    }
    if (triangles.size() != (points.size() - 2) * 3) {
        state.SkipWithError("wrong triangle count");
    }
}

void TriangulateReflexEars(benchmark::State& state)
{
    const std::vector<PolygonPoint> points = OutlineOf(state.range(0), state.range(1));
    ReflexEarClipper clipper;
    std::vector<uint32_t> triangles;
    for (auto _ : state) {
        clipper.Cut(points, triangles);
        benchmark::DoNotOptimize(triangles.data());
    }
    if (triangles.size() != (points.size() - 2) * 3) {
        state.SkipWithError("wrong triangle count");
    }
}

// Shape 0: star, 1: crescent; then the number of points.
void Sizes(benchmark::internal::Benchmark* bench)
{
    for (int64_t shape : {0, 1}) {
        for (int64_t n : {10, 32, 100, 255, 1000, 10000}) {
            bench->Args({shape, n});
        }
    }
}

} // namespace

BENCHMARK(TriangulateOurs)->Name("Triangulate/ours")->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(TriangulateReflexEars)
    ->Name("Triangulate/base:reflex_ear_clipping")
    ->Apply(Sizes)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
