#pragma once

#include "files/FileList.h"
#include "files/StringHash.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace kalido {

// Scans one folder on a thread of its own and hands the files it finds to the GUI thread in
// list order, a batch at a time, so that a show can start on the first photo while the rest of
// a large tree is still being read.
class TFolderScan : public QObject
{
    Q_OBJECT

public:
    // Does the scan: TFileList::Scan in the program; tests slow it down or feed it by hand.
    using Lister = std::function<void(TFileList &list, const TWideStringHash *extensions,
                                      TFileScanOptions options, const TFileScanEvent &onFile)>;

    // The list scanned holds IncludeSlash(folder); the extension set is copied.
    TFolderScan(const QString &folder, const TWideStringHash &extensions, TFileScanOptions options,
                Lister lister = {}, QObject *parent = nullptr);
    // Cancels and waits for the thread (at most the folder being read).
    ~TFolderScan() override;

    void Start();
    // Stops the scan; nothing more is delivered, not even files already found.
    void Cancel();
    // True once every file found has been delivered and the scan is over.
    bool Finished() const { return finished_; }

signals:
    // Files found since the last batch, in list order.
    void Found(const QStringList &files);
    // The scan is over; comes after the last Found.
    void Done();

private:
    void deliver();

    QString folder_;
    TWideStringHash extensions_;
    TFileScanOptions options_;
    Lister lister_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    QStringList pending_; // guarded by mutex_
    bool over_ = false;   // guarded by mutex_
    bool finished_ = false;
};

} // namespace kalido
