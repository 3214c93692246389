/*
 * Inhibits idle through D-Bus services asked one after another, asynchronously. The constructor
 * creates a shared State and starts ask at the portal. Each reply either records the portal handle
 * or cookie and stops, or moves to the next service through after; reaching None settles, and
 * Answered is emitted once. Release sends the matching uninhibit call without waiting.
 * Pending-call handlers hold State by shared_ptr, so a reply arriving after the inhibitor is
 * destroyed still releases at once, while the null owner pointer keeps the signal from being
 * emitted.
 */
#include "platform/inhibit/IdleInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace kalido {

namespace {

// "Idle" in the inhibit flags of the portal and of GNOME's session manager.
constexpr uint IdleFlag = 8;

QString appName()
{
    const QString name = QCoreApplication::applicationName();
    // The fallback name is used when the application has not set one.
    return name.isEmpty() ? QStringLiteral("Kalido") : name;
}

} // namespace

struct TIdleInhibitor::State
{
    // Not a working connection; the constructor assigns the real one before any call.
    QDBusConnection bus{QString()};
    QString reason;
    // Becomes null when the inhibitor is destroyed, so a late settle emits nothing.
    QPointer<TIdleInhibitor> owner;
    Service active = Service::None;
    // Guards that Answered is emitted at most once.
    bool settled = false;
    // Set by release; stops further asking and makes an inhibition that arrives later be released
    // at once.
    bool released = false;
    uint cookie = 0;
    QString requestPath; // the portal's handle

    // Portal arguments are an empty parent window, the flags and an options map carrying the
    // reason. ScreenSaver takes the app name and reason. GNOME takes the app name, a toplevel id
    // of 0, the reason and the flags.
    static QDBusMessage inhibitCall(Service service, const QString &reason)
    {
        QDBusMessage call;
        switch (service) {
        case Service::Portal: {
            call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                  QStringLiteral("/org/freedesktop/portal/desktop"),
                                                  QStringLiteral("org.freedesktop.portal.Inhibit"),
                                                  QStringLiteral("Inhibit"));
            QVariantMap options;
            options.insert(QStringLiteral("reason"), reason);
            call << QString() << IdleFlag << options;
            break;
        }
        case Service::ScreenSaver:
            call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
            call << appName() << reason;
            break;
        case Service::GnomeSession:
            call = QDBusMessage::createMethodCall(
                QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
                QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Inhibit"));
            call << appName() << uint(0) << reason << IdleFlag;
            break;
        case Service::None:
            break;
        }
        return call;
    }

    // The fixed order is Portal, then ScreenSaver, then GnomeSession, then None.
    static Service after(Service service)
    {
        switch (service) {
        case Service::Portal:
            return Service::ScreenSaver;
        case Service::ScreenSaver:
            return Service::GnomeSession;
        default:
            return Service::None;
        }
    }

    // Asks service, then the next one when it does not agree.
    static void ask(const std::shared_ptr<State> &self, Service service)
    {
        if (service == Service::None || self->released) {
            self->settle();
            return;
        }
        const QDBusPendingCall pending =
            self->bus.asyncCall(inhibitCall(service, self->reason), CallTimeoutMs);
        // The unparented watcher deletes itself once finished. The lambda's copy of self keeps
        // State alive until the reply or timeout. Each call times out after CallTimeoutMs, so
        // three silent services take up to 6 s before Answered(None).
        auto *watcher = new QDBusPendingCallWatcher(pending);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [self, service](QDBusPendingCallWatcher *w) {
                             w->deleteLater();
                             const QDBusMessage reply = w->reply();
                             // An error reply, a timeout or a reply without arguments counts as a
                             // refusal.
                             const bool ok =
                                 reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
                             if (!ok) {
                                 ask(self, after(service));
                                 return;
                             }
                             // The portal returns the object path of its request handle; the other
                             // two return a uint cookie.
                             if (service == Service::Portal)
                                 self->requestPath =
                                     qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
                             else
                                 self->cookie = reply.arguments().constFirst().toUInt();
                             self->active = service;
                             if (self->released)
                                 self->release(); // the show ended while we were asking
                             self->settle();
                         });
    }

    void settle()
    {
        if (settled)
            return;
        settled = true;
        if (owner)
            emit owner->Answered(active);
    }

    void release()
    {
        // Set before anything else, so an ask still in flight releases on arrival.
        released = true;
        QDBusMessage call;
        switch (active) {
        case Service::Portal:
            // Closing the portal's request handle ends that inhibition.
            call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.portal.Desktop"), requestPath,
                QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"));
            break;
        case Service::ScreenSaver:
            call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
            call << cookie;
            break;
        case Service::GnomeSession:
            call = QDBusMessage::createMethodCall(
                QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
                QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Uninhibit"));
            call << cookie;
            break;
        case Service::None:
            return;
        }
        // Cleared before sending, so a second Release, such as the destructor's after an explicit
        // call, does nothing.
        active = Service::None;
        // Sent without waiting: the bus writes it on its own thread.
        bus.asyncCall(call, CallTimeoutMs);
    }
};

TIdleInhibitor::TIdleInhibitor(const QString &reason, const QString &connectionName, QObject *parent)
    : QObject(parent), state_(std::make_shared<State>())
{
    state_->bus = connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName);
    state_->reason = reason;
    state_->owner = this;
    // Without a connected bus it settles at once with None and emits no Answered signal.
    if (!state_->bus.isConnected()) {
        state_->settled = true;
        return;
    }
    State::ask(state_, Service::Portal);
}

TIdleInhibitor::~TIdleInhibitor()
{
    // State itself may outlive this object inside a pending call handler.
    Release();
}

TIdleInhibitor::Service TIdleInhibitor::Active() const
{
    return state_->active;
}

bool TIdleInhibitor::Settled() const
{
    return state_->settled;
}

void TIdleInhibitor::Release()
{
    state_->release();
}

} // namespace kalido
