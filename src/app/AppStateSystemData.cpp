#include "app/AppState.h"

#include "app/AppStateJobs.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qnt {

void AppState::scanSystemData(bool force) {
    if (m_systemDataScanning || (!force && !m_systemDataContributors.empty())) {
        return;
    }
    auto token = std::make_shared<ScanCancellation>();
    m_systemDataCancellation = token;
    setSystemDataScanning(true);
    setSystemDataProgress({});
    auto list = m_services.systemDataContributors();
    setSystemDataContributors(list);
    setSystemDataSnapshots(m_services.localSnapshots());

    QPointer<AppState> self(this);
    auto measure = m_services.measureSystemData;
    runInBackground(
        [self, measure, list, token] {
            // No generation is needed: no second measurement starts while this one runs, so the
            // index of a location is its index in the published list.
            SystemDataScanner::ProgressCallback onProgress = [self](const SystemDataProgress& report) {
                postToState(self, [report](AppState& state) {
                    if (state.m_systemDataScanning) {
                        state.setSystemDataProgress(report);
                    }
                });
            };
            SystemDataScanner::ItemCallback onItem = [self](std::size_t index, const SystemDataContributor& item) {
                postToState(self, [index, item](AppState& state) {
                    if (index < state.m_systemDataContributors.size()) {
                        auto updated = state.m_systemDataContributors;
                        updated[index] = item;
                        state.setSystemDataContributors(std::move(updated));
                    }
                });
            };
            return measure(list, *token, onProgress, onItem);
        },
        [](AppState& state, std::optional<std::vector<SystemDataContributor>> result) {
            // A measurement that failed outright leaves the locations as they were published.
            state.setSystemDataContributors(result ? std::move(*result) : state.m_systemDataContributors);
            state.setSystemDataScanning(false);
        });
}

} // namespace qnt
