#pragma once
// Application structures: the named objects of a picture (a technical
// illustration's layers, parts, callouts and hotspots) and their attributes.
// Both readers decode BEGIN APPLICATION STRUCTURE, its BODY, END APPLICATION
// STRUCTURE and APPLICATION STRUCTURE ATTRIBUTE (its structured data record
// into RecordMember values) and call the operations here; what the attributes
// mean (WebCGM's names, regions, links, layers) is decided here alone. At the
// end of the picture the sheet gets its object tree (lm2d/Objects.h).

#include "dp/LMTracer.h"
#include "lm2d/Objects.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lm2d {
class DrawingSheetData;
}

namespace cgm {

// Data type indexes of a structured data record's members (ISO 8632-1).
enum RecordType : int {
    kRecordSdr = 1,
    kRecordColourIndex = 2,
    kRecordColourDirect = 3,
    kRecordName = 4,
    kRecordEnum = 5,
    kRecordInteger = 6,
    kRecordIf8 = 8,
    kRecordIf16 = 9,
    kRecordIf32 = 10,
    kRecordIndex = 11,
    kRecordReal = 12,
    kRecordString = 13,
    kRecordStringFixed = 14,
    kRecordViewportCoordinate = 15,
    kRecordVdc = 16,
    kRecordColourComponent = 17,
    kRecordUi8 = 18,
    kRecordUi32 = 19,
    kRecordBitStream = 20,
    kRecordColourList = 21,
    kRecordUi16 = 22,
};

// One member of a structured data record as a reader decoded it: numbers
// (VDC values not yet scaled) or strings, in the order the record gave them.
struct RecordMember {
    int Type = 0;
    std::vector<double> Numbers;
    std::vector<std::string> Texts;
};

struct StructuredRecord {
    std::vector<RecordMember> Members;
    // Why decoding stopped early ("" when the record was read whole): the
    // members before the problem are kept.
    std::string Problem;
    // Values (numbers and strings) the record holds together.
    size_t Values() const;
    // Adds a value to the last member unless the record's limit is reached;
    // false (Problem set) when it is.
    bool AddNumber(double v);
    bool AddText(std::string v);
    // Starts a member unless the member limit is reached; false (Problem set) when it is.
    bool StartMember(int type);
};

class AppStructures {
public:
    // BEGIN APPLICATION STRUCTURE; `primitives` is the number of primitives
    // the picture's sheet holds so far.
    void Begin(std::string id, std::string type, uint32_t primitives);
    // BEGIN APPLICATION STRUCTURE BODY: the attributes are complete.
    void BeginBody();
    // END APPLICATION STRUCTURE.
    void End(uint32_t primitives);
    // APPLICATION STRUCTURE ATTRIBUTE of the innermost open structure.
    // `scale` is the coordinate scale VDC values take.
    void Attribute(std::string name, const StructuredRecord& record, double scale);
    // The end of the picture (or of the data): open structures are closed
    // (traced) and the tree goes to `sheet` when it has one.
    void Finish(lm2d::DrawingSheetData* sheet, uint32_t primitives);
    // Forgets everything (a new load).
    void Reset();

    size_t OpenDepth() const { return Open.size(); }

    // An unknown attribute's record as text: the values separated by spaces,
    // numbers as %g.
    static std::string RecordText(const StructuredRecord& record);

private:
    std::vector<lm2d::DrawingObject> Objects;
    // The open structures, innermost last: an index into Objects, or -1 for
    // one left out (beyond the depth or count limit) whose END is still due.
    std::vector<int32_t> Open;
    // Attributes given to each open object so far (parallel to Open).
    std::vector<size_t> AttributeCounts;
    dp::LMTracer Trace{"modules", "CGM parser"};
};

}  // namespace cgm
