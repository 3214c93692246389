/*
 * Runs TIdleInhibitor against fake portal, screen-saver and GNOME session services on a private
 * dbus-daemon, and records every call they receive. PrivateBus starts the daemon and opens two
 * named connections: fake-services owns the fake objects, and inhibit-client is handed to the
 * inhibitor by name. Each case builds the inhibitor, waits for Settled, checks which Service is
 * Active, destroys it, then compares the whole call log, release included. Teardown deletes the
 * objects on their thread before stopping it, dropping the connections and killing the daemon.
 */
#include "platform/inhibit/IdleInhibitor.h"

#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using kalido::TIdleInhibitor;
using Service = TIdleInhibitor::Service;

namespace {

// What the fake services were asked, from their thread.
struct CallLog
{
    // The fake objects log from the bus thread while the test reads from its own, so both sides
    // lock; get hands back a copy.
    QMutex mutex;
    QStringList calls;
    void add(const QString &call)
    {
        QMutexLocker lock(&mutex);
        calls << call;
    }
    QStringList get()
    {
        QMutexLocker lock(&mutex);
        return calls;
    }
};

class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    FakePortal(CallLog &log, bool fail) : log_(log), fail_(fail) {}

public slots:
    QDBusObjectPath Inhibit(const QString &, uint flags, const QVariantMap &options)
    {
        log_.add(QStringLiteral("portal Inhibit %1 %2").arg(flags).arg(options.value("reason").toString()));
        // With fail set the caller is sent an AccessDenied error, which is what lets the inhibitor
        // move on to the next service.
        if (fail_)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("no"));
        // This is the path FakeRequest is registered at, so a release of the portal inhibition
        // reaches its Close.
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1/t"));
    }

private:
    CallLog &log_;
    bool fail_;
};

class FakeRequest : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    explicit FakeRequest(CallLog &log) : log_(log) {}

public slots:
    void Close() { log_.add(QStringLiteral("portal Close")); }

private:
    CallLog &log_;
};

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit FakeScreenSaver(CallLog &log) : log_(log) {}

public slots:
    uint Inhibit(const QString &, const QString &reason)
    {
        log_.add(QStringLiteral("saver Inhibit %1").arg(reason));
        // A fixed cookie, so the log shows the inhibitor handing the same value back on release
        // (UnInhibit 42); FakeSession does the same with 7.
        return 42;
    }
    void UnInhibit(uint cookie) { log_.add(QStringLiteral("saver UnInhibit %1").arg(cookie)); }

private:
    CallLog &log_;
};

class FakeSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

public:
    explicit FakeSession(CallLog &log) : log_(log) {}

public slots:
    uint Inhibit(const QString &, uint, const QString &reason, uint flags)
    {
        log_.add(QStringLiteral("gnome Inhibit %1 %2").arg(flags).arg(reason));
        return 7;
    }
    void Uninhibit(uint cookie) { log_.add(QStringLiteral("gnome Uninhibit %1").arg(cookie)); }

private:
    CallLog &log_;
};

