#pragma once

#include <QtGlobal>

// A long-lived service that parts of the app reach as `T::shared()`: the
// composition root owns the one instance and registers it with setShared();
// tests build their own instances and never register them. The registration
// ends with the instance, so nothing reaches a destroyed one.
template<typename T>
class SharedInstance
{
public:
    static T& shared()
    {
        Q_ASSERT_X(s_instance, "SharedInstance::shared", "the composition root has not registered the instance");
        return *s_instance;
    }

    static void setShared(T* instance) { s_instance = instance; }

protected:
    SharedInstance() = default;
    ~SharedInstance()
    {
        if (s_instance && static_cast<SharedInstance*>(s_instance) == this)
            s_instance = nullptr;
    }

private:
    static inline T* s_instance = nullptr;
};
