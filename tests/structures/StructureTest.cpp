// Application structures through both readers: each row is a fixture (a
// binary one from the test writer, a clear-text one as text) and the object
// lines its sheet must hold, the trace it must leave, and the primitives
// still drawn. Attributes, region shapes, link behaviours, nesting, a
// structure left open, and records cut short or past their limits.

#include "core/Limits.h"
#include "support/CgmWriter.h"
#include "support/ObjectText.h"
#include "support/TraceCapture.h"
#include "support/WholeLoad.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using cgmtest::Bytes;
using cgmtest::CgmWriter;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Row {
    const char* Name;
    // The picture body between BEGIN PICTURE BODY and END PICTURE, binary.
    std::function<void(CgmWriter&)> Body;
    // Or the same in clear text; empty when the row is binary only.
    std::string TextBody;
    // The sheet's objects as cgmtest::ObjectLine writes them.
    std::vector<std::string> Objects;
    // A trace line that must be there (prefix), or empty.
    std::string Trace;
    // Primitives the sheet must hold: the picture is still drawn.
    size_t Primitives;
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"TextAttributes",
         [](CgmWriter& w) {
             w.BeginStructure("a", "grobject");
             w.StructureAttribute("name", w.StringMember({"Bolt"}));
             w.StructureAttribute("screentip", w.StringMember({"M6 bolt"}));
             w.StructureAttribute("content", w.StringMember({"Torque 10 Nm"}));
             w.BeginStructureBody().Polyline({{0, 0}, {1, 1}}).EndStructure();
         },
         "BEGAPS 'a' 'grobject' STLIST; APSATTR 'name' 14 1 'Bolt'; APSATTR 'screentip' 14 1 'M6 bolt'; "
         "APSATTR 'content' 14 1 'Torque 10 Nm'; BEGAPSBODY; LINE (0,0) (1,1); ENDAPS;",
         {"object 'a' grobject parent -1 prims [0,1) name 'Bolt' screentip 'M6 bolt' content 'Torque 10 Nm'"},
         "",
         1},
        {"LayerAttributes",
         [](CgmWriter& w) {
             w.BeginStructure("L", "layer");
             w.StructureAttribute("layername", w.StringMember({"CALL OUTS"}));
             w.StructureAttribute("layerdesc", w.StringMember({"The callout numbers"}));
             w.StructureAttribute("visibility", w.EnumMember(0));
             w.StructureAttribute("interactivity", w.EnumMember(1));
             w.BeginStructureBody().EndStructure().Polyline({{0, 0}, {1, 1}});
         },
         "BEGAPS 'L' 'layer' STLIST; APSATTR 'layername' 14 1 'CALL OUTS'; "
         "APSATTR 'layerdesc' 14 1 'The callout numbers'; APSATTR 'visibility' 5 1 0; "
         "APSATTR 'interactivity' 5 1 1; BEGAPSBODY; ENDAPS; LINE (0,0) (1,1);",
         {"object 'L' layer parent -1 prims [0,0) layername 'CALL OUTS' layerdesc 'The callout numbers' "
          "visibility 0 interactivity 1"},
         "",
         1},
        {"RegionRectangle",
         [](CgmWriter& w) {
             w.BeginStructure("r", "grobject");
             w.StructureAttribute("region", Cat({w.IndexMember(1), w.VdcMember({10, 20, 30, 40})}));
             w.BeginStructureBody().EndStructure().Polyline({{0, 0}, {1, 1}});
         },
         "BEGAPS 'r' 'grobject' STLIST; APSATTR 'region' 11 1 1 16 4 10 20 30 40; BEGAPSBODY; ENDAPS; "
         "LINE (0,0) (1,1);",
         {"object 'r' grobject parent -1 prims [0,0) region 1 (10.000,20.000) (30.000,40.000)"},
         "",
         1},
        {"RegionEllipse",
         [](CgmWriter& w) {
             w.BeginStructure("e", "grobject");
             w.StructureAttribute("region", Cat({w.IndexMember(2), w.VdcMember({50, 50, 60, 50, 50, 55})}));
             w.BeginStructureBody().EndStructure().Polyline({{0, 0}, {1, 1}});
         },
         "BEGAPS 'e' 'grobject' STLIST; APSATTR 'region' 11 1 2 16 6 50 50 60 50 50 55; BEGAPSBODY; ENDAPS; "
         "LINE (0,0) (1,1);",
         {"object 'e' grobject parent -1 prims [0,0) region 2 (50.000,50.000) (60.000,50.000) (50.000,55.000)"},
         "",
         1},
        {"RegionPolygonTwice",
         [](CgmWriter& w) {
             w.BeginStructure("p", "grobject");
             w.StructureAttribute("region", Cat({w.IndexMember(3), w.VdcMember({0, 0, 4, 0, 4, 4})}));
             w.StructureAttribute("region", Cat({w.IndexMember(3), w.VdcMember({8, 8, 9, 8, 9, 9, 8, 9})}));
             w.BeginStructureBody().EndStructure().Polyline({{0, 0}, {1, 1}});
         },
         "BEGAPS 'p' 'grobject' STLIST; APSATTR 'region' 11 1 3 16 6 0 0 4 0 4 4; "
         "APSATTR 'region' 11 1 3 16 8 8 8 9 8 9 9 8 9; BEGAPSBODY; ENDAPS; LINE (0,0) (1,1);",
         {"object 'p' grobject parent -1 prims [0,0) region 3 (0.000,0.000) (4.000,0.000) (4.000,4.000) region 3 "
          "(8.000,8.000) (9.000,8.000) (9.000,9.000) (8.000,9.000)"},
         "",
         1},
        {"RegionPolybezier",
         [](CgmWriter& w) {
             w.BeginStructure("b", "grobject");
             w.StructureAttribute("region", Cat({w.IndexMember(4), w.VdcMember({0, 0, 1, 2, 3, 2, 4, 0})}));
             w.BeginStructureBody().EndStructure().Polyline({{0, 0}, {1, 1}});
         },
         "BEGAPS 'b' 'grobject' STLIST; APSATTR 'region' 11 1 4 16 8 0 0 1 2 3 2 4 0; BEGAPSBODY; ENDAPS; "
         "LINE (0,0) (1,1);",
         {"object 'b' grobject parent -1 prims [0,0) region 4 (0.000,0.000) (1.000,2.000) (3.000,2.000) "
          "(4.000,0.000)"},
         "",
         1},
        {"RegionOfTheWrongSizeKeptAsText",
         [](CgmWriter& w) {
             w.BeginStructure("x", "grobject");
             w.StructureAttribute("region", Cat({w.IndexMember(1), w.VdcMember({1, 2, 3})}));
             w.BeginStructureBody().EndStructure().Polyline({{0, 0}, {1, 1}});
         },
         "BEGAPS 'x' 'grobject' STLIST; APSATTR 'region' 11 1 1 16 3 1 2 3; BEGAPSBODY; ENDAPS; LINE (0,0) (1,1);",
         {"object 'x' grobject parent -1 prims [0,0) other region='1 1 2 3'"},
         "Application structure 'x': region not understood",
         1},
        {"ViewContextAndUnknownAttribute",
         [](CgmWriter& w) {
             w.BeginStructure("v", "grobject");
             w.StructureAttribute("viewcontext", w.VdcMember({0, 0, 100, 50}));
             w.StructureAttribute("partnumber", Cat({w.StringMember({"P-12"}),
                                                     w.RecordMember(6, 2, [](auto& m) { m.Integer(7).Integer(-3); })}));
             w.BeginStructureBody().EndStructure().Polyline({{0, 0}, {1, 1}});
         },
         "BEGAPS 'v' 'grobject' STLIST; APSATTR 'viewcontext' 16 4 0 0 100 50; "
         "APSATTR 'partnumber' 14 1 'P-12' 6 2 7 -3; BEGAPSBODY; ENDAPS; LINE (0,0) (1,1);",
         {"object 'v' grobject parent -1 prims [0,0) viewcontext (0.000,0.000) (100.000,50.000) other "
          "partnumber='P-12 7 -3'"},
         "",
         1},
        {"LinkBehaviours",
         [](CgmWriter& w) {
             w.BeginStructure("k", "grobject");
             for (const char* b : {"_blank", "_replace", "_self", "_parent", "_top", "parts"})
                 w.StructureAttribute("linkuri", w.StringMember({std::string("d.cgm#name(2)"), "to 2", b}));
             w.StructureAttribute("linkuri", w.StringMember({"#pictseqno(3)"}));
             w.BeginStructureBody().EndStructure().Polyline({{0, 0}, {1, 1}});
         },
         "BEGAPS 'k' 'grobject' STLIST; APSATTR 'linkuri' 14 3 'd.cgm#name(2)' 'to 2' '_blank'; "
         "APSATTR 'linkuri' 14 3 'd.cgm#name(2)' 'to 2' '_replace'; "
         "APSATTR 'linkuri' 14 3 'd.cgm#name(2)' 'to 2' '_self'; "
         "APSATTR 'linkuri' 14 3 'd.cgm#name(2)' 'to 2' '_parent'; "
         "APSATTR 'linkuri' 14 3 'd.cgm#name(2)' 'to 2' '_top'; "
         "APSATTR 'linkuri' 14 3 'd.cgm#name(2)' 'to 2' 'parts'; APSATTR 'linkuri' 14 1 '#pictseqno(3)'; "
         "BEGAPSBODY; ENDAPS; LINE (0,0) (1,1);",
         {"object 'k' grobject parent -1 prims [0,0) link 'd.cgm#name(2)' 'to 2' '_blank' link 'd.cgm#name(2)' "
          "'to 2' '_replace' link 'd.cgm#name(2)' 'to 2' '_self' link 'd.cgm#name(2)' 'to 2' '_parent' link "
          "'d.cgm#name(2)' 'to 2' '_top' link 'd.cgm#name(2)' 'to 2' 'parts' link '#pictseqno(3)' '' ''"},
         "",
         1},
        {"NestingHoldsThePrimitivesBetween",
         [](CgmWriter& w) {
             w.Polyline({{0, 0}, {1, 0}});
             w.BeginStructure("outer", "layer").BeginStructureBody().Polyline({{0, 0}, {2, 0}});
             w.BeginStructure("p1", "para").BeginStructureBody();
             w.BeginStructure("s1", "subpara").BeginStructureBody().Polyline({{0, 0}, {3, 0}}).EndStructure();
             w.EndStructure().Polyline({{0, 0}, {4, 0}}).EndStructure().Polyline({{0, 0}, {5, 0}});
         },
         "LINE (0,0) (1,0); BEGAPS 'outer' 'layer' STLIST; BEGAPSBODY; LINE (0,0) (2,0); "
         "BEGAPS 'p1' 'para' STLIST; BEGAPSBODY; BEGAPS 's1' 'subpara' STLIST; BEGAPSBODY; LINE (0,0) (3,0); "
         "ENDAPS; ENDAPS; LINE (0,0) (4,0); ENDAPS; LINE (0,0) (5,0);",
         {"object 'outer' layer parent -1 prims [1,4)", "object 'p1' para parent 0 prims [2,3)",
          "object 's1' subpara parent 1 prims [2,3)"},
         "",
         5},
        {"MissingEndClosedWithThePicture",
         [](CgmWriter& w) {
             w.BeginStructure("open", "grobject").BeginStructureBody().Polyline({{0, 0}, {1, 0}});
             w.BeginStructure("inner", "grobject").BeginStructureBody().Polyline({{0, 0}, {1, 1}});
         },
         "BEGAPS 'open' 'grobject' STLIST; BEGAPSBODY; LINE (0,0) (1,0); BEGAPS 'inner' 'grobject' STLIST; "
         "BEGAPSBODY; LINE (0,0) (1,1);",
         {"object 'open' grobject parent -1 prims [0,2) unclosed",
          "object 'inner' grobject parent 0 prims [1,2) unclosed"},
         "2 application structure(s) not ended",
         2},
        {"EndWithoutBeginIgnored",
         [](CgmWriter& w) {
             w.EndStructure().Polyline({{0, 0}, {1, 0}});
         },
         "ENDAPS; LINE (0,0) (1,0);",
         {},
         "END APPLICATION STRUCTURE without its BEGIN",
         1},
        {"AttributeOutsideAStructureIgnored",
         [](CgmWriter& w) {
             w.StructureAttribute("name", w.StringMember({"n"})).Polyline({{0, 0}, {1, 0}});
         },
         "APSATTR 'name' 14 1 'n'; LINE (0,0) (1,0);",
         {},
         "APPLICATION STRUCTURE ATTRIBUTE 'name' outside",
         1},
        {"RecordCountPastItsDataIsCut",
         [](CgmWriter& w) {
             w.BeginStructure("c", "grobject");
             // Claims 1000 VDC values, holds two.
             w.StructureAttribute("region",
                                  Cat({w.IndexMember(3), w.RecordMember(16, 1000, [](auto& m) { m.Vdc(1).Vdc(2); })}));
             w.BeginStructureBody().EndStructure().Polyline({{0, 0}, {1, 0}});
         },
         "BEGAPS 'c' 'grobject' STLIST; APSATTR 'region' 11 1 3 16 1000 1 2; BEGAPSBODY; ENDAPS; LINE (0,0) (1,0);",
         {"object 'c' grobject parent -1 prims [0,0) other region='3 1 2'"},
         "Application structure 'c', attribute 'region': record cut",
         1},
    };
    return rows;
}

