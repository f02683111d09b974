#include "du/Symbol.h"

#include <mutex>
#include <unordered_set>

namespace du {
namespace {

struct InternTable {
    std::mutex Lock;
    std::unordered_set<std::string> Texts;
};

InternTable& Table() {
    static InternTable* table = new InternTable;  // never destroyed: symbols may outlive statics
    return *table;
}

const std::string* Intern(const std::string& text) {
    InternTable& t = Table();
    std::lock_guard<std::mutex> guard(t.Lock);
    return &*t.Texts.insert(text).first;
}

}  // namespace

Symbol::Symbol() : Text(Intern(std::string())) {}
Symbol::Symbol(const char* text) : Text(Intern(text ? std::string(text) : std::string())) {}
Symbol::Symbol(const std::string& text) : Text(Intern(text)) {}

std::string Symbol::substr(size_t pos, size_t count) const {
    if (pos > Text->size()) return std::string();
    return Text->substr(pos, count);
}

}  // namespace du
