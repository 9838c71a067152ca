// Elements and handlers for the collection tests: an element that counts its destructions and
// carries a key, and handlers that record what a walk handed them.
#pragma once

#include <functional>
#include <vector>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/collections/__FCCollection.h"

namespace coltest {

class Counted : public __FCBase {
public:
    Counted(int key, int* destroyed) : key(key), _destroyed(destroyed) {}
    ~Counted() override {
        if (_destroyed != nullptr) ++*_destroyed;
    }
    const char* ClassName() override { return "Counted"; }
    int key;

private:
    int* _destroyed;
};

inline int KeyOf(__FCBase* object) {
    return static_cast<Counted*>(object)->key;
}

// Answers `answer(visitNumber, object)` for every visit and records what it saw.
class RecordingHandler : public FCIteratorHandler {
public:
    std::vector<__FCBase*> iterated;
    std::vector<int> indexes;
    std::vector<__FCBase*> matched;
    std::function<bool(int, __FCBase*)> answer = [](int, __FCBase*) { return true; };
    std::function<bool(__FCBase*)> match = [](__FCBase*) { return false; };
    std::function<int(__FCBase*, __FCBase*)> compare = [](__FCBase*, __FCBase*) { return 0; };
    int compares = 0;

    bool Iterate(__FCBase* object) override {
        iterated.push_back(object);
        return answer(static_cast<int>(iterated.size()), object);
    }
    bool IterateIndex(__FCBase* object, int index) override {
        iterated.push_back(object);
        indexes.push_back(index);
        return answer(static_cast<int>(iterated.size()), object);
    }
    bool Match(__FCBase* object) override {
        matched.push_back(object);
        return match(object);
    }
    int Compare(__FCBase* a, __FCBase* b) override {
        ++compares;
        return compare(a, b);
    }
};

}  // namespace coltest
