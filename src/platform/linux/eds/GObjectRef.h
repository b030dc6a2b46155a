#pragma once

#include <glib-object.h>
#include <utility>

// One reference to a GObject, dropped with the holder. Copies take a reference
// of their own, so a copy may travel to another thread: GObject's count is
// atomic.
template<typename T>
class GObjectRef
{
public:
    GObjectRef() = default;
    // Takes over a reference the caller owns (a "transfer full" result).
    static GObjectRef adopt(T* object) { return GObjectRef(object); }
    // Adds a reference of its own to a borrowed object.
    static GObjectRef share(T* object)
    {
        if (object) {
            g_object_ref(object);
        }
        return GObjectRef(object);
    }

    ~GObjectRef() { reset(); }
    GObjectRef(const GObjectRef& other)
        : GObjectRef(share(other.m_object).release())
    {
    }
    GObjectRef(GObjectRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    GObjectRef& operator=(GObjectRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object; }
    T* release() { return std::exchange(m_object, nullptr); }
    void reset()
    {
        if (T* object = std::exchange(m_object, nullptr)) {
            g_object_unref(object);
        }
    }

private:
    explicit GObjectRef(T* object)
        : m_object(object)
    {
    }

    T* m_object = nullptr;
};
