/*
 * Scans a folder on a worker thread and posts the files it finds to the object's thread in
 * batches. The scan callback turns each file away from the list and appends it to pending_ under
 * mutex_. It posts deliver only when pending_ was empty, so one queued call takes everything
 * gathered since. When the lister returns, over_ is set and a last deliver is posted. deliver
 * swaps out the batch, emits Found, and then emits Done once. Both threads read the atomic
 * cancel_; the destructor sets it and joins the thread.
 */
#include "player/FolderScan.h"

#include "util/Paths.h"

namespace kalido {

TFolderScan::TFolderScan(const QString &folder, const TWideStringHash &extensions, TFileScanOptions options,
                         Lister lister, QObject *parent)
    : QObject(parent), folder_(folder), extensions_(extensions), options_(options), lister_(std::move(lister))
{
    // With no lister given, the scan is TFileList::Scan.
    if (!lister_) {
        lister_ = [](TFileList &list, const TWideStringHash *ext, TFileScanOptions opts,
                     const TFileScanEvent &onFile) { list.Scan(ext, opts, onFile); };
    }
}

TFolderScan::~TFolderScan()
{
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TFolderScan::Start()
{
    thread_ = std::thread([this] {
        TFileList list;
        list.Add(IncludeSlash(folder_));
        const TFileScanEvent onFile = [this](TFileList &, const QString &path, bool &accept, bool &abort) {
            if (cancel_) {
                abort = true;
                return;
            }
            if (path.isEmpty() || IsPathDelim(path.back()))
                return; // folders are descended into
            // Files go to the GUI thread instead of into this list, which stays small.
            accept = false;
            bool wake = false;
            {
                std::lock_guard lock(mutex_);
                wake = pending_.isEmpty();
                pending_ << path;
            }
            if (wake)
                QMetaObject::invokeMethod(this, &TFolderScan::deliver, Qt::QueuedConnection);
        };
        lister_(list, &extensions_, options_, onFile);
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        QMetaObject::invokeMethod(this, &TFolderScan::deliver, Qt::QueuedConnection);
    });
}

void TFolderScan::Cancel()
{
    cancel_ = true;
}

void TFolderScan::deliver()
{
    if (cancel_ || finished_)
        return;
    QStringList batch;
    bool over = false;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
        over = over_;
    }
    if (!batch.isEmpty())
        emit Found(batch);
    // A receiver may cancel while it takes the batch.
    if (over && !cancel_) {
        finished_ = true;
        emit Done();
    }
}

} // namespace kalido