std::string Wrap(const std::string& body) { return "BEGMF 's'; BEGPIC 'p'; BEGPICBODY; " + body + " ENDPIC; ENDMF;"; }

Bytes Binary(const std::function<void(CgmWriter&)>& body) {
    CgmWriter w;
    w.BeginMetafile("s").BeginPicture("p").BeginPictureBody();
    body(w);
    w.EndPicture().EndMetafile();
    return w.Data();
}

std::vector<std::string> Lines(const lm2d::DrawingData& d) {
    std::vector<std::string> out;
    if (d.GetTotalDrawingSheets() == 0) return out;
    for (const auto& o : d.GetDrawingSheet(0)->GetObjects()) out.push_back(cgmtest::ObjectLine(o));
    return out;
}

void Check(const Row& row, const lm2d::DrawingData& d, const cgmtest::TraceCapture* trace, const char* encoding) {
    SCOPED_TRACE(encoding);
    EXPECT_EQ(Lines(d), row.Objects);
    ASSERT_GE(d.GetTotalDrawingSheets(), 1u);
    EXPECT_EQ(d.GetDrawingSheet(0)->GetPrimitives().size(), row.Primitives);
    if (trace && !row.Trace.empty()) {
        EXPECT_EQ(trace->CountPrefix(row.Trace), 1) << row.Trace;
    }
}

