#include "core/AppStructures.h"

#include "core/CGMParser.h"
#include "core/Limits.h"
#include "lm2d/DrawingSheetData.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace cgm {

namespace {

std::string Cut(std::string s) {
    if (s.size() > limits::kMaxStructureTextLength) s.resize(limits::kMaxStructureTextLength);
    return s;
}

// The first string of the record, or null when it holds none.
const std::string* FirstText(const StructuredRecord& record) {
    for (const RecordMember& m : record.Members)
        if (!m.Texts.empty()) return &m.Texts.front();
    return nullptr;
}

// The numbers of the first member of `type`, or null.
const std::vector<double>* MemberNumbers(const StructuredRecord& record, int type, size_t from = 0) {
    for (size_t i = from; i < record.Members.size(); ++i)
        if (record.Members[i].Type == type) return &record.Members[i].Numbers;
    return nullptr;
}

bool PointsOf(const std::vector<double>& values, double scale, std::vector<dg::DPoint2D>& out) {
    if (values.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        dg::DPoint2D p(values[i] * scale, values[i + 1] * scale);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        out.push_back(p);
    }
    return true;
}

// WebCGM's region: an index (1 rectangle, 2 ellipse, 3 polygon, 4 continuous
// polybezier), then the shape's VDC values.
bool DecodeRegion(const StructuredRecord& record, double scale, lm2d::ObjectRegion& region) {
    const std::vector<double>* kind = MemberNumbers(record, kRecordIndex);
    if (!kind) kind = MemberNumbers(record, kRecordInteger);
    const std::vector<double>* values = MemberNumbers(record, kRecordVdc);
    if (!kind || kind->empty() || !values) return false;
    const double type = kind->front();
    if (!PointsOf(*values, scale, region.Points)) return false;
    const size_t n = region.Points.size();
    if (type == lm2d::ObjectRegion::Rectangle && n == 2) {
        region.Type = lm2d::ObjectRegion::Rectangle;
    } else if (type == lm2d::ObjectRegion::Ellipse && n == 3) {
        region.Type = lm2d::ObjectRegion::Ellipse;
    } else if (type == lm2d::ObjectRegion::Polygon && n >= 3) {
        region.Type = lm2d::ObjectRegion::Polygon;
    } else if (type == lm2d::ObjectRegion::Polybezier && n >= 4 && (n - 1) % 3 == 0) {
        region.Type = lm2d::ObjectRegion::Polybezier;
    } else {
        return false;
    }
    return true;
}

// visibility and interactivity: an enumerated 0 off, 1 on (a clear-text
// record may spell them).
int8_t DecodeSwitch(const StructuredRecord& record) {
    for (const RecordMember& m : record.Members) {
        if (!m.Numbers.empty()) {
            if (m.Numbers.front() == 0) return 0;
            if (m.Numbers.front() == 1) return 1;
            return -1;
        }
        if (!m.Texts.empty()) {
            std::string t = m.Texts.front();
            for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (t == "off" || t == "0") return 0;
            if (t == "on" || t == "1") return 1;
            return -1;
        }
    }
    return -1;
}

}  // namespace

size_t StructuredRecord::Values() const {
    size_t n = 0;
    for (const RecordMember& m : Members) n += m.Numbers.size() + m.Texts.size();
    return n;
}

bool StructuredRecord::StartMember(int type) {
    if (Members.size() >= limits::kMaxRecordMembers) {
        if (Problem.empty()) Problem = "more members than the limit";
        return false;
    }
    Members.emplace_back();
    Members.back().Type = type;
    return true;
}

bool StructuredRecord::AddNumber(double v) {
    if (Members.empty() || Values() >= limits::kMaxRecordValues) {
        if (Problem.empty()) Problem = "more values than the limit";
        return false;
    }
    Members.back().Numbers.push_back(v);
    return true;
}

bool StructuredRecord::AddText(std::string v) {
    if (Members.empty() || Values() >= limits::kMaxRecordValues) {
        if (Problem.empty()) Problem = "more values than the limit";
        return false;
    }
    Members.back().Texts.push_back(Cut(std::move(v)));
    return true;
}

std::string AppStructures::RecordText(const StructuredRecord& record) {
    std::string out;
    for (const RecordMember& m : record.Members) {
        for (double v : m.Numbers) {
            if (!out.empty()) out += ' ';
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", v);
            out += buf;
        }
        for (const std::string& t : m.Texts) {
            if (!out.empty()) out += ' ';
            out += t;
        }
        if (out.size() > limits::kMaxStructureTextLength) return Cut(std::move(out));
    }
    return out;
}

void AppStructures::Reset() {
    Objects.clear();
    Open.clear();
    AttributeCounts.clear();
}

void AppStructures::Begin(std::string id, std::string type, uint32_t primitives) {
    if (Open.size() >= limits::kMaxStructureDepth || Objects.size() >= limits::kMaxStructuresPerPicture) {
        Trace("Application structure '%.64s' not kept: %s limit reached\n", id.c_str(),
              Open.size() >= limits::kMaxStructureDepth ? "nesting" : "count");
        Open.push_back(-1);
        AttributeCounts.push_back(0);
        return;
    }
    lm2d::DrawingObject object;
    object.Id = Cut(std::move(id));
    object.Type = Cut(std::move(type));
    object.Parent = -1;
    for (auto it = Open.rbegin(); it != Open.rend(); ++it) {
        if (*it >= 0) {
            object.Parent = *it;
            break;
        }
    }
    object.PrimitiveFirst = primitives;
    object.PrimitiveEnd = primitives;
    object.Closed = false;
    Open.push_back(static_cast<int32_t>(Objects.size()));
    AttributeCounts.push_back(0);
    Objects.push_back(std::move(object));
}

