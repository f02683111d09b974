#pragma once
// A sheet's objects (lm2d/Objects.h) as text, one line each, for tests that
// compare the object trees two loads give.

#include "lm2d/DrawingData.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace cgmtest {

inline std::string ObjectNum(double v) {
    if (std::fabs(v) < 5e-4) v = 0.0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

inline std::string ObjectLine(const lm2d::DrawingObject& o) {
    std::string out = "object '" + o.Id + "' " + o.Type + " parent " + std::to_string(o.Parent) + " prims [" +
                      std::to_string(o.PrimitiveFirst) + "," + std::to_string(o.PrimitiveEnd) + ")" +
                      (o.Closed ? "" : " unclosed");
    if (!o.Name.empty()) out += " name '" + o.Name + "'";
    if (!o.LayerName.empty()) out += " layername '" + o.LayerName + "'";
    if (!o.LayerDescription.empty()) out += " layerdesc '" + o.LayerDescription + "'";
    if (!o.Screentip.empty()) out += " screentip '" + o.Screentip + "'";
    if (!o.Content.empty()) out += " content '" + o.Content + "'";
    for (const lm2d::ObjectRegion& r : o.Regions) {
        out += " region " + std::to_string(r.Type);
        for (const dg::DPoint2D& p : r.Points) out += " (" + ObjectNum(p.x) + "," + ObjectNum(p.y) + ")";
    }
    if (!o.ViewContext.empty()) {
        out += " viewcontext";
        for (const dg::DPoint2D& p : o.ViewContext) out += " (" + ObjectNum(p.x) + "," + ObjectNum(p.y) + ")";
    }
    for (const lm2d::ObjectLink& l : o.Links)
        out += " link '" + l.Uri + "' '" + l.Description + "' '" + l.Behaviour + "'";
    if (o.Visibility >= 0) out += " visibility " + std::to_string(o.Visibility);
    if (o.Interactivity >= 0) out += " interactivity " + std::to_string(o.Interactivity);
    for (const lm2d::ObjectAttribute& a : o.Other) out += " other " + a.Name + "='" + a.Value + "'";
    return out;
}

inline std::string ObjectsText(const lm2d::DrawingData& d) {
    std::string out;
    for (unsigned i = 0; i < d.GetTotalDrawingSheets(); ++i)
        for (const lm2d::DrawingObject& o : d.GetDrawingSheet(i)->GetObjects())
            out += "sheet " + std::to_string(i) + " " + ObjectLine(o) + "\n";
    return out;
}

}  // namespace cgmtest
