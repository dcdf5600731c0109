// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/handover_host.h"

namespace zendavo {

HandoverHost::HandoverHost(BatchHost& target, Post post) : target_(target), post_(std::move(post)) {}

void HandoverHost::cancel()
{
    // Setting the flag under the mutex and waking every waiter lets each callAndWait return at
    // once.
    const std::lock_guard lock(shared_->mutex);
    shared_->cancelled = true;
    shared_->answered.notify_all();
}

void HandoverHost::callLater(std::function<void()> call) const
{
    // The task holds its own share of the state, so it can still read the flag after a cancel; a
    // call queued before cancel() is dropped when it runs.
    post_([shared = shared_, call = std::move(call)] {
        {
            const std::lock_guard lock(shared->mutex);
            if (shared->cancelled) return;
        }
        call();
    });
}

void HandoverHost::callAndWait(const std::function<void()>& call) const
{
    // The call's state is shared with the queued task, which may run after a cancelled wait
    // has returned; it then does nothing.
    struct Pending {
        std::function<void()> call;
        bool done = false;
    };
    auto pending = std::make_shared<Pending>(Pending{call});
    {
        const std::lock_guard lock(shared_->mutex);
        // Once cancelled, nothing is posted and the call returns at once.
        if (shared_->cancelled) return;
    }
    post_([shared = shared_, pending] {
        {
            const std::lock_guard lock(shared->mutex);
            if (shared->cancelled) return;
        }
        pending->call();
        // done is set under the same mutex the waiter holds, so the wake-up cannot be lost between
        // its check and its wait.
        const std::lock_guard lock(shared->mutex);
        pending->done = true;
        shared->answered.notify_all();
    });
    std::unique_lock lock(shared_->mutex);
    // The predicate absorbs spurious wake-ups; the wait ends either when the call has run or when
    // the host is cancelled.
    shared_->answered.wait(lock, [this, &pending] { return pending->done || shared_->cancelled; });
}

int HandoverHost::rowCount() const
{
    // ask starts from a value-initialized T, so after cancel() this gives 0; the other reads give
    // false, an empty string or list, or nullopt.
    return ask<int>([this] { return target_.rowCount(); });
}

std::string HandoverHost::fileNameAt(int row) const
{
    return ask<std::string>([this, row] { return target_.fileNameAt(row); });
}

std::string HandoverHost::pathAt(int row) const
{
    return ask<std::string>([this, row] { return target_.pathAt(row); });
}

std::vector<ListedRow> HandoverHost::listedRows() const
{
    return ask<std::vector<ListedRow>>([this] { return target_.listedRows(); });
}

bool HandoverHost::slotChecked(int slot) const
{
    return ask<bool>([this, slot] { return target_.slotChecked(slot); });
}

std::optional<std::string> HandoverHost::slotPicture(int slot) const
{
    return ask<std::optional<std::string>>([this, slot] { return target_.slotPicture(slot); });
}

void HandoverHost::useStatusLook()
{
    // Posted without waiting, so these reach the target in the order the post queue keeps.
    callLater([this] { target_.useStatusLook(); });
}

void HandoverHost::setStatusText(const std::string& text)
{
    callLater([this, text] { target_.setStatusText(text); });
}

void HandoverHost::setProgress(int percent)
{
    callLater([this, percent] { target_.setProgress(percent); });
}

void HandoverHost::showMessage(const std::string& text)
{
    // Waiting keeps the run from going on while the message box is open.
    callAndWait([this, &text] { target_.showMessage(text); });
}

void HandoverHost::showSizeWarning(const std::string& fileName)
{
    callAndWait([this, &fileName] { target_.showSizeWarning(fileName); });
}

void HandoverHost::pumpMessages()
{
    callAndWait([this] { target_.pumpMessages(); });
}

void HandoverHost::shellOpen(const std::string& folder)
{
    callAndWait([this, &folder] { target_.shellOpen(folder); });
}

bool HandoverHost::stopRequested() const
{
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->cancelled) return true;
    }
    // Unlike the other reads, this asks the target directly on the calling thread instead of
    // posting to the target's thread.
    return target_.stopRequested();
}

}  // namespace zendavo
