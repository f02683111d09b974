// Application structures: BEGIN APPLICATION STRUCTURE (identifier, type,
// inheritance flag), its BODY, END APPLICATION STRUCTURE, and APPLICATION
// STRUCTURE ATTRIBUTE (attribute type, then a structured data record). The
// record is carried like a string (a length byte, or 255 and 16-bit chunk
// lengths); inside it each member is a data type index, a count and that
// many values in the precisions in force. What they mean is core's
// (core/AppStructures.h).

#include "binary/CGMBinParser.h"

#include <utility>
#include <vector>

void CGMBinParser::ReadBeginStructure() {
    std::string id, type;
    ReadString(id);
    ReadString(type);
    // The inheritance flag (state list or application structure) changes
    // nothing that is kept.
    BeginStructure(std::move(id), std::move(type));
}

void CGMBinParser::ReadStructureAttribute() {
    std::string name;
    ReadString(name);
    cgm::StructuredRecord record;
    // The record's bytes, gathered from its chunks; as many as the element holds.
    std::vector<unsigned char> bytes;
    bool cut = false;
    auto take = [&](size_t length) {
        size_t n = length < Params.Remaining() ? length : Params.Remaining();
        if (n < length) cut = true;
        bytes.insert(bytes.end(), Params.Here(), Params.Here() + n);
        Params.Skip(n);
    };
    if (Params.AtEnd()) {
        cut = true;
    } else {
        int n = Params.Next();
        if (n < 255) {
            take(static_cast<size_t>(n));
        } else {
            bool more = true;
            while (more) {
                if (Params.Remaining() < 2) {
                    cut = true;
                    break;
                }
                int w = ReadInt(16, false);
                more = (w & 0x8000) != 0;
                take(static_cast<size_t>(w & 0x7FFF));
            }
        }
    }
    if (cut) record.Problem = "the element ends inside the record";
    DecodeRecord(bytes.data(), bytes.size(), record);
    StructureAttribute(std::move(name), record);
}

void CGMBinParser::DecodeRecord(const unsigned char* data, size_t size, cgm::StructuredRecord& record) {
    // The value readers work on Params: point it at the record for a while.
    const cgm::ParamCursor outer = Params;
    Params = cgm::ParamCursor(data, size);
    auto fail = [&](const char* why) {
        if (record.Problem.empty()) record.Problem = why;
    };
    while (!Params.AtEnd()) {
        const int type = ReadInt(IndexPrecision, true);
        const long long count = ReadInt(IntegerPrecision, true);
        if (Params.RanShort() || count < 0) {
            fail("a member header is cut or negative");
            break;
        }
        if (!record.StartMember(type)) break;
        bool ok = true;
        for (long long i = 0; i < count && ok; ++i) {
            if (Params.AtEnd()) {
                fail("the record ends inside a member");
                ok = false;
                break;
            }
            switch (type) {
                case cgm::kRecordColourIndex:
                    ok = record.AddNumber(static_cast<uint32_t>(ReadInt(ColourIndexPrecision, false)));
                    break;
                case cgm::kRecordColourDirect:
                    for (int k = 0; k < 3 && ok; ++k)
                        ok = record.AddNumber(static_cast<uint32_t>(ReadInt(ColourPrecision, false)));
                    break;
                case cgm::kRecordColourComponent:
                    ok = record.AddNumber(static_cast<uint32_t>(ReadInt(ColourPrecision, false)));
                    break;
                case cgm::kRecordName:
                case cgm::kRecordEnum:
                case cgm::kRecordIf16: ok = record.AddNumber(ReadInt(16, true)); break;
                case cgm::kRecordInteger: ok = record.AddNumber(ReadInt(IntegerPrecision, true)); break;
                case cgm::kRecordIf8: ok = record.AddNumber(ReadInt(8, true)); break;
                case cgm::kRecordIf32: ok = record.AddNumber(ReadInt(32, true)); break;
                case cgm::kRecordIndex: ok = record.AddNumber(ReadInt(IndexPrecision, true)); break;
                case cgm::kRecordReal: ok = record.AddNumber(ReadReal(RealPrecision, RealForm)); break;
                case cgm::kRecordString:
                case cgm::kRecordStringFixed: {
                    std::string text;
                    ReadString(text);
                    ok = record.AddText(std::move(text));
                    break;
                }
                case cgm::kRecordVdc: ok = record.AddNumber(ReadUnscaledVdc()); break;
                case cgm::kRecordUi8: ok = record.AddNumber(static_cast<uint32_t>(ReadInt(8, false))); break;
                case cgm::kRecordUi16: ok = record.AddNumber(static_cast<uint32_t>(ReadInt(16, false))); break;
                case cgm::kRecordUi32: ok = record.AddNumber(static_cast<uint32_t>(ReadInt(32, false))); break;
                default:
                    // Nested records, bit streams, colour lists: their length
                    // is not known here, so decoding stops.
                    fail("a member of a type that is not read");
                    ok = false;
                    break;
            }
        }
        if (!ok) break;
        if (Params.RanShort()) {
            fail("the record ends inside a value");
            break;
        }
    }
    Params = outer;
}