class Structures : public ::testing::TestWithParam<size_t> {};

TEST_P(Structures, BothReadersGiveTheObjects) {
    const Row& row = Rows()[GetParam()];
    {
        cgmtest::TraceCapture trace;
        lm2d::DrawingDataPtr d = cgmtest::LoadBytes(Binary(row.Body));
        Check(row, *d, &trace, "binary");
    }
    if (!row.TextBody.empty()) {
        cgmtest::TraceCapture trace;
        lm2d::DrawingDataPtr d = cgmtest::LoadFile(Wrap(row.TextBody));
        Check(row, *d, &trace, "clear text");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Structures, ::testing::Range<size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return Rows()[info.param].Name; });

// Limits: nesting past the depth limit is read (every END still matches its
// BEGIN) but not kept; a record of more values than the limit keeps the first.
TEST(StructureLimits, NestingPastTheDepthLimitIsNotKept) {
    const size_t depth = cgm::limits::kMaxStructureDepth + 3;
    cgmtest::TraceCapture trace;
    lm2d::DrawingDataPtr d = cgmtest::LoadBytes(Binary([&](CgmWriter& w) {
        for (size_t i = 0; i < depth; ++i) w.BeginStructure("n" + std::to_string(i), "grobject").BeginStructureBody();
        w.Polyline({{0, 0}, {1, 0}});
        for (size_t i = 0; i < depth; ++i) w.EndStructure();
        w.BeginStructure("after", "grobject").BeginStructureBody().EndStructure();
    }));
    const auto& objects = d->GetDrawingSheet(0)->GetObjects();
    ASSERT_EQ(objects.size(), cgm::limits::kMaxStructureDepth + 1);
    EXPECT_EQ(objects.back().Id, "after");
    EXPECT_EQ(objects.back().Parent, -1);
    EXPECT_TRUE(objects.back().Closed);
    EXPECT_EQ(trace.CountPrefix("Application structure 'n64' not kept: nesting limit reached"), 1);
}

