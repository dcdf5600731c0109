// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/source_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

#include "util/image_names.h"
#include "platform/desktop_services.h"

namespace zendavo {

namespace {

// Keeps a flat two-column list of image files, storing each row's exact name and path bytes in
// data roles of column 0 beside the displayed text, so fileNameAt and pathAt return what appendRow
// was given. Drag events go through takes, which needs dropsAllowed_ and at least one local file
// URL. An accepted drop is forced to a copy and only emits filesDropped with the raw paths. Rows
// come from the handler of that signal, for example through appendAccepted, which filters by name
// and appends in order.
constexpr int kPathRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// The path of a file: URL as raw bytes, so names that are not valid UTF-8 survive.
std::string localPathBytes(const QUrl& url)
{
    // FullyEncoded leaves every non-ASCII byte as a %XX escape, so toLatin1 loses nothing;
    // decoding rebuilds the bytes, e.g. "/tmp/a%E9.png" becomes "/tmp/a", byte 0xE9, ".png".
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    return QByteArray::fromPercentEncoding(encoded).toStdString();
}

// Only the names are taken: a proposed move must never make the file manager delete the files.
void acceptAsCopy(QDropEvent& event)
{
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

}  // namespace

SourceList::SourceList(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({tr("File name"), tr("Path")});
    header()->setSectionsClickable(true);
    // Without stretching, the columns keep the 100 and 500 pixel widths set below instead of the
    // last one growing with the view.
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->resizeSection(0, 100);
    header()->resizeSection(1, 500);
    // Rows are top-level items with no children, so a row number is a top-level index, as rowCount
    // and the accessors assume.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    // Drag events arrive through the viewport, so it must accept drops as well as the view itself.
    viewport()->setAcceptDrops(true);

    // Base and text colours are fixed instead of following the desktop theme.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    // The selection is not shown while the list lacks the focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    setPalette(p);
}

int SourceList::rowCount() const
{
    return topLevelItemCount();
}

std::string SourceList::fileNameAt(int row) const
{
    // Negative rows are turned away here, and topLevelItem gives null for a row at or past
    // rowCount, so both cases return an empty string.
    const QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    return item ? item->data(0, kNameRole).toByteArray().toStdString() : std::string();
}

std::string SourceList::pathAt(int row) const
{
    const QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    return item ? item->data(0, kPathRole).toByteArray().toStdString() : std::string();
}

void SourceList::appendRow(const std::string& fileName, const std::string& path)
{
    // Only the shown columns go through pathToText; both data roles sit on column 0 even though
    // the path is shown in column 1.
    auto* item = new QTreeWidgetItem(QStringList{pathToText(fileName), pathToText(path)});
    item->setData(0, kNameRole, QByteArray::fromStdString(fileName));
    item->setData(0, kPathRole, QByteArray::fromStdString(path));
    // No editable or drag flags: a row can be selected but neither edited nor dragged out.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    addTopLevelItem(item);  // the tree owns the item
}

void SourceList::clearRows()
{
    // clear() deletes every item; the header set in the constructor stays.
    clear();
}

int SourceList::appendAccepted(const std::vector<std::string>& paths)
{
    int added = 0;
    for (const std::string& path : paths) {
        const std::string name = fileNameOf(path);
        // Rejected paths are not counted, so the result can be less than paths.size().
        if (!isAcceptedName(name)) continue;
        appendRow(name, path);
        ++added;
    }
    return added;
}

void SourceList::setDropsAllowed(bool allowed)
{
    dropsAllowed_ = allowed;
}

std::string SourceList::fileNameOf(std::string_view path)
{
    // Only '/' separates: "a/b/c.png" gives "c.png", "c.png" stays whole, and "dir/" gives an
    // empty name.
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool SourceList::isAcceptedName(std::string_view name)
{
    return isListedImageName(name);
}

std::vector<std::string> SourceList::droppedPaths(const QMimeData& mime)
{
    std::vector<std::string> paths;
    for (const QUrl& url : mime.urls()) {
        // Non-file URLs such as web links are skipped, so a drop made only of them gives an empty
        // list.
        if (url.isLocalFile()) paths.push_back(localPathBytes(url));
    }
    return paths;
}

bool SourceList::takes(const QMimeData* mime) const
{
    // The whole URL list is parsed on every call, which happens on each enter, move and drop.
    return dropsAllowed_ && mime && !droppedPaths(*mime).empty();
}

void SourceList::dragEnterEvent(QDragEnterEvent* event)
{
    if (takes(event->mimeData())) {
        acceptAsCopy(*event);
    } else {
        // An ignored enter event means this widget gets no move or drop events for that drag.
        event->ignore();
    }
}

void SourceList::dragMoveEvent(QDragMoveEvent* event)
{
    // Checked again on each move, since dropsAllowed_ can change while a drag hovers.
    if (takes(event->mimeData())) {
        acceptAsCopy(*event);
    } else {
        event->ignore();
    }
}

void SourceList::dropEvent(QDropEvent* event)
{
    // Checked once more at the drop, since setDropsAllowed(false) may have come after the enter
    // event.
    if (!takes(event->mimeData())) {
        event->ignore();
        return;
    }
    acceptAsCopy(*event);
    // The paths are read again from the drop's MIME data; nothing is kept from the earlier events.
    emit filesDropped(droppedPaths(*event->mimeData()));
}

}  // namespace zendavo
