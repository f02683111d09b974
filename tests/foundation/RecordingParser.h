#pragma once
// A CGMParser whose four stages follow a script instead of reading a
// metafile, and record how the walk called them.
//
// Each stage call takes the next step of the script, a string of actions done
// in order: N DoNewSheet, D draw (make the current sheet), E DoEndSheet,
// S set Stop, F the body answers false, R read every byte left, a digit sets
// State. ReadBeginMetafile takes no step. When the script runs dry the stage
// sets Stop, so that a broken script cannot keep the walk going.

#include "CoreHarness.h"

#include <cctype>
#include <deque>
#include <functional>
#include <string>

namespace foundtest {

class RecordingParser : public cgmtest::CoreHarness<CGMParser> {
public:
    RecordingParser() = default;
    explicit RecordingParser(std::deque<std::string> script) : Script(std::move(script)) {}

    void ReadBeginMetafile() override {
        Log("B");
        StopAtBegin = Stop;
    }
    void ReadMetafileDescriptor() override {
        Log("M");
        SheetAtDescriptor = CurrentSheet;
        HeadersAtDescriptor = {TargetDrawing->HeaderSetting1, TargetDrawing->HeaderSetting2};
        if (OnMetafileDescriptor) OnMetafileDescriptor(*this);
        Step();
    }
    void ReadPictureDescriptor() override {
        Log("P");
        Step();
    }
    bool ReadPictureBody() override {
        Log("Y");
        return Step();
    }

    // Reads bytes with GetNextUChar until the end of the data.
    std::string ReadRest() {
        std::string out;
        bool end = false;
        for (;;) {
            unsigned char c = GetNextUChar(&end);
            if (end) break;
            out.push_back(static_cast<char>(c));
        }
        return out;
    }

    std::deque<std::string> Script;
    std::string Calls;  // e.g. "B0 M0 P1 Y2": stage letter and State on entry
    std::string Bytes;  // what the R actions read
    bool StopAtBegin = true;
    unsigned int SheetAtDescriptor = 99;
    std::pair<int, int> HeadersAtDescriptor{-1, -1};
    std::function<void(RecordingParser&)> OnMetafileDescriptor;

private:
    void Log(const char* stage) {
        if (!Calls.empty()) Calls += ' ';
        Calls += stage + std::to_string(static_cast<int>(State));
    }

    bool Step() {
        if (Script.empty()) {
            Stop = true;
            return true;
        }
        std::string step = Script.front();
        Script.pop_front();
        bool result = true;
        for (char a : step) {
            if (std::isdigit(static_cast<unsigned char>(a)))
                State = static_cast<cgm::WalkState>(a - '0');
            else if (a == 'N')
                DoNewSheet(CurrentSheet);
            else if (a == 'D')
                CurrentSheetData();
            else if (a == 'E')
                DoEndSheet(CurrentSheet);
            else if (a == 'S')
                Stop = true;
            else if (a == 'F')
                result = false;
            else if (a == 'R')
                Bytes += ReadRest();
        }
        return result;
    }
};

}  // namespace foundtest
