#pragma once

// How much more memory the process took at its most while a piece of work ran, from the kernel's
// record of its peak resident size.

#include <fstream>
#include <string>

namespace qnt::test {

class PeakMemory {
public:
    // Starts the record afresh at the resident size of now.
    PeakMemory() {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.flush();
        m_available = reset.good();
        m_start = kilobytes("VmRSS:");
    }
    // Whether the kernel keeps and resets the record here.
    [[nodiscard]] bool available() const { return m_available && m_start >= 0; }
    // The peak since the start, above the resident size at the start, in MB.
    [[nodiscard]] long growthMB() const { return (kilobytes("VmHWM:") - m_start) / 1024; }

private:
    static long kilobytes(const std::string& key) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with(key)) {
                return std::stol(line.substr(key.size()));
            }
        }
        return -1;
    }

    bool m_available = false;
    long m_start = -1;
};

} // namespace qnt::test
