// The root of every framework class: a class name, an identity test, an opaque user-data
// pointer for whoever owns the object, and helpers that set or clear bits of host flag words.
// The user data is never read or written by the framework itself (except by the collection's
// user-data search); the owner of the object decides what it points to and how long it lives.
// Host thread only.
#pragma once

class __FCBase {
public:
    __FCBase() = default;

    // A constant, statically stored name of the object's class.
    virtual const char* ClassName() { return "__FCBase"; }
    // Whether this object stands for the same thing as `other`; the root answers true for
    // every argument, null included.
    virtual bool IsIdentical(__FCBase* other);
    // Deleting any framework object through a root pointer runs its own destructor:
    // collections delete their elements this way.
    virtual ~__FCBase() = default;

    // Sets (state true) or clears (state false) every bit of `mask` in a 16-bit flag word;
    // bits outside the mask are untouched. Acts only on the word given, never on the object.
    void Set16BitFlag(unsigned short* flags, unsigned short mask, bool state);
    // The same on a 32-bit flag word (unsigned long is 32 bits on the module's target).
    void Set32BitFlag(unsigned long* flags, unsigned long mask, bool state);

    void SetUserData(void* data) { _userData = data; }
    void* GetUserData() const { return _userData; }

private:
    void* _userData = nullptr;
};
