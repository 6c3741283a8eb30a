#pragma once

#include <memory>
#include <mutex>

namespace qnt {

// A cancellation token shared by a screen and one running job. Once cancelled it stays
// cancelled; every run gets a new token.
class ScanCancellation {
public:
    using Ptr = std::shared_ptr<ScanCancellation>;

    void cancel() {
        std::lock_guard lock(m_lock);
        m_flag = true;
    }
    [[nodiscard]] bool isCancelled() const {
        std::lock_guard lock(m_lock);
        return m_flag;
    }

private:
    mutable std::mutex m_lock;
    bool m_flag = false;
};

} // namespace qnt
