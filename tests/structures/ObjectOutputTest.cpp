// What lumora makes of a sheet's objects: `lumora objects` (columns and JSON
// lines), `info`'s count, `dump`'s objects, and the SVG groups and PDF link
// annotations of `convert`, from one illustration written by the test writer.

#include "support/CgmWriter.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using cgmtest::Bytes;
using cgmtest::CgmWriter;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A layer holding a callout with a polygon region, a screentip and a link; a
// hidden layer with a line; a part without a region (its box is its marks').
Bytes Illustration(int visibility = 0) {
    CgmWriter w;
    w.BeginMetafile("plate").BeginPicture("p").BeginPictureBody().Polyline({{0, 0}, {200, 100}});
    w.BeginStructure("L1", "layer").StructureAttribute("layername", w.StringMember({"CALL OUTS"}));
    w.BeginStructureBody().BeginStructure("2 a&b", "grobject");
    w.StructureAttribute("name", w.StringMember({"2"}));
    Bytes region = w.IndexMember(3), vdc = w.VdcMember({10, 10, 30, 10, 30, 20, 10, 20});
    region.insert(region.end(), vdc.begin(), vdc.end());
    w.StructureAttribute("region", region);
    w.StructureAttribute("screentip", w.StringMember({"Bolt <M6>"}));
    w.StructureAttribute("linkuri", w.StringMember({"parts.html#row2", "Part 2", "_blank"}));
    w.BeginStructureBody().Text(20, 15, "2").EndStructure().EndStructure();
    w.BeginStructure("hidden", "layer").StructureAttribute("visibility", w.EnumMember(0));
    w.BeginStructureBody().Polyline({{0, 50}, {200, 50}}).EndStructure();
    w.BeginStructure("part", "grobject").BeginStructureBody().Polyline({{100, 60}, {140, 90}}).EndStructure();
    w.EndPicture().EndMetafile();
    return w.Data();
}

struct Outcome {
    int Status;
    std::string Out;
};

Outcome Lumora(const cgmtest::TempDir& dir, const std::string& args) {
    const std::string out = dir.File("stdout");
    const std::string command = std::string("cd '") + dir.Path + "' && '" + LUMORA_EXE + "' " + args + " > '" + out +
                                "' 2> '" + dir.File("stderr") + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out)};
}

TEST(LumoraObjects, ColumnsAndJsonLines) {
    cgmtest::TempDir dir;
    dir.Write("plate.cgm", Illustration());
    Outcome tsv = Lumora(dir, "objects plate.cgm");
    ASSERT_EQ(tsv.Status, 0) << Slurp(dir.File("stderr"));
    EXPECT_EQ(tsv.Out,
              "sheet\tid\ttype\tname\tlayer\txmin\tymin\txmax\tymax\tlink\n"
              "0\tL1\tlayer\t\tCALL OUTS\t20\t15\t20\t15\t\n"
              "0\t2 a&b\tgrobject\t2\tCALL OUTS\t10\t10\t30\t20\tparts.html#row2\n"
              "0\thidden\tlayer\t\t\t0\t50\t200\t50\t\n"
              "0\tpart\tgrobject\t\t\t100\t60\t140\t90\t\n");
    Outcome json = Lumora(dir, "objects plate.cgm --json");
    ASSERT_EQ(json.Status, 0);
    EXPECT_NE(
        json.Out.find("{\"sheet\":0,\"id\":\"2 a&b\",\"type\":\"grobject\",\"name\":\"2\",\"layer\":\"CALL "
                      "OUTS\",\"parent\":\"L1\",\"box\":[10,10,30,20],\"region\":true,\"link\":\"parts.html#row2\"}\n"),
        std::string::npos)
        << json.Out;
    Outcome info = Lumora(dir, "info plate.cgm");
    EXPECT_NE(info.Out.find("\"objects\":4"), std::string::npos) << info.Out;
    Outcome dump = Lumora(dir, "dump plate.cgm");
    EXPECT_NE(
        dump.Out.find("\"links\":[{\"uri\":\"parts.html#row2\",\"description\":\"Part 2\",\"behaviour\":\"_blank\"}]"),
        std::string::npos)
        << dump.Out;
    EXPECT_NE(dump.Out.find("\"visibility\":false"), std::string::npos);
}

TEST(LumoraObjects, SvgGroupsAndPdfLinks) {
    cgmtest::TempDir dir;
    dir.Write("plate.cgm", Illustration());
    ASSERT_EQ(Lumora(dir, "convert plate.cgm -o plate.svg").Status, 0) << Slurp(dir.File("stderr"));
    const std::string svg = Slurp(dir.File("plate.svg"));
    // The id made a valid XML id, the name and type as data, the tip as title, the link around the region.
    EXPECT_NE(svg.find("<g id=\"_2_x20_a_x26_b\" class=\"cgm-object\" data-id=\"2 a&amp;b\" data-type=\"grobject\" "
                       "data-name=\"2\"><title>Bolt &lt;M6&gt;</title><a href=\"parts.html#row2\""),
              std::string::npos)
        << svg.substr(svg.size() > 3000 ? svg.size() - 3000 : 0);
    EXPECT_NE(svg.find("target=\"_blank\""), std::string::npos);
    EXPECT_NE(
        svg.find("<g id=\"hidden\" class=\"cgm-object\" data-id=\"hidden\" data-type=\"layer\" display=\"none\">"),
        std::string::npos);
    EXPECT_LT(svg.find("<g id=\"cgm-objects\""), svg.rfind("</svg>"));
    // A part without a region: the box of its marks.
    EXPECT_NE(svg.find("<g id=\"part\""), std::string::npos);
    ASSERT_EQ(Lumora(dir, "convert plate.cgm -o plate.pdf").Status, 0) << Slurp(dir.File("stderr"));
    const std::string pdf = Slurp(dir.File("plate.pdf"));
    EXPECT_NE(pdf.find("/Subtype /Link"), std::string::npos);
    EXPECT_NE(pdf.find("(parts.html#row2)"), std::string::npos);
}

// The hidden layer's line is not drawn: the same picture with the layer
// shown draws one line more (a subpath of its own) before the objects' group.
TEST(LumoraObjects, HiddenLayerIsNotDrawn) {
    cgmtest::TempDir dir;
    for (const char* v : {"0", "1"})
        dir.Write(std::string("layer") + v + ".cgm",
                  std::string("BEGMF 'h'; BEGPIC 'p'; BEGPICBODY; LINE (0,0) (200,100); BEGAPS 'L' 'layer' STLIST; "
                              "APSATTR 'visibility' 5 1 ") +
                      v + "; BEGAPSBODY; LINE (0,50) (200,50); ENDAPS; ENDPIC; ENDMF;");
    ASSERT_EQ(Lumora(dir, "convert layer0.cgm -o hidden.svg").Status, 0);
    ASSERT_EQ(Lumora(dir, "convert layer1.cgm -o shown.svg").Status, 0);
    auto moves = [&](const std::string& name) {
        const std::string svg = Slurp(dir.File(name));
        const std::string drawn = svg.substr(0, svg.find("<g id=\"cgm-objects\""));
        size_t n = 0;
        for (size_t at = drawn.find("M "); at != std::string::npos; at = drawn.find("M ", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(moves("shown.svg"), moves("hidden.svg") + 1);
    EXPECT_NE(Slurp(dir.File("hidden.svg")).find("display=\"none\""), std::string::npos);
}

}  // namespace
