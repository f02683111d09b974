#include "lm2d/DrawingData.h"
#include "lm2d/PointPool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

dg::DPoint2D Nth(size_t i) { return {static_cast<double>(i), -0.5 * static_cast<double>(i)}; }

// Growth from the heap into a mapping of its own and on within it keeps every
// point; the sizes cross the switch (1 MB) in small and in large steps. A
// mapped pool starts on a 2 MiB boundary, where huge pages can back it.
TEST(PointPool, KeepsEveryPointAcrossGrowth) {
    const std::vector<size_t> steps = {1, 7, 1000, 65536, 300000};
    for (size_t step : steps) {
        lm2d::PointPool pool;
        size_t total = 0;
        while (total < 600000) {
            dg::DPoint2D* at = pool.Extend(step);
            for (size_t i = 0; i < step; ++i) at[i] = Nth(total + i);
            total += step;
            ASSERT_EQ(pool.size(), total);
            ASSERT_GE(pool.capacity(), total);
#if defined(__linux__)
            if (pool.capacity() * sizeof(dg::DPoint2D) >= (size_t(1) << 20)) {
                ASSERT_EQ(reinterpret_cast<uintptr_t>(pool.data()) % (size_t(2) << 20), 0u) << "at " << total;
            }
#endif
        }
        size_t bad = 0;
        for (size_t i = 0; i < total; ++i) bad += pool[i] != Nth(i);
        EXPECT_EQ(bad, 0u) << "step " << step;
        EXPECT_EQ(pool.end() - pool.begin(), static_cast<std::ptrdiff_t>(total));
        EXPECT_EQ(pool.back(), Nth(total - 1));
    }
}

TEST(PointPool, AppendTruncateAndEmpty) {
    lm2d::PointPool pool;
    EXPECT_TRUE(pool.empty());
    EXPECT_EQ(pool.begin(), pool.end());
    pool.Append(nullptr, 0);
    EXPECT_TRUE(pool.empty());
    const dg::DPoint2D pts[3] = {{1, 2}, {3, 4}, {5, 6}};
    pool.Append(pts, 3);
    pool.Append(pts, 2);
    ASSERT_EQ(pool.size(), 5u);
    EXPECT_EQ(pool[3], pts[0]);
    pool.Truncate(4);
    EXPECT_EQ(pool.size(), 4u);
    pool.Truncate(10);  // never grows
    EXPECT_EQ(pool.size(), 4u);
    EXPECT_EQ(std::vector<dg::DPoint2D>(pool.begin(), pool.end()),
              (std::vector<dg::DPoint2D>{{1, 2}, {3, 4}, {5, 6}, {1, 2}}));
}

// A polyline whose points the reader writes in place is recorded like one
// added from a list: same kind, state, First and Count.
TEST(PointPool, PolylinePointsWrittenInPlaceMatchAList) {
    lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
    lm2d::DrawingSheetData& sheet = *drawing->GetDrawingSheet(0, true);
    lm2d::dvPoint2DList list;
    list.Add(1, 1);
    list.Add(2, 3);
    sheet.AddPolyline(list, false);
    drawing->CurrentPen = 3;
    dg::DPoint2D* at = sheet.AddPolylinePoints(3, true);
    at[0] = {7, 8};
    at[1] = {9, 10};
    at[2] = {11, 12};
    const auto& prims = sheet.GetPrimitives();
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[1].Kind, lm2d::PrimitiveKind::DisjointPolyline);
    EXPECT_EQ(prims[1].First, 2u);
    EXPECT_EQ(prims[1].Count, 3u);
    EXPECT_EQ(drawing->GetStates()[prims[1].State].CurrentPen, 3);
    EXPECT_EQ(sheet.GetPoints()[4], dg::DPoint2D(11, 12));
}

// Moving on to another sheet trims the one left to what it holds; a loader
// that comes back (or alternates between sheets) still appends to it, and
// every point and record survives.
TEST(PointPool, LeavingASheetTrimsItAndComingBackStillAppends) {
    lm2d::DrawingDataPtr drawing(new lm2d::DrawingData());
    size_t added[2] = {0, 0};
    auto add = [&](unsigned s) {
        lm2d::DrawingSheetData& sheet = *drawing->GetDrawingSheet(s, true);
        lm2d::dvPoint2DList list;
        for (int i = 0; i < 3; ++i) list.Add(static_cast<double>(added[s] + i), static_cast<double>(s));
        sheet.AddPolyline(list, false);
        sheet.AddCircle(dg::DCircle2D(dg::DPoint2D(1, 2), 3));
        added[s] += 3;
    };
    for (int i = 0; i < 100; ++i) add(0);
    const lm2d::DrawingSheetData& first = *drawing->GetDrawingSheet(0, false);
    EXPECT_GT(first.GetPoints().capacity(), first.GetPoints().size());
    drawing->GetDrawingSheet(1, true);
    EXPECT_EQ(first.GetPoints().capacity(), first.GetPoints().size());
    for (int round = 0; round < 300; ++round) {
        add(0);
        add(1);
    }
    for (unsigned s = 0; s < 2; ++s) {
        const lm2d::DrawingSheetData& sheet = *drawing->GetDrawingSheet(s, false);
        size_t records = added[s] / 3 * 2;
        ASSERT_EQ(sheet.GetPoints().size(), added[s]);
        ASSERT_EQ(sheet.GetPrimitives().size(), records);
        ASSERT_EQ(sheet.GetCircles().size(), records / 2);
        size_t bad = 0;
        for (size_t i = 0; i < added[s]; ++i) bad += sheet.GetPoints()[i] != dg::DPoint2D(static_cast<double>(i), s);
        EXPECT_EQ(bad, 0u) << "sheet " << s;
        EXPECT_EQ(sheet.GetPrimitives()[records - 2].First, added[s] - 3);
    }
}

}  // namespace