TEST(StructureLimits, RecordPastTheValueLimitKeepsItsStart) {
    // Three members of 30,000 integers: more values than the limit.
    cgmtest::TraceCapture trace;
    lm2d::DrawingDataPtr d = cgmtest::LoadBytes(Binary([&](CgmWriter& w) {
        w.BeginStructure("big", "grobject");
        const Bytes member = w.RecordMember(6, 30000, [&](auto& m) {
            for (int i = 0; i < 30000; ++i) m.Integer(1);
        });
        w.StructureAttribute("huge", Cat({member, member, member}));
        w.BeginStructureBody().EndStructure().Polyline({{0, 0}, {1, 0}});
    }));
    const auto& objects = d->GetDrawingSheet(0)->GetObjects();
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0].Other.size(), 1u);
    EXPECT_EQ(objects[0].Other[0].Value.size(), cgm::limits::kMaxStructureTextLength);
    EXPECT_EQ(trace.CountPrefix("Application structure 'big', attribute 'huge': record cut (more values"), 1);
    EXPECT_EQ(d->GetDrawingSheet(0)->GetPrimitives().size(), 1u);
}

// An element cut by the end of the data inside the record: what was read is
// kept, nothing is read past the data, and the open structure is closed.
TEST(StructureLimits, DataEndingInsideTheRecord) {
    CgmWriter w;
    w.BeginMetafile("s").BeginPicture("p").BeginPictureBody().Polyline({{0, 0}, {1, 0}});
    w.BeginStructure("cut", "grobject");
    Bytes all = w.Data();
    CgmWriter attr;
    attr.StructureAttribute("name", attr.StringMember({"a long name that the data cuts"}));
    Bytes element = attr.Data();
    all.insert(all.end(), element.begin(), element.begin() + static_cast<long>(element.size() / 2));
    cgmtest::TraceCapture trace;
    lm2d::DrawingDataPtr d = cgmtest::LoadBytes(all);
    ASSERT_GE(d->GetTotalDrawingSheets(), 1u);
    EXPECT_EQ(d->GetDrawingSheet(0)->GetPrimitives().size(), 1u);
    const auto& objects = d->GetDrawingSheet(0)->GetObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].Id, "cut");
    EXPECT_FALSE(objects[0].Closed);
}

// Structures of each picture go to its own sheet.
TEST(StructureSheets, EachPictureKeepsItsOwn) {
    CgmWriter w;
    w.BeginMetafile("s");
    for (int p = 0; p < 2; ++p) {
        w.BeginPicture("p").BeginPictureBody();
        w.BeginStructure("o" + std::to_string(p), "grobject").BeginStructureBody().Polyline({{0, 0}, {1, 0}});
        w.EndStructure().EndPicture();
    }
    w.EndMetafile();
    lm2d::DrawingDataPtr d = cgmtest::LoadBytes(w.Data());
    ASSERT_EQ(d->GetTotalDrawingSheets(), 2u);
    EXPECT_EQ(
        cgmtest::ObjectsText(*d),
        "sheet 0 object 'o0' grobject parent -1 prims [0,1)\nsheet 1 object 'o1' grobject parent -1 prims [0,1)\n");
}

}  // namespace
