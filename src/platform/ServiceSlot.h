#pragma once
// Every platform service is reached the same way: the system's own implementation, made
// on first use, unless a test has put a scripted one in its place (nullptr puts it back).

namespace rw {

template <class Service, class SystemService>
class ServiceSlot
{
public:
    Service& get()
    {
        static SystemService system;
        return m_replacement ? *m_replacement : system;
    }
    void set(Service* replacement) { m_replacement = replacement; }

private:
    Service* m_replacement = nullptr;
};

} // namespace rw
