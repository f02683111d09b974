#include "core/CGMParser.h"

#include "core/ElementKeys.h"
#include "core/FigureOutput.h"
#include "core/Limits.h"
#include "core/PolygonSetFill.h"
#include "core/SheetOutput.h"

#include <algorithm>
#include <utility>

CGMParser::CGMParser() { _Init(); }

CGMParser::~CGMParser() = default;

void CGMParser::_Init() {
    State = cgm::WalkState::Start;
    Stop = false;
    Attributes.ResetColours();
}

bool CGMParser::ProbeGzip(du::FileReader& reader) {
    unsigned char b = 0;
    if (!reader.Read1Byte(&b) || b != 0x1F) return false;
    return reader.Read1Byte(&b) && b == 0x8B;
}

bool CGMParser::Load(const char* fileName, lm2d::DrawingData* drawing) {
    if (!fileName || !drawing) return false;
    if (!Reader) Reader = std::make_unique<du::FileReader>();
    if (!(Reader->IsOpen() && Reader->GetFileName() == fileName)) {
        if (!Reader->Open(fileName, 0, kReaderBufferSize)) return false;
    }
    bool gzip = ProbeGzip(*Reader);
    Reader->Close();
    if (!Reader->Open(fileName, 0, kReaderBufferSize)) return false;
    if (gzip) Reader->StartCompressedSection();
    CharPushedBack = false;
    TargetDrawing = drawing;
    ReadFile(-1, -1);
    Reader->Close();
    return true;
}

void CGMParser::ReadFile(int, long) {
    ContinuedMetafile = false;
    FigurePieces.reset();
    Structures.Reset();
    FigureArcPoints = cgm::limits::kFigureArcPointBudget;
    StartMetafile();
    CurrentSheet = 0;
    TargetDrawing->HeaderSetting1 = 2;
    TargetDrawing->HeaderSetting2 = 1;
    // One pass per metafile: the pictures of a metafile that follows another
    // in the same file continue the sheets. Each pass reads at least the
    // element that starts the next one, so the passes end with the data.
    for (;;) {
        Attributes.Where = cgm::Stage::MetafileDescriptor;
        ReadMetafileDescriptor();
        // Every picture starts from what the descriptor left.
        Attributes.TakePictureDefaults(*TargetDrawing);
        ReadPictures();
        if (Stop || State != cgm::WalkState::MetafileEnded || !ReadNextMetafileStart()) break;
        ContinuedMetafile = true;
        StartMetafile();
    }
    ContinuedMetafile = false;
    // The walk stops at END METAFILE; stopping anywhere else is the end of
    // the data (or of what the limits let in) before it.
    if (State != cgm::WalkState::MetafileEnded && !MetafileEndMet && !EndedInsideElement)
        DamageTrace("Damage: the data ends before END METAFILE\n");
    TargetDrawing->Metafile.Fonts = Attributes.FontList;
    // The data ended inside a figure: it is drawn as far as it came.
    EndFigure();
    FinishStructures();
    // A drawing always has a sheet, also when the data ended inside a picture
    // that had not drawn yet.
    if (CurrentSheet == 0 || TargetDrawing->GetTotalDrawingSheets() == 0) TargetDrawing->SetDrawingSheetSize(1);
}

void CGMParser::StartMetafile() {
    Stop = false;
    State = cgm::WalkState::Start;
    AwaitingBody = false;
    MetafileEndMet = false;
    EndedInsideElement = false;
    Attributes.StartLoad();
    ColourExtent.Reset();
    ReadBeginMetafile();
}

void CGMParser::ReadPictures() {
    for (;;) {
        if (State == cgm::WalkState::PictureDescriptor) {
            Attributes.Where = cgm::Stage::PictureDescriptor;
            ReadPictureDescriptor();
        } else if (State == cgm::WalkState::PictureBody) {
            Attributes.Where = cgm::Stage::PictureBody;
            AwaitingBody = false;
            if (!ReadPictureBody()) State = cgm::WalkState::MetafileEnded;
        } else if (State == cgm::WalkState::PictureEnded) {
            State = cgm::WalkState::PictureDescriptor;
        } else {
            break;
        }
        if (Stop) break;
    }
}

