#pragma once

#include "model/DirectoryKnowledge.h"
#include "model/FileNode.h"
#include "services/AppInventory.h"
#include "services/DeletionService.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace qnt {

class AppState;

// The lower part of the analysis side panel: explains the selected item (or, with nothing
// selected, the folder shown) from the knowledge base and offers its actions: reveal, copy the
// path, move to the Trash after an alert, and, when the setting allows it, delete permanently
// after the typed confirmation. Every deletion goes through the shared state.
class InspectorView : public QWidget {
    Q_OBJECT
public:
    explicit InspectorView(AppState& state, QWidget* parent = nullptr);

    // The alert text: the path, size and file count, the whole-folder sentence for directories,
    // and the deletion impact, as paragraphs.
    [[nodiscard]] static QString deleteMessage(const FileNode& node, const DirectoryInfo& info);
    [[nodiscard]] static QString deleteMessage(const FileNode& node, const std::string& nodePath,
                                               const DirectoryInfo& info);

private:
    struct Signature {
        const FileNode* node = nullptr;
        std::int64_t size = 0;
        std::int64_t fileCount = 0;
        std::int64_t dirCount = 0;
        bool attached = false; // a node detached elsewhere loses its path and its delete buttons
        bool isDeleting = false;
        bool permanentEnabled = false;
        bool appsLoaded = false;
        std::string language;
        std::uint64_t verdicts = 0; // a place judged on a worker has arrived
        bool operator==(const Signature&) const = default;
    };
    // The item described: the selection, else the current folder; null when neither is set.
    [[nodiscard]] FileNode::Ptr node() const;
    [[nodiscard]] Signature signature() const;
    void refresh();
    // A place judgement that came for the item shown, when it changes nothing but that the
    // deletion may go ahead: the panel's deletion buttons are let go and true comes back. For
    // anything else the caller builds the panel again, with the verdict (it is handed over once).
    bool verdictCame(std::optional<PlaceVerdict>& verdict);
    void rebuild(std::optional<PlaceVerdict> judged = std::nullopt);
    // The panel for the node, judged as given, else as the state judges the item shown.
    QWidget* content(const FileNode::Ptr& node, std::optional<PlaceVerdict> judged);
    using SharedPath = std::shared_ptr<const std::string>;
    QWidget* header(const FileNode::Ptr& node, const SharedPath& nodePath, QWidget* parent);
    QWidget* stats(const FileNode& node, QWidget* parent);
    // A figure shrinks a little to fit its cell; words (a file's kind) wrap in it instead.
    enum class StatValue { figure, words };
    QWidget* stat(const QString& title, const QString& value, QWidget* parent, StatValue kind = StatValue::figure);
    QWidget* infoCard(const QString& title, const QString& text, const std::string& icon, const QColor& accent,
                      QWidget* parent);
    QWidget* ownerRow(const InstalledApp& owner, QWidget* parent);
    QWidget* actionBar(const FileNode::Ptr& node, const SharedPath& nodePath, const DirectoryInfo& info,
                       const std::optional<std::string>& reason, SafetyLevel actionSafety, bool judged,
                       QWidget* parent);
    void confirmTrash(const FileNode::Ptr& node, const QString& message);
    void confirmPermanent(const FileNode::Ptr& node);

    AppState& m_state;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    std::optional<Signature> m_shown;
    // The panel shown waits for its item's place to be judged on a worker, with these buttons held
    // back until then.
    bool m_awaitingVerdict = false;
    QPointer<QAbstractButton> m_trashButton;
    QPointer<QAbstractButton> m_permanentButton;
};

} // namespace qnt
