#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace kalido {

// Keeps the screen saver, screen blanking and display sleep away while it lives. It asks the
// desktop's services in this order and uses the first that agrees: the XDG desktop portal
// (org.freedesktop.portal.Inhibit, idle), org.freedesktop.ScreenSaver, org.gnome.SessionManager
// (idle). The asking is asynchronous, so the GUI never waits for the bus; where no service
// answers (no session bus, a bare X server, CI) it does nothing and says nothing.
class TIdleInhibitor : public QObject
{
    Q_OBJECT

public:
    enum class Service { None, Portal, ScreenSaver, GnomeSession };
    Q_ENUM(Service)

    // connectionName: a connection opened with QDBusConnection::connectToBus; empty means the
    // session bus.
    explicit TIdleInhibitor(const QString &reason, const QString &connectionName = {},
                            QObject *parent = nullptr);
    // Releases the inhibition, also one still being asked for (it is released on arrival).
    ~TIdleInhibitor() override;
    TIdleInhibitor(const TIdleInhibitor &) = delete;
    TIdleInhibitor &operator=(const TIdleInhibitor &) = delete;

    // The service holding the inhibition; None while asking, after Release, or when none agreed.
    Service Active() const;
    // True once every service was asked or one agreed.
    bool Settled() const;
    void Release();

    static constexpr int CallTimeoutMs = 2000;

signals:
    // The asking is over; active is the service that agreed (None when none did).
    void Answered(kalido::TIdleInhibitor::Service active);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace kalido
