#pragma once

namespace vlx {

// Process-wide instance pointer of a manager or module object. The creator
// sets it; the destructor clears it.
template <class T>
class Singleton {
public:
    static T* Instance() { return static_cast<T*>(s_instance); }

protected:
    // The pointer is kept as the base: T is not complete yet while this runs.
    Singleton() { s_instance = this; }
    ~Singleton() { s_instance = nullptr; }

private:
    static inline Singleton* s_instance = nullptr;
};

} // namespace vlx
