// What reading a property list costs for the widest shapes that fit the read limits: an array of
// 900,000 references to one value (900 KB), 5,000 references to one 400 KB data object, a binary
// dictionary of one key given over and over, XML arrays and dictionaries filling 1 MiB; and what
// the settings store pays to start from a 16.7 MB XML file and a 16 MB binary one of 7.5 million
// entries, and to write back an XML file near the limit (compact, or of many keys) and a binary one
// of 900,000 references to one empty dictionary or one integer. Each case runs once; "peak_MB" is
// how much the process's resident size grew at its most while it ran, "values" how many values the
// read gave (0: the file was refused), "files_after" how many files the settings folder holds after
// two changes (the file, the lock, and one set aside if any) and "written_KB" the size of the file.
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include "BinaryListBytes.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string wideArray() {
    return qnt::test::wideArray(900'000, "\x09");
}

std::string sharedData() {
    return qnt::test::wideArray(5'000, qnt::test::dataObject(400'000));
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

std::string xmlArray(std::size_t items) {
    return "<plist version=\"1.0\"><array>" + repeated("<true/>", items) + "</array></plist>";
}

std::string xmlDictionary(std::size_t keys) {
    std::string xml = "<plist version=\"1.0\"><dict>";
    char key[32];
    for (std::size_t i = 0; i < keys; ++i) {
        std::snprintf(key, sizeof key, "<key>%07zu</key><true/>", i);
        xml += key;
    }
    return xml + "</dict></plist>";
}

std::string settingsKeys(std::size_t keys) {
    std::string xml = xmlDictionary(keys);
    return xml.insert(xml.find("<dict>") + 6, "<key>appLanguage</key><string>de</string>");
}

std::string settingsXml(std::size_t items) {
    return "<plist version=\"1.0\"><dict><key>appLanguage</key><string>de</string><key>many</key><array>" +
           repeated("<true/>", items) + "</array></dict></plist>";
}

long kilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(std::string(key).size()));
        }
    }
    return 0;
}

// Runs work once per iteration and reports the growth of the peak resident size over it.
void measure(benchmark::State& state, const std::function<std::size_t()>& work) {
    double peakMB = 0;
    std::size_t values = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::malloc_trim(0); // what earlier cases freed would otherwise hide this one's growth
        std::ofstream("/proc/self/clear_refs") << "5";
        const long start = kilobytes("VmRSS:");
        state.ResumeTiming();
        values = work();
        state.PauseTiming();
        peakMB = std::max(peakMB, static_cast<double>(kilobytes("VmHWM:") - start) / 1024);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMB;
    state.counters["values"] = static_cast<double>(values);
}

std::size_t valuesIn(const qnt::PlistValue& value) {
    std::size_t count = 1;
    if (const auto* array = value.asArray()) {
        for (const auto& item : *array) {
            count += valuesIn(item);
        }
    } else if (const auto* dict = value.asDict()) {
        for (const auto& [key, item] : *dict) {
            count += valuesIn(item);
        }
    }
    return count;
}

void parse(benchmark::State& state, const std::string& bytes) {
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024;
    measure(state, [&bytes] {
        const auto value = qnt::PropertyList::parse(bytes);
        return value ? valuesIn(*value) : 0;
    });
}

// A settings file in a fresh folder, removed when done.
class SettingsFile {
public:
    explicit SettingsFile(const std::string& bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qnt-settings-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_folder = pattern;
        m_bytes = bytes;
    }
    ~SettingsFile() { std::filesystem::remove_all(m_folder); }
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // Puts the original bytes back, and nothing beside them.
    std::string reset() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            std::filesystem::remove_all(entry.path());
        }
        std::ofstream(path(), std::ios::binary) << m_bytes;
        return path();
    }
    [[nodiscard]] std::string path() const { return (m_folder / "defaults.plist").string(); }
    [[nodiscard]] std::size_t filesBeside() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            ++count;
        }
        return count;
    }

private:
    std::filesystem::path m_folder;
    std::string m_bytes;
};

// Starts a store from the file and makes two changes, as a run that changes two settings does,
// until both are written; "change_ms" is the longest a change held its caller (the window).
void settings(benchmark::State& state, const std::string& bytes) {
    const SettingsFile file(bytes);
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024;
    double longestChange = 0;
    measure(state, [&file, &longestChange] {
        qnt::UserDefaults defaults(file.reset());
        for (const int value : {1, 2}) {
            const auto started = std::chrono::steady_clock::now();
            defaults.set("added", value);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
            longestChange = std::max(longestChange, took.count());
        }
        defaults.flush();
        return static_cast<std::size_t>(defaults.hasStoredValue("many") || defaults.hasStoredValue("appLanguage"));
    });
    state.counters["change_ms"] = longestChange;
    state.counters["files_after"] = static_cast<double>(file.filesBeside());
    state.counters["written_KB"] = static_cast<double>(std::filesystem::file_size(file.path())) / 1024;
}

} // namespace

BENCHMARK_CAPTURE(parse, wide_array_900k_refs, wideArray())->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, shared_data_5000x400KB, sharedData())->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, one_key_dict_450k, qnt::test::oneKeyOverAndOver(450'000))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, xml_array_1MiB, xmlArray(140'000))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, xml_dict_1MiB, xmlDictionary(41'000))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settings, xml_16_7MB, settingsXml(2'380'000))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settings, binary_16MB_7_5M_entries, qnt::test::oneKeyOverAndOver(7'500'000))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settings, xml_compact_1MB, settingsXml(140'000))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settings, xml_41k_keys_1MB, settingsKeys(41'000))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settings, binary_900k_refs_to_one_empty_dict, qnt::test::settingsWithWideArray(900'000, "\xD0"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settings, binary_900k_refs_to_one_integer, qnt::test::settingsWithWideArray(900'000, "\x10\x07"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
