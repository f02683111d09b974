// Damaged and hostile input: every decoder writes only inside its own tile
// and nothing reads outside the element, whatever the bytes say (run under
// AddressSanitizer to see reads; the sentinel tiles show writes).
#include "ImageStreams.h"
#include "raster/CellArray.h"

namespace rastertest {
namespace {

// A linear congruential generator whose 32-bit state wraps by unsigned overflow. Next drops the
// low eight bits, so it returns 0 to 2^24 - 1. With a fixed starting value each run repeats the
// same damage, so a failing round can be replayed.
class Random {
public:
    explicit Random(uint32_t seed) : State(seed) {}
    uint32_t Next() {
        State = State * 1664525u + 1013904223u;
        return State >> 8;
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

private:
    uint32_t State;
};

// Flips, overwrites, cuts or extends the bytes at random.
Bytes Mutate(Bytes data, Random& r) {
    int edits = 1 + static_cast<int>(r.Below(6));
    // One to six edits; a cut to nothing ends the loop early, because the other edits need a byte
    // to pick.
    for (int e = 0; e < edits && !data.empty(); ++e) {
        switch (r.Below(4)) {
            case 0: data[r.Below(static_cast<uint32_t>(data.size()))] ^= static_cast<uint8_t>(1u << r.Below(8)); break;
            case 1: data[r.Below(static_cast<uint32_t>(data.size()))] = static_cast<uint8_t>(r.Next()); break;
            // The + 1 makes the new length 0 to the present size, so this case can empty the data
            // or leave it whole but never lengthens it.
            case 2: data.resize(r.Below(static_cast<uint32_t>(data.size()) + 1)); break;
            default: data.insert(data.begin() + r.Below(static_cast<uint32_t>(data.size())), 0xFF); break;
        }
    }
    return data;
}

Bytes Jpeg8x8() { return EncodeJpeg(8, 8, std::vector<Rgb>(64, Rgb{90, 90, 90})); }

// An interlaced palette PNG, its head chunks as a method-specific parameters
// record, then its image data.
Bytes PngTile8x8() {
    // Every sample is 1, so the whole image shows the second palette colour. It must differ from
    // white, or the check on the undamaged seed could not tell a decoded cell from an untouched
    // one.
    PngSpec spec;
    spec.ColourType = PNG_COLOR_TYPE_PALETTE;
    spec.Interlaced = true;
    spec.Palette = {{1, 2, 3}, {200, 100, 50}};
    Bytes png = EncodePng(spec, 8, 8, std::vector<std::vector<int>>(8, std::vector<int>(8, 1)));
    std::vector<Bytes> head;
    Bytes rest;
    SplitPng(png, head, rest);
    Bytes data = MethodRecord(ChunkGroup(head));
    data.insert(data.end(), rest.begin(), rest.end());
    return data;
}

using Decoder = void (*)(raster::TileArray&, cgm::ParamCursor&, const raster::RasterColours&,
                         raster::MethodParameters&);

// Gives the decoder, which takes two more colours, the common Decoder signature. Neither colour is
// white, so either one shows up against untouched cells.
void Bitmap(raster::TileArray& t, cgm::ParamCursor& in, const raster::RasterColours& c, raster::MethodParameters& p) {
    raster::DecodeBitmapTile(t, in, c, p, dg::Color(0, 0, 0), dg::Color(1, 0, 0));
}
void T6(raster::TileArray& t, cgm::ParamCursor& in, const raster::RasterColours& c, raster::MethodParameters& p) {
    raster::DecodeT6Tile(t, in, c, p, dg::Color(0, 0, 0), dg::Color(1, 0, 0));
}

TEST(HostileInputTest, DecodersStayInsideTheirTile) {
    Bytes t6Seed{0};  // an empty record, then a hand-made G4 line of 8 black, 8 white
    for (uint8_t b : {0x26, 0xA0, 0x00, 0x10, 0x01}) t6Seed.push_back(b);
    Bytes jpegSeed{0};
    Bytes jpeg = Jpeg8x8();
    jpegSeed.insert(jpegSeed.end(), jpeg.begin(), jpeg.end());
    // Each seed is a method-specific parameters record followed by the bitstream. In the
    // run-length seed, 6 is the record length, then come type 6, count 1 and value 8 as 16-bit
    // numbers, and the remaining six bytes are the tile data.
    struct Target {
        const char* Name;
        Decoder Decode;
        Bytes Seed;
        int Rounds;
    } targets[] = {
        {"bitmap", Bitmap, {0, 0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x00, 0x81, 0x18}, 400},
        {"run-length", raster::DecodeRunLengthTile, Bytes{6, 0, 6, 0, 1, 0, 8, 3, 1, 2, 2, 0, 3}, 400},
        {"t6", T6, t6Seed, 200},
        {"jpeg", raster::DecodeJpegTile, jpegSeed, 200},
        {"png", raster::DecodePngTile, PngTile8x8(), 200},
    };
    std::vector<dg::Color> table(4, dg::Color(0, 0, 1));
    raster::RasterColours colours;
    colours.ColourTable = &table;
    colours.IndexPrecision = colours.IntegerPrecision = 16;
    // One generator serves all targets in turn, so changing a round count or adding a draw changes
    // the input of every later round.
    Random r(12345);
    for (const Target& target : targets) {
        for (int round = 0; round < target.Rounds; ++round) {
            raster::TileArray tiles;
            // Three by three tiles give the centre tile, index 4, a neighbour on every side, so a
            // write past any edge or corner lands in a cell that is checked.
            tiles.TilesInPath = 3;
            tiles.TilesInLine = 3;
            tiles.CellsPerTileInPath = 1 + static_cast<int>(r.Below(12));
            tiles.CellsPerTileInLine = 1 + static_cast<int>(r.Below(12));
            ASSERT_TRUE(tiles.AllocateCells());
            // Rounds 1, 6, 11 and so on take an index from -8388608 to 8388607, nearly always far
            // outside the nine tiles; the others aim at the centre.
            tiles.TileIndex = round % 5 == 1 ? static_cast<int>(r.Next()) - (1 << 23) : 4;
            Bytes data = round == 0 ? target.Seed : Mutate(target.Seed, r);
            cgm::ParamCursor in(data.data(), data.size());
            raster::MethodParameters params;
            target.Decode(tiles, in, colours, params);
            // The caller's parameter list must come back empty after damaged input as well.
            EXPECT_TRUE(params.empty()) << target.Name;
            if (round == 0 && target.Decode != T6) {  // the seeds themselves decode
                // This is the first cell of the centre tile. With tiles 5 cells wide and 7 high it
                // is row 7, column 5.
                EXPECT_FALSE(Cell(tiles, tiles.CellsPerTileInLine, tiles.CellsPerTileInPath) == kWhite) << target.Name;
            }
            // Only the centre tile may change.
            for (long long y = 0; y < tiles.GridHeight(); ++y)
                for (long long x = 0; x < tiles.GridWidth(); ++x) {
                    // Integer division turns a cell position into a tile position: with 5 cells a
                    // tile, columns 5 to 9 give 1. When the index is not 4, no cell is exempt and
                    // the whole grid must stay white.
                    bool centre = tiles.TileIndex == 4 && y / tiles.CellsPerTileInLine == 1 &&
                                  x / tiles.CellsPerTileInPath == 1;
                    if (!centre) {
                        ASSERT_EQ(Cell(tiles, y, x), kWhite) << target.Name << " round " << round;
                    }
                }
        }
    }
}

TEST(HostileInputTest, DamagedElementsThroughTheParser) {
    Precisions p;
    Random r(777);
    Bytes cellArray = CellArrayParams(p, {}, {1, 2});
    CellArraySpec runs;
    runs.Nx = 5;
    runs.Ny = 3;
    runs.Mode = 0;
    Bytes runArray = CellArrayParams(p, runs, {0, 2, 1, 0, 0, 0, 2, 0, 0, 9, 3, 0});
    TileArraySpec spec;
    spec.TilesInPath = 2;
    Bytes begin = BeginTileArrayParams(p, spec);
    Bytes bitonal = BitonalParams(p, 5, {}, {}, MethodRecord({}), {0xF0, 0x0F});
    Bytes tile = TileParams(p, 6, MethodRecord(Group(6, 1, {0, 8})), {2, 1, 6, 2});
    // A new parser each round keeps damage from carrying over, while the generator runs on, so the
    // rounds differ.
    for (int round = 0; round < 600; ++round) {
        RasterParser parser;
        parser.SetTable({kWhite, kRed, kBlue});
        parser.CellArray(Mutate(cellArray, r));
        parser.CellArray(Mutate(runArray, r));
        // Two rounds in three begin with an undamaged element, so the damaged tiles after it meet
        // a properly described array; rounds 0, 3, 6 and so on damage the beginning too.
        parser.BeginTiles(round % 3 ? begin : Mutate(begin, r));
        parser.Bitonal(Mutate(bitonal, r));
        parser.Tile(Mutate(tile, r));
        parser.EndTiles();
        // The number of bitmaps is left open, since damaged elements may yield none; those that do
        // come out must be well formed.
        for (size_t i = 0; i < parser.BitmapCount(); ++i) {
            const lm2d::BitmapRecord& b = parser.Bitmap(i);
            // A BMP file header takes 14 bytes and its info header 40. This check comes first
            // because the next one reads the size field at bytes 2 to 5 of the block.
            ASSERT_GE(b.Size, 54u);
            EXPECT_EQ(LE32(b.Block.get() + 2), b.Size);
            EXPECT_LE(b.Left, b.Right);
            EXPECT_LE(b.Bottom, b.Top);
        }
    }
}

}  // namespace
}  // namespace rastertest