bool CGMParser::Read(dg::FPoint3D& point) {
    if (!Reader) return false;
    float v[3];
    if (Reader->Read4ByteArray(v, 3) != 3) return false;
    point.x = v[0];
    point.y = v[1];
    point.z = v[2];
    return true;
}

void CGMParser::DataEndsInsideElement() {
    if (State == cgm::WalkState::MetafileEnded || EndedInsideElement) return;
    EndedInsideElement = true;
    DamageTrace("Damage: the data ends inside an element\n");
}

void CGMParser::MetInPictureBody(int elementKey) {
    if (elementKey == cgm::kEndMetafile) {
        MetafileEndMet = true;
        DamageTrace("Damage: END METAFILE inside a picture body\n");
    } else {
        DamageTrace("Damage: a picture without END PICTURE\n");
    }
}

void CGMParser::DoNewSheet(unsigned int& sheet) {
    // A second BEGIN PICTURE before the first one's body: that picture never
    // had a body nor an END PICTURE.
    if (AwaitingBody) DamageTrace("Damage: a picture without END PICTURE\n");
    AwaitingBody = true;
    EndFigure();
    FinishStructures();
    sheet += 1;
}

bool CGMParser::DoEndSheet(unsigned int& sheet) {
    EndFigure();
    FinishStructures();
    sheet = TargetDrawing->GetTotalDrawingSheets();
    return true;
}

lm2d::DrawingSheetData* CGMParser::CurrentSheetData() {
    if (FigurePieces) return FigurePieces.get();
    return PictureSheetData();
}

lm2d::DrawingSheetData* CGMParser::PictureSheetData() {
    return TargetDrawing->GetDrawingSheet(CurrentSheetIndex(), true);
}

void CGMParser::BeginFigure() {
    if (!FigurePieces) FigurePieces = std::make_unique<lm2d::DrawingSheetData>(TargetDrawing, CurrentSheetIndex());
}

void CGMParser::EndFigure() {
    if (!FigurePieces) return;
    std::unique_ptr<lm2d::DrawingSheetData> pieces = std::move(FigurePieces);
    std::vector<dg::DPoint2D> points;
    std::vector<uint32_t> sizes;
    cgm::FigureContours(*pieces, points, sizes, FigureArcPoints);
    pieces.reset();
    if (sizes.empty()) return;
    // Past the model's last sheet there is nowhere to draw.
    lm2d::DrawingSheetData* sheet = PictureSheetData();
    if (!sheet) return;
    // The region is drawn with the fill pen; what follows a figure is drawn
    // with the pen that was current before it.
    const int pen = TargetDrawing->CurrentPen;
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Fill);
    sheet->AddRegion(points.data(), sizes.data(), sizes.size());
    TargetDrawing->CurrentPen = pen;
}

void CGMParser::SetMetafileName(std::string name) {
    if (ContinuedMetafile) return;
    if (name.size() > cgm::limits::kMaxMetafileTextLength) name.resize(cgm::limits::kMaxMetafileTextLength);
    TargetDrawing->Metafile.Name = std::move(name);
}

void CGMParser::SetMetafileDescription(std::string text) {
    if (ContinuedMetafile) return;
    if (text.size() > cgm::limits::kMaxMetafileTextLength) text.resize(cgm::limits::kMaxMetafileTextLength);
    TargetDrawing->Metafile.Description = std::move(text);
}

void CGMParser::SetMetafileVersion(int version) {
    if (!ContinuedMetafile) TargetDrawing->Metafile.Version = version;
}

void CGMParser::SetScalingMode(bool metric, double factor) {
    Attributes.SetScalingMode(metric, factor);
    if (!metric || Attributes.Where != cgm::Stage::PictureDescriptor) return;
    if (lm2d::DrawingSheetData* sheet = CurrentSheetData())
        sheet->Unit = dg::LengthUnit::GetUnitFromScale(dg::LengthUnit::MILLIMETER, static_cast<float>(factor));
}