void AppStructures::BeginBody() {
    if (Open.empty()) Trace("BEGIN APPLICATION STRUCTURE BODY outside an application structure\n");
}

void AppStructures::End(uint32_t primitives) {
    if (Open.empty()) {
        Trace("END APPLICATION STRUCTURE without its BEGIN: ignored\n");
        return;
    }
    const int32_t i = Open.back();
    Open.pop_back();
    AttributeCounts.pop_back();
    if (i < 0) return;
    Objects[static_cast<size_t>(i)].PrimitiveEnd = primitives;
    Objects[static_cast<size_t>(i)].Closed = true;
}

void AppStructures::Attribute(std::string name, const StructuredRecord& record, double scale) {
    if (Open.empty()) {
        Trace("APPLICATION STRUCTURE ATTRIBUTE '%.64s' outside an application structure: ignored\n", name.c_str());
        return;
    }
    const int32_t at = Open.back();
    if (at < 0) return;
    lm2d::DrawingObject& object = Objects[static_cast<size_t>(at)];
    if (!record.Problem.empty())
        Trace("Application structure '%.64s', attribute '%.64s': record cut (%s)\n", object.Id.c_str(), name.c_str(),
              record.Problem.c_str());
    if (++AttributeCounts.back() > limits::kMaxStructureAttributes) {
        if (AttributeCounts.back() == limits::kMaxStructureAttributes + 1)
            Trace("Application structure '%.64s': attributes past the limit dropped\n", object.Id.c_str());
        return;
    }
    name = Cut(std::move(name));
    const std::string* text = FirstText(record);
    auto keep = [&] { object.Other.push_back({name, RecordText(record)}); };
    auto textOr = [&](std::string& field) {
        if (text)
            field = *text;
        else
            keep();
    };
    if (name == "name") {
        textOr(object.Name);
    } else if (name == "layername") {
        textOr(object.LayerName);
    } else if (name == "layerdesc") {
        textOr(object.LayerDescription);
    } else if (name == "screentip") {
        textOr(object.Screentip);
    } else if (name == "content") {
        textOr(object.Content);
    } else if (name == "region") {
        lm2d::ObjectRegion region;
        if (DecodeRegion(record, scale, region)) {
            object.Regions.push_back(std::move(region));
        } else {
            Trace("Application structure '%.64s': region not understood, kept as text\n", object.Id.c_str());
            keep();
        }
    } else if (name == "viewcontext") {
        const std::vector<double>* values = MemberNumbers(record, kRecordVdc);
        std::vector<dg::DPoint2D> corners;
        if (values && values->size() == 4 && PointsOf(*values, scale, corners))
            object.ViewContext = corners;
        else
            keep();
    } else if (name == "linkuri") {
        // Three strings: the destination, its description, the behaviour.
        std::vector<const std::string*> parts;
        for (const RecordMember& m : record.Members)
            for (const std::string& t : m.Texts) parts.push_back(&t);
        if (parts.empty()) {
            keep();
        } else {
            lm2d::ObjectLink link;
            link.Uri = *parts[0];
            if (parts.size() > 1) link.Description = *parts[1];
            if (parts.size() > 2) link.Behaviour = *parts[2];
            object.Links.push_back(std::move(link));
        }
    } else if (name == "visibility" || name == "interactivity") {
        const int8_t v = DecodeSwitch(record);
        if (v < 0)
            keep();
        else
            (name == "visibility" ? object.Visibility : object.Interactivity) = v;
    } else {
        keep();
    }
}

void AppStructures::Finish(lm2d::DrawingSheetData* sheet, uint32_t primitives) {
    if (!Open.empty()) {
        Trace("%zu application structure(s) not ended: closed at the end of the picture\n", Open.size());
        for (int32_t i : Open)
            if (i >= 0) Objects[static_cast<size_t>(i)].PrimitiveEnd = primitives;
        Open.clear();
        AttributeCounts.clear();
    }
    if (sheet && !Objects.empty()) sheet->SetObjects(std::move(Objects));
    Objects.clear();
}

}  // namespace cgm

// The walk's side: where the picture's primitives stand.

uint32_t CGMParser::SheetPrimitiveCount() const {
    const lm2d::DrawingSheetData* sheet = TargetDrawing ? TargetDrawing->GetDrawingSheet(CurrentSheetIndex()) : nullptr;
    return sheet ? static_cast<uint32_t>(sheet->GetPrimitives().size()) : 0u;
}

void CGMParser::BeginStructure(std::string id, std::string type) {
    Structures.Begin(std::move(id), std::move(type), SheetPrimitiveCount());
}

void CGMParser::EndStructure() { Structures.End(SheetPrimitiveCount()); }

void CGMParser::StructureAttribute(std::string name, const cgm::StructuredRecord& record) {
    Structures.Attribute(std::move(name), record, Attributes.CoordinateScale);
}

void CGMParser::FinishStructures() {
    // A picture that drew nothing made no sheet; its objects have nowhere to go.
    lm2d::DrawingSheetData* sheet = TargetDrawing && CurrentSheet &&
                                            CurrentSheetIndex() < TargetDrawing->GetTotalDrawingSheets()
                                        ? TargetDrawing->GetDrawingSheet(CurrentSheetIndex(), false)
                                        : nullptr;
    Structures.Finish(sheet, SheetPrimitiveCount());
}
