// What the large-files page does for one row's file and for the ticked ones: the row's buttons and
// menus, and the confirmations that lead to a deletion through the state.
#include "views/largeFiles/LargeFilesView.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/PathUtils.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/desktop/PathActions.h"
#include "views/largeFiles/LargeFileInfoPopover.h"
#include "views/largeFiles/LargeFilesModel.h"
#include "views/style/Text.h"

#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include <string>
#include <utility>
#include <vector>

namespace qnt {

// --- Rows ------------------------------------------------------------------------------------

LargeFileRow::Actions LargeFilesView::rowActions(const FileNode::Ptr& node) {
    LargeFileRow::Actions actions;
    AppState* state = &m_state;
    actions.onReveal = [node] {
        // A file no longer in the tree has only its name, which names nothing in particular.
        if (const std::string path = node->path(); PathUtils::isAbsolute(path)) {
            DesktopServices::revealInFileManager(path);
        }
    };
    actions.onCopy = [state, node] { copyPathWithNotice(*state, node->path()); };
    actions.onLocate = [state, node] {
        const FileNode::Ptr parent = node->parent.lock();
        if (!parent) {
            return;
        }
        // The analysis page comes last, made once for the file: made first, it would be built
        // again for each step on the way, and each build judges the item it shows.
        state->goTo(parent);
        state->setSelectedNode(node);
        state->setSection(AppState::Section::analysis);
    };
    QPointer<LargeFilesView> self(this);
    actions.onTrash = [self, node] {
        if (self) {
            self->confirmTrash(node);
        }
    };
    actions.onPermanent = [self, node] {
        if (self) {
            self->confirmPermanent(node);
        }
    };
    actions.deleting = m_state.isDeleting();
    if (const LargeFileList::Entry* entry = m_model->entryOf(node)) {
        actions.refusal = entry->refusal;
    }
    return actions;
}

void LargeFilesView::showInfo(const QModelIndex& index, const QRect& button) {
    if (!index.isValid()) {
        return;
    }
    const LargeFileList::Entry& entry = m_model->entryAt(index.row());
    const LargeFileRow::Explanation explanation = LargeFileRow::explain(m_state, entry);
    auto* popover = new LargeFileInfoPopover(entry.node->name, explanation.ownerName, explanation.purpose,
                                             explanation.impact, this);
    popover->setObjectName(QStringLiteral("infoPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->popUp(QRect(m_parts.list->viewport()->mapToGlobal(button.topLeft()), button.size()));
}

void LargeFilesView::showActionsMenu(const QModelIndex& index, const QRect& button) {
    if (!index.isValid()) {
        return;
    }
    const FileNode::Ptr node = m_model->entryAt(index.row()).node;
    QMenu menu(this);
    LargeFileRow::fillActionsMenu(menu, m_state.permanentDeleteEnabled(), rowActions(node));
    menu.exec(m_parts.list->viewport()->mapToGlobal(button.bottomLeft()));
}

void LargeFilesView::showContextMenu(const QPoint& pos) {
    const QModelIndex index = m_parts.list->indexAt(pos);
    if (!index.isValid()) {
        return;
    }
    const FileNode::Ptr node = m_model->entryAt(index.row()).node;
    QMenu menu(this);
    LargeFileRow::fillContextMenu(menu, m_state.permanentDeleteEnabled(), rowActions(node));
    menu.exec(m_parts.list->viewport()->mapToGlobal(pos));
}

// --- Deletions -------------------------------------------------------------------------------

AppState::DeletionCompletion LargeFilesView::untickWhenDone() {
    QPointer<LargeFilesView> self(this);
    // A file that could not be deleted stays listed and keeps its tick; only the deleted ones
    // lose theirs. The list itself is collected again as the state says the tree changed.
    return [self](const std::set<std::string>& deleted) {
        if (self) {
            self->m_model->untick(deleted);
        }
    };
}

void LargeFilesView::unlessRefused(const FileNode::Ptr& node, std::function<void()> then) {
    if (m_judging || (m_confirmation && m_confirmation->isVisible())) {
        return;
    }
    m_judging = true;
    // Judged again for the one file: a mount may have come since the list was collected. A file
    // deep in a long chain is judged on a worker, and what was asked for follows when it is done.
    m_state.judgeThen(node, this, [this, then = std::move(then)](const PlaceVerdict& verdict) {
        m_judging = false;
        if (verdict.reason) {
            m_state.setAlertMessage(*verdict.reason);
            return;
        }
        then();
    });
}

void LargeFilesView::confirmTrash(const FileNode::Ptr& node) {
    unlessRefused(node, [this, node] {
        // The alert holds the file it opened for: the action deletes that one, whatever the list
        // shows by the time it is confirmed.
        QMessageBox* box = Widgets::openTrashAlert(
            qs(L10n::t("移到废纸篓？")),
            qs(L10n::format("%@\n\n%@ · 可以从废纸篓恢复",
                            {oneLineText(node->path()), formattedBytesShort(node->size)})),
            window(), this, [this, node] { m_state.deleteFileNodes({node}, false, untickWhenDone()); });
        box->setObjectName(QStringLiteral("trashAlert"));
        m_confirmation = box;
    });
}

void LargeFilesView::confirmPermanent(const FileNode::Ptr& node) {
    // The sheet never asks for "DELETE" over a file the deletion would refuse.
    unlessRefused(node, [this, node] {
        PermanentDeleteItem item;
        item.name = node->name;
        item.path = node->path();
        // What the deletion frees: blocks another name of the file keeps stay on disk. Its place
        // was judged just now.
        item.size = m_state.deletionPromise({node}, true, DeletionService::PlaceRefusal{}).bytes;
        item.keptByOtherNames = node->bytesKeptByOtherNames();
        // The sheet belongs to the window and may outlive this page: it holds the state, not the view.
        AppState* state = &m_state;
        auto* sheet = new PermanentDeleteSheet(
            oneLine(item.path), {item},
            [state, node, done = untickWhenDone()] { state->deleteFileNodes({node}, true, done); }, window());
        sheet->setObjectName(QStringLiteral("permanentSheet"));
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        m_confirmation = sheet;
    });
}

void LargeFilesView::confirmBatch() {
    // The files ticked and listed; nothing hidden by the search.
    const auto ticked = [this] {
        std::vector<FileNode::Ptr> nodes;
        for (std::uint32_t index : m_model->listing().selectedFiles()) {
            nodes.push_back(m_model->listing().entry(index).node);
        }
        return nodes;
    };
    // What the deletion frees, not what the files add up to: a file whose blocks another name
    // keeps frees nothing, and none the deletion refuses can be ticked. The selection bar's figures,
    // taken as the files were collected, so that the dialog opens at once whatever is ticked.
    const LargeFilesListing& listing = m_model->listing();
    const QString message = qs(L10n::format("共 %@ 项 · %@，会移到废纸篓，可从废纸篓恢复。",
                                            {Count::plain(static_cast<std::int64_t>(listing.selectedFiles().size())),
                                             formattedBytesShort(listing.selectedFreed())}));
    QMessageBox* box =
        Widgets::openTrashAlert(qs(L10n::t("清理选中的文件？")), message, window(), this, [this, ticked] {
            // As ticked when the button is pressed.
            m_state.deleteFileNodes(ticked(), false, untickWhenDone());
            m_batchDeleting = m_state.isDeleting();
        });
    box->setObjectName(QStringLiteral("batchDialog"));
}

} // namespace qnt
