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

class LMG_API DrawingData : public du::RefCounted {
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
    unsigned GetTotalDrawingSheets() const { return static_cast<unsigned>(Sheets.size()); }
    void SetDrawingSheetSize(unsigned n);

    void SetLabel(const std::string& text) { LabelText = text; }
    const std::string& GetLabel() const { return LabelText; }
    const du::Symbol& GetFontName() const { return FontName; }

    // The state the next primitive is drawn with.
    PenList Pens;
    LineStyleList LineStyles;
    int CurrentPen = 0;
    bool EdgeVisible = false;
    int LineType = 1;
    int EdgeType = 1;
    int FillStyle = 0;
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
    int LineWidthUnit = 1;
    int EdgeWidthUnit = 1;
    int HeaderSetting1 = 0;
    int HeaderSetting2 = 0;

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