double* CGMParser::GetVertexBuffer(int n) {
    if (n < 0) n = 0;
    if (!VertexBuffer || n > VertexBufferSize) {
        long long size = 2LL * n;
        if (size < 2) size = 2;
        VertexBuffer.reset(new double[static_cast<size_t>(size)]);
        VertexBufferSize = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    }
    return VertexBuffer.get();
}

bool CGMParser::FillPolygonSet(long long points) {
    if (!PolygonSet) return false;
    const long long doubles = 3 * points;
    const long long bounded = std::min(doubles, cgm::limits::kMaxVertexBufferDoubles);
    PolygonSetFill::Target target;
    target.Drawing = TargetDrawing;
    target.Sheet = CurrentSheetIndex();
    target.VertexBuffer = GetVertexBuffer(static_cast<int>(bounded));
    target.VertexBufferCapacity = VertexBufferSize;
    return PolygonSet->Close() && PolygonSet->Fill(target);
}

void CGMParser::AddPolyline(bool fitArcs, lm2d::dvPoint2DList** list) {
    if (!list) return;
    TargetDrawing->CurrentPen = cgm::PenIndex(cgm::Pen::Line);
    lm2d::DrawingSheetData* sheet = CurrentSheetData();
    // Past the model's last sheet there is nowhere to draw.
    if (*list && sheet) {
        if (!fitArcs) {
            cgm::AddFinitePolyline(sheet, **list, false);
        } else {
            lm2d::dvPoint2DList& points = **list;
            size_t n = points.GetSize();
            size_t kept = cgm::FinitePointCount(points.Points.data(), n, cgm::PointShape::Polyline);
            points.Points.resize(kept);
            if (kept == n || kept != 0) sheet->DeriveArcs(list, FitArcTolerance);
        }
    }
    delete *list;
    *list = nullptr;
}

void CGMParser::AddPolygonSet(const dg::DPoint2D* points, const int* flags, size_t n) {
    if (FigurePieces) {
        AddPolygonSetToFigure(points, flags, n);
        return;
    }
    using PointList = std::unique_ptr<lm2d::dvPoint2DList>;
    PolygonSet.reset(new PolygonSetFill());
    PolygonSet->StartPolygon();

    PointList contour(new lm2d::dvPoint2DList());
    PointList run;
    bool haveFirst = false;
    dg::DPoint2D first;

    auto drawRun = [this, &run]() {
        lm2d::dvPoint2DList* edges = run.release();
        AddPolyline(false, &edges);
    };
    auto closeContour = [this, &contour, &haveFirst]() {
        lm2d::dvPoint2DList* outline = contour.release();
        PolygonSet->AddContour(&outline);
        delete outline;  // null unless the accumulator refused it
        PolygonSet->StartPolygon();
        contour.reset(new lm2d::dvPoint2DList());
        haveFirst = false;
    };

    for (size_t i = 0; i < n; ++i) {
        const dg::DPoint2D& p = points[i];
        contour->Add(p);
        const int flag = flags[i];
        switch (flag) {
            case kInvisibleEdge:
            case kVisibleEdge:
                if (!haveFirst) {
                    first = p;
                    haveFirst = true;
                }
                if (flag == kVisibleEdge) {
                    if (!run) run.reset(new lm2d::dvPoint2DList());
                    run->Add(p);
                } else if (run) {
                    run->Add(p);
                    drawRun();
                }
                break;
            case kCloseInvisible:
                if (run) {
                    run->Add(p);
                    drawRun();
                }
                closeContour();
                break;
            case kCloseVisible:
                if (!run) run.reset(new lm2d::dvPoint2DList());
                run->Add(p);
                if (haveFirst) run->Add(first);
                drawRun();
                closeContour();
                break;
            default: break;
        }
    }

    // A run still open is dropped.
    FillPolygonSet(static_cast<long long>(n));
}

// In a figure the set's closed contours join the figure's boundary; its edge
// flags give way to the figure's edge.
void CGMParser::AddPolygonSetToFigure(const dg::DPoint2D* points, const int* flags, size_t n) {
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        if (flags[i] != kCloseInvisible && flags[i] != kCloseVisible) continue;
        FigurePieces->AddPolygon(static_cast<int>(std::min<size_t>(i + 1 - start, INT32_MAX)), points + start);
        start = i + 1;
    }
}