// A private bus daemon with the chosen fake services, answering from a thread of their own.
class PrivateBus
{
public:
    PrivateBus(bool portal, bool portalFails, bool saver, bool gnome)
    {
        // --print-address=1 writes the new bus's address to standard output, and the first line
        // read below is that address.
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        // On failure the constructor returns with both connections unconnected, which the tests'
        // isConnected check then reports.
        if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        service = QDBusConnection::connectToBus(address, QStringLiteral("fake-services"));
        client = QDBusConnection::connectToBus(address, QStringLiteral("inhibit-client"));
        // Each fake object is moved to this thread, so its slots answer from there whatever the
        // test thread is doing.
        thread.start();
        const auto publish = [&](QObject *object, const char *name, const char *path) {
            object->moveToThread(&thread);
            objects << object;
            service.registerObject(QString::fromLatin1(path), object, QDBusConnection::ExportAllSlots);
            // Only objects given a name claim a bus name; the request object is reached under the
            // portal's name on the same connection.
            if (name)
                service.registerService(QString::fromLatin1(name));
        };
        if (portal) {
            publish(new FakePortal(log, portalFails), "org.freedesktop.portal.Desktop",
                    "/org/freedesktop/portal/desktop");
            publish(new FakeRequest(log), nullptr, "/org/freedesktop/portal/desktop/request/1/t");
        }
        if (saver)
            publish(new FakeScreenSaver(log), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver");
        if (gnome)
            publish(new FakeSession(log), "org.gnome.SessionManager", "/org/gnome/SessionManager");
    }
    ~PrivateBus()
    {
        // Each object lives on the worker thread, so it is deleted there; the blocking call makes
        // sure all are gone before the thread is told to quit.
        for (QObject *object : objects)
            QMetaObject::invokeMethod(
                object, [object] { delete object; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-services"));
        QDBusConnection::disconnectFromBus(QStringLiteral("inhibit-client"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    QProcess daemon;
    QString address;
    // Built with an empty name, these stay unconnected until the constructor replaces them with
    // real connections.
    QDBusConnection service{QString()};
    QDBusConnection client{QString()};
    QThread thread;
    QList<QObject *> objects;
    CallLog log;
};

bool haveDaemon()
{
    // Lets the bus tests skip rather than fail where dbus-daemon is not on the path.
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

} // namespace

// The first service present (and willing) holds the inhibition and is released; the others are
// never asked.
TEST(IdleInhibitor, FirstServicePresentIsUsedAndReleased)
{
    if (!haveDaemon())
        GTEST_SKIP() << "dbus-daemon is not installed";
    struct Case
    {
        const char *name;
        bool portal, portalFails, saver, gnome;
        Service used;
        QStringList calls; // the whole conversation, release included
    } cases[] = {
        {"none", false, false, false, false, Service::None, {}},
        {"all three",
         true,
         false,
         true,
         true,
         Service::Portal,
         {"portal Inhibit 8 Slideshow", "portal Close"}},
        {"screen saver and GNOME",
         false,
         false,
         true,
         true,
         Service::ScreenSaver,
         {"saver Inhibit Slideshow", "saver UnInhibit 42"}},
        {"GNOME only",
         false,
         false,
         false,
         true,
         Service::GnomeSession,
         {"gnome Inhibit 8 Slideshow", "gnome Uninhibit 7"}},
        {"portal refuses",
         true,
         true,
         false,
         true,
         Service::GnomeSession,
         {"portal Inhibit 8 Slideshow", "gnome Inhibit 8 Slideshow", "gnome Uninhibit 7"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bus for each case, so no log entry or registered name carries over from the case
        // before.
        PrivateBus bus(c.portal, c.portalFails, c.saver, c.gnome);
        ASSERT_TRUE(bus.client.isConnected());
        {
            TIdleInhibitor inhibitor(QStringLiteral("Slideshow"), QStringLiteral("inhibit-client"));
            // Leaving this inner scope destroys the inhibitor, which sends the release recorded at
            // the end of each expected log.
            ASSERT_TRUE(QTest::qWaitFor([&] { return inhibitor.Settled(); }, 10000));
            EXPECT_EQ(inhibitor.Active(), c.used);
        }
        // Waits until at least as many calls have arrived as expected, then compares exactly; for
        // the none case the wait passes at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bus.log.get().size() >= c.calls.size(); }, 10000));
        EXPECT_EQ(bus.log.get(), c.calls);
    }
}

// Released before the service answered: the inhibition is handed back as soon as it arrives.
TEST(IdleInhibitor, ReleasedWhileAsking)
{
    if (!haveDaemon())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // Portal and screen saver are both present, so the expected log shows the portal kept and the
    // screen saver never reached.
    PrivateBus bus(true, false, true, false);
    {
        TIdleInhibitor inhibitor(QStringLiteral("Slideshow"), QStringLiteral("inhibit-client"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return bus.log.get().size() >= 2; }, 10000));
    QTest::qWait(50); // nothing more follows: the screen saver is not asked
    EXPECT_EQ(bus.log.get(), (QStringList{"portal Inhibit 8 Slideshow", "portal Close"}));
}

TEST(IdleInhibitor, NoBusIsSilent)
{
    // No daemon listens at this address, so this leaves a named but unconnected connection for the
    // inhibitor to look up.
    QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    {
        TIdleInhibitor inhibitor(QStringLiteral("Slideshow"), QStringLiteral("no-bus"));
        // Settled holds at once, with no waiting, because there is no bus to ask.
        EXPECT_TRUE(inhibitor.Settled());
        EXPECT_EQ(inhibitor.Active(), Service::None);
    }
    // Removes the named connection so the name does not linger for later tests.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

#include "IdleInhibitorTest.moc"
