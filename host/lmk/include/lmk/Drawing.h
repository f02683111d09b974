#pragma once
// What the host knows of one drawing it asked a loader to fill.

#include "du/RefCounted.h"
#include "du/Symbol.h"
#include "lm2d/DrawingData.h"
#include "lmk/Export.h"

namespace lmk {

class LMK_API Drawing : public du::RefCounted {
public:
    explicit Drawing(const du::Symbol& url) : URL(url) {}
    const du::Symbol& GetURL() const { return URL; }
    const lm2d::DrawingDataPtr& GetDrawingData() const { return Data; }
    void SetDrawingData(const lm2d::DrawingDataPtr& data) { Data = data; }

private:
    du::Symbol URL;
    lm2d::DrawingDataPtr Data;
};

using DrawingPtr = du::RefPtr<Drawing>;

}  // namespace lmk
