#pragma once
// The drawing model: sheets, and the state (pens, styles, text settings) with
// which the next primitive is drawn. Loaders write the public members
// directly and add primitives through the sheets.

#include "dg/Geometry.h"
#include "du/RefCounted.h"
#include "du/Symbol.h"
#include "lm2d/DrawingSheetData.h"
#include "lm2d/PointList.h"
#include "lm2d/Primitives.h"
#include "lm2d/Styles.h"
#include "lmg/Export.h"

#include <memory>
#include <string>
#include <vector>

namespace lm2d {

// The drawing state (DrawState: pens, current pen, line and edge types, fill
// style, edge visibility, width units) is the base, so loaders write its
// members on the drawing and SnapshotState records a copy of it.
class LMG_API DrawingData : public du::RefCounted, public DrawState {
public:
    // Sheet indexes from 0 up to kMaxSheets - 1 exist; GetDrawingSheet gives
    // null beyond.
    static constexpr unsigned kMaxSheets = 1u << 24;

    DrawingData();
    ~DrawingData() override;

    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    // The sheet of that index; with `create` the sheet and every missing one
    // before it are made.
    DrawingSheetData* GetDrawingSheet(unsigned index, bool create);
    // The sheet of that index, null when there is none.
    const DrawingSheetData* GetDrawingSheet(unsigned index) const {
        return index < Sheets.size() ? Sheets[index].get() : nullptr;
    }
    unsigned GetTotalDrawingSheets() const { return static_cast<unsigned>(Sheets.size()); }
    void SetDrawingSheetSize(unsigned n);

    void SetLabel(const std::string& text) { LabelText = text; }
    const std::string& GetLabel() const { return LabelText; }
    const du::Symbol& GetFontName() const { return FontName; }

    // With the DrawState members, what the next primitive is drawn with.
    LineStyleList LineStyles;
    float TextAngle = 0.0f;
    float CharacterHeight = 1.0f;
    float InverseCharacterExpansion = 1.0f;
    float TextSkew = 0.0f;
    dg::DPoint2D LabelPosition;
    du::Symbol FontName;
    // How the next label is laid out (an extension of the label members:
    // the renderer's layout reads it, the members above keep their meaning).
    TextLayout LabelLayout;
    dg::Color Background = dg::Color(1, 1, 1, 1);
    bool HasBackground = false;
    int HeaderSetting1 = 0;
    int HeaderSetting2 = 0;
    // What the (first) metafile says of itself, for a host to show.
    struct MetafileFacts {
        std::string Name;                // BEGIN METAFILE's
        std::string Description;         // METAFILE DESCRIPTION: often the producer
        int Version = 0;                 // METAFILE VERSION; 0: not given
        std::string Encoding;            // "binary" or "clear text"
        std::vector<std::string> Fonts;  // the FONT LIST
    };
    MetafileFacts Metafile;

    // Recorded states, shared by the primitives of every sheet; each distinct
    // state is recorded once.
    const std::vector<DrawState>& GetStates() const { return States; }
    // Index of the current state, recorded if no equal state is.
    uint32_t SnapshotState();

private:
    std::vector<std::unique_ptr<DrawingSheetData>> Sheets;
    unsigned ActiveSheet = 0;  // the sheet asked for last
    std::vector<DrawState> States;
    void Remember(uint32_t state);

    uint32_t LastState = 0;
    uint32_t RecentStates[4] = {0, 0, 0, 0};  // most recently used first
    std::vector<uint32_t> StateSlots;         // open addressing over States: index + 1, 0 free
    std::string LabelText;
};

using DrawingDataPtr = du::RefPtr<DrawingData>;

}  // namespace lm2d
